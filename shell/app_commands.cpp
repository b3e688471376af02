#include "shell/app_commands.hpp"

#include "archive/archive_command.hpp"
#include "audio/audio_commands.hpp"
#include "audio/pulse_audio_host.hpp"
#include "audio/take_audio_chunks.hpp"
#include "runtimes/runtime_probe.hpp"
#include "shell/host/download_folder_glib.hpp"
#include "shell/policies/download_names.hpp"
#include "shell/registry_takes.hpp"

#include <filesystem>
#include <memory>
#include <system_error>

namespace cantora::shell {

namespace {

CommandOutcome startNativeRecording(AudioHost& host, StudioState& state, const CommandArgs& args) {
    auto deviceName = args.optional_string("deviceName");
    if (!deviceName)
        return std::unexpected(std::move(deviceName.error()));
    return start_native_recording_command(state, host, *deviceName);
}

CommandOutcome exportArchivePackage(StudioState& state, const CommandArgs& args) {
    auto object = args.object("folderName");
    if (!object)
        return std::unexpected(std::move(object.error()));
    return archive::exportArchivePackageCommand(*object, RegistryTakes(state.takes), downloadFolder());
}

// Prints the page into a new PDF file of the download folder, named from `fileName` without ever
// replacing a file; answers the file's path at once, the page hears the end from the host.
CommandOutcome printPageToPdf(const PagePdfPrinter& printer, const CommandArgs& args) {
    auto fileName = args.optional_string("fileName");
    if (!fileName)
        return std::unexpected(std::move(fileName.error()));
    if (!printer.print)
        return std::unexpected(std::string{"there is no page to print"});
    auto target = downloads::claimDownloadPath(downloadFolder(), fileName->value_or("score.pdf"));
    if (!target)
        return std::unexpected(std::move(target.error()));
    if (auto started = printer.print(*target); !started) {
        std::error_code ec;
        std::filesystem::remove(*target, ec);
        return std::unexpected(std::move(started.error()));
    }
    return nlohmann::ordered_json{{"path", target->string()}};
}

// Reads finished takes back for transcription; keeps one take's stream open between calls.
struct TakeAudioReader {
    explicit TakeAudioReader(TakeRegistry& registry) : takes(registry), chunks(takes) {}
    RegistryTakes takes;
    TakeAudioChunks chunks;
};

} // namespace

CommandRegistry makeCommandRegistry(std::shared_ptr<PagePdfPrinter> pdfPrinter) {
    CommandRegistry registry;
    auto audioHost = std::make_shared<PulseAudioHost>();
    using Args = const CommandArgs&;
    registry.add("list_audio_inputs",
                 [audioHost](StudioState&, Args) { return list_audio_inputs_command(*audioHost); });
    registry.add("start_native_recording", [audioHost](StudioState& state, Args args) {
        return startNativeRecording(*audioHost, state, args);
    });
    registry.add("stop_native_recording",
                 [](StudioState& state, Args) { return stop_native_recording_command(state); });
    registry.add("native_recording_status",
                 [](StudioState& state, Args) { return native_recording_status_command(state); });
    registry.add("recovered_takes", [](StudioState& state, Args) { return recovered_takes_command(state); });
    registry.add(std::string(archive::kExportArchivePackageCommand), exportArchivePackage);
    auto reader = std::make_shared<std::unique_ptr<TakeAudioReader>>();
    registry.add(std::string(kReadTakeAudioChunkCommand),
                 [reader](StudioState& state, Args args) -> CommandOutcome {
                     auto object = args.object("takeId");
                     if (!object)
                         return std::unexpected(std::move(object.error()));
                     if (!*reader)
                         *reader = std::make_unique<TakeAudioReader>(state.takes);
                     return (*reader)->chunks.handle(*object);
                 });
    registry.add("print_page_to_pdf", [pdfPrinter](StudioState&, Args args) -> CommandOutcome {
        return printPageToPdf(*pdfPrinter, args);
    });
    registry.add("check_cpu_ai_runtimes", [](StudioState&, Args) -> CommandOutcome {
        return runtimes::to_json(runtimes::check_cpu_ai_runtimes());
    });
    return registry;
}

} // namespace cantora::shell

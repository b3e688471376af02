#include "shell/app_commands.hpp"

#include "archive/archive_command.hpp"
#include "archive/base64.hpp"
#include "archive/staged_uploads.hpp"
#include "audio/audio_commands.hpp"
#include "audio/pulse_audio_host.hpp"
#include "audio/take_audio_chunks.hpp"
#include "audio/take_recorder.hpp"
#include "runtimes/runtime_probe.hpp"
#include "shell/host/download_folder_glib.hpp"
#include "shell/registry_takes.hpp"

#include <memory>

namespace cantora::shell {

namespace {

CommandOutcome startNativeRecording(AudioHost& host, StudioState& state, const CommandArgs& args) {
    auto deviceName = args.optional_string("deviceName");
    if (!deviceName)
        return std::unexpected(std::move(deviceName.error()));
    return start_native_recording_command(state, host, *deviceName);
}

CommandOutcome exportArchivePackage(StudioState& state, WorkReports& reports, archive::StagedUploads& uploads,
                                    const CommandArgs& args) {
    auto object = args.object("folderName");
    if (!object)
        return std::unexpected(std::move(object.error()));
    const auto report = reports.begin("package", "Exporting the archive package");
    auto outcome = archive::exportArchivePackageCommand(
        *object, RegistryTakes(state.takes), downloadFolder(), *report,
        [&uploads](const std::string& upload) { return uploads.pathOf(upload); });
    // What was sent ahead for this package is used up, written or not: a retry sends it again.
    if (const auto files = object->find("files"); files != object->end() && files->is_array()) {
        for (const auto& file : *files) {
            if (file.is_object() && file.contains("upload") && file["upload"].is_string())
                uploads.discard(file["upload"].get<std::string>());
        }
    }
    return outcome;
}

// {"upload": identifier or null, "base64": the next piece}: appends to a file the page sends ahead
// for a package; answers {"upload": identifier}.
CommandOutcome stagePackageFile(archive::StagedUploads& uploads, const CommandArgs& args) {
    auto object = args.object("base64");
    if (!object)
        return std::unexpected(std::move(object.error()));
    const auto upload = object->find("upload");
    const auto piece = object->find("base64");
    if (piece == object->end() || !piece->is_string() ||
        (upload != object->end() && !upload->is_null() && !upload->is_string()))
        return std::unexpected(std::string{"Invalid arguments for stage_package_file"});
    auto bytes = archive::decodeBase64(piece->get_ref<const std::string&>());
    if (!bytes)
        return std::unexpected(std::string{"The piece is not base64"});
    auto id = uploads.append(upload == object->end() || upload->is_null() ? "" : upload->get<std::string>(),
                             *bytes);
    if (!id)
        return std::unexpected("Could not keep the file for the archive package: " + id.error());
    return nlohmann::ordered_json{{"upload", *id}};
}

CommandOutcome cancelWork(WorkReports& reports, const CommandArgs& args) {
    auto work = args.optional_string("work");
    if (!work)
        return std::unexpected(std::move(work.error()));
    return nlohmann::ordered_json(work->has_value() && reports.cancel(**work));
}

// Reads finished takes back for transcription; keeps one take's stream open between calls.
struct TakeAudioReader {
    explicit TakeAudioReader(TakeRegistry& registry) : takes(registry), chunks(takes) {}
    RegistryTakes takes;
    TakeAudioChunks chunks;
};

} // namespace

CommandRegistry makeCommandRegistry(StudioState& state, WorkReports& reports) {
    CommandRegistry registry;
    auto audioHost = std::make_shared<PulseAudioHost>();
    using Args = const CommandArgs&;
    // The sound server's waits and the recording's start and stop: one after another.
    registry.add("list_audio_inputs", Lane::Serial,
                 [audioHost](Args) { return list_audio_inputs_command(*audioHost); });
    registry.add("start_native_recording", Lane::Serial,
                 [audioHost, &state](Args args) { return startNativeRecording(*audioHost, state, args); });
    registry.add("stop_native_recording", Lane::Serial, [&state, &reports](Args) {
        const auto report = reports.begin("fingerprint", "Fingerprinting the take");
        return stop_native_recording_command(state, *report);
    });
    // Counters and lists in memory: answered at once.
    registry.add("native_recording_status", Lane::Main,
                 [&state](Args) { return native_recording_status_command(state); });
    registry.add("recovered_takes", Lane::Main, [&state](Args) { return recovered_takes_command(state); });
    registry.add("check_cpu_ai_runtimes", Lane::Main,
                 [](Args) -> CommandOutcome { return runtimes::to_json(runtimes::check_cpu_ai_runtimes()); });
    // {"work": "package"}: asks that running work to stop; answers whether any ran.
    registry.add("cancel_work", Lane::Main, [&reports](Args args) { return cancelWork(reports, args); });
    // Long reads and writes of files, each beside the others.
    auto uploads = std::make_shared<archive::StagedUploads>(take_folder().value_or("/tmp"));
    registry.add(std::string(archive::kExportArchivePackageCommand), Lane::Own,
                 [&state, &reports, uploads](Args args) {
                     return exportArchivePackage(state, reports, *uploads, args);
                 });
    registry.add("stage_package_file", Lane::Own,
                 [uploads](Args args) { return stagePackageFile(*uploads, args); });
    // Only this command's own worker touches the reader.
    auto reader = std::make_shared<std::unique_ptr<TakeAudioReader>>();
    registry.add(std::string(kReadTakeAudioChunkCommand), Lane::Own,
                 [reader, &state](Args args) -> CommandOutcome {
                     auto object = args.object("takeId");
                     if (!object)
                         return std::unexpected(std::move(object.error()));
                     if (!*reader)
                         *reader = std::make_unique<TakeAudioReader>(state.takes);
                     return (*reader)->chunks.handle(*object);
                 });
    return registry;
}

} // namespace cantora::shell

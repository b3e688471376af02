#include "shell/app_commands.hpp"

#include "audio/audio_commands.hpp"
#include "audio/pulse_audio_host.hpp"
#include "audio/take_audio_chunks.hpp"
#include "runtimes/runtime_probe.hpp"
#include "shell/registry_takes.hpp"

#include <memory>

namespace cantora::shell {

namespace {

// Reads finished takes back for transcription; keeps one take's stream open between calls.
struct TakeAudioReader {
    explicit TakeAudioReader(TakeRegistry& registry) : takes(registry), chunks(takes) {}
    RegistryTakes takes;
    TakeAudioChunks chunks;
};

} // namespace

CommandRegistry makeCommandRegistry(std::shared_ptr<WorksContext> works) {
    CommandRegistry registry;
    auto audioHost = std::make_shared<PulseAudioHost>();
    addWorkCommands(registry, std::move(works), audioHost);
    using Args = const CommandArgs&;
    registry.add("list_audio_inputs",
                 [audioHost](StudioState&, Args) { return list_audio_inputs_command(*audioHost); });
    registry.add("native_recording_status",
                 [](StudioState& state, Args) { return native_recording_status_command(state); });
    registry.add("recovered_takes", [](StudioState& state, Args) { return recovered_takes_command(state); });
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
    registry.add("check_cpu_ai_runtimes", [](StudioState&, Args) -> CommandOutcome {
        return runtimes::to_json(runtimes::check_cpu_ai_runtimes());
    });
    return registry;
}

} // namespace cantora::shell

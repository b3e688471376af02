#include "shell/app_commands.hpp"

#include "audio/audio_commands.hpp"
#include "audio/pulse_audio_host.hpp"
#include "runtimes/runtime_probe.hpp"

#include <memory>

namespace cantora::shell {

CommandHandlers makeCommandHandlers() {
    CommandHandlers handlers;
    auto audioHost = std::make_shared<PulseAudioHost>();
    handlers.listAudioInputs = [audioHost]() -> CommandOutcome {
        return list_audio_inputs_command(*audioHost);
    };
    handlers.startNativeRecording = [audioHost](StudioState& state,
                                                std::optional<std::string> deviceName) -> CommandOutcome {
        return start_native_recording_command(state, *audioHost, deviceName);
    };
    handlers.stopNativeRecording = [](StudioState& state) -> CommandOutcome {
        return stop_native_recording_command(state);
    };
    handlers.checkCpuAiRuntimes = []() -> CommandOutcome {
        return runtimes::to_json(runtimes::check_cpu_ai_runtimes());
    };
    return handlers;
}

} // namespace cantora::shell

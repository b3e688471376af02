#include "audio/audio_commands.hpp"

#include "audio/input_listing.hpp"
#include "audio/take_recorder.hpp"
#include "audio/take_recovery.hpp"
#include "audio/take_status.hpp"

namespace cantora {

AudioCommandOutcome list_audio_inputs_command(AudioHost& host) {
    auto inputs = list_audio_inputs(host);
    if (!inputs)
        return std::unexpected(error_text(inputs.error()));
    return audio_inputs_json(*inputs);
}

AudioCommandOutcome start_native_recording_command(StudioState& state, AudioHost& host,
                                                   const std::optional<std::string>& deviceName) {
    auto path = start_native_recording(state, host, deviceName);
    if (!path)
        return std::unexpected(std::move(path.error()));
    return nlohmann::ordered_json(std::move(*path));
}

AudioCommandOutcome start_native_recording_command(StudioState& state, AudioHost& host,
                                                   const std::optional<std::string>& deviceName,
                                                   const std::filesystem::path& folder) {
    auto path = start_native_recording(state, host, deviceName, folder);
    if (!path)
        return std::unexpected(std::move(path.error()));
    return nlohmann::ordered_json(std::move(*path));
}

AudioCommandOutcome stop_native_recording_command(StudioState& state, WorkProgress& progress) {
    auto fingerprint = stop_native_recording(state, progress);
    if (!fingerprint)
        return std::unexpected(std::move(fingerprint.error()));
    return nlohmann::ordered_json(std::move(*fingerprint));
}

AudioCommandOutcome native_recording_status_command(StudioState& state) {
    return native_recording_status(state);
}

AudioCommandOutcome recovered_takes_command(StudioState& state) {
    return recovered_takes_json(state);
}

void recover_takes_at_start(StudioState& state) {
    const auto folder = take_folder();
    if (!folder)
        return;
    recover_takes_at_start(state, {*folder});
}

void recover_takes_at_start(StudioState& state, const std::vector<std::filesystem::path>& folders) {
    for (const auto& folder : folders)
        for (const RecoveredTake& take : recover_unfinished_takes(folder))
            state.takes.add(take.path, TakeOrigin::Recovered, take.seconds());
}

} // namespace cantora

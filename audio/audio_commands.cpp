#include "audio/audio_commands.hpp"

#include "audio/input_listing.hpp"
#include "audio/take_recorder.hpp"
#include "audio/take_recovery.hpp"
#include "audio/take_status.hpp"

namespace cantora {

AudioCommandOutcome listAudioInputsCommand(AudioHost& host) {
    auto inputs = listAudioInputs(host);
    if (!inputs)
        return std::unexpected(errorText(inputs.error()));
    return audioInputsJson(*inputs);
}

AudioCommandOutcome startNativeRecordingCommand(StudioState& state, AudioHost& host,
                                                const std::optional<std::string>& deviceName) {
    auto path = startNativeRecording(state, host, deviceName);
    if (!path)
        return std::unexpected(std::move(path.error()));
    return nlohmann::ordered_json(std::move(*path));
}

AudioCommandOutcome startNativeRecordingCommand(StudioState& state, AudioHost& host,
                                                const std::optional<std::string>& deviceName,
                                                const std::filesystem::path& folder) {
    auto path = startNativeRecording(state, host, deviceName, folder);
    if (!path)
        return std::unexpected(std::move(path.error()));
    return nlohmann::ordered_json(std::move(*path));
}

AudioCommandOutcome stopNativeRecordingCommand(StudioState& state, WorkProgress& progress) {
    auto fingerprint = stopNativeRecording(state, progress);
    if (!fingerprint)
        return std::unexpected(std::move(fingerprint.error()));
    return nlohmann::ordered_json(std::move(*fingerprint));
}

AudioCommandOutcome nativeRecordingStatusCommand(StudioState& state) {
    return nativeRecordingStatus(state);
}

AudioCommandOutcome recoveredTakesCommand(StudioState& state) {
    return recoveredTakesJson(state);
}

void recoverTakesAtStart(StudioState& state) {
    const auto folder = takeFolder();
    if (!folder)
        return;
    recoverTakesAtStart(state, {*folder});
}

void recoverTakesAtStart(StudioState& state, const std::vector<std::filesystem::path>& folders) {
    for (const auto& folder : folders)
        for (const RecoveredTake& take : recoverUnfinishedTakes(folder))
            state.takes.add(take.path, TakeOrigin::Recovered, take.seconds());
}

} // namespace cantora

#pragma once

#include "audio/audio_host.hpp"
#include "audio/studio_state.hpp"
#include "common/work_progress.hpp"

#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace cantora {

// The audio commands as the command registry calls them: a JSON answer or an error text.
using AudioCommandOutcome = std::expected<nlohmann::ordered_json, std::string>;

AudioCommandOutcome listAudioInputsCommand(AudioHost& host);
AudioCommandOutcome startNativeRecordingCommand(StudioState& state, AudioHost& host,
                                                const std::optional<std::string>& deviceName);
// A take in the given folder (the open work's).
AudioCommandOutcome startNativeRecordingCommand(StudioState& state, AudioHost& host,
                                                const std::optional<std::string>& deviceName,
                                                const std::filesystem::path& folder);
AudioCommandOutcome stopNativeRecordingCommand(StudioState& state, WorkProgress& progress = unwatched());
AudioCommandOutcome nativeRecordingStatusCommand(StudioState& state);
AudioCommandOutcome recoveredTakesCommand(StudioState& state);

// Start-up: repairs the takes an earlier run left unfinished in the take folder and registers them.
void recoverTakesAtStart(StudioState& state);
// The same over the given folders (the temporary folder and every work's folder).
void recoverTakesAtStart(StudioState& state, const std::vector<std::filesystem::path>& folders);

} // namespace cantora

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

AudioCommandOutcome list_audio_inputs_command(AudioHost& host);
AudioCommandOutcome start_native_recording_command(StudioState& state, AudioHost& host,
                                                   const std::optional<std::string>& deviceName);
// A take in the given folder (the open work's).
AudioCommandOutcome start_native_recording_command(StudioState& state, AudioHost& host,
                                                   const std::optional<std::string>& deviceName,
                                                   const std::filesystem::path& folder);
AudioCommandOutcome stop_native_recording_command(StudioState& state, WorkProgress& progress = unwatched());
AudioCommandOutcome native_recording_status_command(StudioState& state);
AudioCommandOutcome recovered_takes_command(StudioState& state);

// Start-up: repairs the takes an earlier run left unfinished in the take folder and registers them.
void recover_takes_at_start(StudioState& state);
// The same over the given folders (the temporary folder and every work's folder).
void recover_takes_at_start(StudioState& state, const std::vector<std::filesystem::path>& folders);

} // namespace cantora

#pragma once

#include "audio/studio_state.hpp"

#include <nlohmann/json.hpp>
#include <optional>

namespace cantora {

// A level as decibels relative to full scale, to two decimals; nothing for digital silence.
std::optional<double> peakDbfs(float peak);

// What the page shows of the native take, read at once from the running take's counters: no device
// or file work. Reading it starts the next peak window of the take.
nlohmann::ordered_json nativeRecordingStatus(StudioState& state);

// The takes repaired at start-up, in the order they were found.
nlohmann::ordered_json recoveredTakesJson(const StudioState& state);

} // namespace cantora

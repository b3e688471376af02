#pragma once

#include "audio/audio_host.hpp"

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace cantora {

struct AudioInput {
    std::string name;
    bool isDefault = false;
};

// The capture devices in the system's order, each marked default when its name equals the default
// device's name. A device whose name cannot be read is left out.
std::expected<std::vector<AudioInput>, std::string> list_audio_inputs(AudioHost& host);

// As the command answers it: an array of {"name", "isDefault"} objects, keys in that order.
nlohmann::ordered_json audio_inputs_json(const std::vector<AudioInput>& inputs);

} // namespace cantora

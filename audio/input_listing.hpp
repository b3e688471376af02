#pragma once

#include "audio/audio_host.hpp"

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace cantora {

struct AudioInput {
    std::string name;
    bool isDefault = false;
    // The source's own rate and channel count, as a take from it is recorded; 0 when unknown.
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;
};

// A capture device with the name the page knows it by.
struct NamedDevice {
    AudioDevice device;
    std::string name;
};

// Names that tell the devices apart: the first of several equal names stays as it is, later ones
// get " (2)", " (3)", … in the given order, skipping any suffix another device already has as its
// own name.
std::vector<std::string> distinctNames(const std::vector<std::string>& names);

// The capture devices in the system's order under their distinct names. A device whose name cannot
// be read is left out. Fails with the layer's error when the devices cannot be listed.
std::expected<std::vector<NamedDevice>, Error> namedInputDevices(AudioHost& host);

// The capture devices in the system's order, only the system's default device marked default.
std::expected<std::vector<AudioInput>, Error> listAudioInputs(AudioHost& host);

// As the command answers it: an array of {"name", "isDefault", "sampleRate", "channels"} objects, keys
// in that order (rate and channels null when unknown).
nlohmann::ordered_json audioInputsJson(const std::vector<AudioInput>& inputs);

} // namespace cantora

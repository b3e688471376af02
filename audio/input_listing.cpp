#include "audio/input_listing.hpp"

namespace cantora {

std::expected<std::vector<AudioInput>, std::string> list_audio_inputs(AudioHost& host) {
    // The default is matched by name, and its name is read before the list is taken.
    std::string defaultName;
    if (const auto device = host.default_input_device()) {
        if (auto name = host.device_name(*device))
            defaultName = std::move(*name);
    }

    auto devices = host.input_devices();
    if (!devices)
        return std::unexpected("Failed to enumerate audio inputs: " + devices.error());

    std::vector<AudioInput> inputs;
    for (const AudioDevice& device : *devices) {
        auto name = host.device_name(device);
        if (!name)
            continue;
        const bool isDefault = *name == defaultName;
        inputs.push_back({std::move(*name), isDefault});
    }
    return inputs;
}

nlohmann::ordered_json audio_inputs_json(const std::vector<AudioInput>& inputs) {
    auto answer = nlohmann::ordered_json::array();
    for (const AudioInput& input : inputs)
        answer.push_back({{"name", input.name}, {"isDefault", input.isDefault}});
    return answer;
}

} // namespace cantora

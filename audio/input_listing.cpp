#include "audio/input_listing.hpp"

#include <map>
#include <set>

namespace cantora {

std::vector<std::string> distinctNames(const std::vector<std::string>& names) {
    const std::set<std::string> own(names.begin(), names.end());
    std::set<std::string> used;
    std::map<std::string, int> nextSuffix;
    std::vector<std::string> result;
    result.reserve(names.size());
    for (const std::string& name : names) {
        if (used.insert(name).second) {
            result.push_back(name);
            continue;
        }
        int& suffix = nextSuffix.try_emplace(name, 2).first->second;
        std::string candidate;
        do {
            candidate = name + " (" + std::to_string(suffix++) + ")";
        } while (own.contains(candidate) || used.contains(candidate));
        used.insert(candidate);
        result.push_back(std::move(candidate));
    }
    return result;
}

std::expected<std::vector<NamedDevice>, Error> namedInputDevices(AudioHost& host) {
    auto devices = host.inputDevices();
    if (!devices)
        return std::unexpected(std::move(devices.error()));
    std::vector<AudioDevice> readable;
    std::vector<std::string> names;
    for (AudioDevice& device : *devices) {
        auto name = host.deviceName(device);
        if (!name)
            continue;
        readable.push_back(std::move(device));
        names.push_back(std::move(*name));
    }
    const std::vector<std::string> distinct = distinctNames(names);
    std::vector<NamedDevice> named;
    named.reserve(readable.size());
    for (std::size_t i = 0; i < readable.size(); ++i)
        named.push_back({std::move(readable[i]), distinct[i]});
    return named;
}

std::expected<std::vector<AudioInput>, Error> listAudioInputs(AudioHost& host) {
    // The default is matched by device, so a second device with the same description is not marked.
    const auto defaultDevice = host.defaultInputDevice();
    auto devices = namedInputDevices(host);
    if (!devices)
        return std::unexpected(Error{ErrorKind::AudioInputsUnlisted, {}, errorText(devices.error())});
    std::vector<AudioInput> inputs;
    for (NamedDevice& device : *devices) {
        const bool isDefault = defaultDevice && defaultDevice->id == device.device.id;
        const auto config = host.defaultInputConfig(device.device);
        inputs.push_back({std::move(device.name), isDefault, config ? config->sampleRate : 0,
                          config ? config->channels : std::uint16_t{0}});
    }
    return inputs;
}

nlohmann::ordered_json audioInputsJson(const std::vector<AudioInput>& inputs) {
    auto answer = nlohmann::ordered_json::array();
    for (const AudioInput& input : inputs)
        answer.push_back({{"name", input.name},
                          {"isDefault", input.isDefault},
                          {"sampleRate", input.sampleRate == 0 ? nlohmann::ordered_json(nullptr)
                                                               : nlohmann::ordered_json(input.sampleRate)},
                          {"channels", input.channels == 0 ? nlohmann::ordered_json(nullptr)
                                                           : nlohmann::ordered_json(input.channels)}});
    return answer;
}

} // namespace cantora

#include "shell/registry_takes.hpp"

#include "audio/sha256_file.hpp"

namespace cantora::shell {

std::optional<KnownTake> RegistryTakes::find(std::string_view identifier) const {
    auto take = registry_.find(std::string(identifier));
    if (!take)
        return std::nullopt;
    if (take->sha256.empty()) {
        // Still running, or a take that failed to finish: nothing to hold a copy to.
        if (take->origin != TakeOrigin::Recovered)
            return std::nullopt;
        auto fingerprint = sha256FileHex(take->path);
        if (!fingerprint)
            return std::nullopt;
        registry_.setFingerprint(take->id, *fingerprint);
        take->sha256 = std::move(*fingerprint);
    }
    return take;
}

std::optional<std::filesystem::path> RegistryTakes::pathOf(std::string_view identifier) const {
    const auto take = registry_.find(std::string(identifier));
    if (!take || (take->sha256.empty() && take->origin != TakeOrigin::Recovered))
        return std::nullopt;
    return take->path;
}

} // namespace cantora::shell

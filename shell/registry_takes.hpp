#pragma once

#include "audio/known_takes.hpp"
#include "audio/take_registry.hpp"

namespace cantora::shell {

// The takes of this run as commands see them: only identifiers in the take registry. A take counts as
// finished once it was fingerprinted (recorded and stopped) or when it was recovered at start-up; a
// recovered take is fingerprinted on its first packaging and held to that from then on.
class RegistryTakes final : public KnownTakes {
  public:
    explicit RegistryTakes(TakeRegistry& registry) : registry_(registry) {}
    std::optional<std::filesystem::path> pathOf(std::string_view identifier) const override;
    std::optional<KnownTake> find(std::string_view identifier) const override;

  private:
    TakeRegistry& registry_;
};

} // namespace cantora::shell

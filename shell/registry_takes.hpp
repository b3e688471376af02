#pragma once

#include "archive/known_takes.hpp"
#include "audio/take_audio_chunks.hpp"
#include "audio/take_registry.hpp"

namespace cantora::shell {

// The takes of this run as the archive package sees them: only identifiers in the take registry, each
// with the fingerprint it was given when it was finished. A take recovered at start-up was never
// fingerprinted by this run; it is fingerprinted on its first packaging and held to that from then on.
class RegistryTakes final : public archive::KnownTakes {
  public:
    explicit RegistryTakes(TakeRegistry& registry) : registry_(registry) {}
    std::optional<archive::KnownTake> find(std::string_view identifier) const override;

  private:
    TakeRegistry& registry_;
};

// The finished takes of this run (recorded and stopped, or recovered) by identifier, for reading their
// audio back; a take still recording is not offered.
class RegistryTakePaths final : public KnownTakes {
  public:
    explicit RegistryTakePaths(TakeRegistry& registry) : registry_(registry) {}
    std::optional<std::filesystem::path> path_of(std::string_view takeId) const override;

  private:
    TakeRegistry& registry_;
};

} // namespace cantora::shell

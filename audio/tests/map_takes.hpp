#pragma once

#include "audio/known_takes.hpp"

#include <functional>
#include <map>
#include <string>

namespace cantora::testing {

// Takes by identifier, handed out as the take registry would: every take here counts as finished.
struct MapTakes : KnownTakes {
    std::map<std::string, KnownTake, std::less<>> takes;

    void add(const std::string& identifier, std::filesystem::path path, std::string sha256 = {}) {
        takes[identifier] = {.id = identifier, .path = std::move(path), .sha256 = std::move(sha256)};
    }
    std::optional<KnownTake> find(std::string_view identifier) const override {
        const auto it = takes.find(identifier);
        return it == takes.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<std::filesystem::path> pathOf(std::string_view identifier) const override {
        const auto take = find(identifier);
        return take ? std::optional(take->path) : std::nullopt;
    }
};

} // namespace cantora::testing

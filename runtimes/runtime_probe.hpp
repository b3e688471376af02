#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace cantora::runtimes {

// Which of the optional local AI tools have an executable on PATH.
struct CpuAiRuntimes {
    bool basicPitchAvailable;
    bool openFretAvailable;
    bool deepFilterAvailable;
    bool demucsCppAvailable;
    bool llamaServerAvailable;
};

// Probes PATH afresh on every call; a tool's second name is tried only when its first is absent.
CpuAiRuntimes checkCpuAiRuntimes();

// The five members in declaration order.
nlohmann::ordered_json toJson(const CpuAiRuntimes&);

// True when some PATH entry holds `name` as a non-directory (links followed; no executable bit check).
bool findOnPath(std::string_view name);

// The search-path rules, separate from the environment so both platforms' rules can be tested anywhere.
enum class PathRule {
    Posix,   // ":" separates entries; the name is tried as is
    Windows, // ";" separates entries, double quotes protect ";"; the name, then the name + ".exe"
};

// Splits a PATH value into entries. Empty entries are kept (they mean the current directory).
std::vector<std::string> splitSearchPath(std::string_view value, PathRule rule);

// The paths to try for `name` in one entry, in order.
std::vector<std::string> candidatePaths(std::string_view entry, std::string_view name, PathRule rule);

// findOnPath with an explicit PATH value (nullopt: PATH unset) and rule.
bool findOnSearchPath(const std::optional<std::string>& pathValue, std::string_view name, PathRule rule);

} // namespace cantora::runtimes

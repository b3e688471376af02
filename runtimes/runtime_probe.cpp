#include "runtimes/runtime_probe.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace cantora::runtimes {

namespace {

#ifdef _WIN32
constexpr PathRule kHostRule = PathRule::Windows;
#else
constexpr PathRule kHostRule = PathRule::Posix;
#endif

// Metadata readable (links followed) and not a directory. Any failure reads as absent.
bool isRegularEnough(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec) {
        return false;
    }
    switch (status.type()) {
    case std::filesystem::file_type::none:
    case std::filesystem::file_type::not_found:
    case std::filesystem::file_type::unknown:
    case std::filesystem::file_type::directory:
        return false;
    default:
        return true;
    }
}

std::string joinWindows(std::string_view entry, std::string_view name) {
    std::string joined(entry);
    if (!joined.empty() && joined.back() != '\\' && joined.back() != '/') {
        joined += '\\';
    }
    joined += name;
    return joined;
}

std::string joinPosix(std::string_view entry, std::string_view name) {
    std::string joined(entry);
    if (!joined.empty() && joined.back() != '/') {
        joined += '/';
    }
    joined += name;
    return joined;
}

std::optional<std::string> pathVariable() {
    const char* value = std::getenv("PATH");
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

bool findFirst(std::string_view first, std::string_view second) {
    return findOnPath(first) || findOnPath(second);
}

} // namespace

std::vector<std::string> splitSearchPath(std::string_view value, PathRule rule) {
    std::vector<std::string> entries(1);
    if (rule == PathRule::Posix) {
        for (const char c : value) {
            if (c == ':') {
                entries.emplace_back();
            } else {
                entries.back() += c;
            }
        }
        return entries;
    }
    bool quoted = false;
    for (const char c : value) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ';' && !quoted) {
            entries.emplace_back();
        } else {
            entries.back() += c;
        }
    }
    return entries;
}

std::vector<std::string> candidatePaths(std::string_view entry, std::string_view name, PathRule rule) {
    if (rule == PathRule::Posix) {
        return {joinPosix(entry, name)};
    }
    return {joinWindows(entry, name), joinWindows(entry, std::string(name) + ".exe")};
}

bool findOnSearchPath(const std::optional<std::string>& pathValue, std::string_view name, PathRule rule) {
    if (!pathValue) {
        return false;
    }
    for (const auto& entry : splitSearchPath(*pathValue, rule)) {
        for (const auto& candidate : candidatePaths(entry, name, rule)) {
            if (isRegularEnough(candidate)) {
                return true;
            }
        }
    }
    return false;
}

bool findOnPath(std::string_view name) {
    return findOnSearchPath(pathVariable(), name, kHostRule);
}

CpuAiRuntimes checkCpuAiRuntimes() {
    CpuAiRuntimes found{};
    found.basicPitchAvailable = findFirst("basic-pitch", "basicpitch");
    found.openFretAvailable = findOnPath("open-fret");
    found.deepFilterAvailable = findFirst("deepFilter", "deepfilter");
    found.demucsCppAvailable = findFirst("demucs.cpp", "demucs");
    found.llamaServerAvailable = findFirst("llama-server", "llama-cli");
    return found;
}

nlohmann::ordered_json toJson(const CpuAiRuntimes& runtimes) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["basicPitchAvailable"] = runtimes.basicPitchAvailable;
    json["openFretAvailable"] = runtimes.openFretAvailable;
    json["deepFilterAvailable"] = runtimes.deepFilterAvailable;
    json["demucsCppAvailable"] = runtimes.demucsCppAvailable;
    json["llamaServerAvailable"] = runtimes.llamaServerAvailable;
    return json;
}

} // namespace cantora::runtimes

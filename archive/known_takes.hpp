#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cantora::archive {

// A take this program recorded or recovered: where its file is and the SHA-256 it had when it was
// finished (64 lowercase hexadecimal characters).
struct KnownTake {
    std::filesystem::path path;
    std::string sha256;
};

// The takes the page may put in a package, by the identifiers the native side gave them. The page names
// takes only by identifier, so no path it sends is ever read.
class KnownTakes {
  public:
    virtual ~KnownTakes() = default;
    virtual std::optional<KnownTake> find(std::string_view identifier) const = 0;
};

} // namespace cantora::archive

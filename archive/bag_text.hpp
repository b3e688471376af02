#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The tag files of a BagIt 1.0 bag (RFC 8493), as text. Pure: no file system.
namespace cantora::archive::bagit {

// One line of a manifest: a file's digest and its path relative to the bag's base folder.
struct ManifestEntry {
    std::string sha256;
    std::string path;
};

struct BagInfo {
    std::string baggingDate;         // YYYY-MM-DD
    std::uint64_t payloadBytes = 0;  // Payload-Oxum's octet count
    std::uint64_t payloadFiles = 0;  // Payload-Oxum's stream count
    std::string externalDescription; // left out when empty
    std::string sourceOrganization;  // left out when empty
};

// "BagIt-Version: 1.0" and the UTF-8 tag file encoding.
std::string bagitDeclaration();

// bag-info.txt: Bagging-Date, Bag-Size, Payload-Oxum, then the descriptive tags that have a value.
std::string bagInfo(const BagInfo& info);

// A manifest in the order given: "<digest>  <path>" lines, paths with "%", CR and LF percent-encoded.
std::string manifest(const std::vector<ManifestEntry>& entries);

// The bag's approximate size for Bag-Size: "812 bytes", "1.5 KB", "1.1 GB" (decimal units).
std::string humanSize(std::uint64_t bytes);

// A tag value on one line: every control character (line breaks, tabs) becomes a space, and white space
// at either end is removed.
std::string tagValue(std::string_view text);

// The UTC calendar date of a moment given in seconds since the epoch, as YYYY-MM-DD.
std::string utcDate(std::int64_t secondsSinceEpoch);

} // namespace cantora::archive::bagit

#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace cantora::archive {

// A native take as copied into the crate, described from the copy itself.
struct CopiedTake {
    std::string name;        // file name inside the crate
    std::uint64_t size = 0;  // bytes of the copy
    std::string sha256;      // digest of the copy, equal to the take's recorded fingerprint
    std::string dateCreated; // when the take was finished, ISO 8601 in UTC
};

inline constexpr std::string_view kTakeMediaType = "audio/wav";

// Adds one File entity per take to the crate metadata's flattened @graph and an @id reference to each in
// the root dataset's hasPart. The page describes everything else; the native side alone knows the
// copies. Without takes the text is returned unchanged. Errors: what is wrong with the metadata.
std::expected<std::string, std::string> addTakesToCrate(std::string_view metadata,
                                                        const std::vector<CopiedTake>& takes);

} // namespace cantora::archive

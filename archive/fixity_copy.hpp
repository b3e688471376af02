#pragma once

#include "common/work_progress.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

// Writing the files of a package with their SHA-256 taken from the very bytes written.
namespace cantora::archive {

inline constexpr std::size_t kCopyChunkSize = 1 << 20;

struct WrittenFile {
    std::string sha256; // 64 lowercase hexadecimal characters
    std::uint64_t size = 0;
};

// Creates `target` (never replacing a file) and writes `bytes` to it, flushed to the disk.
// Errors: the file system's text.
std::expected<WrittenFile, std::string> writeNewFile(const std::filesystem::path& target,
                                                     std::string_view bytes);

// Copies `source` to a new file `target` chunk by chunk, digesting each chunk as it is written, and
// flushes the copy to the disk. The source is only read. Errors name which side failed:
// "read: <text>" or "write: <text>".
// `progress` hears of each chunk; when it answers false the copy stops with kCopyStopped.
std::expected<WrittenFile, std::string> copyWithDigest(const std::filesystem::path& source,
                                                       const std::filesystem::path& target,
                                                       WorkProgress& progress = unwatched());

// The error of a copy its progress stopped.
inline constexpr std::string_view kCopyStopped = "stopped";

} // namespace cantora::archive

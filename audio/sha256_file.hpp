#pragma once

#include "common/work_progress.hpp"

#include <expected>
#include <filesystem>
#include <string>

namespace cantora {

inline constexpr std::size_t kFingerprintReadSize = 65536;

// SHA-256 of the whole file as 64 lowercase hexadecimal characters. Errors: "Open WAV error: " or
// "Read WAV error: " followed by the file system's text.
// `progress` hears of each chunk read; the fingerprint is never given up half way.
std::expected<std::string, std::string> sha256_file_hex(const std::filesystem::path& path,
                                                        WorkProgress& progress = unwatched());

} // namespace cantora

#pragma once

#include "common/error.hpp"
#include "common/work_progress.hpp"

#include <expected>
#include <filesystem>
#include <string>

namespace cantora {

inline constexpr std::size_t kFingerprintReadSize = 65536;

// SHA-256 of the whole file as 64 lowercase hexadecimal characters. Errors: TakeOpen or TakeRead, with
// the file system's text. `progress` hears of each chunk read; the fingerprint is never given up half way.
std::expected<std::string, Error> sha256FileHex(const std::filesystem::path& path,
                                                WorkProgress& progress = unwatched());

} // namespace cantora

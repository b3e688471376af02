#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

// Naming of files that the page downloads into the user's download folder.
namespace cantora::downloads {

// The longest file name that common Linux file systems accept, in bytes.
inline constexpr std::size_t maxFileNameBytes = 255;

// The file name to use for a name the page suggested: only its last path component (so "/" and ".."
// cannot leave the folder), without control characters or bidirectional controls, without leading
// dots (no hidden files) or blanks at either end, and at most maxFileNameBytes long, cut before the
// extension and never inside a UTF-8 sequence; "download" when nothing usable is left.
std::string safeFileName(std::string_view suggested);

// The n-th alternative of `fileName` when it is taken: "x.json" → "x (1).json"; a name without an
// extension, or one whose only dot leads it (".profile"), gets the number at its end. n = 0 is the
// name itself. The name part is shortened as needed to stay within maxFileNameBytes.
std::string numberedName(std::string_view fileName, unsigned n);

// Creates the folder if missing, then claims the first free name among numberedName(safeFileName(
// suggested), 0, 1, …) by creating it empty and exclusively, so two downloads never share a file and
// an existing file is never overwritten. Answers the claimed path or the file system's error text.
std::expected<std::filesystem::path, std::string> claimDownloadPath(const std::filesystem::path& folder,
                                                                    std::string_view suggested);

} // namespace cantora::downloads

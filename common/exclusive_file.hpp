#pragma once

#include "common/unique_fd.hpp"

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>

namespace cantora {

// Creates `path` for writing, exclusively: an existing file (or a link in its place) is never
// opened or replaced. Answers the new file or errno.
std::expected<UniqueFd, int> create_exclusive(const std::filesystem::path& path, mode_t mode);

struct CreatedFile {
    std::filesystem::path path;
    UniqueFd file;
};

// Creates the first free name of candidate(0), candidate(1), … candidate(attempts - 1) exclusively. A
// name that exists moves on to the next one; any other failure, or running out of names, ends the
// search with the file system's error text.
std::expected<CreatedFile, std::string>
create_first_free(const std::function<std::filesystem::path(unsigned)>& candidate, unsigned attempts,
                  mode_t mode);

} // namespace cantora

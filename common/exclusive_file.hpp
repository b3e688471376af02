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
std::expected<UniqueFd, int> createExclusive(const std::filesystem::path& path, mode_t mode);

// Claims the first free name of candidate(0), candidate(1), … candidate(attempts - 1): `claim` tries to
// take one name without replacing anything there and answers 0 or errno. A name that exists (EEXIST)
// moves on to the next one; any other failure, or running out of names, ends the search with the file
// system's error text.
std::expected<std::filesystem::path, std::string>
claimFirstFree(const std::function<std::filesystem::path(unsigned)>& candidate, unsigned attempts,
               const std::function<int(const std::filesystem::path&)>& claim);

struct CreatedFile {
    std::filesystem::path path;
    UniqueFd file;
};

// claimFirstFree that creates the file, exclusively, for writing.
std::expected<CreatedFile, std::string>
createFirstFree(const std::function<std::filesystem::path(unsigned)>& candidate, unsigned attempts,
                mode_t mode);

} // namespace cantora

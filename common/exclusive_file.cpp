#include "common/exclusive_file.hpp"

#include "common/os_error.hpp"

#include <cerrno>
#include <fcntl.h>

namespace cantora {

std::expected<UniqueFd, int> createExclusive(const std::filesystem::path& path, mode_t mode) {
    UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (!file)
        return std::unexpected(errno);
    return file;
}

std::expected<std::filesystem::path, std::string>
claimFirstFree(const std::function<std::filesystem::path(unsigned)>& candidate, unsigned attempts,
               const std::function<int(const std::filesystem::path&)>& claim) {
    int error = EEXIST;
    for (unsigned n = 0; n < attempts; ++n) {
        std::filesystem::path path = candidate(n);
        error = claim(path);
        if (error == 0)
            return path;
        if (error != EEXIST)
            break;
    }
    return std::unexpected(osErrorText(error));
}

std::expected<CreatedFile, std::string>
createFirstFree(const std::function<std::filesystem::path(unsigned)>& candidate, unsigned attempts,
                mode_t mode) {
    UniqueFd file;
    auto path = claimFirstFree(candidate, attempts, [&](const std::filesystem::path& name) {
        auto created = createExclusive(name, mode);
        if (!created)
            return created.error();
        file = std::move(*created);
        return 0;
    });
    if (!path)
        return std::unexpected(path.error());
    return CreatedFile{std::move(*path), std::move(file)};
}

} // namespace cantora

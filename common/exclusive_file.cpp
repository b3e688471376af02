#include "common/exclusive_file.hpp"

#include "common/os_error.hpp"

#include <cerrno>
#include <fcntl.h>

namespace cantora {

std::expected<UniqueFd, int> create_exclusive(const std::filesystem::path& path, mode_t mode) {
    UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (!file)
        return std::unexpected(errno);
    return file;
}

std::expected<CreatedFile, std::string>
create_first_free(const std::function<std::filesystem::path(unsigned)>& candidate, unsigned attempts,
                  mode_t mode) {
    int error = EEXIST;
    for (unsigned n = 0; n < attempts; ++n) {
        std::filesystem::path path = candidate(n);
        auto file = create_exclusive(path, mode);
        if (file)
            return CreatedFile{std::move(path), std::move(*file)};
        error = file.error();
        if (error != EEXIST)
            break;
    }
    return std::unexpected(os_error_text(error));
}

} // namespace cantora

#include "works/work_lock.hpp"

#include "common/os_error.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

namespace cantora::works {

std::expected<WorkLock, Error> WorkLock::acquire(const std::filesystem::path& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        return std::unexpected(Error{ErrorKind::FileSystem, {}, osErrorText(errno)});
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return std::unexpected(Error{ErrorKind::WorkOpenElsewhere});
        return std::unexpected(Error{ErrorKind::FileSystem, {}, osErrorText(errno)});
    }
    return WorkLock(std::move(fd));
}

} // namespace cantora::works

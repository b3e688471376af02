#include "archive/staged_uploads.hpp"

#include "common/os_error.hpp"
#include "common/unique_fd.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace cantora::archive {

namespace fs = std::filesystem;

StagedUploads::StagedUploads(fs::path parent) : parent_(std::move(parent)) {}

StagedUploads::~StagedUploads() {
    if (!folder_.empty()) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
}

std::expected<fs::path, std::string> StagedUploads::folder() {
    if (folder_.empty()) {
        std::string pattern = (parent_ / "cantora-uploads-XXXXXX").string();
        // mkdtemp makes it 0700: what the page sends is the performer's own.
        if (::mkdtemp(pattern.data()) == nullptr)
            return std::unexpected(osErrorText(errno));
        folder_ = pattern;
    }
    return folder_;
}

std::expected<std::string, std::string> StagedUploads::append(const std::string& id, std::string_view bytes) {
    const std::lock_guard lock(mutex_);
    std::string name = id;
    fs::path path;
    int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW;
    if (name.empty()) {
        auto where = folder();
        if (!where)
            return std::unexpected(where.error());
        name = "upload-" + std::to_string(next_++);
        path = *where / name;
        flags |= O_CREAT | O_EXCL;
    } else {
        const auto found = files_.find(name);
        if (found == files_.end())
            return std::unexpected("Unknown upload: " + name);
        path = found->second;
    }
    const UniqueFd fd(::open(path.c_str(), flags, 0600));
    if (!fd)
        return std::unexpected(osErrorText(errno));
    files_.emplace(name, path);
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd.get(), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(osErrorText(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return name;
}

std::optional<fs::path> StagedUploads::pathOf(const std::string& id) const {
    const std::lock_guard lock(mutex_);
    const auto found = files_.find(id);
    if (found == files_.end())
        return std::nullopt;
    return found->second;
}

void StagedUploads::discard(const std::string& id) {
    const std::lock_guard lock(mutex_);
    const auto found = files_.find(id);
    if (found == files_.end())
        return;
    std::error_code ignored;
    fs::remove(found->second, ignored);
    files_.erase(found);
}

} // namespace cantora::archive

#include "archive/fixity_copy.hpp"

#include "common/exclusive_file.hpp"
#include "common/os_error.hpp"
#include "common/unique_fd.hpp"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace cantora::archive {

namespace {

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

class Sha256 {
  public:
    Sha256() : context_(EVP_MD_CTX_new()) {
        if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1)
            context_.reset();
    }
    bool ok() const { return context_ != nullptr; }
    void update(const void* data, std::size_t size) { EVP_DigestUpdate(context_.get(), data, size); }
    std::string hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context_.get(), digest, &length);
        static constexpr char kHex[] = "0123456789abcdef";
        std::string text;
        for (unsigned int i = 0; i < length; ++i) {
            text.push_back(kHex[digest[i] >> 4]);
            text.push_back(kHex[digest[i] & 0x0F]);
        }
        return text;
    }

  private:
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context_;
};

// Writes all of `size` bytes, taking short writes in turn. Answers 0 or the errno.
int writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

std::expected<UniqueFd, std::string> createNew(const std::filesystem::path& target) {
    auto file = create_exclusive(target, 0644);
    if (!file)
        return std::unexpected(os_error_text(file.error()));
    return std::move(*file);
}

// Flushes and closes; the copy counts as written only when both succeed.
std::expected<void, std::string> finish(UniqueFd& out) {
    if (::fsync(out.get()) != 0)
        return std::unexpected(os_error_text(errno));
    if (out.close() != 0)
        return std::unexpected(os_error_text(errno));
    return {};
}

const std::string kDigestUnavailable = "the SHA-256 digest could not be started";

} // namespace

std::expected<WrittenFile, std::string> writeNewFile(const std::filesystem::path& target,
                                                     std::string_view bytes) {
    Sha256 digest;
    if (!digest.ok())
        return std::unexpected(kDigestUnavailable);
    auto out = createNew(target);
    if (!out)
        return std::unexpected(out.error());
    for (std::size_t offset = 0; offset < bytes.size(); offset += kCopyChunkSize) {
        const auto chunk = bytes.substr(offset, kCopyChunkSize);
        if (const int error = writeAll(out->get(), chunk.data(), chunk.size()); error != 0)
            return std::unexpected(os_error_text(error));
        digest.update(chunk.data(), chunk.size());
    }
    if (auto done = finish(*out); !done)
        return std::unexpected(done.error());
    return WrittenFile{digest.hex(), bytes.size()};
}

std::expected<WrittenFile, std::string> copyWithDigest(const std::filesystem::path& source,
                                                       const std::filesystem::path& target,
                                                       WorkProgress& progress) {
    Sha256 digest;
    if (!digest.ok())
        return std::unexpected(kDigestUnavailable);
    const UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in)
        return std::unexpected("read: " + os_error_text(errno));
    ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    auto out = createNew(target);
    if (!out)
        return std::unexpected("write: " + out.error());

    struct stat info {};
    const std::uint64_t total = ::fstat(in.get(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    std::vector<char> buffer(kCopyChunkSize);
    std::uint64_t size = 0;
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected("read: " + os_error_text(errno));
        }
        if (n == 0)
            break;
        const auto count = static_cast<std::size_t>(n);
        if (const int error = writeAll(out->get(), buffer.data(), count); error != 0)
            return std::unexpected("write: " + os_error_text(error));
        digest.update(buffer.data(), count);
        size += count;
        if (!progress.advance(size, total))
            return std::unexpected(std::string{kCopyStopped});
    }
    if (auto done = finish(*out); !done)
        return std::unexpected("write: " + done.error());
    return WrittenFile{digest.hex(), size};
}

} // namespace cantora::archive

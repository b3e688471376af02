#include "audio/sha256_file.hpp"

#include "common/os_error.hpp"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace cantora {

namespace {

struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
};

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

} // namespace

std::expected<std::string, std::string> sha256_file_hex(const std::filesystem::path& path,
                                                        WorkProgress& progress) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected("Open WAV error: " + os_error_text(errno));
    FdCloser closer{fd};

    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return std::unexpected(std::string("Read WAV error: the SHA-256 digest could not be started"));

    struct stat info {};
    const std::uint64_t total = ::fstat(fd, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    std::uint64_t done = 0;
    std::vector<unsigned char> buffer(kFingerprintReadSize, 0);
    for (;;) {
        // A failed read is reported as it is, never retried, interrupted reads included.
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0)
            return std::unexpected("Read WAV error: " + os_error_text(errno));
        if (n == 0)
            break;
        EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(n));
        done += static_cast<std::uint64_t>(n);
        (void)progress.advance(done, total);
    }

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0x0F]);
    }
    return hex;
}

} // namespace cantora

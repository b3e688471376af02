#include "shell/download_names.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace cantora::downloads {

std::string safeFileName(std::string_view suggested) {
    // Both separators count: a name offered by a web page may come from any platform.
    const auto slash = suggested.find_last_of("/\\");
    std::string_view base = slash == std::string_view::npos ? suggested : suggested.substr(slash + 1);

    std::string name;
    name.reserve(base.size());
    for (const char c : base) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f)
            name += c;
    }
    const auto first = name.find_first_not_of(' ');
    const auto last = name.find_last_not_of(' ');
    name = first == std::string::npos ? std::string{} : name.substr(first, last - first + 1);
    if (name.empty() || name == "." || name == "..")
        return "download";
    return name;
}

std::string numberedName(std::string_view fileName, unsigned n) {
    if (n == 0)
        return std::string{fileName};
    const std::string suffix = " (" + std::to_string(n) + ")";
    const auto dot = fileName.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::string{fileName} + suffix;
    return std::string{fileName.substr(0, dot)} + suffix + std::string{fileName.substr(dot)};
}

std::expected<std::filesystem::path, std::string> claimDownloadPath(const std::filesystem::path& folder,
                                                                    std::string_view suggested) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return std::unexpected(ec.message() + " (os error " + std::to_string(ec.value()) + ")");

    const std::string name = safeFileName(suggested);
    for (unsigned n = 0;; ++n) {
        const std::filesystem::path candidate = folder / numberedName(name, n);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        const int error = errno;
        if (error != EEXIST)
            return std::unexpected(std::string{std::strerror(error)} + " (os error " + std::to_string(error) +
                                   ")");
    }
}

} // namespace cantora::downloads

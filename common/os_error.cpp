#include "common/os_error.hpp"

#include <cstring>

namespace cantora {

std::string osErrorText(int code) {
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer; it is thread-safe either way.
    const char* message = strerror_r(code, buffer, sizeof buffer);
    return std::string(message) + " (os error " + std::to_string(code) + ")";
}

} // namespace cantora

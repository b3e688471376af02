#pragma once

#include <string>
#include <string_view>

namespace cantora {

// The file system's error text: the system's message for the code, then " (os error N)".
std::string os_error_text(int code);

// Turns bytes that should be UTF-8 into valid UTF-8; every ill-formed sequence becomes U+FFFD.
std::string lossy_utf8(std::string_view bytes);

} // namespace cantora

#pragma once

#include <string>

namespace cantora {

// The file system's error text: the system's message for the code, then " (os error N)".
std::string os_error_text(int code);

} // namespace cantora

#pragma once

#include <string>

namespace cantora {

// The file system's error text: the system's message for the code, then " (os error N)".
std::string osErrorText(int code);

} // namespace cantora

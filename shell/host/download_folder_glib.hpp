#pragma once

#include <filesystem>

namespace cantora::shell {

// The user's download folder (XDG), else ~/Downloads: where downloads and archive packages go.
std::filesystem::path downloadFolder();

} // namespace cantora::shell

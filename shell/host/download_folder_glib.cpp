#include "shell/host/download_folder_glib.hpp"

#include <glib.h>

namespace cantora::shell {

std::filesystem::path downloadFolder() {
    if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); folder != nullptr)
        return folder;
    return std::filesystem::path{g_get_home_dir()} / "Downloads";
}

} // namespace cantora::shell

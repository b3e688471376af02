#include "shell/host/gpu_check.hpp"

#include <filesystem>

namespace cantora::shell {

bool hasGpuRenderNode() {
    std::error_code error;
    for (std::filesystem::directory_iterator entry{"/dev/dri", error}, end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().filename().string().starts_with("renderD"))
            return true;
    }
    return false;
}

} // namespace cantora::shell

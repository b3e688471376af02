#pragma once

#include <cstdint>
#include <string>

namespace cantora::shell {

struct LaunchOptions {
    // Test builds only: started by WebDriver ("--automation").
    bool automation = false;
    // Test builds only: a script to run in the page after it loaded.
    std::string pageScript;
    // Test builds only: a script run in the page world before the page's own scripts, on every load.
    std::string startScript;
    // Test builds only: the web view's developer extras (Inspect) are on.
    bool developerExtras = false;
    // Test builds only: frames of silence each native take starts with.
    std::uint64_t takeLeadFrames = 0;
};

// The start routine: registers the shared state and the command dispatcher, opens the main window on
// the asset table and runs until the window closes. Answers the process exit status: 0 after the
// window closed, 101 when the application could not be built (after one line on standard error).
int run(const LaunchOptions& options = {});

} // namespace cantora::shell

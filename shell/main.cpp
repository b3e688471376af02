#include "shell/app.hpp"

#ifdef CANTORA_TEST_HOOKS
#include <string_view>

int main(int argc, char** argv) {
    // Test builds only: WebDriver starts the program with "--automation".
    cantora::shell::LaunchOptions options;
    for (int i = 1; i < argc; ++i)
        options.automation = options.automation || std::string_view{argv[i]} == "--automation";
    return cantora::shell::run(options);
}
#else
int main() {
    return cantora::shell::run();
}
#endif

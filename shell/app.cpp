#include "shell/app.hpp"

#include <cstdio>
#include <memory>
#include <string>

#include "assets/asset_lookup.hpp"
#include "audio/audio_commands.hpp"
#include "audio/studio_state.hpp"
#include "audio/take_recorder.hpp"
#include "shell/app_commands.hpp"
#include "shell/app_config.hpp"
#include "shell/bridge/command_dispatcher.hpp"
#include "shell/host/host.hpp"

namespace cantora::shell {

int run(const LaunchOptions& options) {
    // One shared state for the life of the process, empty at start.
    static StudioState state;
    // Takes an earlier run left unfinished are repaired before the page can ask for them.
    recover_takes_at_start(state);
    const auto pdfPrinter = std::make_shared<PagePdfPrinter>();
    const CommandDispatcher dispatcher{state, makeCommandRegistry(pdfPrinter)};

    const HostServices services{
        .call = [&dispatcher](std::string_view command,
                              std::string_view argsJson) { return dispatcher.dispatch(command, argsJson); },
        .asset = [](std::string_view path) { return assets::lookupIn(assets::embeddedTable(), path); },
        .pdfPrinter = pdfPrinter,
    };
    const auto ran = runMainWindow(services, HostOptions{.automation = options.automation,
                                                         .pageScript = options.pageScript,
                                                         .startScript = options.startScript,
                                                         .developerExtras = options.developerExtras});
    if (!ran) {
        std::fprintf(stderr, "error while running %s: %s\n", std::string{config::productName}.c_str(),
                     ran.error().c_str());
        return 101;
    }

    // The main window has closed. Work that must finish before the process ends (a take still
    // recording) runs here, on the same thread as the commands.
    finish_running_take(state);

    return 0;
}

} // namespace cantora::shell

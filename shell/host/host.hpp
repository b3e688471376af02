#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "assets/asset_lookup.hpp"
#include "shell/bridge/command_dispatcher.hpp"
#include "shell/host/page_pdf.hpp"

// The desktop host: the main window with its web view, the asset scheme, the bridge transport and the
// web view's policies. The platform layer behind it is host_gtk.cpp.
namespace cantora::shell {

struct HostServices {
    // Answers one bridge call; runs on the user-interface thread, one call at a time.
    std::function<CommandAnswer(std::string_view command, std::string_view argsJson)> call;
    // Answers a request path of the app origin.
    std::function<std::expected<assets::AssetResponse, std::string>(std::string_view path)> asset;
    // Filled in with the web view's print-to-PDF while the window exists.
    std::shared_ptr<PagePdfPrinter> pdfPrinter;
};

struct HostOptions {
    // Test builds only: the view is handed to a WebDriver automation session.
    bool automation = false;
    // Test builds only: a script run in the page once the start page has loaded, for what a WebDriver
    // session cannot drive.
    std::string pageScript;
    // Test builds only: a script run in the page world before the page's own scripts, on every load
    // (e.g. to watch for what happens while the page starts).
    std::string startScript;
    // Test builds only: the web view's developer extras (Inspect in the context menu) are on.
    bool developerExtras = false;
};

// Creates the main window and runs the event loop until the window closes. Fails, before any window
// exists, with the description of why the application cannot be built.
std::expected<void, std::string> runMainWindow(const HostServices& services, const HostOptions& options);

} // namespace cantora::shell

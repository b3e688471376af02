#pragma once

#include <webkit/webkit.h>

#include "shell/host/host.hpp"

// The bridge's transport: the script-message handler of the bridge's own world, the scripts that
// carry calls between the page and that world, and the answers, given whenever a command finishes.
namespace cantora::shell {

// Installs the bridge on `content` for the pages `view` shows. `services` outlives the view.
void installBridge(WebKitUserContentManager* content, WebKitWebView* view, const HostServices& services);

} // namespace cantora::shell

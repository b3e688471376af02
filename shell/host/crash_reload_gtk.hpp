#pragma once

#include <webkit/webkit.h>

// What happens when the page's web process ends on its own (a crash, the system's memory limit): the
// page is loaded again and told why, up to a few times a minute; past that the window says so and
// reloads when the user asks. The native side, a running take included, carries on untouched.
namespace cantora::shell {

// Watches `view`; what it keeps lives as long as the view.
void reloadAfterCrashes(GtkWindow* window, WebKitWebView* view, WebKitUserContentManager* content);

} // namespace cantora::shell

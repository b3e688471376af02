#pragma once

#include <webkit/webkit.h>

// Where the view may go: in-place navigation stays on the app origin, no new windows, links to the web
// open in the system browser when the user followed them; the page draws at its own scale.
namespace cantora::shell {

void keepViewOnApp(WebKitWebView* view);

} // namespace cantora::shell

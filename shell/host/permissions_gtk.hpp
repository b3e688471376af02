#pragma once

#include <webkit/webkit.h>

// The page's permission requests: audio capture for app pages, everything else denied.
namespace cantora::shell {

void answerPermissions(WebKitWebView* view);

} // namespace cantora::shell

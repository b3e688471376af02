#pragma once

#include <webkit/webkit.h>

// The page's context menu keeps only the entries that edit or copy text, and shows no menu when none
// is left.
namespace cantora::shell {

void trimContextMenu(WebKitWebView* view);

} // namespace cantora::shell

#pragma once

#include <webkit/webkit.h>

// Downloads go to the download folder under a name of their own: nothing is ever overwritten.
namespace cantora::shell {

void placeDownloads(WebKitNetworkSession* session);

} // namespace cantora::shell

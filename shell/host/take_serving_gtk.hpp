#pragma once

#include "shell/host/host.hpp"

#include <webkit/webkit.h>

namespace cantora::shell {

// Serves "/takes/<takeId>" of the app origin from the take's file, honouring one HTTP Range (206 with
// Content-Range, 416 when nothing of the file is asked for), so the page's audio element can seek
// without the whole take in memory. Answers false for any other path.
bool serveTakeRequest(WebKitURISchemeRequest* request, const HostServices& services, std::string_view path);

} // namespace cantora::shell

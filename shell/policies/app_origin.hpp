#pragma once

#include <string_view>

// Decisions about which addresses belong to the application's own origin ("cantora://app").
namespace cantora::origin {

// True when `uri` is on the app origin: scheme "cantora" (any letter case, as URL schemes are),
// authority exactly "app" (no user info, no port, no longer host), followed by nothing, a path,
// a query or a fragment.
bool isAppOrigin(std::string_view uri) noexcept;

// True for a blob address the app page created ("blob:cantora://app/<id>"), as used for downloads.
bool isAppBlob(std::string_view uri) noexcept;

// Whether the web view may load `uri` in place: app-origin pages, the app's own blob addresses and
// the empty documents "about:blank" and "about:srcdoc". Everything else is refused.
bool mayNavigate(std::string_view uri) noexcept;

// Addresses that are handed to the system browser instead of replacing the app page: web addresses
// only.
bool opensExternally(std::string_view uri) noexcept;

// What a capture request asks for.
struct CaptureRequest {
    bool audio = false;
    bool video = false;
    bool display = false;
};

// Capture is granted for audio inputs alone, to the app page only; cameras and screens never.
bool grantsCapture(const CaptureRequest& request, std::string_view pageUri) noexcept;

} // namespace cantora::origin

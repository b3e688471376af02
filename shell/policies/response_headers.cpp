#include "shell/policies/response_headers.hpp"

#include <array>

namespace cantora::origin {

std::span<const ResponseHeader> securityHeaders() noexcept {
    // nosniff: the web view must take each answer as its Content-Type says, never guess a page or a
    // script from the bytes. The opener and embedder policies isolate the page from every other
    // origin, which is what gives it SharedArrayBuffer: the transcription's WASM backend runs its
    // threads on it. Everything the page loads comes from the app itself, so require-corp costs it
    // nothing.
    static constexpr std::array<ResponseHeader, 4> headers{{
        {"Content-Security-Policy", contentSecurityPolicy},
        {"X-Content-Type-Options", "nosniff"},
        {"Cross-Origin-Opener-Policy", "same-origin"},
        {"Cross-Origin-Embedder-Policy", "require-corp"},
    }};
    return headers;
}

} // namespace cantora::origin

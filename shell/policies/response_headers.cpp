#include "shell/policies/response_headers.hpp"

#include <array>

namespace cantora::origin {

std::span<const ResponseHeader> securityHeaders() noexcept {
    // nosniff: the web view must take each answer as its Content-Type says, never guess a page or a
    // script from the bytes.
    static constexpr std::array<ResponseHeader, 2> headers{{
        {"Content-Security-Policy", contentSecurityPolicy},
        {"X-Content-Type-Options", "nosniff"},
    }};
    return headers;
}

} // namespace cantora::origin

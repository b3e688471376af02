#pragma once

#include <span>
#include <string_view>

// Headers that every answer of the app origin carries besides its Content-Type.
namespace cantora::origin {

struct ResponseHeader {
    std::string_view name;
    std::string_view value;
};

// The page's content security policy: scripts, workers and worklets only from the app itself (workers
// also from the blob addresses the notation kit starts them from), no plug-ins, frames, base or form
// targets, connections only to the app; images and media also from blob: and data: addresses.
// Styles may be inline: the notation kit adds its music font's rule as a style element.
// 'wasm-unsafe-eval' lets the app's own scripts compile WebAssembly (the transcription model's
// backend) and allows no JavaScript eval; without it that backend cannot start and transcription
// falls back to the CPU backend, several times slower.
inline constexpr std::string_view contentSecurityPolicy = "default-src 'none'; "
                                                          "script-src 'self' 'wasm-unsafe-eval'; "
                                                          "worker-src 'self' blob:; "
                                                          "style-src 'self' 'unsafe-inline'; "
                                                          "font-src 'self' data:; "
                                                          "img-src 'self' blob: data:; "
                                                          "media-src 'self' blob: data:; "
                                                          "connect-src 'self'; "
                                                          "manifest-src 'self'; "
                                                          "object-src 'none'; "
                                                          "frame-src 'none'; "
                                                          "frame-ancestors 'none'; "
                                                          "base-uri 'none'; "
                                                          "form-action 'none'";

// Content-Security-Policy, X-Content-Type-Options: nosniff, and cross-origin isolation
// (Cross-Origin-Opener-Policy: same-origin, Cross-Origin-Embedder-Policy: require-corp), in that order.
std::span<const ResponseHeader> securityHeaders() noexcept;

} // namespace cantora::origin

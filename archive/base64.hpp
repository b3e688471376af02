#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cantora::archive {

// Decodes standard base64 (RFC 4648, "+/" alphabet, "=" padding required to a multiple of four).
// Anything else, white space included, is no base64 and gives nothing.
std::optional<std::string> decodeBase64(std::string_view text);

// Encodes bytes as standard base64 with padding.
std::string encodeBase64(std::string_view bytes);

} // namespace cantora::archive

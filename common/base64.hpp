#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Standard base64 (RFC 4648, "+/" alphabet, "=" padding).
namespace cantora {

// The bytes as base64 text, padded to a multiple of four.
std::string base64Encode(const void* data, std::size_t size);

// Decodes standard base64 ("=" padding required to a multiple of four). Anything else, white space
// included, is no base64 and gives nothing.
std::optional<std::string> base64Decode(std::string_view text);

} // namespace cantora

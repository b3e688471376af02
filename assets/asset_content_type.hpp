#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace cantora::assets {

// The Content-Type for a served file: ".svg" by its name; anything else by its leading bytes when they
// carry a known file signature, otherwise by its extension ("application/octet-stream" for unlisted
// extensions and names without one).
std::string contentTypeFor(std::string_view fileName, std::span<const std::uint8_t> content);

// The type that a file signature gives, or "" when none matches.
std::string_view typeBySignature(std::span<const std::uint8_t> content);

// The type that the extension gives; "application/octet-stream" for unlisted extensions and none.
std::string_view typeByExtension(std::string_view fileName);

} // namespace cantora::assets

#include "assets/asset_content_type.hpp"

#include <array>
#include <initializer_list>
#include <optional>

namespace cantora::assets {

namespace {

// Bytes of no known kind: never something a web view would render or run.
constexpr std::string_view kUnknownType = "application/octet-stream";

using Bytes = std::span<const std::uint8_t>;

// `pattern` at `offset`.
bool matchAt(Bytes b, std::size_t offset, std::string_view pattern) {
    if (b.size() < offset + pattern.size()) {
        return false;
    }
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (b[offset + i] != static_cast<std::uint8_t>(pattern[i])) {
            return false;
        }
    }
    return true;
}

bool startsWith(Bytes b, std::initializer_list<std::uint8_t> pattern) {
    if (b.size() < pattern.size()) {
        return false;
    }
    std::size_t i = 0;
    for (const std::uint8_t p : pattern) {
        if (b[i++] != p) {
            return false;
        }
    }
    return true;
}

// ISO base media files: "ftyp" at 4, the major brand at 8.
std::optional<std::string_view> isoMediaType(Bytes b) {
    if (!matchAt(b, 4, "ftyp") || b.size() < 12) {
        return std::nullopt;
    }
    if (matchAt(b, 8, "avif") || matchAt(b, 8, "avis")) {
        return "image/avif";
    }
    if (matchAt(b, 8, "heic") || matchAt(b, 8, "heix") || matchAt(b, 8, "mif1")) {
        return "image/heif";
    }
    if (matchAt(b, 8, "M4A ")) {
        return "audio/mp4";
    }
    if (matchAt(b, 8, "qt  ")) {
        return "video/quicktime";
    }
    return "video/mp4";
}

// "BM" alone is too weak (plain text may start so): also require the reserved words to be zero.
bool isBmp(Bytes b) {
    return b.size() >= 14 && b[0] == 'B' && b[1] == 'M' && b[6] == 0 && b[7] == 0 && b[8] == 0 && b[9] == 0;
}

bool isMp3Frame(Bytes b) {
    return b.size() >= 2 && b[0] == 0xFF && (b[1] == 0xFB || b[1] == 0xF3 || b[1] == 0xF2);
}

} // namespace

std::string_view typeBySignature(Bytes b) {
    // Images
    if (startsWith(b, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}))
        return "image/png";
    if (startsWith(b, {0xFF, 0xD8, 0xFF}))
        return "image/jpeg";
    if (matchAt(b, 0, "GIF87a") || matchAt(b, 0, "GIF89a"))
        return "image/gif";
    if (matchAt(b, 0, "RIFF") && matchAt(b, 8, "WEBP"))
        return "image/webp";
    if (isBmp(b))
        return "image/bmp";
    if (startsWith(b, {0x00, 0x00, 0x01, 0x00}) && b.size() >= 6 && (b[4] != 0 || b[5] != 0))
        return "image/x-icon";
    if (startsWith(b, {'I', 'I', 0x2A, 0x00}) || startsWith(b, {'M', 'M', 0x00, 0x2A}))
        return "image/tiff";
    // Fonts
    if (matchAt(b, 0, "wOFF") || matchAt(b, 0, "wOF2"))
        return "application/font-woff";
    if (matchAt(b, 0, "OTTO") || startsWith(b, {0x00, 0x01, 0x00, 0x00, 0x00}))
        return "application/font-sfnt";
    // Audio
    if (matchAt(b, 0, "RIFF") && matchAt(b, 8, "WAVE"))
        return "audio/x-wav";
    if (matchAt(b, 0, "ID3") || isMp3Frame(b))
        return "audio/mpeg";
    if (matchAt(b, 0, "OggS"))
        return "audio/ogg";
    if (matchAt(b, 0, "fLaC"))
        return "audio/x-flac";
    if (matchAt(b, 0, "MThd"))
        return "audio/midi";
    if (matchAt(b, 0, "FORM") && matchAt(b, 8, "AIFF"))
        return "audio/x-aiff";
    // Video
    if (auto iso = isoMediaType(b))
        return *iso;
    if (startsWith(b, {0x1A, 0x45, 0xDF, 0xA3}))
        return "video/webm";
    if (matchAt(b, 0, "RIFF") && matchAt(b, 8, "AVI "))
        return "video/x-msvideo";
    // Archives and documents
    if (startsWith(b, {'P', 'K', 0x03, 0x04}))
        return "application/zip";
    if (startsWith(b, {0x1F, 0x8B, 0x08}))
        return "application/gzip";
    if (startsWith(b, {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C}))
        return "application/x-7z-compressed";
    if (startsWith(b, {'R', 'a', 'r', '!', 0x1A, 0x07}))
        return "application/vnd.rar";
    if (startsWith(b, {0xFD, '7', 'z', 'X', 'Z', 0x00}))
        return "application/x-xz";
    if (startsWith(b, {0x28, 0xB5, 0x2F, 0xFD}))
        return "application/zstd";
    if (matchAt(b, 0, "BZh"))
        return "application/x-bzip2";
    if (matchAt(b, 257, "ustar"))
        return "application/x-tar";
    if (matchAt(b, 0, "%PDF-"))
        return "application/pdf";
    if (startsWith(b, {0x00, 'a', 's', 'm'}))
        return "application/wasm";
    return {};
}

std::string_view typeByExtension(std::string_view fileName) {
    const auto slash = fileName.rfind('/');
    const std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const auto dot = base.rfind('.');
    if (dot == std::string_view::npos) {
        return kUnknownType;
    }
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kTypes{{
        {"html", "text/html"},
        {"js", "text/javascript"},
        {"mjs", "text/javascript"},
        {"css", "text/css"},
        {"json", "application/json"},
        {"svg", "image/svg+xml"},
        {"txt", "text/plain"},
        {"woff", "application/font-woff"},
        {"woff2", "application/font-woff"},
        {"otf", "application/font-sfnt"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
    }};
    const std::string_view extension = base.substr(dot + 1);
    for (const auto& [ext, type] : kTypes) {
        if (ext == extension) {
            return type;
        }
    }
    return kUnknownType;
}

std::string contentTypeFor(std::string_view fileName, Bytes content) {
    if (fileName.ends_with(".svg")) {
        return "image/svg+xml";
    }
    if (const std::string_view bySignature = typeBySignature(content); !bySignature.empty()) {
        return std::string(bySignature);
    }
    return std::string(typeByExtension(fileName));
}

} // namespace cantora::assets

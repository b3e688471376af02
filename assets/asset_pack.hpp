#pragma once

// Build-time side of the asset table: compresses files and packs them into one blob with its
// perfect-hash index (layout in asset_format.hpp).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace cantora::assets {

struct PackedFile {
    std::string key;                   // "/" + path below the output folder, "/" between folders
    std::vector<std::uint8_t> content; // the file's bytes
};

struct PackEntry {
    std::string key;
    std::vector<std::uint8_t> compressed; // a Brotli stream (any bytes, for tests of damaged entries)
    std::uint64_t size;                   // bytes after decompression
};

// Brotli at the given quality with the largest standard (RFC 7932) window.
std::vector<std::uint8_t> brotliCompress(std::span<const std::uint8_t> data, int quality);

// Every regular file below `root`, keyed by its URL path, in key order.
std::expected<std::vector<PackedFile>, std::string> collectFiles(const std::filesystem::path& root);

// The blob for `entries` (keys must be distinct). Fails only when no seed set separates the keys.
std::expected<std::vector<std::uint8_t>, std::string> packBlob(const std::vector<PackEntry>& entries);

// Compresses and packs files in one step.
std::expected<std::vector<std::uint8_t>, std::string> packFiles(const std::vector<PackedFile>& files,
                                                                int quality);

// "'sha256-" + Base64(SHA-256(content)) + "'": a content-security-policy source for a script.
std::string scriptDigestSource(std::span<const std::uint8_t> content);

// True for the files whose digest goes into the script digest list (".js", ".mjs").
bool isScriptKey(std::string_view key);

} // namespace cantora::assets

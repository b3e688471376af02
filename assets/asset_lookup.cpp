#include "assets/asset_lookup.hpp"

#include "assets/asset_content_type.hpp"
#include "common/utf8.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include <brotli/decode.h>

namespace cantora::assets {

namespace {

int hexValue(char c) noexcept {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent-decodes a request path. A "%" without two hex digits after it stays as it is (as URL
// parsers keep it); a result that is not UTF-8 names no entry, so it gives nothing.
std::optional<std::string> percentDecode(std::string_view path) {
    std::string decoded;
    decoded.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '%' && i + 2 < path.size() && hexValue(path[i + 1]) >= 0 &&
            hexValue(path[i + 2]) >= 0) {
            decoded += static_cast<char>(hexValue(path[i + 1]) * 16 + hexValue(path[i + 2]));
            i += 2;
        } else {
            decoded += path[i];
        }
    }
    if (!utf8::isValid(decoded)) {
        return std::nullopt;
    }
    return decoded;
}

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const noexcept { BrotliDecoderDestroyInstance(state); }
};

// The entry's bytes, or nothing when its stream is damaged or does not give exactly its recorded
// size. The buffer grows with the output actually produced, so a damaged size field cannot make it
// allocate more than the stream really holds.
std::optional<std::vector<std::uint8_t>> decompress(const AssetEntry& entry) {
    const std::unique_ptr<BrotliDecoderState, DecoderDeleter> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!state) {
        return std::nullopt;
    }
    // Real entries expand far less than 64-fold, so they get their exact buffer at once.
    const std::uint64_t firstChunk =
        std::max<std::uint64_t>(1 << 20, 64 * std::uint64_t{entry.compressed.size()});
    std::vector<std::uint8_t> out(static_cast<std::size_t>(std::min(entry.size, firstChunk)));
    std::size_t availableIn = entry.compressed.size();
    const std::uint8_t* nextIn = entry.compressed.data();
    std::size_t produced = 0;
    for (;;) {
        std::size_t availableOut = out.size() - produced;
        std::uint8_t* nextOut = out.data() + produced;
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(state.get(), &availableIn, &nextIn,
                                                                         &availableOut, &nextOut, nullptr);
        produced = out.size() - availableOut;
        if (result == BROTLI_DECODER_RESULT_SUCCESS) {
            break;
        }
        if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT || out.size() >= entry.size) {
            return std::nullopt;
        }
        out.resize(
            static_cast<std::size_t>(std::min<std::uint64_t>(entry.size, 2 * std::uint64_t{out.size()} + 1)));
    }
    if (availableIn != 0 || produced != entry.size) {
        return std::nullopt;
    }
    return out;
}

} // namespace

std::expected<AssetResponse, std::string> lookupIn(const AssetTable& table, std::string_view requestPath) {
    std::string_view trimmed = requestPath;
    if (trimmed.ends_with('/')) {
        trimmed.remove_suffix(1);
    }
    std::array<std::string, 4> candidates;
    std::size_t count = 0;
    if (auto decoded = percentDecode(trimmed)) {
        std::string_view path = *decoded;
        if (path.starts_with('/')) {
            path.remove_prefix(1);
        }
        if (path.empty()) {
            path = "index.html";
        }
        std::string key(1, '/');
        key += path;
        candidates[count++] = key;
        candidates[count++] = key + ".html";
        candidates[count++] = key + "/index.html";
    }
    candidates[count++] = "/index.html";

    for (std::size_t i = 0; i < count; ++i) {
        const auto entry = table.find(candidates[i]);
        if (!entry) {
            continue;
        }
        auto body = decompress(*entry);
        if (!body) {
            continue;
        }
        std::string type = contentTypeFor(entry->key, *body);
        return AssetResponse{std::move(*body), std::move(type)};
    }
    return std::unexpected("asset not found: " + std::string(requestPath));
}

} // namespace cantora::assets

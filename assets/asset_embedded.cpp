#include "assets/asset_lookup.hpp"

#include <cstdio>

// Bounds of the packed blob, placed in read-only data by the generated asset_blob.S.
extern "C" {
extern const std::uint8_t cantora_asset_blob_begin[];
extern const std::uint8_t cantora_asset_blob_end[];
}

namespace cantora::assets {

const AssetTable& embeddedTable() {
    static const AssetTable table = [] {
        const std::span<const std::uint8_t> blob(cantora_asset_blob_begin, cantora_asset_blob_end);
        auto opened = AssetTable::open(blob);
        if (!opened) {
            // Only a broken build gets here; serve nothing rather than read out of bounds.
            std::fprintf(stderr, "%s\n", opened.error().c_str());
            return AssetTable::empty();
        }
        return *opened;
    }();
    return table;
}

// Here rather than beside lookupIn, so that the lookup logic links without the embedded blob.
std::expected<AssetResponse, std::string> lookup(std::string_view requestPath) {
    return lookupIn(embeddedTable(), requestPath);
}

} // namespace cantora::assets

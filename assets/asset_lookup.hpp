#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_table.hpp"

namespace cantora::assets {

struct AssetResponse {
    std::vector<std::uint8_t> body;
    std::string contentType;
};

// Finds the answer to a request path in `table`: the entry itself, then path + ".html",
// path + "/index.html", then the start page. Entries that fail to decompress count as absent.
// Error "asset not found: {path}" only when even the start page is missing.
std::expected<AssetResponse, std::string> lookupIn(const AssetTable& table, std::string_view requestPath);

// The same over the table embedded in the executable.
std::expected<AssetResponse, std::string> lookup(std::string_view requestPath);

// The table embedded in the executable.
const AssetTable& embeddedTable();

} // namespace cantora::assets

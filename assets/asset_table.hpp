#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cantora::assets {

// One stored file: its URL-path key ("/assets/index.css"), its Brotli stream and its original size.
struct AssetEntry {
    std::string_view key;
    std::span<const std::uint8_t> compressed;
    std::uint64_t size;
};

// Read-only view of a packed asset blob (see asset_format.hpp): constant-time lookup by exact key
// through the perfect hash computed when the blob was packed. The blob must outlive the view.
class AssetTable {
  public:
    // Checks the header and that every index record lies inside the blob.
    static std::expected<AssetTable, std::string> open(std::span<const std::uint8_t> blob);

    // A table without entries.
    static AssetTable empty() noexcept { return AssetTable(); }

    std::optional<AssetEntry> find(std::string_view key) const noexcept;
    std::size_t size() const noexcept { return entryCount_; }
    AssetEntry entry(std::size_t slot) const noexcept;

  private:
    AssetTable() = default;
    std::span<const std::uint8_t> blob_;
    std::uint32_t entryCount_ = 0;
    std::uint32_t bucketCount_ = 0;
};

} // namespace cantora::assets

#include "assets/asset_table.hpp"

#include "assets/asset_format.hpp"
#include "common/little_endian.hpp"

#include <cstring>

namespace cantora::assets {

namespace {

template <typename T> T readLe(std::span<const std::uint8_t> bytes, std::size_t offset) noexcept {
    return little_endian::get<T>(bytes.subspan(offset, sizeof(T)).data());
}

bool inside(std::uint64_t offset, std::uint64_t length, std::size_t total) noexcept {
    return offset <= total && length <= total - offset;
}

struct Record {
    std::uint64_t keyOffset, keyLength, dataOffset, dataLength, size;
};

Record readRecord(std::span<const std::uint8_t> blob, std::size_t recordsAt, std::size_t slot) noexcept {
    const std::size_t at = recordsAt + slot * format::kRecordSize;
    return {readLe<std::uint64_t>(blob, at), readLe<std::uint64_t>(blob, at + 8),
            readLe<std::uint64_t>(blob, at + 16), readLe<std::uint64_t>(blob, at + 24),
            readLe<std::uint64_t>(blob, at + 32)};
}

std::size_t recordsOffset(std::uint32_t bucketCount) noexcept {
    return format::kHeaderSize + 4 * std::size_t{bucketCount};
}

} // namespace

std::expected<AssetTable, std::string> AssetTable::open(std::span<const std::uint8_t> blob) {
    if (blob.size() < format::kHeaderSize ||
        std::memcmp(blob.data(), format::kMagic.data(), format::kMagic.size()) != 0) {
        return std::unexpected("asset table: not an asset blob");
    }
    if (readLe<std::uint32_t>(blob, 8) != format::kFormatVersion) {
        return std::unexpected("asset table: unsupported format version");
    }
    AssetTable table;
    table.blob_ = blob;
    table.entryCount_ = readLe<std::uint32_t>(blob, 12);
    table.bucketCount_ = readLe<std::uint32_t>(blob, 16);
    if ((table.entryCount_ == 0) != (table.bucketCount_ == 0)) {
        return std::unexpected("asset table: inconsistent index size");
    }
    const std::uint64_t indexBytes =
        std::uint64_t{table.bucketCount_} * 4 + std::uint64_t{table.entryCount_} * format::kRecordSize;
    if (!inside(format::kHeaderSize, indexBytes, blob.size())) {
        return std::unexpected("asset table: index runs past the end");
    }
    const std::size_t recordsAt = recordsOffset(table.bucketCount_);
    for (std::size_t slot = 0; slot < table.entryCount_; ++slot) {
        const Record r = readRecord(blob, recordsAt, slot);
        if (!inside(r.keyOffset, r.keyLength, blob.size()) ||
            !inside(r.dataOffset, r.dataLength, blob.size())) {
            return std::unexpected("asset table: entry runs past the end");
        }
    }
    return table;
}

AssetEntry AssetTable::entry(std::size_t slot) const noexcept {
    const Record r = readRecord(blob_, recordsOffset(bucketCount_), slot);
    return {std::string_view(reinterpret_cast<const char*>(blob_.data() + r.keyOffset), r.keyLength),
            blob_.subspan(r.dataOffset, r.dataLength), r.size};
}

std::optional<AssetEntry> AssetTable::find(std::string_view key) const noexcept {
    if (entryCount_ == 0) {
        return std::nullopt;
    }
    const std::uint64_t hash = format::keyHash(key);
    const std::uint32_t seed = readLe<std::uint32_t>(
        blob_, format::kHeaderSize + 4 * std::size_t{format::bucketOf(hash, bucketCount_)});
    AssetEntry candidate = entry(format::slotOf(hash, seed, entryCount_));
    if (candidate.key != key) {
        return std::nullopt;
    }
    return candidate;
}

} // namespace cantora::assets

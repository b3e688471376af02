#pragma once

// Layout of a packed asset blob. All integers little-endian; offsets count from the blob's start.
//
//   magic        8 bytes  "CNTASSET"
//   version      u32      kFormatVersion
//   entryCount   u32      n
//   bucketCount  u32      b  (0 when n == 0)
//   reserved     u32      0
//   seeds        b x u32  per-bucket displacement seed of the perfect hash
//   records      n x kRecordSize, at the slot the hash gives the record's key:
//                  keyOffset u64, keyLength u64, dataOffset u64, dataLength u64, size u64
//   keys and Brotli streams follow, referenced by the records.
//
// Perfect hash (hash-and-displace): bucket = mix(h) % b, slot = mix(h ^ seed[bucket] * k) % n with
// h = FNV-1a-64(key). The packer searches the seeds so that every key lands in its own slot.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cantora::assets::format {

inline constexpr std::string_view kMagic = "CNTASSET";
inline constexpr std::uint32_t kFormatVersion = 1;
inline constexpr std::size_t kHeaderSize = 24;
inline constexpr std::size_t kRecordSize = 40;

constexpr std::uint64_t keyHash(std::string_view key) noexcept {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : key) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

// splitmix64's finaliser: spreads every input bit over the whole word.
constexpr std::uint64_t mix(std::uint64_t x) noexcept {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

constexpr std::uint32_t bucketOf(std::uint64_t hash, std::uint32_t bucketCount) noexcept {
    return static_cast<std::uint32_t>(mix(hash) % bucketCount);
}

constexpr std::uint32_t slotOf(std::uint64_t hash, std::uint32_t seed, std::uint32_t entryCount) noexcept {
    return static_cast<std::uint32_t>(mix(hash ^ (std::uint64_t{seed} * 0x9e3779b97f4a7c15ULL)) % entryCount);
}

} // namespace cantora::assets::format

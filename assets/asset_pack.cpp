#include "assets/asset_pack.hpp"

#include "assets/asset_format.hpp"
#include "common/base64.hpp"
#include "common/little_endian.hpp"
#include "common/sha256.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <fstream>
#include <iterator>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <brotli/encode.h>

namespace cantora::assets {

namespace {

// Seeds that give every key its own slot, or nothing when the search gives up.
std::optional<std::vector<std::uint32_t>> findSeeds(const std::vector<std::uint64_t>& hashes,
                                                    std::uint32_t bucketCount) {
    const auto n = static_cast<std::uint32_t>(hashes.size());
    std::vector<std::vector<std::uint64_t>> buckets(bucketCount);
    for (const std::uint64_t h : hashes) {
        buckets[format::bucketOf(h, bucketCount)].push_back(h);
    }
    std::vector<std::uint32_t> order(bucketCount);
    std::iota(order.begin(), order.end(), 0U);
    // Fullest buckets first, while most slots are still free.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return buckets[a].size() > buckets[b].size(); });

    constexpr std::uint32_t kMaxTries = 1U << 22;
    std::vector<std::uint32_t> seeds(bucketCount, 0);
    std::vector<bool> taken(n, false);
    std::vector<std::uint32_t> slots;
    for (const std::uint32_t bucket : order) {
        if (buckets[bucket].empty()) {
            continue;
        }
        bool placed = false;
        for (std::uint32_t seed = 0; seed < kMaxTries && !placed; ++seed) {
            slots.clear();
            placed = true;
            for (const std::uint64_t h : buckets[bucket]) {
                const std::uint32_t slot = format::slotOf(h, seed, n);
                if (taken[slot] || std::find(slots.begin(), slots.end(), slot) != slots.end()) {
                    placed = false;
                    break;
                }
                slots.push_back(slot);
            }
            if (placed) {
                seeds[bucket] = seed;
                for (const std::uint32_t slot : slots) {
                    taken[slot] = true;
                }
            }
        }
        if (!placed) {
            return std::nullopt;
        }
    }
    return seeds;
}

} // namespace

std::vector<std::uint8_t> brotliCompress(std::span<const std::uint8_t> data, int quality) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(data.size()) + 16);
    std::size_t outSize = out.size();
    if (BrotliEncoderCompress(quality, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC, data.size(), data.data(),
                              &outSize, out.data()) == BROTLI_FALSE) {
        throw std::runtime_error("Brotli compression failed");
    }
    out.resize(outSize);
    return out;
}

std::expected<std::vector<PackedFile>, std::string> collectFiles(const std::filesystem::path& root) {
    std::error_code ec;
    std::vector<PackedFile> files;
    auto it = std::filesystem::recursive_directory_iterator(root, ec);
    if (ec) {
        return std::unexpected("cannot read " + root.string() + ": " + ec.message());
    }
    for (const auto end = std::filesystem::recursive_directory_iterator(); it != end; it.increment(ec)) {
        if (ec) {
            return std::unexpected("cannot read " + root.string() + ": " + ec.message());
        }
        if (!it->is_regular_file(ec)) {
            continue;
        }
        std::ifstream in(it->path(), std::ios::binary);
        std::vector<std::uint8_t> content((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            return std::unexpected("cannot read " + it->path().string());
        }
        std::string key(1, '/');
        key += it->path().lexically_relative(root).generic_string();
        files.push_back({std::move(key), std::move(content)});
    }
    if (ec) {
        return std::unexpected("cannot read " + root.string() + ": " + ec.message());
    }
    std::ranges::sort(files, {}, &PackedFile::key);
    return files;
}

std::expected<std::vector<std::uint8_t>, std::string> packBlob(const std::vector<PackEntry>& entries) {
    const auto n = static_cast<std::uint32_t>(entries.size());
    std::vector<std::uint64_t> hashes;
    std::set<std::uint64_t> seen;
    for (const auto& e : entries) {
        hashes.push_back(format::keyHash(e.key));
        if (!seen.insert(hashes.back()).second) {
            return std::unexpected("duplicate asset key or key hash: " + e.key);
        }
    }
    const std::uint32_t bucketCount = n == 0 ? 0 : std::max<std::uint32_t>(1, n / 2);
    std::vector<std::uint32_t> seeds;
    if (n != 0) {
        auto found = findSeeds(hashes, bucketCount);
        if (!found) {
            return std::unexpected("no perfect hash found for the asset keys");
        }
        seeds = std::move(*found);
    }

    const std::size_t recordsAt = format::kHeaderSize + 4 * std::size_t{bucketCount};
    std::vector<std::uint8_t> blob(recordsAt + format::kRecordSize * n);
    std::copy(format::kMagic.begin(), format::kMagic.end(), blob.begin());
    const auto put32 = [&](std::size_t at, std::uint32_t value) {
        little_endian::put(blob.data() + at, value);
    };
    const auto put64 = [&](std::size_t at, std::uint64_t value) {
        little_endian::put(blob.data() + at, value);
    };
    put32(8, format::kFormatVersion);
    put32(12, n);
    put32(16, bucketCount);
    for (std::uint32_t b = 0; b < bucketCount; ++b) {
        put32(format::kHeaderSize + 4 * std::size_t{b}, seeds[b]);
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        const auto& e = entries[i];
        const std::uint32_t slot =
            format::slotOf(hashes[i], seeds[format::bucketOf(hashes[i], bucketCount)], n);
        const std::size_t at = recordsAt + slot * format::kRecordSize;
        put64(at, blob.size());
        put64(at + 8, e.key.size());
        blob.insert(blob.end(), e.key.begin(), e.key.end());
        put64(at + 16, blob.size());
        put64(at + 24, e.compressed.size());
        put64(at + 32, e.size);
        blob.insert(blob.end(), e.compressed.begin(), e.compressed.end());
    }
    return blob;
}

std::expected<std::vector<std::uint8_t>, std::string> packFiles(const std::vector<PackedFile>& files,
                                                                int quality) {
    // Quality 11 is slow (seconds per megabyte): compress files on all cores, a few at a time so
    // memory stays bounded.
    std::vector<PackEntry> entries(files.size());
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto worker = [&] {
        for (std::size_t i = next++; i < files.size(); i = next++) {
            try {
                entries[i] = {files[i].key, brotliCompress(files[i].content, quality),
                              files[i].content.size()};
            } catch (...) {
                const std::lock_guard lock(failureLock);
                failure = std::current_exception();
            }
        }
    };
    {
        std::vector<std::jthread> workers;
        const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1U, 8U);
        for (unsigned t = 1; t < count; ++t) {
            workers.emplace_back(worker);
        }
        worker();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return packBlob(entries);
}

std::string scriptDigestSource(std::span<const std::uint8_t> content) {
    Sha256 sha256;
    if (!sha256.ok()) {
        throw std::runtime_error("SHA-256 failed");
    }
    sha256.update(content.data(), content.size());
    const auto digest = sha256.finish();
    return "'sha256-" + base64Encode(digest.data(), digest.size()) + "'";
}

bool isScriptKey(std::string_view key) {
    return key.ends_with(".js") || key.ends_with(".mjs");
}

} // namespace cantora::assets

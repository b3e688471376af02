// Prints, for every file the page loads from the embedded asset table, the bytes served, the bytes
// stored and the time one request takes (the lookup decompresses the entry on every request).

#include "assets/asset_lookup.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

bool loadedByThePage(std::string_view key) {
    return key == "/index.html" || key.starts_with("/assets/") || key == "/alphatab/font/Bravura.woff2" ||
           key == "/alphatab/soundfont/sonivox.sf2";
}

struct Figures {
    double medianMs;
    double minMs;
    std::size_t served;
    int runs;
};

Figures measure(const std::string& path) {
    std::vector<double> times;
    std::size_t served = 0;
    const auto start = Clock::now();
    // At least 5 requests, then until about half a second has passed (at most 200).
    while (times.size() < 5 ||
           (times.size() < 200 && Clock::now() - start < std::chrono::milliseconds(500))) {
        const auto t0 = Clock::now();
        const auto answer = cantora::assets::lookup(path);
        const auto t1 = Clock::now();
        served = answer ? answer->body.size() : 0;
        times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::ranges::sort(times);
    return {times[times.size() / 2], times.front(), served, static_cast<int>(times.size())};
}

} // namespace

int main() {
    const auto& table = cantora::assets::embeddedTable();
    std::vector<std::string> keys;
    for (std::size_t slot = 0; slot < table.size(); ++slot) {
        if (loadedByThePage(table.entry(slot).key)) {
            keys.emplace_back(table.entry(slot).key);
        }
    }
    std::ranges::sort(keys);
    keys.emplace_back("/invented/route"); // answered with the start page

    std::printf("asset serving: decompress per request (no cache); %zu entries in the table\n", table.size());
    std::printf("%-42s %12s %12s %10s %10s %9s %5s\n", "path", "served B", "stored B", "median ms", "min ms",
                "MB/s", "runs");
    double totalMs = 0;
    std::size_t totalServed = 0;
    for (const auto& key : keys) {
        const auto entry = table.find(key);
        const Figures f = measure(key);
        totalMs += f.medianMs;
        totalServed += f.served;
        std::printf("%-42s %12zu %12zu %10.3f %10.3f %9.1f %5d\n", key.c_str(), f.served,
                    entry ? entry->compressed.size() : 0, f.medianMs, f.minMs,
                    f.medianMs > 0 ? static_cast<double>(f.served) / 1e6 / (f.medianMs / 1e3) : 0.0, f.runs);
    }
    std::printf("%-42s %12zu %12s %10.3f\n", "all of the above, one request each", totalServed, "", totalMs);
    return 0;
}

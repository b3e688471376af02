#pragma once

// What the file benchmarks share: a large file of random bytes, timing by the best of a few rounds, and
// running a system tool for comparison.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace cantora::bench {

// Writes `bytes` (a multiple of 1 MiB) of reproducible random data; nothing compresses or dedupes it.
inline void writeRandomFile(const std::filesystem::path& file, std::uintmax_t bytes) {
    std::ofstream out(file, std::ios::binary);
    std::mt19937_64 random(42);
    std::vector<std::uint64_t> block(1 << 17); // 1 MiB
    for (std::uintmax_t written = 0; written < bytes; written += block.size() * 8) {
        for (auto& word : block)
            word = random();
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(block.size() * 8));
    }
}

// The best of `rounds` runs in seconds; `clean` runs after each round, outside the timing.
inline double bestSeconds(
    const std::function<void()>& run, const std::function<void()>& clean = [] {}, int rounds = 3) {
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        clean();
    }
    return best;
}

// Runs a shell command with its output discarded; says so on standard error when it fails.
inline void runTool(const std::string& command) {
    if (std::system((command + " >/dev/null").c_str()) != 0)
        std::fprintf(stderr, "failed: %s\n", command.c_str());
}

// A path in single quotes for the shell. Built by append: GCC 12 misreports "literal" + std::string
// at -O2 (-Wrestrict).
inline std::string quoted(const std::filesystem::path& path) {
    std::string text("'");
    text.append(path.string()).append("'");
    return text;
}

} // namespace cantora::bench

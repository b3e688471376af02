// Fingerprint throughput: sha256_file_hex against `openssl dgst -sha256` and `sha256sum` on the same
// 1 GiB file, read from the page cache. Prints figures; asserts nothing. The file is deleted afterwards.
#include "audio/sha256_file.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::uintmax_t kFileBytes = 1ull << 30;

double best_seconds(const std::function<void()>& run, int rounds = 3) {
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void run_tool(const std::string& command) {
    if (std::system((command + " >/dev/null").c_str()) != 0)
        std::fprintf(stderr, "failed: %s\n", command.c_str());
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path file =
        argc > 1 ? std::filesystem::path(argv[1])
                 : std::filesystem::temp_directory_path() / "cantora-bench-1gib.bin";
    {
        std::ofstream out(file, std::ios::binary);
        std::mt19937_64 random(42);
        std::vector<std::uint64_t> block(1 << 17); // 1 MiB
        for (std::uintmax_t written = 0; written < kFileBytes; written += block.size() * 8) {
            for (auto& word : block)
                word = random();
            out.write(reinterpret_cast<const char*>(block.data()),
                      static_cast<std::streamsize>(block.size() * 8));
        }
    }
    // Built by append: GCC 12 misreports "literal" + std::string at -O2 (-Wrestrict).
    std::string quoted("'");
    quoted.append(file.string()).append("'");
    run_tool("cat " + quoted); // into the page cache, so every contender reads memory

    const double ours = best_seconds([&] {
        if (!cantora::sha256_file_hex(file))
            std::fprintf(stderr, "sha256_file_hex failed\n");
    });
    const double openssl = best_seconds([&] { run_tool("openssl dgst -sha256 " + quoted); });
    const double sha256sum = best_seconds([&] { run_tool("sha256sum " + quoted); });
    std::filesystem::remove(file);

    const double mib = static_cast<double>(kFileBytes) / (1 << 20);
    std::printf("SHA-256 of a 1 GiB file (best of 3, warm page cache)\n");
    std::printf("  sha256_file_hex     %6.3f s  %7.1f MiB/s\n", ours, mib / ours);
    std::printf("  openssl dgst        %6.3f s  %7.1f MiB/s\n", openssl, mib / openssl);
    std::printf("  sha256sum           %6.3f s  %7.1f MiB/s\n", sha256sum, mib / sha256sum);
    std::printf("  sha256_file_hex / openssl throughput: %.2fx (target >= 0.95x)\n", openssl / ours);
    return 0;
}

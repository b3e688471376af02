// Fingerprint throughput: sha256FileHex against `openssl dgst -sha256` and `sha256sum` on the same
// 1 GiB file, read from the page cache. Prints figures; asserts nothing. The file is deleted afterwards.
#include "audio/sha256_file.hpp"
#include "bench_support.hpp"

#include <cstdio>
#include <filesystem>
#include <string>

using namespace cantora::bench;

namespace {

constexpr std::uintmax_t kFileBytes = 1ull << 30;

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path file =
        argc > 1 ? std::filesystem::path(argv[1])
                 : std::filesystem::temp_directory_path() / "cantora-bench-1gib.bin";
    writeRandomFile(file, kFileBytes);
    const std::string quotedFile = quoted(file);
    runTool("cat " + quotedFile); // into the page cache, so every contender reads memory

    const double ours = bestSeconds([&] {
        if (!cantora::sha256FileHex(file))
            std::fprintf(stderr, "sha256_file_hex failed\n");
    });
    const double openssl = bestSeconds([&] { runTool("openssl dgst -sha256 " + quotedFile); });
    const double sha256sum = bestSeconds([&] { runTool("sha256sum " + quotedFile); });
    std::filesystem::remove(file);

    const double mib = static_cast<double>(kFileBytes) / (1 << 20);
    std::printf("SHA-256 of a 1 GiB file (best of 3, warm page cache)\n");
    std::printf("  sha256_file_hex     %6.3f s  %7.1f MiB/s\n", ours, mib / ours);
    std::printf("  openssl dgst        %6.3f s  %7.1f MiB/s\n", openssl, mib / openssl);
    std::printf("  sha256sum           %6.3f s  %7.1f MiB/s\n", sha256sum, mib / sha256sum);
    std::printf("  sha256_file_hex / openssl throughput: %.2fx (target >= 0.95x)\n", openssl / ours);
    return 0;
}

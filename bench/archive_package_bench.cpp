// Packaging a 1 GiB take into an archive package (copy with its SHA-256 taken while writing, checked
// against the fingerprint, flushed to the disk) against `cp` followed by `sha256sum` of the copy, with
// and without flushing the copy (`sync`). The source is read from the page cache in every round.
// Prints figures; asserts nothing. Everything it writes is deleted afterwards.
#include "archive/package_writer.hpp"
#include "audio/sha256_file.hpp"
#include "audio/tests/map_takes.hpp"
#include "bench_support.hpp"

#include <cstdio>
#include <filesystem>
#include <string>

using namespace cantora::bench;

namespace {

namespace fs = std::filesystem;
constexpr std::uintmax_t kFileBytes = 1ull << 30;

} // namespace

int main(int argc, char** argv) {
    const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "cantora-bench-archive";
    fs::create_directories(work / "downloads");
    const fs::path take = work / "cantora-take-bench.wav";
    writeRandomFile(take, kFileBytes);
    const auto fingerprint = cantora::sha256FileHex(take); // also brings the take into the page cache
    if (!fingerprint) {
        std::fprintf(stderr, "%s\n", cantora::errorText(fingerprint.error()).c_str());
        return 1;
    }
    cantora::testing::MapTakes known;
    known.add("take", take, *fingerprint);
    const cantora::archive::PackageRequest request{
        "bench-archive", "Benchmark", "", R"({"@graph": [{"@id": "./", "@type": "Dataset"}]})", {}, {"take"}};
    const fs::path copy = work / "copy.wav";
    const auto removeOutputs = [&] {
        fs::remove_all(work / "downloads");
        fs::create_directories(work / "downloads");
        fs::remove(copy);
    };

    const double package = bestSeconds(
        [&] {
            const auto written = cantora::archive::writePackage(request, known, work / "downloads",
                                                                std::chrono::system_clock::now());
            if (!written)
                std::fprintf(stderr, "package failed: %s\n", cantora::errorText(written.error()).c_str());
        },
        removeOutputs);
    const double cpSha = bestSeconds(
        [&] { runTool("cp " + quoted(take) + " " + quoted(copy) + " && sha256sum " + quoted(copy)); },
        removeOutputs);
    const double cpSyncSha = bestSeconds(
        [&] {
            runTool("cp " + quoted(take) + " " + quoted(copy) + " && sync " + quoted(copy) +
                    " && sha256sum " + quoted(copy));
        },
        removeOutputs);
    fs::remove_all(work);

    const double mib = static_cast<double>(kFileBytes) / (1 << 20);
    std::printf("archive package of a 1 GiB take (best of 3, source in the page cache):\n");
    std::printf("  export_archive_package (copy + SHA-256 while writing + fsync): %6.2f s  %7.1f MiB/s\n",
                package, mib / package);
    std::printf("  cp + sha256sum of the copy:                                 %6.2f s  %7.1f MiB/s\n", cpSha,
                mib / cpSha);
    std::printf("  cp + sync + sha256sum of the copy:                          %6.2f s  %7.1f MiB/s\n",
                cpSyncSha, mib / cpSyncSha);
    return 0;
}

// Opening a work with many long takes: the time to list the works, to open the work and to have its
// takes list (what the page shows at once), and how long the fixity check then runs in the background.
// Usage: bench_works_open [folder] [takes] [minutes]   (default: a temporary folder, 20 takes, 10 min;
// the work is removed afterwards)
#include "audio/sha256_file.hpp"
#include "audio/wav_writer.hpp"
#include "bench_support.hpp"
#include "common/unique_fd.hpp"
#include "works/work_session.hpp"
#include "works/work_store.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    using namespace cantora;
    std::filesystem::path base;
    bool ownFolder = argc < 2;
    if (ownFolder) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "cantora-works-bench-XXXXXX").string();
        base = ::mkdtemp(pattern.data());
    } else {
        base = argv[1];
    }
    const int takeCount = argc > 2 ? std::atoi(argv[2]) : 20;
    const int minutes = argc > 3 ? std::atoi(argv[3]) : 10;
    const auto root = base / "Cantora Studio";
    const std::string terms = "https://cantora.app/terms#";

    const auto id = works::createWork(root, "Bench Work", 1'800'000'000);
    if (!id) {
        std::fprintf(stderr, "%s\n", errorText(id.error()).c_str());
        return 1;
    }
    // The takes as recorded: 48 kHz stereo 32-bit float, random samples, each fingerprinted.
    const std::uintmax_t dataBytes =
        std::uintmax_t{48000} * 2 * 4 * 60 * static_cast<std::uintmax_t>(minutes);
    std::printf("writing %d takes of %d min (%.1f MiB each)…\n", takeCount, minutes,
                static_cast<double>(dataBytes) / 1048576.0);
    {
        works::WorkSession writer{terms};
        if (!writer.open(root, *id, 0))
            return 1;
        for (int i = 0; i < takeCount; ++i) {
            const auto name = "cantora-take-" + std::to_string(1'800'000'000 + i) + ".wav";
            const auto file = root / *id / name;
            bench::writeRandomFile(file, (dataBytes + 1048575) / 1048576 * 1048576);
            const auto header = wavHeader(TakeFormat{2, 48000});
            {
                const UniqueFd fd(::open(file.c_str(), O_WRONLY));
                (void)::pwrite(fd.get(), header.data(), header.size(), 0);
                (void)writeWavSizes(fd.get(), static_cast<std::uint32_t>(
                                                  std::min<std::uintmax_t>(dataBytes, maxWavDataBytes(2))));
            }
            works::WorkTake take{.fileName = name,
                                 .recordedAt = works::isoUtc(1'800'000'000 + i),
                                 .seconds = 60.0 * minutes,
                                 .sampleRate = 48000,
                                 .channels = 2,
                                 .sha256 = *sha256FileHex(file),
                                 .bytes = std::filesystem::file_size(file)};
            (void)writer.addTake(take);
        }
    }

    const auto listStart = Clock::now();
    const auto listed = works::listWorks(root);
    const double listMs = msSince(listStart);

    works::WorkSession session{terms};
    const auto openStart = Clock::now();
    const auto opened = session.open(root, *id, 0);
    const auto takes = session.takes();
    const double openMs = msSince(openStart);
    if (!opened)
        return 1;
    std::size_t pending = takes.size();
    while (pending > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pending = 0;
        for (const auto& take : session.takes())
            pending += take.fixity == works::Fixity::Pending ? 1 : 0;
    }
    const double fixityMs = msSince(openStart);
    std::size_t verified = 0;
    for (const auto& take : session.takes())
        verified += take.fixity == works::Fixity::Verified ? 1 : 0;
    session.close();

    std::printf("list_works (%zu work):                 %8.2f ms\n", listed.size(), listMs);
    std::printf("open_work + takes list (%zu takes):    %8.2f ms\n", takes.size(), openMs);
    std::printf("fixity finished in the background:    %8.0f ms (%zu verified, %.0f MiB/s)\n", fixityMs,
                verified, static_cast<double>(dataBytes) * takeCount / 1048576.0 / (fixityMs / 1000.0));
    std::printf("(the takes were just written: the page cache may still hold them)\n");
    // The gigabytes of takes go again; a folder of its own goes with them.
    std::error_code ignored;
    std::filesystem::remove_all(ownFolder ? base : root / *id, ignored);
    return 0;
}

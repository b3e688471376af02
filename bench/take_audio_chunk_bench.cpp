// Cost of handing a take to the transcription: one 10-minute 48 kHz stereo float take read back as
// 5 s chunks of mono 22,050 Hz audio (mix, resample, base64). Prints time per chunk (the GTK main
// thread is busy that long per call) and per minute of audio, and the peak resident memory, which
// stays at about one chunk whatever the take's length. Asserts nothing; deletes its file.
#include "audio/take_audio_chunks.hpp"
#include "audio/tests/map_takes.hpp"
#include "audio/wav_writer.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <sys/resource.h>

int main() {
    constexpr double kMinutes = 10.0;
    const auto takePath = std::filesystem::temp_directory_path() / "cantora-bench-take.wav";
    cantora::testing::MapTakes takes;
    takes.add("bench", takePath);
    std::filesystem::remove(takePath);
    {
        auto writer = cantora::WavWriter::create(takePath, {2, 48000});
        if (!writer) {
            std::fprintf(stderr, "%s\n", writer.error().c_str());
            return 1;
        }
        const auto frames = static_cast<std::size_t>(kMinutes * 60 * 48000);
        for (std::size_t i = 0; i < frames; ++i) {
            const auto s = static_cast<float>(
                0.3 * std::sin(2 * std::numbers::pi * 220.0 * static_cast<double>(i) / 48000.0));
            const float frame[2] = {s, -s};
            (void)writer->writeFrames(frame);
        }
        (void)writer->finalize();
    }

    cantora::TakeAudioChunks chunks(takes);
    std::size_t offset = 0;
    std::size_t calls = 0;
    double slowest = 0;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const auto t0 = std::chrono::steady_clock::now();
        auto answer = chunks.handle({{"takeId", "bench"}, {"offset", offset}});
        slowest =
            std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (!answer) {
            std::fprintf(stderr, "%s\n", cantora::errorText(answer.error()).c_str());
            break;
        }
        ++calls;
        offset += (*answer)["count"].get<std::size_t>();
        if ((*answer)["done"].get<bool>())
            break;
    }
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("read_take_audio_chunk, %.0f min 48 kHz stereo take: %zu chunks of 5 s, %.1f ms per chunk "
                "(slowest %.1f ms), %.2f s per minute of audio, peak RSS %.1f MiB\n",
                kMinutes, calls, 1000 * total / static_cast<double>(calls), 1000 * slowest, total / kMinutes,
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    std::filesystem::remove(takePath);
}

// Cost of the take's data callback: the time the capture thread spends handing one second of 48 kHz
// stereo audio to the running take (metering and the ring), in 20 ms buffers as the capture thread
// delivers them, for float and 16-bit sources. Prints figures; asserts nothing. The take file is
// deleted afterwards.
#include "audio/running_take.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int kBufferFrames = 960; // 20 ms
constexpr int kSeconds = 120;

template <typename Sample>
double microsecondsPerAudioSecond(const std::filesystem::path& file, const std::vector<Sample>& buffer) {
    // A ring as long as the whole run, so the figure is the callback's own cost, never a full ring.
    cantora::RunningTake take(std::move(*cantora::WavWriter::create(file, {kChannels, kRate})),
                              {.ringSeconds = kSeconds + 1.0});
    const int buffers = kSeconds * kRate / kBufferFrames;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < buffers; ++i)
        take.push(std::span<const Sample>(buffer));
    const double elapsed =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    (void)take.finish();
    std::filesystem::remove(file);
    return elapsed / kSeconds;
}

} // namespace

int main() {
    const auto file = std::filesystem::temp_directory_path() / "cantora-bench-take.wav";
    std::vector<float> floats(kBufferFrames * kChannels);
    std::vector<std::int16_t> shorts(kBufferFrames * kChannels);
    for (std::size_t i = 0; i < floats.size(); ++i) {
        floats[i] = static_cast<float>(0.5 * std::sin(static_cast<double>(i) * 0.05));
        shorts[i] = static_cast<std::int16_t>(floats[i] * 32767);
    }
    std::filesystem::remove(file);
    const double f32 = microsecondsPerAudioSecond(file, floats);
    const double i16 = microsecondsPerAudioSecond(file, shorts);
    std::printf("Data callback, 48 kHz stereo in 20 ms buffers, %d s of audio written to %s\n", kSeconds,
                file.parent_path().c_str());
    std::printf("  F32 source: %8.1f us per second of audio (%.3f %% of a core)\n", f32, f32 / 1e4);
    std::printf("  I16 source: %8.1f us per second of audio (%.3f %% of a core)\n", i16, i16 / 1e4);
    return 0;
}

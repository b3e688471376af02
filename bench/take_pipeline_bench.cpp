// The running take under load: 60 s (or argv[1] seconds) of 48 kHz stereo handed to the take in 20 ms
// buffers at the pace a capture thread would, while busy processes keep every core loaded. Prints the
// frames dropped and the CPU this process spent per second of audio; then the cost of one
// nativeRecordingStatus call (answer encoded as the bridge sends it). Asserts nothing. The take file
// is deleted afterwards.
#include "audio/running_take.hpp"
#include "audio/studio_state.hpp"
#include "audio/take_status.hpp"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int kBufferFrames = 960; // 20 ms

double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One busy process per core, started before this process has threads of its own.
std::vector<pid_t> loadEveryCore() {
    std::vector<pid_t> loaders;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            volatile unsigned long spin = 0;
            for (;;)
                spin = spin + 1;
        }
        if (pid > 0)
            loaders.push_back(pid);
    }
    return loaders;
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const auto file = std::filesystem::temp_directory_path() / "cantora-bench-pipeline.wav";
    std::filesystem::remove(file);
    std::vector<float> buffer(kBufferFrames * kChannels);
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] =
            static_cast<float>(0.5 * std::sin(static_cast<double>(i / 2) * 2 * 3.14159265 * 440 / kRate));

    const std::vector<pid_t> loaders = loadEveryCore();
    auto writer = cantora::WavWriter::create(file, {kChannels, kRate});
    if (!writer) {
        std::fprintf(stderr, "cannot create %s: %s\n", file.c_str(), writer.error().c_str());
        return 1;
    }
    auto take = std::make_shared<cantora::RunningTake>(std::move(*writer));
    const double cpuBefore = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const int buffers = seconds * kRate / kBufferFrames;
    for (int i = 0; i < buffers; ++i) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(20) * i);
        take->push(std::span<const float>(buffer));
    }
    const auto finished = take->finish();
    const double cpu = cpuSeconds() - cpuBefore;
    for (pid_t pid : loaders) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    const cantora::TakeProgress progress = take->progress();
    std::printf(
        "Take pipeline, %d s of 48 kHz stereo in 20 ms buffers, %zu busy processes loading the cores\n",
        seconds, loaders.size());
    std::printf("  frames pushed %d, written %llu, dropped %llu%s\n", buffers * kBufferFrames,
                static_cast<unsigned long long>(progress.framesWritten),
                static_cast<unsigned long long>(progress.framesDropped),
                finished ? "" : " (finalise failed)");
    std::printf("  CPU: %.2f ms per second of audio (capture side and writer thread together)\n",
                cpu * 1000.0 / seconds);

    // The status command's cost while a take runs (no stream: the figures come from the take alone).
    cantora::StudioState state;
    state.recording.active = cantora::ActiveRecording{
        take, file, state.takes.add(file, cantora::TakeOrigin::Recorded), "", nullptr};
    constexpr int kCalls = 200000;
    std::size_t bytes = 0;
    const auto statusStart = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i)
        bytes += cantora::nativeRecordingStatus(state).dump().size();
    const double perCall =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - statusStart).count() /
        kCalls;
    std::printf("native_recording_status: %.0f ns per call, answer encoded (%zu bytes per answer)\n", perCall,
                bytes / kCalls);
    state.recording.active.reset();
    std::filesystem::remove(file);
    return 0;
}

#pragma once

#include "audio/sample_ring.hpp"
#include "audio/wav_writer.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace cantora {

// 16-bit samples scale by 32767, not 32768, without clamping: -32768 becomes about -1.0000305.
inline float i16ToF32(std::int16_t sample) {
    return static_cast<float>(sample) / 32767.0f;
}

// Where the last capture error came from.
enum class CaptureErrorSource { Input, Disk };

struct CaptureError {
    CaptureErrorSource source;
    std::string text;
};

// What a running take reports to the page; every figure is read without touching a device or a file.
struct TakeProgress {
    std::uint64_t framesWritten = 0; // frames handed to the file, recorded or filled
    std::uint64_t framesFilled = 0;  // frames of silence written for holes in the stream
    std::uint64_t framesDropped = 0; // frames lost: ring overruns, failed writes, the size limit
    std::vector<float> peaks;        // per channel, largest |sample| since the previous reading
    bool clipped = false;            // some sample reached |x| >= 1.0 during this take
    std::optional<CaptureError> lastError;
};

struct RunningTakeOptions {
    // How much audio the ring between the capture thread and the writer thread holds.
    double ringSeconds = 5.0;
    // How often the writer makes the file on disk readable up to what it holds.
    std::chrono::milliseconds checkpointInterval{1000};
    // Test builds only: frames of silence the writer puts ahead of the audio, so an end-to-end test
    // can stop a take of an hour's size without recording for an hour.
    std::uint64_t leadFrames = 0;
};

// The pipeline of one take: the capture thread hands samples to a lock-free ring and returns at once;
// a writer thread of its own empties the ring into the WAV file and makes the file valid on disk about
// once a second. A slow or failing disk therefore never stalls capture: what cannot be kept is
// dropped in whole frames and counted.
class RunningTake {
  public:
    RunningTake(WavWriter writer, RunningTakeOptions options = {});
    ~RunningTake(); // ends the writer thread; the writer's destructor leaves a valid file
    RunningTake(const RunningTake&) = delete;
    RunningTake& operator=(const RunningTake&) = delete;

    // Capture thread only: never blocks, never allocates.
    void push(std::span<const float> samples);
    void push(std::span<const std::int16_t> samples);
    void pushSilence(std::uint64_t frames);
    void inputFailed(const std::string& error);

    // Any thread. Reading the peaks starts the next peak window.
    TakeProgress progress();
    TakeFormat format() const { return format_; }

    // After the capture thread has ended: writes everything still in the ring, stops the writer thread
    // and finalises the file (synced to the disk). Frames lost on the way do not fail it: they are
    // counted in the progress.
    std::expected<void, std::string> finish();
    // After finish(): whether audio was refused because the file reached the WAV size limit.
    bool reachedSizeLimit() const { return reachedLimit_; }

  private:
    static constexpr std::size_t kMaxChannels = 32;
    void runWriter();
    void drain();
    void writeLead();
    void noteError(CaptureErrorSource source, const std::string& text);
    void pushWholeFrames(std::span<const float> samples);

    TakeFormat format_;
    RunningTakeOptions options_;
    SampleRing ring_;
    std::optional<WavWriter> writer_; // the writer thread's alone until finish() has joined it
    std::vector<float> chunk_;        // writer thread's scratch

    std::array<std::atomic<std::uint32_t>, kMaxChannels> peakBits_{};
    std::atomic<bool> clipped_{false};
    std::atomic<std::uint64_t> framesWritten_{0};
    std::atomic<std::uint64_t> framesFilled_{0};
    std::atomic<std::uint64_t> framesDropped_{0};

    std::mutex errorMutex_;
    std::optional<CaptureError> lastError_;
    bool reachedLimit_ = false;

    std::mutex wakeMutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_; // declared last: started once everything above exists
};

} // namespace cantora

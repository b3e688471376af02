#include "audio/running_take.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace cantora {

namespace {

constexpr std::size_t kWriterChunkSamples = 16384;
constexpr std::size_t kConvertChunkSamples = 2048;
// Keeps a huge device format (many channels at a high rate) from taking an unbounded ring.
constexpr std::size_t kMaxRingSamples = std::size_t{16} << 20;

std::size_t channelsOf(TakeFormat format) {
    return std::max<std::size_t>(1, format.channels);
}

std::size_t ringSamples(TakeFormat format, double seconds) {
    const double wanted = std::max(0.05, seconds) * std::max<std::uint32_t>(1, format.sampleRate) *
                          static_cast<double>(channelsOf(format));
    return std::min(kMaxRingSamples,
                    std::max<std::size_t>(channelsOf(format), static_cast<std::size_t>(wanted)));
}

void raisePeak(std::atomic<std::uint32_t>& bits, float magnitude) {
    // Non-negative floats order like their bit patterns.
    const std::uint32_t candidate = std::bit_cast<std::uint32_t>(magnitude);
    std::uint32_t current = bits.load(std::memory_order_relaxed);
    while (candidate > current &&
           !bits.compare_exchange_weak(current, candidate, std::memory_order_relaxed)) {
    }
}

} // namespace

RunningTake::RunningTake(WavWriter writer, RunningTakeOptions options)
    : format_(writer.format()), options_(options), ring_(ringSamples(writer.format(), options.ringSeconds)),
      writer_(std::move(writer)) {
    const std::size_t channels = channelsOf(format_);
    chunk_.resize(std::max(channels, kWriterChunkSamples / channels * channels));
    thread_ = std::thread([this] { runWriter(); });
}

RunningTake::~RunningTake() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(wakeMutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
}

void RunningTake::pushWholeFrames(std::span<const float> samples) {
    const std::size_t channels = channelsOf(format_);
    const std::size_t frames = samples.size() / channels;
    const std::size_t metered = std::min(channels, kMaxChannels);
    float peaks[kMaxChannels] = {};
    bool clipped = false;
    for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t c = 0; c < metered; ++c) {
            const float magnitude = std::fabs(samples[f * channels + c]);
            peaks[c] = std::max(peaks[c], magnitude);
        }
    }
    for (std::size_t c = 0; c < metered; ++c) {
        clipped = clipped || peaks[c] >= 1.0f;
        raisePeak(peakBits_[c], peaks[c]);
    }
    if (clipped)
        clipped_.store(true, std::memory_order_relaxed);

    const std::size_t fit = std::min(frames, ring_.freeSpace() / channels);
    ring_.write(samples.first(fit * channels));
    if (fit < frames)
        framesDropped_.fetch_add(frames - fit, std::memory_order_relaxed);
}

void RunningTake::push(std::span<const float> samples) {
    pushWholeFrames(samples);
}

void RunningTake::push(std::span<const std::int16_t> samples) {
    const std::size_t channels = channelsOf(format_);
    const std::size_t step = std::max(channels, kConvertChunkSamples / channels * channels);
    float converted[kConvertChunkSamples + kMaxChannels];
    for (std::size_t at = 0; at < samples.size(); at += step) {
        const std::size_t n = std::min(step, samples.size() - at);
        for (std::size_t i = 0; i < n; ++i)
            converted[i] = i16ToF32(samples[at + i]);
        pushWholeFrames(std::span<const float>(converted, n));
    }
}

void RunningTake::pushSilence(std::uint64_t frames) {
    const std::size_t channels = channelsOf(format_);
    const std::uint64_t fit = std::min<std::uint64_t>(frames, ring_.freeSpace() / channels);
    ring_.writeZeros(static_cast<std::size_t>(fit * channels));
    framesFilled_.fetch_add(fit, std::memory_order_relaxed);
    if (fit < frames)
        framesDropped_.fetch_add(frames - fit, std::memory_order_relaxed);
}

void RunningTake::noteError(CaptureErrorSource source, const std::string& text) {
    std::lock_guard lock(errorMutex_);
    lastError_ = CaptureError{source, text};
}

void RunningTake::inputFailed(const std::string& error) {
    noteError(CaptureErrorSource::Input, error);
}

TakeProgress RunningTake::progress() {
    TakeProgress p;
    // Frames reach the file before they are counted as written, so "written" never runs ahead.
    p.framesWritten = framesWritten_.load(std::memory_order_relaxed);
    p.framesFilled = framesFilled_.load(std::memory_order_relaxed);
    p.framesDropped = framesDropped_.load(std::memory_order_relaxed);
    const std::size_t metered = std::min(channelsOf(format_), kMaxChannels);
    p.peaks.reserve(metered);
    for (std::size_t c = 0; c < metered; ++c)
        p.peaks.push_back(std::bit_cast<float>(peakBits_[c].exchange(0, std::memory_order_relaxed)));
    p.clipped = clipped_.load(std::memory_order_relaxed);
    std::lock_guard lock(errorMutex_);
    p.lastError = lastError_;
    return p;
}

void RunningTake::drain() {
    const std::size_t channels = channelsOf(format_);
    for (;;) {
        const std::size_t whole = std::min(chunk_.size(), ring_.available() / channels * channels);
        if (whole == 0)
            return;
        ring_.read(std::span<float>(chunk_.data(), whole));
        const FrameWrite wrote = writer_->writeFrames(std::span<const float>(chunk_.data(), whole));
        framesWritten_.fetch_add(wrote.written, std::memory_order_relaxed);
        if (wrote.dropped > 0)
            framesDropped_.fetch_add(wrote.dropped, std::memory_order_relaxed);
        if (wrote.error)
            noteError(CaptureErrorSource::Disk, *wrote.error);
    }
}

void RunningTake::writeLead() {
    const std::size_t channels = channelsOf(format_);
    std::fill(chunk_.begin(), chunk_.end(), 0.0F);
    for (std::uint64_t left = options_.leadFrames; left > 0;) {
        const std::size_t frames =
            static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk_.size() / channels));
        const FrameWrite wrote =
            writer_->writeFrames(std::span<const float>(chunk_.data(), frames * channels));
        framesWritten_.fetch_add(wrote.written, std::memory_order_relaxed);
        if (wrote.error || wrote.written == 0)
            return;
        left -= wrote.written;
        // The audio arriving meanwhile goes after the lead, in order.
        drain();
    }
}

void RunningTake::runWriter() {
    using Clock = std::chrono::steady_clock;
    writeLead();
    auto nextCheckpoint = Clock::now() + options_.checkpointInterval;
    for (;;) {
        bool stop = false;
        {
            std::unique_lock lock(wakeMutex_);
            // The capture thread never signals (it must not block); a short poll is cheap enough.
            wake_.wait_for(lock, std::chrono::milliseconds(10), [this] { return stopping_; });
            stop = stopping_;
        }
        drain();
        if (stop)
            return;
        if (Clock::now() >= nextCheckpoint) {
            if (auto saved = writer_->checkpoint(); !saved)
                noteError(CaptureErrorSource::Disk, saved.error());
            nextCheckpoint = Clock::now() + options_.checkpointInterval;
        }
    }
}

std::expected<void, std::string> RunningTake::finish() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(wakeMutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    if (!writer_)
        return std::unexpected(std::string("the take has no writer"));
    reachedLimit_ = writer_->reachedSizeLimit();
    auto finished = writer_->finalize();
    if (const std::uint64_t lost = writer_->framesLostAtFinish(); lost > 0)
        framesDropped_.fetch_add(lost, std::memory_order_relaxed);
    writer_.reset();
    return finished;
}

} // namespace cantora

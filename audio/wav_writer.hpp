#pragma once

#include "audio/wav_layout.hpp"
#include "common/unique_fd.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace cantora {

inline constexpr std::size_t kWavWriteBufferSize = 8192;

// Rewrites a take file's two size fields (RIFF and data) for `dataBytes` of samples.
std::expected<void, std::string> writeWavSizes(int fd, std::uint32_t dataBytes);

// The outcome of appending frames: how many were kept and how many were lost, and why.
struct FrameWrite {
    std::uint64_t written = 0;
    std::uint64_t dropped = 0;
    std::optional<std::string> error;
};

// Writes a take file: the header first, then whole frames through an 8192-byte buffer, and the two
// size fields at checkpoints and at finalisation. The file is private to its owner (mode 0600) and
// holds an exclusive advisory lock while open, so start-up recovery leaves a live take alone. A writer
// dropped without finalisation still flushes what it can and writes sizes that match the whole frames
// on disk, so the file stays a valid WAV.
class WavWriter {
  public:
    // Creates the file exclusively: an existing file is never replaced.
    static std::expected<WavWriter, std::string> create(const std::filesystem::path& path, TakeFormat format);

    // Writes a take into a file just created empty, exclusively, for writing.
    static WavWriter start(UniqueFd file, TakeFormat format);

    // As `create`, but the data size starts at `dataBytes` with the samples left as a sparse hole.
    // Lets tests reach the 32-bit size limit without writing gigabytes.
    static std::expected<WavWriter, std::string>
    createWithDataBytes(const std::filesystem::path& path, TakeFormat format, std::uint32_t dataBytes);

    WavWriter(WavWriter&& other) noexcept;
    WavWriter& operator=(WavWriter&& other) noexcept;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter();

    // Appends the whole frames of interleaved samples (a trailing partial frame is ignored). Frames
    // that cannot be buffered because the buffer cannot be emptied into the file, or because the take
    // has reached the size limit, are dropped whole and counted, so channel order never shifts.
    FrameWrite writeFrames(std::span<const float> samples);

    // Empties the buffer, syncs the data to the disk and writes size fields that describe the whole
    // frames on disk but the last, so the file reads as a valid WAV if the process ends before
    // finalisation, and is still told apart from a finished take.
    std::expected<void, std::string> checkpoint();

    // Flushes, writes the size fields, syncs and closes the file. The file is closed whatever happens.
    // When the disk refuses the last buffered frames, the take ends with the whole frames on disk and
    // the refused ones are counted (framesLostAtFinish); it fails only when no valid file results.
    std::expected<void, std::string> finalize();
    std::uint64_t framesLostAtFinish() const { return framesLostAtFinish_; }

    std::uint32_t dataBytesWritten() const { return dataBytes_; }
    std::uint32_t frameBytes() const;
    bool reachedSizeLimit() const { return reachedLimit_; }
    TakeFormat format() const { return format_; }

  private:
    WavWriter(int fd, TakeFormat format);
    std::expected<void, std::string> flush();
    std::expected<void, std::string> writeSizes(std::uint32_t dataBytes);
    std::uint32_t wholeFramesOnDisk() const;
    void closeBestEffort() noexcept;

    int fd_ = -1;
    TakeFormat format_{};
    std::uint32_t dataBytes_ = 0;
    std::uint32_t dataLimit_ = 0;
    std::uint64_t fileBytes_ = 0; // bytes that have reached the file
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t buffered_ = 0;
    bool finalized_ = false;
    bool reachedLimit_ = false;
    std::uint64_t framesLostAtFinish_ = 0;
};

} // namespace cantora

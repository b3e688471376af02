/*
 * Appends audio frames to a WAV file through a fixed buffer and keeps the header's two size fields
 * in step with the data. Three counters carry the state: `buffered_` is what waits in memory,
 * `fileBytes_` what the file has accepted, header included, and `dataBytes_` the sample bytes
 * taken in, buffered or not. Frames enter in writeFrames and leave through flush; checkpoint may
 * run repeatedly in between, and finalize or the destructor ends the take. Nothing here locks
 * between threads, so calls on one writer must not overlap.
 */
#include "audio/wav_writer.hpp"

#include "common/exclusive_file.hpp"
#include "common/little_endian.hpp"
#include "common/os_error.hpp"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace cantora {

namespace {

constexpr std::uint32_t kBytesPerSample = kWavBytesPerSample;

void putU32(unsigned char* at, std::uint32_t value) {
    little_endian::put(at, value);
}

// pwrite does not move the file offset, so patching the header leaves the next append in flush
// where it was. An interrupted call is repeated; a count short of 4 bytes is reported as an error,
// not resumed.
std::expected<void, std::string> writeU32At(int fd, std::uint32_t value, off_t offset) {
    unsigned char bytes[4];
    putU32(bytes, value);
    for (;;) {
        const ssize_t n = ::pwrite(fd, bytes, sizeof bytes, offset);
        if (n == static_cast<ssize_t>(sizeof bytes))
            return {};
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::unexpected(osErrorText(errno));
        return std::unexpected(std::string("failed to write whole buffer"));
    }
}

} // namespace

// Queues the header as the first 68 buffered bytes: nothing reaches the file before the first
// flush, and these bytes count towards `fileBytes_` but not `dataBytes_`.
WavWriter::WavWriter(int fd, TakeFormat format)
    : fd_(fd), format_(format), dataLimit_(maxWavDataBytes(format.channels)),
      buffer_(std::make_unique<unsigned char[]>(kWavWriteBufferSize)) {
    const auto header = wavHeader(format);
    std::memcpy(buffer_.get(), header.data(), header.size());
    buffered_ = header.size();
}

std::expected<WavWriter, std::string> WavWriter::create(const std::filesystem::path& path,
                                                        TakeFormat format) {
    // A take is a recording of a person: only its owner may read it.
    auto file = createExclusive(path, 0600);
    if (!file)
        return std::unexpected(osErrorText(file.error()));
    return start(std::move(*file), format);
}

// release() hands the descriptor to the writer, which closes it from then on. The lock attempt
// does not wait and its result is ignored, so a refused lock does not stop the recording.
WavWriter WavWriter::start(UniqueFd file, TakeFormat format) {
    // Tells start-up recovery in another process that this take is still being written.
    (void)::flock(file.get(), LOCK_EX | LOCK_NB);
    return WavWriter(file.release(), format);
}

std::expected<WavWriter, std::string> WavWriter::createWithDataBytes(const std::filesystem::path& path,
                                                                     TakeFormat format,
                                                                     std::uint32_t dataBytes) {
    auto writer = create(path, format);
    if (!writer)
        return writer;
    // The header has to leave the buffer before the seek below, or it would land after the hole
    // instead of at offset 0.
    if (auto flushed = writer->flush(); !flushed)
        return std::unexpected(flushed.error());
    const off_t end = static_cast<off_t>(kWavHeaderSize) + dataBytes;
    if (::ftruncate(writer->fd_, end) != 0 || ::lseek(writer->fd_, end, SEEK_SET) != end)
        return std::unexpected(osErrorText(errno));
    // No write call counted the hole, so both counters are set by hand: for 800 data bytes,
    // `dataBytes_` is 800 and `fileBytes_` 868.
    writer->dataBytes_ = dataBytes;
    writer->fileBytes_ = static_cast<std::uint64_t>(end);
    return writer;
}

// With its `fd_` at -1, the source's destructor returns at once, so one object alone closes the
// file.
WavWriter::WavWriter(WavWriter&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), format_(other.format_), dataBytes_(other.dataBytes_),
      dataLimit_(other.dataLimit_), fileBytes_(other.fileBytes_), buffer_(std::move(other.buffer_)),
      buffered_(std::exchange(other.buffered_, 0)), finalized_(other.finalized_),
      reachedLimit_(other.reachedLimit_), framesLostAtFinish_(other.framesLostAtFinish_) {}

WavWriter& WavWriter::operator=(WavWriter&& other) noexcept {
    if (this != &other) {
        // The take held so far is finished first, while its descriptor, buffer and counters are
        // still in place.
        closeBestEffort();
        fd_ = std::exchange(other.fd_, -1);
        format_ = other.format_;
        dataBytes_ = other.dataBytes_;
        dataLimit_ = other.dataLimit_;
        fileBytes_ = other.fileBytes_;
        buffer_ = std::move(other.buffer_);
        buffered_ = std::exchange(other.buffered_, 0);
        finalized_ = other.finalized_;
        reachedLimit_ = other.reachedLimit_;
        framesLostAtFinish_ = other.framesLostAtFinish_;
    }
    return *this;
}

WavWriter::~WavWriter() {
    closeBestEffort();
}

// Accepted bytes are counted even when a later write fails: with 8188 bytes buffered and 5000
// accepted before an error, `fileBytes_` grows by 5000 and the other 3188 move to the front of the
// buffer.
std::expected<void, std::string> WavWriter::flush() {
    std::size_t done = 0;
    std::expected<void, std::string> result;
    while (done < buffered_) {
        const ssize_t n = ::write(fd_, buffer_.get() + done, buffered_ - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 sets no errno and could repeat endlessly, so it ends the loop with its own
        // text.
        if (n <= 0) {
            result = std::unexpected(n < 0 ? osErrorText(errno)
                                           : std::string("failed to write the buffered data"));
            break;
        }
        done += static_cast<std::size_t>(n);
        fileBytes_ += static_cast<std::uint64_t>(n);
    }
    // What did not reach the file stays buffered for the next attempt.
    std::memmove(buffer_.get(), buffer_.get() + done, buffered_ - done);
    buffered_ -= done;
    return result;
}

std::uint32_t WavWriter::frameBytes() const {
    // A format with 0 channels counts as one, so divisions by the frame size never divide by zero.
    return std::max<std::uint32_t>(1, format_.channels) * kBytesPerSample;
}

// `written` counts frames accepted into the buffer, which the disk may still refuse later. It can
// be non-zero beside an error: frames taken before the failure stay in the take.
FrameWrite WavWriter::writeFrames(std::span<const float> samples) {
    FrameWrite result;
    const std::uint32_t bytesPerFrame = frameBytes();
    const std::size_t channels = bytesPerFrame / kBytesPerSample;
    const std::uint64_t frames = samples.size() / channels;
    std::uint64_t done = 0;
    while (done < frames) {
        const std::uint64_t roomInTake = (dataLimit_ - dataBytes_) / bytesPerFrame;
        if (roomInTake == 0) {
            reachedLimit_ = true;
            result.error = "The take has reached the largest size a WAV file can describe.";
            break;
        }
        // A successful flush leaves the buffer empty, so the inner check then catches a frame
        // wider than the whole buffer, such as 2049 channels of 4 bytes, 8196 in all.
        if (kWavWriteBufferSize - buffered_ < bytesPerFrame) {
            if (auto flushed = flush(); !flushed) {
                result.error = flushed.error();
                break;
            }
            // A short write leaves part of the buffer behind; without room for a frame, give up.
            if (kWavWriteBufferSize - buffered_ < bytesPerFrame) {
                result.error = std::string("failed to write the buffered data");
                break;
            }
        }
        // For a new stereo take, the 68 header bytes leave 8124, room for 1015 frames of 8 bytes;
        // after a full flush there is room for 1024. Bounding `n` by `roomInTake` too keeps
        // `dataBytes_` from passing the limit.
        const std::uint64_t roomInBuffer = (kWavWriteBufferSize - buffered_) / bytesPerFrame;
        const std::uint64_t n = std::min({roomInBuffer, roomInTake, frames - done});
        const float* from = samples.data() + done * channels;
        unsigned char* to = buffer_.get() + buffered_;
        for (std::size_t i = 0; i < n * channels; ++i)
            putU32(to + i * kBytesPerSample, std::bit_cast<std::uint32_t>(from[i]));
        buffered_ += static_cast<std::size_t>(n * bytesPerFrame);
        dataBytes_ += static_cast<std::uint32_t>(n * bytesPerFrame);
        done += n;
    }
    result.written = done;
    result.dropped = frames - done;
    return result;
}

// Rounds down to whole frames: in stereo, 5071 bytes in the file are 5003 after the header, so 625
// frames or 5000 bytes.
std::uint32_t WavWriter::wholeFramesOnDisk() const {
    if (fileBytes_ < kWavHeaderSize)
        return 0;
    const std::uint64_t frame = frameBytes();
    const std::uint64_t onDisk = (fileBytes_ - kWavHeaderSize) / frame * frame;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>({onDisk, dataLimit_, dataBytes_}));
}

// A failed flush does not end the checkpoint: what the file did accept is still synced and
// described, and the first error is returned.
std::expected<void, std::string> WavWriter::checkpoint() {
    if (fd_ < 0)
        return std::unexpected(std::string("the WAV file is already closed"));
    auto flushed = flush();
    // The data goes to the disk before the sizes that describe it.
    if (::fdatasync(fd_) != 0 && flushed)
        flushed = std::unexpected(osErrorText(errno));
    // The sizes leave the last whole frame on disk out, so an open take never looks finished: after a
    // crash, start-up recovery can tell it from a finished take and give that frame back. Before the
    // first frame the sizes stay as created, which no finished take has either.
    const std::uint32_t onDisk = wholeFramesOnDisk();
    if (onDisk == 0)
        return flushed;
    // With 100 stereo frames on disk, 800 bytes, the data size is written as 792 and the RIFF size
    // as 852.
    if (auto sized = writeSizes(onDisk - frameBytes()); !sized && flushed)
        return sized;
    return flushed;
}

std::expected<void, std::string> writeWavSizes(int fd, std::uint32_t dataBytes) {
    if (auto r = writeU32At(fd, dataBytes + kWavHeaderBytesAfterRiffSize, wav_layout::kRiffSize); !r)
        return r;
    return writeU32At(fd, dataBytes, wav_layout::kDataSize);
}

std::expected<void, std::string> WavWriter::writeSizes(std::uint32_t dataBytes) {
    return writeWavSizes(fd_, dataBytes);
}

std::expected<void, std::string> WavWriter::finalize() {
    if (fd_ < 0)
        return std::unexpected(std::string("the WAV file is already closed"));
    if (auto flushed = flush(); !flushed) {
        if (fileBytes_ < kWavHeaderSize) {
            // Not even the header reached the disk: there is no WAV to finish.
            closeBestEffort();
            return flushed;
        }
        // The disk refuses the rest: the take ends with the whole frames it holds, and the frames
        // that never reached it are counted as lost rather than failing the whole take.
        const std::uint32_t kept = wholeFramesOnDisk();
        framesLostAtFinish_ = (dataBytes_ - kept) / frameBytes();
        dataBytes_ = kept;
        buffered_ = 0;
        if (::ftruncate(fd_, static_cast<off_t>(kWavHeaderSize + kept)) != 0) {
            closeBestEffort();
            return flushed;
        }
        fileBytes_ = kWavHeaderSize + kept;
    }
    finalized_ = true;
    std::expected<void, std::string> result = writeSizes(dataBytes_);
    // writeFrames adds whole frames only, so a remainder can come from the starting size given to
    // createWithDataBytes: 12 bytes in stereo are 3 samples. The file is still synced and closed.
    if (result && (dataBytes_ / kBytesPerSample) % std::max<std::uint16_t>(1, format_.channels) != 0)
        result = std::unexpected(
            std::string("The number of samples written is not a multiple of the number of channels."));
    if (auto again = flush(); !again && result)
        result = again;
    // The fingerprint that follows must describe what is on the disk.
    if (::fdatasync(fd_) != 0 && result)
        result = std::unexpected(osErrorText(errno));
    // `fd_` becomes -1 before the result is known, so the destructor cannot close the same
    // descriptor again.
    const int closed = ::close(std::exchange(fd_, -1));
    if (closed != 0 && result)
        result = std::unexpected(osErrorText(errno));
    return result;
}

void WavWriter::closeBestEffort() noexcept {
    if (fd_ < 0)
        return;
    if (!finalized_) {
        (void)flush();
        std::uint32_t sizes = dataBytes_;
        // Bytes still buffered here were refused by the disk, so the file is cut back to its whole
        // frames and the sizes follow.
        if (buffered_ > 0 && fileBytes_ >= kWavHeaderSize) {
            sizes = wholeFramesOnDisk();
            (void)::ftruncate(fd_, static_cast<off_t>(kWavHeaderSize + sizes));
        }
        // Without a complete header in the file, its size fields are left alone.
        if (fileBytes_ >= kWavHeaderSize)
            (void)writeSizes(sizes);
        finalized_ = true;
    }
    ::close(fd_);
    fd_ = -1;
}

} // namespace cantora

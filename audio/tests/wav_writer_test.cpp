#include "audio/take_recovery.hpp"
#include "audio/wav_writer.hpp"
#include "temp_dir.hpp"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace cantora;
using cantora::testing::readBytes;
using cantora::testing::TempDir;
using cantora::testing::u16At;
using cantora::testing::u32At;

TEST(WavWriter, StereoTakeHasTheExactExtensibleFloatHeaderAndItsSamples) {
    TempDir dir;
    auto writer = WavWriter::create(dir / "take.wav", {2, 48000});
    ASSERT_TRUE(writer) << writer.error();
    const float samples[] = {0.5f, -0.25f, 1.0f, -1.0f, 0.0f, 0.125f};
    const FrameWrite wrote = writer->writeFrames(samples);
    EXPECT_EQ(wrote.written, 3u);
    EXPECT_EQ(wrote.dropped, 0u);
    EXPECT_FALSE(wrote.error);
    ASSERT_TRUE(writer->finalize());
    EXPECT_EQ(std::filesystem::status(dir / "take.wav").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << "a recording of a person is private to its owner";

    const std::vector<unsigned char>
        expectedHeader = {'R',  'I',  'F',  'F', 84, 0, 0,    0,    'W',  'A', 'V', 'E',  'f',
                          'm',  't',  ' ',  40,  0,  0, 0,    0xFE, 0xFF, 2,   0, // extensible, 2 channels
                          0x80, 0xBB, 0,    0,                                    // 48000 Hz
                          0x00, 0xDC, 0x05, 0,                                    // 384000 bytes per second
                          8,    0,    32,   0,   22, 0, 32,   0, // block align, bits, extension, valid bits
                          3,    0,    0,    0,                   // channel mask
                          0x03, 0,    0,    0,   0,  0, 0x10, 0,    0x80, 0,   0,   0xAA, 0,
                          0x38, 0x9B, 0x71, // IEEE float sub-format
                          'd',  'a',  't',  'a', 24, 0, 0,    0};
    const auto bytes = readBytes(dir / "take.wav");
    ASSERT_EQ(bytes.size(), 68u + sizeof samples);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 68), expectedHeader);
    EXPECT_EQ(cantora::testing::samplesOf(bytes), std::vector<float>(std::begin(samples), std::end(samples)));
}

TEST(WavWriter, FormatFieldsFollowTheChannelCount) {
    struct Case {
        std::uint16_t channels;
        std::uint32_t rate;
        std::uint32_t bytesPerSecond;
        std::uint16_t blockAlign;
        std::uint32_t mask;
    };
    for (const Case& c :
         {Case{1, 44100, 176400, 4, 0x1}, Case{2, 96000, 768000, 8, 0x3}, Case{6, 48000, 1152000, 24, 0x3F},
          Case{18, 48000, 3456000, 72, 0x3FFFF}, Case{20, 8000, 640000, 80, 0x3FFFF}}) {
        SCOPED_TRACE(c.channels);
        const auto h = wavHeader({c.channels, c.rate});
        const std::vector<unsigned char> bytes(h.begin(), h.end());
        EXPECT_EQ(u16At(bytes, 22), c.channels);
        EXPECT_EQ(u32At(bytes, 24), c.rate);
        EXPECT_EQ(u32At(bytes, 28), c.bytesPerSecond);
        EXPECT_EQ(u16At(bytes, 32), c.blockAlign);
        EXPECT_EQ(u32At(bytes, 40), c.mask);
        EXPECT_EQ(u32At(bytes, 4), 0u);
        EXPECT_EQ(u32At(bytes, 64), 0u);
    }
}

TEST(WavLayout, TheHeaderReaderReadsWhatTheWriterWritesAndNothingElse) {
    for (const TakeFormat format : {TakeFormat{1, 44100}, TakeFormat{2, 48000}, TakeFormat{20, 8000}}) {
        SCOPED_TRACE(format.channels);
        auto h = wavHeader(format);
        h[4] = 0x24; // sizes as a finished take of 1000 bytes would carry
        h[5] = 0x04;
        h[64] = 0xE8;
        h[65] = 0x03;
        const auto read = readTakeHeader(h);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->format.channels, format.channels);
        EXPECT_EQ(read->format.sampleRate, format.sampleRate);
        EXPECT_EQ(read->riffSize, 1060u);
        EXPECT_EQ(read->dataSize, 1000u);
        const WavFormatChunk chunk = readWavFormatChunk(std::span(h).subspan(20, 40));
        EXPECT_EQ(chunk.tag, 0xFFFEu);
        EXPECT_EQ(chunk.sampleTag, 3u) << "the IEEE float sub-format";
        EXPECT_EQ(chunk.bitsPerSample, 32u);
    }
    // One byte changed in a field the reader checks: no take header any more.
    for (const std::size_t at : {0u, 8u, 12u, 16u, 20u, 22u, 32u, 34u, 60u}) {
        SCOPED_TRACE(at);
        auto h = wavHeader({2, 48000});
        h[at] ^= at == 22 ? 0x02 : 0x01; // channels 2 -> 0
        EXPECT_FALSE(readTakeHeader(h));
    }
    const auto h = wavHeader({2, 48000});
    EXPECT_FALSE(readTakeHeader(std::span(h).first(67)));
}

TEST(WavWriter, SamplesReachTheDiskThroughTheBufferWhileTheTakeRuns) {
    TempDir dir;
    auto writer = WavWriter::create(dir / "take.wav", {1, 48000});
    ASSERT_TRUE(writer);
    EXPECT_EQ(std::filesystem::file_size(dir / "take.wav"), 0u) << "the header waits in the buffer";
    // 68 header bytes + 2031 samples fill the 8192-byte buffer exactly; the next sample empties it.
    std::vector<float> first(2031);
    for (int i = 0; i < 2031; ++i)
        first[static_cast<std::size_t>(i)] = static_cast<float>(i);
    ASSERT_EQ(writer->writeFrames(first).written, 2031u);
    EXPECT_EQ(std::filesystem::file_size(dir / "take.wav"), 0u);
    const float next = 2031.0f;
    ASSERT_EQ(writer->writeFrames(std::span(&next, 1)).written, 1u);
    EXPECT_EQ(std::filesystem::file_size(dir / "take.wav"), 8192u);
    EXPECT_EQ(writer->dataBytesWritten(), 2032u * 4);
    ASSERT_TRUE(writer->finalize());
    const auto samples = cantora::testing::samplesOf(readBytes(dir / "take.wav"));
    ASSERT_EQ(samples.size(), 2032u);
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(samples[i], static_cast<float>(i));
}

TEST(WavWriter, ATrailingPartialFrameIsNeverWritten) {
    TempDir dir;
    auto writer = WavWriter::create(dir / "take.wav", {2, 48000});
    ASSERT_TRUE(writer);
    const float samples[] = {0.1f, 0.2f, 0.3f};
    const FrameWrite wrote = writer->writeFrames(samples);
    EXPECT_EQ(wrote.written, 1u);
    EXPECT_EQ(wrote.dropped, 0u);
    ASSERT_TRUE(writer->finalize());
    const auto bytes = readBytes(dir / "take.wav");
    EXPECT_EQ(bytes.size(), 68u + 8);
    EXPECT_EQ(u32At(bytes, 4), 68u);
    EXPECT_EQ(u32At(bytes, 64), 8u);
}

TEST(WavWriter, ACheckpointLeavesAValidFileOfTheFramesOnDisk) {
    TempDir dir;
    auto writer = WavWriter::create(dir / "take.wav", {3, 48000});
    ASSERT_TRUE(writer);
    const std::vector<float> samples(3 * 1000, 0.25f);
    ASSERT_EQ(writer->writeFrames(samples).written, 1000u);
    ASSERT_TRUE(writer->checkpoint());
    // What a reader finds if the process ends right now: all but the last frame, which recovery
    // gives back (the file is longer than its sizes say, as no finished take is).
    const auto bytes = readBytes(dir / "take.wav");
    EXPECT_EQ(bytes.size(), 68u + 12000);
    EXPECT_EQ(u32At(bytes, 64), 11988u);
    EXPECT_EQ(u32At(bytes, 4), 12048u);
    ASSERT_TRUE(planTakeRepair(std::span(bytes).first(68), bytes.size()));
    ASSERT_TRUE(writer->finalize());
}

TEST(WavWriter, NeverReplacesAnExistingFile) {
    TempDir dir;
    { std::ofstream(dir / "take.wav") << "earlier take"; }
    const auto writer = WavWriter::create(dir / "take.wav", {1, 48000});
    ASSERT_FALSE(writer);
    EXPECT_EQ(writer.error(), "File exists (os error 17)");
    const auto bytes = readBytes(dir / "take.wav");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "earlier take");
}

TEST(WavWriter, ADroppedWriterLeavesAValidFileWithItsSizes) {
    TempDir dir;
    { ASSERT_TRUE(WavWriter::create(dir / "empty.wav", {2, 48000})); }
    const auto empty = readBytes(dir / "empty.wav");
    ASSERT_EQ(empty.size(), 68u);
    EXPECT_EQ(u32At(empty, 4), 60u);
    EXPECT_EQ(u32At(empty, 64), 0u);

    {
        auto writer = WavWriter::create(dir / "running.wav", {1, 48000});
        ASSERT_TRUE(writer);
        ASSERT_EQ(writer->writeFrames(std::vector<float>(5000, 0.5f)).written, 5000u);
    }
    const auto running = readBytes(dir / "running.wav");
    ASSERT_EQ(running.size(), 68u + 20000);
    EXPECT_EQ(u32At(running, 4), 20060u);
    EXPECT_EQ(u32At(running, 64), 20000u);
}

TEST(WavWriter, SizeLimitIsTheLastWholeFrameThatBothSizeFieldsCanHold) {
    for (int channelCount : {1, 2, 3, 6, 7}) {
        const auto channels = static_cast<std::uint16_t>(channelCount);
        SCOPED_TRACE(channels);
        const std::uint64_t limit = maxWavDataBytes(channels);
        const std::uint64_t frame = channels * 4u;
        EXPECT_EQ(limit % frame, 0u);
        EXPECT_LE(limit + 60, 0xFFFFFFFFu);
        EXPECT_GT(limit + 60 + frame, 0xFFFFFFFFu);
    }
}

TEST(WavWriter, StopsAtTheSizeLimitInsteadOfWrappingTheCount) {
    TempDir dir;
    const std::uint32_t limit = maxWavDataBytes(2); // 4294967232
    auto writer = WavWriter::createWithDataBytes(dir / "long.wav", {2, 48000}, limit - 8);
    ASSERT_TRUE(writer) << writer.error();
    const float last2[] = {0.25f, -0.25f};
    EXPECT_EQ(writer->writeFrames(last2).written, 1u);
    EXPECT_FALSE(writer->reachedSizeLimit());
    const float beyond[] = {0.5f, 0.5f, 0.5f, 0.5f};
    const FrameWrite refused = writer->writeFrames(beyond);
    EXPECT_EQ(refused.written, 0u);
    EXPECT_EQ(refused.dropped, 2u);
    EXPECT_TRUE(refused.error);
    EXPECT_TRUE(writer->reachedSizeLimit());
    EXPECT_EQ(writer->dataBytesWritten(), limit);
    ASSERT_TRUE(writer->finalize());

    EXPECT_EQ(std::filesystem::file_size(dir / "long.wav"), 68ull + limit);
    std::ifstream in(dir / "long.wav", std::ios::binary);
    std::vector<unsigned char> header(68);
    in.read(reinterpret_cast<char*>(header.data()), 68);
    EXPECT_EQ(u32At(header, 4), limit + 60u);
    EXPECT_EQ(u32At(header, 64), limit);
    float last[2];
    in.seekg(68 + static_cast<std::streamoff>(limit) - 8);
    in.read(reinterpret_cast<char*>(last), sizeof last);
    EXPECT_EQ(last[0], 0.25f);
    EXPECT_EQ(last[1], -0.25f);
}

// A real full disk: a tiny tmpfs, filled by another file and then freed again. Needs the right to
// mount (root).
TEST(WavWriter, AFailureWindowDropsWholeFramesAndKeepsChannelOrder) {
    struct Case {
        std::uint16_t channels;
        std::size_t freeBytes; // room left on the disk when the take starts
    };
    constexpr std::size_t kDisk = 256 * 1024;
    for (const Case c : {Case{1, 0}, Case{2, 0}, Case{2, 30000}, Case{3, 30001}, Case{6, 50000}}) {
        SCOPED_TRACE(::testing::Message() << c.channels << " channels, " << c.freeBytes << " bytes free");
        TempDir dir;
        const auto mountPoint = dir / "disk";
        std::filesystem::create_directory(mountPoint);
        if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=256k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
        const cantora::testing::Unmount unmount{mountPoint};
        {
            std::ofstream filler(mountPoint / "filler", std::ios::binary);
            const std::vector<char> zeros(kDisk - c.freeBytes, 0);
            filler.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
        }

        auto writer = WavWriter::create(mountPoint / "take.wav", {c.channels, 48000});
        ASSERT_TRUE(writer);
        // Each sample says which frame and channel it belongs to.
        std::uint64_t pushed = 0, written = 0, dropped = 0;
        const auto push = [&](std::size_t frames) {
            std::vector<float> samples(frames * c.channels);
            for (std::size_t f = 0; f < frames; ++f)
                for (std::size_t ch = 0; ch < c.channels; ++ch)
                    samples[f * c.channels + ch] = static_cast<float>((pushed + f) * 8 + ch);
            const FrameWrite wrote = writer->writeFrames(samples);
            pushed += frames;
            written += wrote.written;
            dropped += wrote.dropped;
            EXPECT_EQ(wrote.written + wrote.dropped, frames);
            EXPECT_EQ(wrote.error.has_value(), wrote.dropped > 0);
            return wrote;
        };
        while (pushed < 100000 && push(100).dropped == 0) {
        }
        ASSERT_GT(dropped, 0u) << "the disk filled up";
        for (int i = 0; i < 20; ++i)
            push(100); // the window goes on
        std::filesystem::remove(mountPoint / "filler");
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(push(100).dropped, 0u) << "the disk has room again";
        ASSERT_TRUE(writer->finalize());

        const auto bytes = readBytes(mountPoint / "take.wav");
        const std::size_t frameBytes = c.channels * 4u;
        EXPECT_EQ(u32At(bytes, 64), bytes.size() - 68);
        EXPECT_EQ(u32At(bytes, 4), bytes.size() - 8);
        ASSERT_EQ((bytes.size() - 68) % frameBytes, 0u);
        EXPECT_EQ((bytes.size() - 68) / frameBytes, written);
        EXPECT_EQ(written + dropped, pushed);
        const auto samples = cantora::testing::samplesOf(bytes);
        double previousFrame = -1;
        for (std::size_t f = 0; f < written; ++f) {
            const double frame = std::floor(samples[f * c.channels] / 8.0);
            ASSERT_GT(frame, previousFrame) << "frames in time order";
            previousFrame = frame;
            for (std::size_t ch = 0; ch < c.channels; ++ch)
                ASSERT_EQ(samples[f * c.channels + ch],
                          static_cast<float>(frame * 8 + static_cast<double>(ch)))
                    << "frame " << f << " channel " << ch;
        }
    }
}

// Files of this process may grow to `bytes` only: writes past it fail (EFBIG) as on a full disk.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) : previousHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit previous_{};
    void (*previousHandler_)(int);
};

// A writer carries all of its state through a move, the count of frames lost at finalisation
// included: a take handed on after finishing must still report them.
TEST(WavWriter, EveryMoveKeepsTheWritersState) {
    TempDir dir;
    auto created = WavWriter::create(dir / "take.wav", {1, 48000});
    ASSERT_TRUE(created);
    WavWriter writer = std::move(*created);
    const std::vector<float> samples(3000, 0.5f);
    ASSERT_EQ(writer.writeFrames(samples).written, 3000u);
    EXPECT_EQ(writer.dataBytesWritten(), 12000u);
    {
        // The first 8192 bytes reached the file; the rest of the buffer meets the limit at 10000 bytes.
        FileSizeLimit limit(10000);
        ASSERT_TRUE(writer.finalize());
    }
    EXPECT_EQ(writer.framesLostAtFinish(), 3000u - (10000 - 68) / 4);
    EXPECT_EQ(std::filesystem::file_size(dir / "take.wav"), 68u + (10000 - 68) / 4 * 4);

    WavWriter constructed(std::move(writer));
    EXPECT_EQ(constructed.framesLostAtFinish(), 517u);
    EXPECT_EQ(constructed.dataBytesWritten(), 2483u * 4);
    EXPECT_EQ(constructed.format().channels, 1u);
    auto other = WavWriter::create(dir / "other.wav", {2, 44100});
    ASSERT_TRUE(other);
    *other = std::move(constructed);
    EXPECT_EQ(other->framesLostAtFinish(), 517u);
    EXPECT_EQ(other->dataBytesWritten(), 2483u * 4);
    EXPECT_EQ(other->format().channels, 1u);
    EXPECT_EQ(other->format().sampleRate, 48000u);
    EXPECT_FALSE(other->finalize()) << "the moved take is already closed";
}

// The running take's pipeline (ring, writer thread, status figures) and start-up recovery, with a
// fake audio layer where a real server cannot produce the case (a hole of a chosen length).
#include "audio/audio_commands.hpp"
#include "audio/take_recorder.hpp"
#include "audio/take_recovery.hpp"
#include "audio/take_status.hpp"
#include "fake_audio_host.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace cantora;
using namespace cantora::testing;

namespace {

// The only device is also the default, so a start without a name opens it. Its samples are already
// floats, so the tests can compare the file with what they delivered.
FakeAudioHost stereoHost() {
    FakeAudioHost host;
    host.devices = {{"a", "Mic", InputConfig{2, 48000, SampleFormat::F32}}};
    host.defaultId = "a";
    return host;
}

// The samples are interleaved, left then right, so the result has two values a frame: 480 frames
// make 960 values.
std::vector<float> stereo(std::size_t frames, float left, float right) {
    std::vector<float> samples;
    for (std::size_t i = 0; i < frames; ++i) {
        samples.push_back(left);
        samples.push_back(right);
    }
    return samples;
}

void writeFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A take file as an earlier run leaves it: the header, then `dataBytes` bytes, sizes as given.
std::vector<unsigned char> takeBytes(std::uint16_t channels, std::size_t dataBytes, std::uint32_t riff,
                                     std::uint32_t data) {
    const auto header = wavHeader({channels, 48000});
    std::vector<unsigned char> bytes(header.begin(), header.end());
    // Multiplying by 7 runs through all 256 byte values before repeating, so bytes lost or moved
    // by a repair show up in a comparison.
    for (std::size_t i = 0; i < dataBytes; ++i)
        bytes.push_back(static_cast<unsigned char>(i * 7));
    // Both sizes are stored low byte first: the RIFF size at byte 4, the data size at byte 64, the
    // last field of the 68-byte header. 860 is 0x35C and becomes 5C 03 00 00. In a finished take
    // the RIFF size is the data size plus 60.
    for (int i = 0; i < 4; ++i) {
        bytes[4 + i] = static_cast<unsigned char>(riff >> (8 * i));
        bytes[64 + i] = static_cast<unsigned char>(data >> (8 * i));
    }
    return bytes;
}

} // namespace

TEST(TakePipeline, AHoleInTheStreamBecomesSilenceOfItsExactLength) {
    TakeDir dir;
    FakeAudioHost host = stereoHost();
    StudioState state;
    const auto path = startNativeRecording(state, host, std::nullopt);
    ASSERT_TRUE(path) << path.error();
    const auto before = stereo(480, 0.5f, -0.5f);
    const auto after = stereo(960, 0.25f, -0.25f);
    host.liveStream->deliver(std::span<const float>(before));
    host.liveStream->hole(1234);
    host.liveStream->deliver(std::span<const float>(after));
    const auto status = nativeRecordingStatus(state);
    // The hole counts as filled, not as dropped, and it is read straight after the delivery: this
    // figure must not wait for the writer thread. It also has to be read before the stop, since an
    // idle status shows zeros.
    EXPECT_EQ(status["framesFilled"], 1234);
    EXPECT_EQ(status["framesDropped"], 0);
    ASSERT_TRUE(stopNativeRecording(state));

    const auto samples = samplesOf(readBytes(*path));
    ASSERT_EQ(samples.size(), 2u * (480 + 1234 + 960)) << "the file lasts as long as the recording";
    // Positions count values, not frames: 960 values are the 480 frames before the hole, 2468 the
    // 1234 silent frames, and the last 1920 the 960 frames after it.
    EXPECT_EQ(std::vector<float>(samples.begin(), samples.begin() + 960), before);
    EXPECT_EQ(std::vector<float>(samples.begin() + 960, samples.begin() + 960 + 2468),
              std::vector<float>(2468, 0.0f));
    EXPECT_EQ(std::vector<float>(samples.end() - 1920, samples.end()), after);
}

TEST(TakePipeline, StatusReportsTheTakeLevelsClipAndErrorsWithoutTouchingTheFile) {
    TakeDir dir;
    FakeAudioHost host = stereoHost();
    StudioState state;
    // The whole text is compared, so the order of the keys is checked along with the idle values.
    EXPECT_EQ(nativeRecordingStatus(state).dump(),
              R"({"recording":false,"takeId":null,"path":null,"seconds":0,"sampleRate":null,"channels":null,)"
              R"("peakDbfs":[],"clipped":false,"framesFilled":0,"framesDropped":0,"lastError":null,)"
              R"("lastErrorSource":null})");
    const auto path = startNativeRecording(state, host, std::nullopt);
    ASSERT_TRUE(path);

    const auto half = stereo(24000, 0.5f, 0.0f);
    host.liveStream->deliver(std::span<const float>(half));
    // Seconds count frames in the file: wait for the writer thread rather than the clock.
    nlohmann::ordered_json status;
    // The wait lasts 5 s at most. Waiting for exactly 0.5 works because 24000 / 48000 has an exact
    // binary value and nothing more is delivered meanwhile.
    for (int i = 0; i < 500; ++i) {
        status = nativeRecordingStatus(state);
        if (status["seconds"] == 0.5)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(status["recording"], true);
    EXPECT_EQ(status["path"], *path);
    EXPECT_EQ(status["takeId"], "take-1");
    EXPECT_EQ(status["seconds"], 0.5);
    EXPECT_EQ(status["sampleRate"], 48000);
    EXPECT_EQ(status["channels"], 2);
    EXPECT_EQ(status["lastError"], nullptr);

    // Peaks are per reading: this take's first readings saw 0.5 on the left only.
    host.liveStream->deliver(std::span<const float>(stereo(10, 0.5f, 0.0f)));
    // The polling above has already taken the first peaks, which is why ten fresh frames were
    // delivered. 20 * log10(0.5) is -6.02; the silent right channel has no finite level and shows
    // null.
    status = nativeRecordingStatus(state);
    EXPECT_EQ(status["peakDbfs"], nlohmann::ordered_json::parse("[-6.02,null]"));
    EXPECT_EQ(status["clipped"], false);
    EXPECT_EQ(nativeRecordingStatus(state)["peakDbfs"], nlohmann::ordered_json::parse("[null,null]"));

    // A peak goes by magnitude, so -1.0 on the right reads as 0.0 dBFS and marks a clip. The
    // quieter frame after it must not lower the peak. On the left, 0.1 gives -20.0.
    host.liveStream->deliver(std::span<const float>(stereo(1, 0.1f, -1.0f)));
    host.liveStream->deliver(std::span<const float>(stereo(1, 0.1f, 0.1f)));
    status = nativeRecordingStatus(state);
    EXPECT_EQ(status["peakDbfs"], nlohmann::ordered_json::parse("[-20.0,0.0]"));
    EXPECT_EQ(status["clipped"], true);
    EXPECT_EQ(nativeRecordingStatus(state)["clipped"], true) << "the clip mark stays for the take";

    ::testing::internal::CaptureStderr();
    host.liveStream->fail(Error{ErrorKind::AudioDeviceGone});
    (void)::testing::internal::GetCapturedStderr();
    status = nativeRecordingStatus(state);
    EXPECT_EQ(status["lastError"],
              "The requested device is no longer available. For example, it has been unplugged.");
    EXPECT_EQ(status["lastErrorSource"], "input");
    ASSERT_TRUE(stopNativeRecording(state)) << "stop still finishes the take";
    EXPECT_EQ(nativeRecordingStatus(state)["recording"], false);

    // The same state is used again: the take number goes on, while the clip mark and the last
    // error must not carry over.
    ASSERT_TRUE(startNativeRecording(state, host, std::nullopt));
    status = nativeRecordingStatus(state);
    EXPECT_EQ(status["takeId"], "take-2");
    EXPECT_EQ(status["clipped"], false) << "a new take starts without a clip mark";
    EXPECT_EQ(status["lastError"], nullptr);
    ASSERT_TRUE(stopNativeRecording(state));
}

TEST(TakePipeline, AFullRingDropsWholeFramesAndCountsThem) {
    TempDir dir;
    auto writer = WavWriter::create(dir / "take.wav", {3, 1000});
    ASSERT_TRUE(writer);
    // A ring of 0.05 s: 50 frames of 3 channels.
    RunningTake take(std::move(*writer), {.ringSeconds = 0.05});
    std::vector<float> burst(3 * 400);
    // Each value is its channel number, so losing part of a frame would shift the pattern in the
    // file.
    for (std::size_t i = 0; i < burst.size(); ++i)
        burst[i] = static_cast<float>(i % 3);
    take.push(std::span<const float>(burst)); // far more than the ring holds at once
    ASSERT_TRUE(take.finish());
    const TakeProgress progress = take.progress();
    // How much the writer thread empties during the push depends on timing, so only the sum is
    // fixed: each of the 400 frames is either written or counted as dropped.
    EXPECT_EQ(progress.framesWritten + progress.framesDropped, 400u);
    EXPECT_GT(progress.framesDropped, 0u);
    const auto samples = samplesOf(readBytes(dir / "take.wav"));
    ASSERT_EQ(samples.size(), progress.framesWritten * 3);
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(samples[i], static_cast<float>(i % 3)) << "channel order intact at sample " << i;
}

TEST(TakeRecovery, RepairsExactlyTheUnfinishedTakesAndLeavesEverythingElseUntouched) {
    TempDir dir;
    struct File {
        std::string name;
        std::vector<unsigned char> bytes;
    };
    // A take counts as finished when its sizes fit its bytes: 800 and 860 for 800 data bytes, 0
    // and 60 for none. The last file has wrong sizes and is kept only because of its name.
    const std::vector<File> untouched = {
        {"cantora-take-100.wav", takeBytes(2, 800, 860, 800)},         // finished
        {"cantora-take-101.wav", takeBytes(1, 0, 60, 0)},              // finished, empty
        {"cantora-take-102.wav", {'n', 'o', 't', ' ', 'a', ' ', 'w'}}, // not a take
        {"other-200.wav", takeBytes(2, 800, 0, 0)},                    // not named as a take
    };
    for (const File& f : untouched)
        writeFile(dir / f.name, f.bytes);
    // Killed mid-take: sizes from creation, a last frame cut short; and one with a checkpoint's sizes.
    writeFile(dir / "cantora-take-300.wav", takeBytes(2, 8 * 4800 + 5, 0, 0));
    // Three channels make 12 bytes a frame. The file holds 100 frames while its sizes cover 50, so
    // the repair must go by the file's length: 1200 bytes, not 600.
    writeFile(dir / "cantora-take-301.wav", takeBytes(3, 12 * 100, 12 * 50 + 60, 12 * 50));
    // Still being written by a live take in this process: its lock keeps recovery away.
    auto live = WavWriter::create(dir / "cantora-take-400.wav", {2, 48000});
    ASSERT_TRUE(live);
    ASSERT_EQ(live->writeFrames(stereo(3000, 0.5f, 0.5f)).written, 3000u);
    ASSERT_TRUE(live->checkpoint());
    ASSERT_EQ(live->writeFrames(stereo(3000, 0.5f, 0.5f)).written, 3000u);
    // The second batch comes after the checkpoint, whose sizes do not count it, so by its header
    // this take is not finished either. The copy shows later that recovery changed no byte of it.
    const auto liveBytes = readBytes(dir / "cantora-take-400.wav");

    const auto recovered = recoverUnfinishedTakes(dir.path());
    // Only takes 300 and 301 were repaired, and they are expected in the order of their names.
    ASSERT_EQ(recovered.size(), 2u);
    EXPECT_EQ(recovered[0].path, dir / "cantora-take-300.wav");
    EXPECT_EQ(recovered[0].dataBytes, 8u * 4800);
    // 38400 bytes at 8 a frame are 4800 frames, which last 0.1 s at 48000 Hz.
    EXPECT_DOUBLE_EQ(recovered[0].seconds(), 0.1);
    EXPECT_EQ(recovered[1].path, dir / "cantora-take-301.wav");
    EXPECT_EQ(recovered[1].dataBytes, 1200u);

    const auto repaired = readBytes(dir / "cantora-take-300.wav");
    ASSERT_EQ(repaired.size(), 68u + 8 * 4800) << "the partial frame is cut, nothing else";
    EXPECT_EQ(u32At(repaired, 64), 8u * 4800);
    EXPECT_EQ(u32At(repaired, 4), 8u * 4800 + 60);
    // The same byte pattern without the five stray bytes and with finished sizes: the repair may
    // change nothing but the two size fields and the tail.
    const auto expected = takeBytes(2, 8 * 4800, 8 * 4800 + 60, 8 * 4800);
    EXPECT_EQ(repaired, expected);
    for (const File& f : untouched)
        EXPECT_EQ(readBytes(dir / f.name), f.bytes) << f.name;
    EXPECT_EQ(readBytes(dir / "cantora-take-400.wav"), liveBytes);
    EXPECT_TRUE(recoverUnfinishedTakes(dir.path()).empty()) << "a repaired take is finished";
    // The writer still has to work after two recovery runs over its folder.
    ASSERT_TRUE(live->finalize());
}

TEST(TakeRecovery, RecoveredTakesAreRegisteredForThePage) {
    TakeDir dir;
    // One channel at 4 bytes a sample and 48000 Hz: 384000 bytes are the 2.0 s expected below.
    // Sizes of zero mark the take as unfinished.
    writeFile(dir.path() / "cantora-take-5.wav", takeBytes(1, 4 * 48000 * 2, 0, 0));
    StudioState state;
    recoverTakesAtStart(state);
    EXPECT_EQ(recoveredTakesJson(state).dump(),
              R"([{"takeId":"take-1","fileName":"cantora-take-5.wav","path":")" +
                  (dir.path() / "cantora-take-5.wav").string() + R"(","seconds":2.0}])");
}

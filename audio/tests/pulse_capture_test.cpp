// The input listing and the take recorder on the PulseAudio backend, against a private server with
// virtual devices. Every test starts its own server, so the tests can run in any order or in parallel.
#include "audio/input_listing.hpp"
#include "audio/pulse_audio_host.hpp"
#include "audio/take_recorder.hpp"
#include "pulse_test_server.hpp"

#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <numbers>
#include <thread>
#include <unistd.h>

using namespace cantora;
using namespace cantora::testing;
using namespace std::chrono_literals;

namespace {

// Writes bytes into a pipe source's FIFO, as a sound card would deliver them.
void feedFifo(const std::filesystem::path& fifo, const void* data, std::size_t size) {
    // Without O_NONBLOCK, opening a FIFO for writing waits until some process has it open for
    // reading.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    // A fatal assertion returns from this helper alone; the calling test runs on and fails at its
    // own size checks.
    ASSERT_GE(fd, 0);
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        // A pipe may take fewer bytes than offered, so the loop moves on by what was really
        // written.
        const ssize_t n = ::write(fd, bytes, size);
        ASSERT_GT(n, 0);
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    ::close(fd);
}

// Waits until the take file holds at least `bytes` (the write buffer keeps up to 8 KiB back).
void waitForFileSize(const std::string& path, std::uintmax_t bytes) {
    // Running out of time is not reported here; the callers notice it when they compare sizes or
    // samples.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The buffer size is added on the left because subtracting it from a small `bytes` would wrap
    // around. For 384068 wanted bytes and an 8 KiB buffer, the wait ends once 375876 are on disk.
    while (std::filesystem::file_size(path) + kWavWriteBufferSize < bytes &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    // The loop can end with up to a buffer of sound still outstanding; this pause lets that tail
    // arrive before the caller stops the take.
    std::this_thread::sleep_for(300ms);
}

// The recorded samples from the first one that is not silence on.
std::vector<float> fromFirstSound(const std::vector<float>& samples) {
    // A take starts before the test feeds its signal, so silence may come first. The signal must
    // therefore begin with a nonzero sample, or the comparison would be shifted; a silent take
    // gives an empty vector.
    auto first = std::find_if(samples.begin(), samples.end(), [](float s) { return s != 0.0f; });
    return {first, samples.end()};
}

// sha256sum prints 64 hex digits and then the file name; only the digits are kept.
std::string sha256sumOf(const std::string& path) {
    return commandOutput("sha256sum " + shellQuote(path)).substr(0, 64);
}

// Stops the take, which must then be a finished WAV of whole stereo frames with sha256sum's fingerprint.
void expectStoppedWholeTake(StudioState& state, const std::string& path) {
    // The fingerprint is compared with one computed by an outside tool from the file on disk, so
    // it must cover the header as finally written.
    const auto fingerprint = stopNativeRecording(state);
    ASSERT_TRUE(fingerprint) << fingerprint.error();
    EXPECT_EQ(*fingerprint, sha256sumOf(path));
    const auto bytes = readBytes(path);
    EXPECT_GT(bytes.size(), 68u);
    // The data size sits in the last four header bytes, 64 to 67, and the samples start at byte
    // 68.
    EXPECT_EQ(u32At(bytes, 64), bytes.size() - 68);
    // A stereo frame is two 4-byte floats, 8 bytes.
    EXPECT_EQ((bytes.size() - 68) % 8, 0u);
}

// The load order matters, as the listing test expects the inputs in this order. The null sink is
// there for its monitor, `out.monitor`, which must not be listed, and the s32le source is the one
// whose format the recorder refuses.
constexpr const char* kStudioDevices =
    "load-module module-null-source source_name=studio format=float32le rate=48000 channels=2 "
    "description=\"Studio Mic\"\n"
    "load-module module-pipe-source source_name=pipe file=@DIR@/pipe.fifo format=s16le rate=48000 channels=1 "
    "source_properties=\"device.description='Pipe In'\"\n"
    "load-module module-null-sink sink_name=out\n"
    "load-module module-null-source source_name=mic32 format=s32le rate=44100 channels=1 description=\"Line "
    "In 32\"\n"
    "set-default-source pipe\n";

} // namespace

TEST(PulseCapture, ListsInputsInServerOrderWithTheDefaultAndNoMonitors) {
    PulseTestServer server(kStudioDevices);
    PulseAudioHost host;
    const auto inputs = listAudioInputs(host);
    ASSERT_TRUE(inputs) << errorText(inputs.error());
    // Comparing the dumped text pins the order of the keys as well as the order of the entries.
    EXPECT_EQ(audioInputsJson(*inputs).dump(),
              R"([{"name":"Studio Mic","isDefault":false,"sampleRate":48000,"channels":2},)"
              R"({"name":"Pipe In","isDefault":true,"sampleRate":48000,"channels":1},)"
              R"({"name":"Line In 32","isDefault":false,"sampleRate":44100,"channels":1}])");

    // A monitor as the server's default is not an input: no entry is the default then.
    server.pactl("set-default-source out.monitor");
    // The same host is asked again, so an answer remembered from the first listing would fail
    // here.
    const auto again = listAudioInputs(host);
    ASSERT_TRUE(again);
    for (const auto& input : *again)
        EXPECT_FALSE(input.isDefault) << input.name;
}

TEST(PulseCapture, FloatStereoTakeHasTheExactHeaderAndTheContinuousSignal) {
    PulseStudio studio("load-module module-pipe-source source_name=stereo file=@DIR@/stereo.fifo "
                       "format=float32le rate=48000 "
                       "channels=2 source_properties=\"device.description='Stereo Desk'\"\n");
    // The names refer to members of `studio`, which keeps the server and the take directory alive
    // until the test ends.
    auto& [server, takes, host, state] = studio;
    const auto path = startNativeRecording(state, host, "Stereo Desk");
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(std::filesystem::path(*path).parent_path(), takes.path());
    EXPECT_TRUE(std::filesystem::path(*path).filename().string().starts_with("cantora-take-"));

    // One second: 1 kHz on the left, 250 Hz on the right, never exactly zero at the start.
    std::vector<float> signal;
    for (int i = 0; i < 48000; ++i) {
        // The phase offsets make the first frame about 0.148 and 0.161. Were the first left sample
        // zero, `fromFirstSound` would start on the right channel and every later comparison would
        // be off by one.
        const double t = i / 48000.0;
        signal.push_back(static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000 * t + 0.3)));
        signal.push_back(static_cast<float>(0.25 * std::sin(2 * std::numbers::pi * 250 * t + 0.7)));
    }
    feedFifo(server.dir() / "stereo.fifo", signal.data(), signal.size() * sizeof(float));
    waitForFileSize(*path, 68 + signal.size() * sizeof(float));

    const auto fingerprint = stopNativeRecording(state);
    ASSERT_TRUE(fingerprint) << fingerprint.error();
    EXPECT_EQ(*fingerprint, sha256sumOf(*path));

    const auto bytes = readBytes(*path);
    const std::uint32_t dataSize = static_cast<std::uint32_t>(bytes.size() - 68);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    // A RIFF size leaves out its own first 8 bytes: 68 - 8 = 60 header bytes plus the data.
    EXPECT_EQ(u32At(bytes, 4), dataSize + 60);
    // 0xFFFE marks the extensible WAV format, whose longer format chunk holds the channel mask
    // checked below.
    EXPECT_EQ(u16At(bytes, 20), 0xFFFE);
    EXPECT_EQ(u16At(bytes, 22), 2);
    EXPECT_EQ(u32At(bytes, 24), 48000u);
    // Bytes per second: 48000 frames of 8 bytes.
    EXPECT_EQ(u32At(bytes, 28), 384000u);
    EXPECT_EQ(u16At(bytes, 32), 8);
    // The channel mask: front left (1) plus front right (2).
    EXPECT_EQ(u32At(bytes, 40), 3u);
    EXPECT_EQ(u32At(bytes, 64), dataSize);
    EXPECT_EQ(dataSize % 8, 0u);

    const auto recorded = fromFirstSound(samplesOf(bytes));
    // This must be fatal, since `std::equal` below reads as many recorded samples as the signal
    // has. More may follow, because the source can go on after the fed data.
    ASSERT_GE(recorded.size(), signal.size());
    EXPECT_TRUE(std::equal(signal.begin(), signal.end(), recorded.begin()))
        << "every sample arrives, in order, unchanged";
}

TEST(PulseCapture, SineSourceIsRecordedAtItsFrequency) {
    PulseStudio studio("load-module module-sine-source source_name=sine rate=48000 frequency=440\n"
                       "set-default-source sine\n");
    auto& [server, takes, host, state] = studio;
    // No name is given, so the recorder takes the server's default source, set to the sine above.
    const auto path = startNativeRecording(state, host, std::nullopt);
    ASSERT_TRUE(path) << path.error();
    // The sine source delivers in bursts of about two seconds.
    waitForFileSize(*path, 68 + 48000 * 4 * 2);
    ASSERT_TRUE(stopNativeRecording(state));

    const auto bytes = readBytes(*path);
    EXPECT_EQ(u16At(bytes, 22), 1);
    EXPECT_EQ(u32At(bytes, 24), 48000u);
    const auto recorded = fromFirstSound(samplesOf(bytes));
    // The loop below indexes the first 48000 samples without a further check.
    ASSERT_GE(recorded.size(), 48000u);
    // Rising zero crossings over the first second of sound.
    int rising = 0;
    for (std::size_t i = 1; i < 48000; ++i)
        if (recorded[i - 1] < 0.0f && recorded[i] >= 0.0f)
            ++rising;
    // A sine rises through zero once a cycle; the margin allows for cycles cut at the ends of the
    // window.
    EXPECT_NEAR(rising, 440, 2);
}

TEST(PulseCapture, SixteenBitSourceIsConvertedSampleForSample) {
    PulseStudio studio(kStudioDevices);
    auto& [server, takes, host, state] = studio;
    const auto path = startNativeRecording(state, host, std::nullopt); // the default: "Pipe In"
    ASSERT_TRUE(path) << path.error();
    // The extremes come first: both ends of the 16-bit range and the smallest steps around zero.
    // The nonzero first value lets `fromFirstSound` find sample 0.
    std::vector<std::int16_t> signal = {32767, 16384, -32768, 1, -1, 12345, -12345};
    // The ramp wraps within the 16-bit range: i = 0 gives -32768, i = 1 gives -32731. As 37 is
    // odd, no value repeats within these 24000 steps, so a lost or swapped sample shows.
    for (int i = 0; i < 24000; ++i)
        signal.push_back(static_cast<std::int16_t>((i * 37) % 65536 - 32768));
    feedFifo(server.dir() / "pipe.fifo", signal.data(), signal.size() * sizeof(std::int16_t));
    // Each 16-bit sample is stored as a 4-byte float, so the file grows by twice the bytes fed: 68
    // + 24007 * 4 = 96096.
    waitForFileSize(*path, 68 + signal.size() * 4);
    ASSERT_TRUE(stopNativeRecording(state));

    const auto bytes = readBytes(*path);
    EXPECT_EQ(u16At(bytes, 22), 1);
    const auto recorded = fromFirstSound(samplesOf(bytes));
    ASSERT_GE(recorded.size(), signal.size());
    EXPECT_EQ(recorded[0], 1.0f);
    // The divisor is 32767, so -32768 lands slightly below -1 and must not be clamped.
    EXPECT_NEAR(recorded[2], -1.0000305f, 1e-7);
    for (std::size_t i = 0; i < signal.size(); ++i)
        ASSERT_EQ(recorded[i], static_cast<float>(signal[i]) / 32767.0f) << "sample " << i;
}

TEST(PulseCapture, StartFailuresKeepTheirExactTexts) {
    PulseStudio studio(kStudioDevices);
    auto& [server, takes, host, state] = studio;
    EXPECT_EQ(errorOf(startNativeRecording(state, host, "Nowhere Mic")),
              "Audio device 'Nowhere Mic' not found");
    // Names are matched exactly: a leading space is not trimmed away.
    EXPECT_EQ(errorOf(startNativeRecording(state, host, " Studio Mic")),
              "Audio device ' Studio Mic' not found");
    // An unknown device is refused before a take file is created.
    EXPECT_TRUE(std::filesystem::is_empty(takes.path()));

    // The sample format, by contrast, is refused only after the file exists, which leaves a valid
    // take of a header and no samples.
    EXPECT_EQ(errorOf(startNativeRecording(state, host, "Line In 32")), "Unsupported sample format: I32");
    std::vector<std::filesystem::path> files(std::filesystem::directory_iterator(takes.path()), {});
    ASSERT_EQ(files.size(), 1u);
    const auto bytes = readBytes(files[0]);
    ASSERT_EQ(bytes.size(), 68u);
    EXPECT_EQ(u32At(bytes, 4), 60u);
    EXPECT_EQ(u32At(bytes, 64), 0u);
    // A failed start must not leave the state marked as recording, or later starts would be
    // refused.
    EXPECT_FALSE(state.recording.active);
}

TEST(PulseCapture, ASecondStartIsRefusedWhileTheFirstTakeGoesOn) {
    PulseStudio studio(kStudioDevices);
    auto& [server, takes, host, state] = studio;
    EXPECT_EQ(errorOf(stopNativeRecording(state)), "No active recording");
    const auto first = startNativeRecording(state, host, "Studio Mic");
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(errorOf(startNativeRecording(state, host, "Pipe In")), "Recording is already in progress");
    const auto sizeAtSecondStart = std::filesystem::file_size(*first);
    // Half a second of 48 kHz float stereo is about 192000 bytes, far more than the write buffer
    // can hold back, so growth must show on disk.
    std::this_thread::sleep_for(500ms);
    EXPECT_GT(std::filesystem::file_size(*first), sizeAtSecondStart) << "the first take is still recording";
    const auto fingerprint = stopNativeRecording(state);
    ASSERT_TRUE(fingerprint) << fingerprint.error();
    EXPECT_EQ(*fingerprint, sha256sumOf(*first));
    EXPECT_EQ(errorOf(stopNativeRecording(state)), "No active recording");
}

TEST(PulseCapture, AnUnloadedSourceReportsOnStandardErrorAndTheTakeStillStops) {
    PulseStudio studio(kStudioDevices);
    auto& [server, takes, host, state] = studio;
    const auto path = startNativeRecording(state, host, "Studio Mic");
    ASSERT_TRUE(path) << path.error();
    std::this_thread::sleep_for(300ms);

    ::testing::internal::CaptureStderr();
    const std::string modules = server.pactl("list short modules");
    // The trailing space ends the name, so a source whose name merely begins with `studio` would
    // not match.
    const auto line = modules.find("module-null-source\tsource_name=studio ");
    ASSERT_NE(line, std::string::npos) << modules;
    // The module may be on the first line, where no newline precedes it; `npos` then means the
    // line starts at 0.
    const auto lineStart = modules.rfind('\n', line);
    // The index is what stands before the tab in front of the module name; the final -1 drops that
    // tab. For a line starting with "17", a tab and the name, the distance is 3 and the length 2.
    const std::string index = modules.substr(lineStart == std::string::npos ? 0 : lineStart + 1,
                                             line - (lineStart == std::string::npos ? 0 : lineStart + 1) - 1);
    server.pactl("unload-module " + index);
    // The loss is reported asynchronously, so the capture stays open a little longer.
    std::this_thread::sleep_for(300ms);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // Comparing the whole captured text also proves that the error is printed just once.
    EXPECT_EQ(errors,
              "audio input stream error: The requested device is no longer available. For example, it "
              "has been unplugged.\n");
    expectStoppedWholeTake(state, *path);
}

TEST(PulseCapture, AServerThatGoesAwayMidTakeIsReportedAndTheTakeStillStops) {
    PulseStudio studio(kStudioDevices);
    auto& [server, takes, host, state] = studio;
    const auto path = startNativeRecording(state, host, "Studio Mic");
    ASSERT_TRUE(path) << path.error();
    std::this_thread::sleep_for(300ms);
    ::testing::internal::CaptureStderr();
    // Here the whole connection goes, not one source, so the text carries the server library's own
    // reason.
    server.stop();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "audio input stream error: A backend-specific error has occurred: Connection terminated\n");
    expectStoppedWholeTake(state, *path);
}

TEST(PulseCapture, ATakeFileRemovedBeforeFingerprintingFailsStop) {
    PulseStudio studio(kStudioDevices);
    auto& [server, takes, host, state] = studio;
    const auto path = startNativeRecording(state, host, "Studio Mic");
    ASSERT_TRUE(path) << path.error();
    // The recorder can keep writing to a file it holds open after its name is gone; the failure
    // appears only when Stop opens the path again to fingerprint it.
    std::filesystem::remove(*path);
    EXPECT_EQ(errorOf(stopNativeRecording(state)), "Open WAV error: No such file or directory (os error 2)");
    // The failed stop has still ended the recording, so the state is not stuck.
    EXPECT_EQ(errorOf(stopNativeRecording(state)), "No active recording");
}

TEST(PulseCapture, WithoutAServerListingAndStartFail) {
    TempDir dir;
    ::setenv("PULSE_SERVER", ("unix:" + (dir / "no-server").string()).c_str(), 1);
    TakeDir takes;
    PulseAudioHost host;
    StudioState state;
    const auto inputs = listAudioInputs(host);
    ASSERT_FALSE(inputs);
    EXPECT_EQ(errorText(inputs.error()),
              "Failed to enumerate audio inputs: A backend-specific error has occurred: Connection refused");
    // With no name given, the connection failure is not passed on: it reads as having no default
    // device. The named start below does report the cause.
    EXPECT_EQ(errorOf(startNativeRecording(state, host, std::nullopt)),
              "No default audio input device found");
    EXPECT_EQ(errorOf(startNativeRecording(state, host, "Studio Mic")),
              "Input devices error: A backend-specific error has occurred: Connection refused");
    ::unsetenv("PULSE_SERVER");
}

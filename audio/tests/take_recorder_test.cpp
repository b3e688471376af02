// The take recorder and the input listing against a fake audio layer, for what a real server cannot
// produce. Files are real, in a private temporary directory.
#include "audio/input_listing.hpp"
#include "audio/take_recorder.hpp"
#include "audio/take_status.hpp"
#include "fake_audio_host.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace cantora;
using namespace cantora::testing;

namespace {

// Two devices share the name "Mic" but differ in channels and rate, so a test can tell which one
// was opened. The default is the mono 16-bit one: a test that starts without a name delivers int16
// samples, while one that asks for "Mic" delivers stereo floats.
FakeAudioHost hostWithMics() {
    FakeAudioHost host;
    host.devices = {{"a", "Mic", InputConfig{2, 48000, SampleFormat::F32}},
                    {"b", "USB Interface", InputConfig{1, 44100, SampleFormat::I16}},
                    {"c", "Mic", InputConfig{1, 96000, SampleFormat::F32}}};
    host.defaultId = "b";
    return host;
}

// The success text stands in for an error, because error() must not be read from a result that
// holds a value.
std::string errorOf(const std::expected<std::string, std::string>& outcome) {
    return outcome ? "(succeeded)" : outcome.error();
}

} // namespace

TEST(InputListing, KeepsSystemOrderTellsEqualNamesApartAndMarksOnlyTheDefaultDevice) {
    struct Case {
        const char* what;
        std::vector<FakeAudioHost::Device> devices;
        std::optional<std::string> defaultId;
        std::vector<std::pair<std::string, bool>> expected;
    };
    // A repeated name gets the lowest number from 2 up that is still free. With "USB Mic (2)"
    // already the real name of the second device, the third becomes "USB Mic (3)" and the fourth
    // "USB Mic (4)". The default is found by its identifier, so of two devices with its name only
    // the right one is marked.
    const std::vector<Case> cases = {
        {"none at all", {}, std::nullopt, {}},
        {"default keeps its place",
         {{"x", "Line In"}, {"y", "Mic"}},
         "y",
         {{"Line In", false}, {"Mic", true}}},
        {"two devices share the default's name",
         {{"x", "Mic"}, {"y", "Line In"}, {"z", "Mic"}},
         "z",
         {{"Mic", false}, {"Line In", false}, {"Mic (2)", true}}},
        {"three equal names, one suffix already taken",
         {{"x", "USB Mic"}, {"y", "USB Mic (2)"}, {"z", "USB Mic"}, {"w", "USB Mic"}},
         "x",
         {{"USB Mic", true}, {"USB Mic (2)", false}, {"USB Mic (3)", false}, {"USB Mic (4)", false}}},
        {"no default", {{"x", "Mic"}, {"y", "Line In"}}, std::nullopt, {{"Mic", false}, {"Line In", false}}},
        {"no default marks nothing, an empty name included",
         {{"x", ""}, {"y", "Mic"}},
         std::nullopt,
         {{"", false}, {"Mic", false}}},
        {"unreadable name left out",
         {{"x", "Mic"}, {"y", std::nullopt}, {"z", "Line In"}},
         "z",
         {{"Mic", false}, {"Line In", true}}},
        {"unreadable default name", {{"x", std::nullopt}, {"y", "Mic"}}, "x", {{"Mic", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAudioHost host;
        host.devices = c.devices;
        host.defaultId = c.defaultId;
        const auto inputs = listAudioInputs(host);
        // A device whose name cannot be read is left out, but the listing still succeeds, even
        // when that device is the default.
        ASSERT_TRUE(inputs);
        std::vector<std::pair<std::string, bool>> got;
        for (const auto& input : *inputs)
            got.emplace_back(input.name, input.isDefault);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(InputListing, AnswersJsonWithNameBeforeIsDefaultAndReportsEnumerationFailure) {
    FakeAudioHost host = hostWithMics();
    // This device has a name but no readable configuration: it stays in the list, with null for
    // rate and channels.
    host.devices.push_back({"d", "Broken", std::unexpected(Error{ErrorKind::AudioBackend, {}, "no config"})});
    EXPECT_EQ(audioInputsJson(*listAudioInputs(host)).dump(),
              R"([{"name":"Mic","isDefault":false,"sampleRate":48000,"channels":2},)"
              R"({"name":"USB Interface","isDefault":true,"sampleRate":44100,"channels":1},)"
              R"x({"name":"Mic (2)","isDefault":false,"sampleRate":96000,"channels":1},)x"
              R"({"name":"Broken","isDefault":false,"sampleRate":null,"channels":null}])");
    // When the enumeration itself fails there is no partial list: the whole answer is an error,
    // with the cause behind a fixed prefix.
    host.enumerateError = Error{ErrorKind::AudioBackend, {}, "Connection refused"};
    const auto failed = listAudioInputs(host);
    ASSERT_FALSE(failed);
    EXPECT_EQ(errorText(failed.error()),
              "Failed to enumerate audio inputs: A backend-specific error has occurred: Connection refused");
}

TEST(TakeRecorder, BlankOrMissingNamesUseTheDefaultAndNamesMatchExactlyFirstFirst) {
    TakeDir dir;
    struct Case {
        std::optional<std::string> name;
        std::string device;
    };
    // Blank goes beyond ASCII: the fourth name is a tab followed by the UTF-8 forms of U+00A0,
    // U+2003 and U+3000. "Mic" takes the first of the two equal names, and the second can be
    // reached only by the name the listing gives it, "Mic (2)".
    for (const Case& c : {Case{std::nullopt, "b"}, Case{"", "b"}, Case{"   ", "b"},
                          Case{"\t\xC2\xA0\xE2\x80\x83\xE3\x80\x80", "b"}, Case{"Mic", "a"},
                          Case{"Mic (2)", "c"}, Case{"USB Interface", "b"}}) {
        SCOPED_TRACE(c.name.value_or("(none)"));
        FakeAudioHost host = hostWithMics();
        host.defaultId = "b";
        StudioState state;
        const auto path = startNativeRecording(state, host, c.name);
        ASSERT_TRUE(path) << path.error();
        EXPECT_EQ(host.builtFor, c.device);
        ASSERT_TRUE(stopNativeRecording(state));
    }
}

TEST(TakeRecorder, StartFailuresAnswerTheirTextAndLeaveNoTakeRunning) {
    TakeDir dir;
    struct Case {
        const char* what;
        std::function<void(FakeAudioHost&)> arrange;
        std::optional<std::string> deviceName;
        std::string error;
        // Tells whether the failure comes after the file was created. Finding the device and
        // reading its configuration come first; the sample format is checked, and the stream built
        // and started, with the file already there.
        bool leavesEmptyFile;
    };
    const std::vector<Case> cases = {
        {"leading blank is part of the name", [](FakeAudioHost&) {}, " Mic", "Audio device ' Mic' not found",
         false},
        {"case matters", [](FakeAudioHost&) {}, "mic", "Audio device 'mic' not found", false},
        {"listing fails",
         [](FakeAudioHost& h) {
             h.enumerateError = Error{ErrorKind::AudioBackend, {}, "x"};
         },
         "Mic", "Input devices error: A backend-specific error has occurred: x", false},
        {"no default", [](FakeAudioHost& h) { h.defaultId.reset(); }, std::nullopt,
         "No default audio input device found", false},
        {"config unreadable",
         [](FakeAudioHost& h) { h.devices[0].config = std::unexpected(Error{ErrorKind::AudioDeviceGone}); },
         "Mic",
         "Default input config error: The requested device is no longer available. For example, it has been "
         "unplugged.",
         false},
        {"unsupported format",
         [](FakeAudioHost& h) {
             h.devices[0].config = InputConfig{2, 48000, SampleFormat::I32};
         },
         "Mic", "Unsupported sample format: I32", true},
        {"unsupported U8",
         [](FakeAudioHost& h) {
             h.devices[0].config = InputConfig{1, 8000, SampleFormat::U8};
         },
         "Mic", "Unsupported sample format: U8", true},
        {"build fails", [](FakeAudioHost& h) { h.buildError = Error{ErrorKind::AudioDeviceGone}; }, "Mic",
         "Build input stream error: The requested device is no longer available. For example, it has been "
         "unplugged.",
         true},
        {"play fails", [](FakeAudioHost& h) { h.playError = Error{ErrorKind::AudioStreamDeviceGone}; }, "Mic",
         "Failed to start audio stream: the device associated with the stream is no longer available", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is emptied for each case, so the files counted below belong to this start
        // alone.
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directory(dir.path());
        FakeAudioHost host = hostWithMics();
        c.arrange(host);
        StudioState state;
        const auto started = startNativeRecording(state, host, c.deviceName);
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error(), c.error);
        EXPECT_FALSE(state.recording.active);
        EXPECT_EQ(host.liveStream, nullptr) << "a stream that failed to start is released";

        std::vector<std::filesystem::path> files(std::filesystem::directory_iterator(dir.path()), {});
        // Reads the folder after the failed start; the iterator pair turns its entries into a list
        // of paths.
        if (c.leavesEmptyFile) {
            ASSERT_EQ(files.size(), 1u);
            const auto bytes = readBytes(files[0]);
            // The file left behind is a complete, empty take: a 68-byte header, a data size of 0
            // and a RIFF size of 60. Those are the sizes of a finished take, so recovery has
            // nothing to repair in it.
            ASSERT_EQ(bytes.size(), 68u);
            EXPECT_EQ(u32At(bytes, 4), 60u);
            EXPECT_EQ(u32At(bytes, 64), 0u);
        } else {
            EXPECT_TRUE(files.empty());
        }
        // The failed start must not leave a half-open take that a stop could still find.
        EXPECT_EQ(errorOf(stopNativeRecording(state)), "No active recording");
    }
}

TEST(TakeRecorder, SixteenBitSamplesBecomeFloatsScaledBy32767WithoutClamping) {
    TakeDir dir;
    FakeAudioHost host = hostWithMics();
    StudioState state;
    const auto path = startNativeRecording(state, host, "USB Interface");
    ASSERT_TRUE(path) << path.error();
    // The values cover both ends of the range and the smallest step. Dividing by 32767 makes the
    // top exactly 1.0, and the lowest value falls just below -1: -32768 / 32767 is about
    // -1.0000305, which is written as it is.
    const std::int16_t samples[] = {32767, 16384, 0, -1, -32768};
    host.liveStream->deliver(std::span<const std::int16_t>(samples));
    const auto fingerprint = stopNativeRecording(state);
    ASSERT_TRUE(fingerprint) << fingerprint.error();

    const auto bytes = readBytes(*path);
    // In a WAV header the channel count stands at byte 22 and the sample rate at byte 24. The file
    // keeps the device's own values; only the sample type changes.
    EXPECT_EQ(u16At(bytes, 22), 1);
    EXPECT_EQ(u32At(bytes, 24), 44100u);
    const auto written = samplesOf(bytes);
    ASSERT_EQ(written.size(), 5u);
    EXPECT_EQ(written[0], 1.0f);
    EXPECT_NEAR(written[1], 0.50002f, 1e-5);
    EXPECT_EQ(written[2], 0.0f);
    EXPECT_EQ(written[3], -1.0f / 32767.0f);
    EXPECT_EQ(written[4], -32768.0f / 32767.0f);
    EXPECT_NEAR(written[4], -1.0000305f, 1e-7);
    // The stop answers the SHA-256 of the file as it ends up on disk, so it has to be taken after
    // the sizes in the header are final.
    EXPECT_EQ(*fingerprint, commandOutput("sha256sum '" + *path + "'").substr(0, 64));
}

TEST(TakeRecorder, OneTakeAtATimeAndStopOnlyOnce) {
    TakeDir dir;
    FakeAudioHost host = hostWithMics();
    StudioState state;
    const auto first = startNativeRecording(state, host, std::nullopt);
    ASSERT_TRUE(first);
    // The second start asks for another device on purpose: had it opened anything, builtFor would
    // now be "a".
    const auto second = startNativeRecording(state, host, "Mic");
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "Recording is already in progress");
    EXPECT_EQ(host.builtFor, "b") << "the second start opened nothing";

    const std::int16_t samples[] = {100, 200};
    host.liveStream->deliver(std::span<const std::int16_t>(samples));
    ASSERT_TRUE(stopNativeRecording(state));
    // Two 16-bit samples become two 4-byte floats, 8 bytes behind the header. The refused start
    // has not disturbed the running take.
    EXPECT_EQ(readBytes(*first).size(), 68u + 8);
    EXPECT_EQ(errorOf(stopNativeRecording(state)), "No active recording");
}

TEST(TakeRecorder, TakesStartedInTheSameSecondGetTheirOwnFiles) {
    TakeDir dir;
    FakeAudioHost host = hostWithMics();
    StudioState state;
    // Occupy this second's and the next second's plain names, as an earlier take would.
    const auto now = std::chrono::system_clock::now();
    // The clock may move on to the next second before the take starts, so both names are occupied.
    for (auto t : {now, now + std::chrono::seconds(1)})
        std::ofstream(dir.path() / takeFileName(t)) << "earlier take";

    const auto path = startNativeRecording(state, host, std::nullopt);
    ASSERT_TRUE(path) << path.error();
    // A plain name already in use gets the suffix -2 before the extension.
    EXPECT_TRUE(path->ends_with("-2.wav")) << *path;
    ASSERT_TRUE(stopNativeRecording(state));
    // The earlier files must keep their content: finding a free name may neither truncate nor
    // replace them.
    for (auto t : {now, now + std::chrono::seconds(1)}) {
        const auto earlier = dir.path() / takeFileName(t);
        const auto bytes = readBytes(earlier);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "earlier take");
    }
}

TEST(TakeRecorder, FileNameUsesWholeUnixSecondsAndZeroBefore1970) {
    using std::chrono::system_clock;
    // The 999 ms are cut off, not rounded up to the next second.
    EXPECT_EQ(takeFileName(system_clock::time_point(std::chrono::milliseconds(1'700'000'000'999))),
              "cantora-take-1700000000.wav");
    EXPECT_EQ(takeFileName(system_clock::time_point(std::chrono::seconds(-86400))), "cantora-take-0.wav");
    // Half a second before 1970 is the edge case: rounding down gives -1 and cutting gives 0, and
    // the name has to say 0 either way.
    EXPECT_EQ(takeFileName(system_clock::time_point(std::chrono::milliseconds(-500))), "cantora-take-0.wav");
}

TEST(TakeRecorder, AFullDiskIsReportedMidTakeAndStopStillFinishesTheFile) {
    TempDir dir;
    // Mounting needs privileges that a test run may lack; the test is then skipped rather than
    // failed. The mount gives a disk of 16 KiB that is really full when it is full.
    if (::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
    // Declared after dir, so it is destroyed before it, while the directory is still there.
    const Unmount unmount{dir.path()};
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    FakeAudioHost host = hostWithMics();
    StudioState state;
    // TMPDIR names the small disk only during the start. The take keeps its path from then on, so
    // the variable can go straight away.
    const auto path = startNativeRecording(state, host, "Mic");
    ::unsetenv("TMPDIR");
    ASSERT_TRUE(path) << path.error();
    // 96000 values are one second of stereo, 384000 bytes, far more than 16 KiB can take.
    const std::vector<float> second(96000, 0.25f);
    host.liveStream->deliver(std::span<const float>(second));
    nlohmann::ordered_json status;
    // The write fails on the writer thread some time after the delivery, so the status is asked
    // again for up to 10 s. The condition also assigns it, so the last answer is the one checked
    // below.
    for (int i = 0; i < 1000 && (status = nativeRecordingStatus(state))["lastError"].is_null(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(status["lastError"], "No space left on device (os error 28)");
    EXPECT_EQ(status["lastErrorSource"], "disk");
    EXPECT_GT(status["framesDropped"].get<std::uint64_t>(), 0u);

    const auto stopped = stopNativeRecording(state);
    // The lost frames were reported through the status; the stop itself still succeeds and answers
    // the fingerprint of what did fit.
    ASSERT_TRUE(stopped) << stopped.error();
    EXPECT_EQ(*stopped, commandOutput("sha256sum " + *path).substr(0, 64));
    const auto bytes = readBytes(*path);
    ASSERT_GT(bytes.size(), 68u);
    // The header has to describe the bytes really on disk: the data size is the file without its
    // 68-byte header, the RIFF size the file without its first 8 bytes.
    EXPECT_EQ(u32At(bytes, 64), bytes.size() - 68);
    EXPECT_EQ(u32At(bytes, 4), bytes.size() - 8);
    // A stereo frame takes 8 bytes, and a full disk can cut one in two. A file of 16384 bytes
    // would have 16316 data bytes, or 2039.5 frames, so the broken half has to be removed.
    EXPECT_EQ((bytes.size() - 68) % 8, 0u);
    EXPECT_EQ(errorOf(stopNativeRecording(state)), "No active recording");
}

TEST(TakeRecorder, ATakeOnAFullDiskIsRefusedAtStartAndLeavesNoFile) {
    TempDir dir;
    if (::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
    const Unmount unmount{dir.path()};
    {
        // The inner scope closes the filler before the take starts, so that its buffered bytes are
        // on the disk by then. The loop ends once a write fails; its limit of 64 blocks, 256 KiB,
        // only guards against a disk larger than expected.
        std::ofstream filler(dir / "filler", std::ios::binary);
        const std::vector<char> block(4096, 'x');
        for (int i = 0; i < 64 && filler; ++i)
            filler.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    FakeAudioHost host = hostWithMics();
    StudioState state;
    // The folder is passed directly here, so TMPDIR plays no part.
    const auto path = startNativeRecording(state, host, "Mic", dir.path());
    ASSERT_FALSE(path);
    EXPECT_EQ(
        path.error(),
        "The take cannot start: the disk refused its first write (No space left on device (os error 28))");
    EXPECT_FALSE(host.liveStream);
    EXPECT_EQ(errorOf(stopNativeRecording(state)), "No active recording");
    // Unlike a start that fails at the audio stream, which leaves an empty take, a start the disk
    // refuses has to remove its file again.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1u); // the filler alone
}

TEST(TakeRecorder, AFaultEscapingACommandPoisonsTheLockForGood) {
    TakeDir dir;
    FakeAudioHost host = hostWithMics();
    host.throwOnBuild = true;
    StudioState state;
    // The exception comes from building the stream, in the middle of the command, and must reach
    // the caller instead of becoming an error text.
    EXPECT_THROW((void)startNativeRecording(state, host, std::nullopt), std::runtime_error);
    host.throwOnBuild = false;
    // The cause is gone by now, yet start and stop are both refused: the mark belongs to this
    // state and does not clear by itself.
    EXPECT_EQ(errorOf(startNativeRecording(state, host, std::nullopt)), "Recording lock poisoned");
    EXPECT_EQ(errorOf(stopNativeRecording(state)), "Recording lock poisoned");
    // The file created before the fault was still closed with the sizes of an empty take.
    std::vector<std::filesystem::path> files(std::filesystem::directory_iterator(dir.path()), {});
    ASSERT_EQ(files.size(), 1u);
    // A RIFF size of 60 belongs to a take without data, so the file was closed properly while the
    // exception passed through.
    EXPECT_EQ(u32At(readBytes(files[0]), 4), 60u);
}

TEST(TakeRecorder, ARunningTakeIsFinalisedWhenTheProcessEnds) {
    TakeDir dir;
    FakeAudioHost host = hostWithMics();
    StudioState state;
    const auto path = startNativeRecording(state, host, "Mic");
    ASSERT_TRUE(path);
    const std::vector<float> samples(3000, 0.5f); // 1500 stereo frames, partly still in the buffer
    host.liveStream->deliver(std::span<const float>(samples));
    // Finishing has to release the stream and write out what is still buffered before it sets the
    // sizes. 1500 frames of 8 bytes give the 12000 data bytes expected below, and 12060 for the
    // RIFF size.
    finishRunningTake(state);
    EXPECT_FALSE(state.recording.active);
    EXPECT_EQ(host.releasedStreams, 1);
    const auto bytes = readBytes(*path);
    ASSERT_EQ(bytes.size(), 68u + 12000);
    EXPECT_EQ(u32At(bytes, 64), 12000u);
    EXPECT_EQ(u32At(bytes, 4), 12060u);
    finishRunningTake(state); // nothing running: nothing happens
}

TEST(TakeRecorder, StreamErrorsGoToStandardErrorAndTheTakeGoesOn) {
    TakeDir dir;
    FakeAudioHost host = hostWithMics();
    StudioState state;
    const auto path = startNativeRecording(state, host, "Mic");
    ASSERT_TRUE(path);
    ::testing::internal::CaptureStderr();
    // The error is reported while the take runs, and does not end it.
    host.liveStream->fail(Error{ErrorKind::AudioDeviceGone});
    EXPECT_EQ(
        ::testing::internal::GetCapturedStderr(),
        "audio input stream error: The requested device is no longer available. For example, it has been "
        "unplugged.\n");
    // One stereo frame delivered after the error must still reach the file: 68 + 8 = 76 bytes.
    const float frame[] = {0.1f, 0.2f};
    host.liveStream->deliver(std::span<const float>(frame));
    ASSERT_TRUE(stopNativeRecording(state));
    EXPECT_EQ(readBytes(*path).size(), 76u);
}

TEST(TakeRecorder, PathTextReplacesBytesThatAreNotUtf8) {
    TempDir base;
    // The name holds two faults: 0xFF, which never occurs in UTF-8, and 0xE2 0x82, the start of a
    // three-byte character without its last byte.
    const auto odd = base.path() / "takes-\xFF\xE2\x82";
    std::filesystem::create_directory(odd);
    ::setenv("TMPDIR", odd.c_str(), 1);
    FakeAudioHost host = hostWithMics();
    StudioState state;
    const auto path = startNativeRecording(state, host, std::nullopt);
    ::unsetenv("TMPDIR");
    ASSERT_TRUE(path);
    // EF BF BD is U+FFFD, the replacement character. The cut-off sequence becomes one mark, not
    // one for each byte, so there are two in all.
    EXPECT_NE(path->find("/takes-\xEF\xBF\xBD\xEF\xBF\xBD/cantora-take-"), std::string::npos) << *path;
    // The answered text no longer names an existing folder, so the stop cannot work from it and
    // needs the path kept with the take.
    EXPECT_TRUE(stopNativeRecording(state)) << "stop reopens the file by its real path";
}

// Native takes on the PulseAudio backend under faults a performer meets: a recording process killed
// outright, a server that never answers, two inputs with one description, and the level figures the
// capture panel shows. Each test starts its own private server.
#include "audio/audio_commands.hpp"
#include "audio/input_listing.hpp"
#include "audio/pulse_audio_host.hpp"
#include "audio/take_recorder.hpp"
#include "audio/take_recovery.hpp"
#include "audio/take_status.hpp"
#include "pulse_test_server.hpp"

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace cantora;
using namespace cantora::testing;
using namespace std::chrono_literals;

namespace {

// A Unix socket that accepts connections (the kernel queues them) and never says a word.
class SilentServer {
  public:
    explicit SilentServer(const std::filesystem::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 16) != 0)
            throw std::runtime_error("cannot open the silent server's socket");
    }
    ~SilentServer() { ::close(fd_); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

  private:
    int fd_;
};

// The duration sox reads from a file, in seconds; fails the test with sox's words when it reads none.
// (sox warns about the extensible format chunk of every take, killed or not; the figure comes last.)
double soxSeconds(const std::string& path) {
    const std::string output = commandOutput("soxi -D " + shellQuote(path) + " 2>&1");
    try {
        const auto lastLine = output.find_last_of('\n', output.size() >= 2 ? output.size() - 2 : 0);
        return std::stod(lastLine == std::string::npos ? output : output.substr(lastLine + 1));
    } catch (const std::exception&) {
        ADD_FAILURE() << "sox cannot read " << path << ": " << output;
        return 0;
    }
}

} // namespace

TEST(PulseTakeFaults, AServerThatNeverAnswersEndsEveryWaitWithAClearError) {
    TempDir dir;
    SilentServer silent(dir / "silent");
    ::setenv("PULSE_SERVER", ("unix:" + (dir / "silent").string()).c_str(), 1);
    TakeDir takes;
    PulseAudioHost host;
    StudioState state;
    const std::string timeout =
        "A backend-specific error has occurred: the sound server did not answer within 3 seconds";
    const auto started = std::chrono::steady_clock::now();
    const auto inputs = listAudioInputs(host);
    ASSERT_FALSE(inputs);
    EXPECT_EQ(errorText(inputs.error()), "Failed to enumerate audio inputs: " + timeout);
    EXPECT_EQ(errorOf(startNativeRecording(state, host, "Studio Mic")), "Input devices error: " + timeout);
    // A hang check, not a speed figure: without deadlines these calls never return at all.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 60s);
    ::unsetenv("PULSE_SERVER");
}

TEST(PulseTakeFaults, InputsWithOneDescriptionAreToldApartAndEachRecordsItsOwnDevice) {
    PulseTestServer server("load-module module-null-source source_name=usb1 format=float32le rate=44100 "
                           "channels=1 description=\"USB Mic\"\n"
                           "load-module module-null-source source_name=usb2 format=float32le rate=48000 "
                           "channels=2 description=\"USB Mic\"\n"
                           "set-default-source usb2\n");
    TakeDir takes;
    PulseAudioHost host;
    const auto inputs = listAudioInputs(host);
    ASSERT_TRUE(inputs) << errorText(inputs.error());
    EXPECT_EQ(audioInputsJson(*inputs).dump(),
              R"x([{"name":"USB Mic","isDefault":false,"sampleRate":44100,"channels":1},)x"
              R"x({"name":"USB Mic (2)","isDefault":true,"sampleRate":48000,"channels":2}])x");

    struct Case {
        std::string name;
        std::uint16_t channels;
        std::uint32_t rate;
    };
    for (const Case& c : {Case{"USB Mic", 1, 44100}, Case{"USB Mic (2)", 2, 48000}}) {
        SCOPED_TRACE(c.name);
        StudioState state;
        const auto path = startNativeRecording(state, host, c.name);
        ASSERT_TRUE(path) << path.error();
        ASSERT_TRUE(stopNativeRecording(state));
        const auto bytes = readBytes(*path);
        EXPECT_EQ(u16At(bytes, 22), c.channels);
        EXPECT_EQ(u32At(bytes, 24), c.rate);
    }
}

TEST(PulseTakeFaults, StatusReadsTheSineSourceAtMinusSixDecibels) {
    PulseStudio studio("load-module module-sine-source source_name=sine rate=48000 frequency=440\n"
                       "set-default-source sine\n");
    auto& [server, takes, host, state] = studio;
    const auto path = startNativeRecording(state, host, std::nullopt);
    ASSERT_TRUE(path) << path.error();
    // The source delivers in bursts: keep the loudest reading until some sound has arrived.
    double loudest = -1000;
    nlohmann::ordered_json status;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline && (loudest < -60 || status["seconds"] < 1.0)) {
        status = nativeRecordingStatus(state);
        if (status["peakDbfs"][0].is_number())
            loudest = std::max(loudest, status["peakDbfs"][0].get<double>());
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(status["recording"], true);
    EXPECT_EQ(status["path"], *path);
    EXPECT_EQ(status["sampleRate"], 48000);
    EXPECT_EQ(status["channels"], 1);
    EXPECT_GE(status["seconds"].get<double>(), 1.0);
    EXPECT_NEAR(loudest, -6.02, 0.5) << "a 0.5-amplitude sine";
    EXPECT_EQ(status["clipped"], false);
    EXPECT_EQ(status["framesDropped"], 0);
    EXPECT_EQ(status["lastError"], nullptr);
    ASSERT_TRUE(stopNativeRecording(state));
}

TEST(PulseTakeFaults, AnUnloadedSourceShowsInTheStatusAndTheTakeStaysValid) {
    PulseStudio studio("load-module module-null-source source_name=studio format=float32le rate=48000 "
                       "channels=2 description=\"Studio Mic\"\n");
    auto& [server, takes, host, state] = studio;
    const auto path = startNativeRecording(state, host, "Studio Mic");
    ASSERT_TRUE(path) << path.error();
    ::testing::internal::CaptureStderr();
    server.pactl("unload-module module-null-source");
    nlohmann::ordered_json status;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline &&
           (status = nativeRecordingStatus(state))["lastError"].is_null())
        std::this_thread::sleep_for(50ms);
    (void)::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status["lastError"],
              "The requested device is no longer available. For example, it has been unplugged.");
    EXPECT_EQ(status["lastErrorSource"], "input");
    EXPECT_EQ(status["recording"], true) << "the take waits for Stop";
    ASSERT_TRUE(stopNativeRecording(state));
    const auto bytes = readBytes(*path);
    EXPECT_EQ(u32At(bytes, 64), bytes.size() - 68);
}

// The recording process of the next test: runs only when that test starts it (libpulse refuses to
// work in a forked child, so the child is this program started afresh). It reports the recorded
// seconds on standard output until it is killed.
TEST(PulseTakeFaults, RecordingChildProcess) {
    if (std::getenv("CANTORA_RECORDING_CHILD") == nullptr)
        GTEST_SKIP() << "runs as the child of ATakeKilledMidRecordingReadsInSoxAndIsRecoveredAtTheNextStart";
    PulseAudioHost host;
    StudioState state;
    const auto started = startNativeRecording(state, host, "Studio Mic");
    ASSERT_TRUE(started) << started.error();
    for (;;) {
        std::printf("%s\n", nativeRecordingStatus(state)["seconds"].dump().c_str());
        std::fflush(stdout);
        std::this_thread::sleep_for(100ms);
    }
}

// The recording runs in a child process that is killed outright, as a crash or a power cut would
// end it; its take must read as a valid WAV of nearly everything it had recorded.
TEST(PulseTakeFaults, ATakeKilledMidRecordingReadsInSoxAndIsRecoveredAtTheNextStart) {
    PulseTestServer server("load-module module-null-source source_name=studio format=float32le rate=48000 "
                           "channels=2 description=\"Studio Mic\"\n");
    TakeDir takes;
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(report[1], STDOUT_FILENO);
        ::close(report[0]);
        ::close(report[1]);
        ::setenv("CANTORA_RECORDING_CHILD", "1", 1);
        ::execl("/proc/self/exe", "recording-child", "--gtest_filter=PulseTakeFaults.RecordingChildProcess",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(report[1]);
    double recorded = 0;
    std::string pending;
    char buffer[256];
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (recorded < 3.5 && std::chrono::steady_clock::now() < deadline) {
        const ssize_t n = ::read(report[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            if (const std::string line = pending.substr(0, end); !line.empty() && std::isdigit(line[0]))
                recorded = std::stod(line);
    }
    ::kill(child, SIGKILL);
    int wstatus = 0;
    ::waitpid(child, &wstatus, 0);
    ::close(report[0]);
    ASSERT_GE(recorded, 3.5) << "the child recorded; its status: " << wstatus;

    std::vector<std::filesystem::path> files(std::filesystem::directory_iterator(takes.path()), {});
    ASSERT_EQ(files.size(), 1u);
    const std::string path = files[0].string();
    const double readable = soxSeconds(path);
    EXPECT_GE(readable, recorded - 1.5) << "sox reads the killed take";
    const auto sizes = readBytes(path);
    EXPECT_EQ(u32At(sizes, 4), u32At(sizes, 64) + 60);

    const auto before = std::filesystem::file_size(path);
    StudioState next;
    recoverTakesAtStart(next);
    const auto listed = recoveredTakesJson(next);
    ASSERT_EQ(listed.size(), 1u) << listed.dump();
    EXPECT_EQ(listed[0]["path"], path);
    const auto repaired = readBytes(path);
    EXPECT_EQ(u32At(repaired, 64), repaired.size() - 68) << "sizes describe every whole frame on disk";
    EXPECT_GE(repaired.size() + 8, before);
    EXPECT_GE(soxSeconds(path), readable);
}

#pragma once

#include "audio/pulse_audio_host.hpp"
#include "audio/studio_state.hpp"
#include "temp_dir.hpp"

#include <cstdlib>
#include <expected>
#include <stdexcept>
#include <string>

#ifndef CANTORA_PULSE_TEST_SERVER_SCRIPT
#error "CANTORA_PULSE_TEST_SERVER_SCRIPT must name scripts/pulse-test-server.sh"
#endif

namespace cantora::testing {

inline std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A command's error text, or what it answered when it succeeded where it should not have.
inline std::string errorOf(const std::expected<std::string, std::string>& outcome) {
    return outcome ? "(succeeded: " + *outcome + ")" : outcome.error();
}

// A private PulseAudio server with the given virtual devices (server commands, one a line; "@DIR@"
// stands for the server's directory, e.g. for FIFOs). PULSE_SERVER points at it while it lives.
class PulseTestServer {
  public:
    explicit PulseTestServer(std::string devices) {
        for (std::size_t at; (at = devices.find("@DIR@")) != std::string::npos;)
            devices.replace(at, 5, dir_.path().string());
        std::ofstream(dir_ / "devices.pa") << devices;
        const std::string command = std::string(CANTORA_PULSE_TEST_SERVER_SCRIPT) + " start " +
                                    shellQuote(dir_.path().string()) + " " +
                                    shellQuote((dir_ / "devices.pa").string()) + " >/dev/null";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("the PulseAudio test server did not start");
        address_ = "unix:" + (dir_ / "native").string();
        ::setenv("PULSE_SERVER", address_.c_str(), 1);
    }
    ~PulseTestServer() {
        ::unsetenv("PULSE_SERVER");
        stop();
    }

    // Ends the server (SIGTERM), as a crash or a logout would.
    void stop() {
        const std::string command =
            std::string(CANTORA_PULSE_TEST_SERVER_SCRIPT) + " stop " + shellQuote(dir_.path().string());
        (void)std::system(command.c_str());
    }
    PulseTestServer(const PulseTestServer&) = delete;
    PulseTestServer& operator=(const PulseTestServer&) = delete;

    const std::filesystem::path& dir() const { return dir_.path(); }

    // Runs pactl against this server and answers its output.
    std::string pactl(const std::string& arguments) const {
        return commandOutput("PULSE_SERVER=" + shellQuote(address_) + " pactl " + arguments + " 2>&1");
    }

  private:
    TempDir dir_;
    std::string address_;
};

// What a take test on PulseAudio starts with: a private server with the given devices, a fresh take
// folder, and a studio with nothing recording. Tests bind the parts: auto& [server, takes, host,
// state] = studio.
struct PulseStudio {
    explicit PulseStudio(std::string devices) : server(std::move(devices)) {}
    PulseTestServer server;
    TakeDir takes;
    PulseAudioHost host;
    StudioState state;
};

} // namespace cantora::testing

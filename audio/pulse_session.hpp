#pragma once

#include "audio/pulse_deadline.hpp"
#include "audio/pulse_handles.hpp"

#include <chrono>
#include <expected>

namespace cantora::pulse {

// A short-lived connection to the sound server for queries, driven on the calling thread. Each wait
// on the server ends at its deadline with PA_ERR_TIMEOUT.
class Session {
  public:
    // Connects, waiting up to `wait` for the server to be ready.
    static std::expected<Session, int> open(std::chrono::steady_clock::duration wait = kServerAnswerDeadline);

    // Runs an operation to its end, waiting up to `wait`; answers the error code when the connection
    // fails meanwhile.
    std::expected<void, int> run(pa_operation* started,
                                 std::chrono::steady_clock::duration wait = kServerAnswerDeadline);

    pa_context* context() const { return context_.get(); }

    // The context must go before its main loop.
    ~Session() { context_.reset(); }
    Session(Session&&) = default;
    Session& operator=(Session&&) = delete;

  private:
    Session() = default;
    Mainloop loop_;
    Context context_;
};

} // namespace cantora::pulse

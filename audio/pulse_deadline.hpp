#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <expected>

namespace cantora::pulse {

// How long any wait on the sound server may take before it ends in an error.
inline constexpr std::chrono::seconds kServerAnswerDeadline{3};

// One round of a blocking main loop that sleeps no later than `deadline`. Answers false when the loop
// failed; the caller checks the deadline itself.
bool iterateUntil(pa_mainloop* loop, std::chrono::steady_clock::time_point deadline);

// While alive, wakes the waiters of a threaded main loop once `timeout` has passed, so a wait on a
// server that never answers can end. Create and destroy it with the loop's lock held.
class LoopDeadline {
  public:
    LoopDeadline(pa_threaded_mainloop* loop, std::chrono::microseconds timeout);
    ~LoopDeadline();
    LoopDeadline(const LoopDeadline&) = delete;
    LoopDeadline& operator=(const LoopDeadline&) = delete;

    bool expired() const { return expired_; }

  private:
    static void fire(pa_mainloop_api* api, pa_time_event* event, const struct timeval* when, void* self);

    pa_threaded_mainloop* loop_;
    pa_mainloop_api* api_;
    pa_time_event* event_ = nullptr;
    bool expired_ = false;
};

} // namespace cantora::pulse

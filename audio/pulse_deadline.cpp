/*
 * Puts time limits on both kinds of PulseAudio main loop: a blocking one gets the time left as its
 * poll timeout, a threaded one a timer event that wakes its waiters.
 */
#include "audio/pulse_deadline.hpp"

#include <algorithm>
#include <climits>

namespace cantora::pulse {

bool iterateUntil(pa_mainloop* loop, std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    // A deadline already past gives 0, a poll that does not sleep; a negative timeout would mean
    // waiting without limit.
    const auto timeout =
        static_cast<int>(std::clamp<std::chrono::microseconds::rep>(left.count(), 0, INT_MAX));
    if (pa_mainloop_prepare(loop, timeout) < 0 || pa_mainloop_poll(loop) < 0 ||
        pa_mainloop_dispatch(loop) < 0)
        return false;
    return true;
}

LoopDeadline::LoopDeadline(pa_threaded_mainloop* loop, std::chrono::microseconds timeout)
    : loop_(loop), api_(pa_threaded_mainloop_get_api(loop)) {
    struct timeval when {};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, static_cast<pa_usec_t>(timeout.count()));
    event_ = api_->time_new(api_, &when, &LoopDeadline::fire, this);
}

LoopDeadline::~LoopDeadline() {
    if (event_ != nullptr)
        api_->time_free(event_);
}

void LoopDeadline::fire(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
    auto* deadline = static_cast<LoopDeadline*>(self);
    // Waiters wake on every signal of the loop, so this flag is how they tell a timeout from news.
    deadline->expired_ = true;
    pa_threaded_mainloop_signal(deadline->loop_, 0);
}

} // namespace cantora::pulse

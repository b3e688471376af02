#pragma once

#include <chrono>
#include <deque>

namespace cantora::crash {

// How many times the page is loaded again after its web process crashed: a page that keeps crashing
// is not reloaded for ever.
class ReloadBudget {
  public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kCrashes = 3;
    static constexpr std::chrono::seconds kWindow{60};

    // Counts a crash at `at`; true when the page may be reloaded on its own, false when this is the
    // kCrashes-th crash within kWindow and the user decides instead.
    bool crashed(Clock::time_point at);
    // The user asked for a reload: the count starts again.
    void reset();

  private:
    std::deque<Clock::time_point> recent_;
};

} // namespace cantora::crash

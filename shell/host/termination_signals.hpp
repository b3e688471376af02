#pragma once

#include <functional>

namespace cantora::shell {

// While alive, SIGTERM, SIGINT, SIGHUP and SIGQUIT each run `onSignal` on the GLib main loop (the
// user-interface thread) instead of ending the process, so a running take is finished first.
class TerminationSignals {
  public:
    explicit TerminationSignals(std::function<void()> onSignal);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

  private:
    std::function<void()> onSignal_;
    int pipe_[2] = {-1, -1};
    unsigned source_ = 0;
};

} // namespace cantora::shell

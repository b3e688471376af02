#include "shell/policies/crash_reloads.hpp"

namespace cantora::crash {

bool ReloadBudget::crashed(Clock::time_point at) {
    while (!recent_.empty() && at - recent_.front() >= kWindow)
        recent_.pop_front();
    recent_.push_back(at);
    return recent_.size() < static_cast<std::size_t>(kCrashes);
}

void ReloadBudget::reset() {
    recent_.clear();
}

} // namespace cantora::crash

#include "audio/pulse_output_check.hpp"

#include "audio/pulse_session.hpp"

#include <chrono>

namespace cantora {

namespace {

// The check runs before the window opens: it may not hold the window back for longer than this.
constexpr std::chrono::milliseconds kCheckDeadline{1000};

} // namespace

bool pulseServerLacksOutput() {
    const auto deadline = std::chrono::steady_clock::now() + kCheckDeadline;
    // A server that accepts and never answers would also hang the page's audio output.
    auto session = pulse::Session::open(kCheckDeadline);
    if (!session)
        return session.error() == PA_ERR_TIMEOUT;
    int sinks = 0;
    const auto listed = session->run(pa_context_get_sink_info_list(
                                         session->context(),
                                         [](pa_context*, const pa_sink_info* info, int eol, void* count) {
                                             if (eol == 0 && info != nullptr)
                                                 ++*static_cast<int*>(count);
                                         },
                                         &sinks),
                                     deadline - std::chrono::steady_clock::now());
    if (!listed)
        return listed.error() == PA_ERR_TIMEOUT;
    return sinks == 0;
}

} // namespace cantora

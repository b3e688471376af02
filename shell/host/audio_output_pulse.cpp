#include "shell/host/audio_output_pulse.hpp"

#include "audio/pulse_deadline.hpp"
#include "audio/pulse_handles.hpp"

#include <chrono>

namespace cantora {

namespace {

// The check runs before the window opens: it may not hold the window back for longer than this.
constexpr std::chrono::milliseconds kCheckDeadline{1000};

} // namespace

bool pulse_server_lacks_output() {
    const auto deadline = std::chrono::steady_clock::now() + kCheckDeadline;
    const pulse::Mainloop loop{pa_mainloop_new()};
    if (!loop)
        return false;
    const pulse::Context context{pa_context_new(pa_mainloop_get_api(loop.get()), pulse::kClientName)};
    if (!context || pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context.get());
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state) || !pulse::iterate_until(loop.get(), deadline))
            return false;
        // A server that accepts and never answers would also hang the page's audio output.
        if (std::chrono::steady_clock::now() >= deadline)
            return true;
    }
    int sinks = 0;
    const pulse::Operation operation{pa_context_get_sink_info_list(
        context.get(),
        [](pa_context*, const pa_sink_info* info, int eol, void* count) {
            if (eol == 0 && info != nullptr)
                ++*static_cast<int*>(count);
        },
        &sinks)};
    if (!operation)
        return false;
    while (pa_operation_get_state(operation.get()) == PA_OPERATION_RUNNING) {
        if (!pulse::iterate_until(loop.get(), deadline) ||
            !PA_CONTEXT_IS_GOOD(pa_context_get_state(context.get())))
            return false;
        if (pa_operation_get_state(operation.get()) == PA_OPERATION_RUNNING &&
            std::chrono::steady_clock::now() >= deadline)
            return true;
    }
    return sinks == 0;
}

} // namespace cantora

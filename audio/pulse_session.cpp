#include "audio/pulse_session.hpp"

namespace cantora::pulse {

std::expected<Session, int> Session::open(std::chrono::steady_clock::duration wait) {
    Session session;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    session.loop_.reset(pa_mainloop_new());
    if (!session.loop_)
        return std::unexpected(PA_ERR_INTERNAL);
    session.context_.reset(pa_context_new(pa_mainloop_get_api(session.loop_.get()), kClientName));
    if (!session.context_)
        return std::unexpected(PA_ERR_INTERNAL);
    if (pa_context_connect(session.context_.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return std::unexpected(pa_context_errno(session.context_.get()));
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(session.context_.get());
        if (state == PA_CONTEXT_READY)
            return session;
        if (!PA_CONTEXT_IS_GOOD(state) || !iterateUntil(session.loop_.get(), deadline))
            return std::unexpected(pa_context_errno(session.context_.get()));
        if (std::chrono::steady_clock::now() >= deadline)
            return std::unexpected(PA_ERR_TIMEOUT);
    }
}

std::expected<void, int> Session::run(pa_operation* started, std::chrono::steady_clock::duration wait) {
    Operation operation(started);
    if (!operation)
        return std::unexpected(pa_context_errno(context_.get()));
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (pa_operation_get_state(operation.get()) == PA_OPERATION_RUNNING) {
        if (!iterateUntil(loop_.get(), deadline) || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_.get())))
            return std::unexpected(pa_context_errno(context_.get()));
        if (pa_operation_get_state(operation.get()) == PA_OPERATION_RUNNING &&
            std::chrono::steady_clock::now() >= deadline) {
            pa_operation_cancel(operation.get());
            return std::unexpected(PA_ERR_TIMEOUT);
        }
    }
    return {};
}

} // namespace cantora::pulse

#pragma once

#include "common/error.hpp"

#include <memory>
#include <pulse/pulseaudio.h>
#include <string>

namespace cantora::pulse {

struct MainloopFree {
    void operator()(pa_mainloop* m) const { pa_mainloop_free(m); }
};
struct ThreadedMainloopFree {
    void operator()(pa_threaded_mainloop* m) const { pa_threaded_mainloop_free(m); }
};
struct ContextRelease {
    void operator()(pa_context* c) const {
        pa_context_set_state_callback(c, nullptr, nullptr);
        pa_context_disconnect(c);
        pa_context_unref(c);
    }
};
struct StreamRelease {
    void operator()(pa_stream* s) const {
        pa_stream_set_state_callback(s, nullptr, nullptr);
        pa_stream_set_read_callback(s, nullptr, nullptr);
        pa_stream_disconnect(s);
        pa_stream_unref(s);
    }
};
struct OperationUnref {
    void operator()(pa_operation* o) const { pa_operation_unref(o); }
};

using Mainloop = std::unique_ptr<pa_mainloop, MainloopFree>;
using ThreadedMainloop = std::unique_ptr<pa_threaded_mainloop, ThreadedMainloopFree>;
using Context = std::unique_ptr<pa_context, ContextRelease>;
using Stream = std::unique_ptr<pa_stream, StreamRelease>;
using Operation = std::unique_ptr<pa_operation, OperationUnref>;

inline constexpr const char* kClientName = "Cantora Studio";

// The kind of a server's error code: a wait that ran out, or backend-specific with PulseAudio's
// description of the code.
Error backendError(int code);

// A vanished device reads as unplugged; anything else is backend-specific.
Error deviceError(int code);

} // namespace cantora::pulse

#include "shell/host/close_flush_gtk.hpp"

#include "shell/host/gobject_ptr.hpp"

namespace cantora::shell {

namespace {

// Long enough for a save of a large score through the bridge; short enough that a hung page does not
// keep a closed window on screen.
constexpr guint closeWaitMs = 5000;

// Runs in the page's own world: the page registers what it must write before it goes.
constexpr const char* flushScript =
    "if (typeof window.cantoraBeforeClose === 'function') await window.cantoraBeforeClose();\n"
    "return null;";

} // namespace

struct CloseFlush::State {
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    gtk::GObjectPtr<GCancellable> cancel{g_cancellable_new()};
    guint timeout = 0;
    gulong closeHandler = 0;
    bool asked = false;
    bool done = false;

    void finish() {
        if (done)
            return;
        done = true;
        if (timeout != 0)
            g_source_remove(timeout);
        timeout = 0;
        if (window != nullptr)
            gtk_window_destroy(window);
    }
};

CloseFlush::CloseFlush(GtkWindow* window, WebKitWebView* view) : state_{std::make_unique<State>()} {
    state_->window = window;
    state_->view = view;
    // Cleared by GTK when the window goes, however it goes.
    g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&state_->window));
    state_->closeHandler =
        g_signal_connect_swapped(window, "close-request", G_CALLBACK(+[](CloseFlush* self) -> gboolean {
                                     if (self->state_->done)
                                         return FALSE;
                                     self->request();
                                     return TRUE;
                                 }),
                                 this);
}

CloseFlush::~CloseFlush() {
    g_cancellable_cancel(state_->cancel.get());
    if (state_->timeout != 0)
        g_source_remove(state_->timeout);
    if (state_->window != nullptr) {
        g_signal_handler_disconnect(state_->window, state_->closeHandler);
        g_object_remove_weak_pointer(G_OBJECT(state_->window), reinterpret_cast<gpointer*>(&state_->window));
    }
}

void CloseFlush::request() {
    State& state = *state_;
    if (state.done || state.window == nullptr)
        return;
    if (state.asked) {
        // Asked twice (the close button pressed again while the page writes): close now.
        state.finish();
        return;
    }
    state.asked = true;
    state.timeout = g_timeout_add(
        closeWaitMs,
        +[](gpointer data) -> gboolean {
            auto* waiting = static_cast<State*>(data);
            waiting->timeout = 0;
            waiting->finish();
            return G_SOURCE_REMOVE;
        },
        &state);
    // The callback holds the cancellable, not the State: once the owner is gone (and has cancelled
    // it), a late answer touches nothing.
    GCancellable* cancel = state.cancel.get();
    g_object_set_data(G_OBJECT(cancel), "cantora-close-flush", &state);
    webkit_web_view_call_async_javascript_function(
        state.view, flushScript, -1, nullptr, nullptr, nullptr, cancel,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            const gtk::GObjectPtr<GCancellable> held{static_cast<GCancellable*>(data)};
            GError* raw = nullptr;
            const gtk::GObjectPtr<JSCValue> value{
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &raw)};
            const gtk::GErrorPtr error{raw};
            if (g_cancellable_is_cancelled(held.get()))
                return;
            // Answered or failed (no page, a script error): either way the window may go now.
            auto* owner = static_cast<State*>(g_object_get_data(G_OBJECT(held.get()), "cantora-close-flush"));
            if (owner != nullptr)
                owner->finish();
        },
        g_object_ref(cancel));
}

} // namespace cantora::shell

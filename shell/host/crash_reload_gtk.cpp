#include "shell/host/crash_reload_gtk.hpp"

#include <memory>
#include <string>

#include <gtk/gtk.h>

#include "shell/app_config.hpp"
#include "shell/bridge/bridge_scripts.hpp"
#include "shell/host/page_scripts_gtk.hpp"
#include "shell/policies/crash_reloads.hpp"

namespace cantora::shell {

namespace {

struct State {
    GtkWindow* window;
    WebKitWebView* view;
    WebKitUserContentManager* content;
    crash::ReloadBudget budget;
    // The flag script for the one load that follows a crash; null otherwise.
    UserScriptPtr flag{};
    // The message shown instead of a reload; null otherwise.
    GtkWidget* message = nullptr;

    void reload() {
        if (!flag) {
            flag = newPageScript(std::string{bridge::crashReloadScript()});
            webkit_user_content_manager_add_script(content, flag.get());
        }
        webkit_web_view_load_uri(view, std::string{config::startPageUri}.c_str());
    }
};

void onMessageAnswered(GtkDialog* dialog, int response, gpointer data) {
    auto* state = static_cast<State*>(data);
    gtk_window_destroy(GTK_WINDOW(dialog));
    state->message = nullptr;
    if (response == GTK_RESPONSE_ACCEPT) {
        state->budget.reset();
        state->reload();
    }
}

// The page keeps crashing: reloading it again would only repeat that.
void askBeforeReloading(State& state) {
    if (state.message != nullptr)
        return;
    // GTK 4.8, the oldest supported, has no alert dialog yet.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkWidget* message = gtk_message_dialog_new(state.window, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                                GTK_BUTTONS_NONE, "%s", "The page stopped working");
    gtk_message_dialog_format_secondary_text(
        GTK_MESSAGE_DIALOG(message), "%s",
        "It crashed several times within a minute. A take that is recording keeps recording.");
    gtk_dialog_add_button(GTK_DIALOG(message), "Reload", GTK_RESPONSE_ACCEPT);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_window_set_destroy_with_parent(GTK_WINDOW(message), TRUE);
    gtk_widget_set_name(message, "crash-message");
    g_signal_connect(message, "response", G_CALLBACK(onMessageAnswered), &state);
    state.message = message;
    gtk_window_present(GTK_WINDOW(message));
}

void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
        return;
    auto& state = *static_cast<State*>(data);
    if (state.budget.crashed(crash::ReloadBudget::Clock::now())) {
        g_warning("the page's web process ended unexpectedly; reloading the page");
        state.reload();
    } else {
        g_warning("the page's web process ended unexpectedly again; asking before reloading");
        askBeforeReloading(state);
    }
}

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto& state = *static_cast<State*>(data);
    // Once the reloaded page has run its start-up, later loads are ordinary again.
    if (event != WEBKIT_LOAD_FINISHED || !state.flag)
        return;
    webkit_user_content_manager_remove_script(state.content, state.flag.get());
    state.flag.reset();
}

} // namespace

void reloadAfterCrashes(GtkWindow* window, WebKitWebView* view, WebKitUserContentManager* content) {
    auto owned = std::make_unique<State>(State{window, view, content, {}});
    State* state = owned.get();
    g_object_set_data_full(G_OBJECT(view), "cantora-crash-reload", owned.release(),
                           [](gpointer data) { std::unique_ptr<State>{static_cast<State*>(data)}; });
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), state);
    g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), state);
}

} // namespace cantora::shell

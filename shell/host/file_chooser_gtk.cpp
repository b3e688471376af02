#include "shell/host/file_chooser_gtk.hpp"

#include "shell/host/gobject_ptr.hpp"

#include <gtk/gtk.h>

namespace cantora::shell {

namespace {

struct Choice {
    GMainLoop* loop = nullptr;
    std::optional<std::filesystem::path> path;
};

void onResponse(GtkNativeDialog* dialog, int response, gpointer data) {
    auto* choice = static_cast<Choice*>(data);
    if (response == GTK_RESPONSE_ACCEPT) {
        const gtk::GObjectPtr<GFile> file{gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog))};
        if (file) {
            const gtk::GCharPtr path{g_file_get_path(file.get())};
            if (path)
                choice->path = std::filesystem::path{path.get()};
        }
    }
    g_main_loop_quit(choice->loop);
}

} // namespace

std::optional<std::filesystem::path> chooseRecordingFile() {
    GtkWindow* parent = nullptr;
    GListModel* windows = gtk_window_get_toplevels();
    if (g_list_model_get_n_items(windows) > 0) {
        const gtk::GObjectPtr<GtkWindow> first{GTK_WINDOW(g_list_model_get_item(windows, 0))};
        parent = first.get();
    }
    const gtk::GObjectPtr<GtkFileChooserNative> dialog{gtk_file_chooser_native_new(
        "Import a Recording", parent, GTK_FILE_CHOOSER_ACTION_OPEN, "_Import", "_Cancel")};
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, "Recordings (WAV, FLAC, Ogg, MP3)");
    for (const char* pattern :
         {"*.wav", "*.WAV", "*.flac", "*.FLAC", "*.ogg", "*.OGG", "*.oga", "*.mp3", "*.MP3"})
        gtk_file_filter_add_pattern(filter, pattern);
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog.get()), filter);
    g_object_unref(filter);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog.get()), TRUE);

    // The command answers with the choice, so the dialog runs to its end here, on its own loop.
    Choice choice{g_main_loop_new(nullptr, FALSE), std::nullopt};
    const gulong handler = g_signal_connect(dialog.get(), "response", G_CALLBACK(onResponse), &choice);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog.get()));
    g_main_loop_run(choice.loop);
    g_signal_handler_disconnect(dialog.get(), handler);
    g_main_loop_unref(choice.loop);
    return choice.path;
}

} // namespace cantora::shell

#include "shell/host/downloads_gtk.hpp"

#include <filesystem>

#include "shell/host/download_folder_glib.hpp"
#include "common/download_names.hpp"

namespace cantora::shell {
namespace {

gboolean onDecideDestination(WebKitDownload* download, gchar* suggestedName, gpointer) {
    const auto claimed = downloads::claimDownloadPath(downloadFolder(), suggestedName ? suggestedName : "");
    if (!claimed) {
        g_warning("download refused: %s", claimed.error().c_str());
        webkit_download_cancel(download);
        return TRUE;
    }
    // The claimed file is our own empty placeholder, so the download may replace it.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, claimed->c_str());
    return TRUE;
}

void onDownloadFailed(WebKitDownload* download, GError*, gpointer) {
    // Leave no empty placeholder behind for a download that never wrote anything.
    if (const char* destination = webkit_download_get_destination(download); destination != nullptr) {
        std::error_code ec;
        if (std::filesystem::file_size(destination, ec) == 0 && !ec)
            std::filesystem::remove(destination, ec);
    }
}

void onDownloadStarted(WebKitNetworkSession*, WebKitDownload* download, gpointer) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(onDownloadFailed), nullptr);
}

} // namespace

void placeDownloads(WebKitNetworkSession* session) {
    g_signal_connect(session, "download-started", G_CALLBACK(onDownloadStarted), nullptr);
}

} // namespace cantora::shell

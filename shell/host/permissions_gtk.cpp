#include "shell/host/permissions_gtk.hpp"

#include "shell/policies/app_origin.hpp"

namespace cantora::shell {
namespace {

gboolean onPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
    const char* uri = webkit_web_view_get_uri(view);
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        if (origin::grantsCapture(
                {.audio = webkit_user_media_permission_is_for_audio_device(media) != FALSE,
                 .video = webkit_user_media_permission_is_for_video_device(media) != FALSE,
                 .display = webkit_user_media_permission_is_for_display_device(media) != FALSE},
                uri != nullptr ? uri : "")) {
            webkit_permission_request_allow(request);
            return TRUE;
        }
    }
    webkit_permission_request_deny(request);
    return TRUE;
}

} // namespace

void answerPermissions(WebKitWebView* view) {
    g_signal_connect(view, "permission-request", G_CALLBACK(onPermissionRequest), nullptr);
}

} // namespace cantora::shell

#include "shell/host/navigation_gtk.hpp"

#include "shell/host/gobject_ptr.hpp"
#include "shell/policies/app_origin.hpp"

namespace cantora::shell {
namespace {

void openInSystemBrowser(const char* uri) {
    GError* raw = nullptr;
    if (!g_app_info_launch_default_for_uri(uri, nullptr, &raw)) {
        const gtk::GErrorPtr error{raw};
        g_warning("could not open %s: %s", uri, error ? error->message : "");
    }
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri == nullptr) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // New windows are never opened; in-place navigation stays on the app origin. Links to the web
    // go to the system browser, only when the user followed them.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && origin::mayNavigate(uri))
        return FALSE;
    if (origin::opensExternally(uri) && webkit_navigation_action_is_user_gesture(action))
        openInSystemBrowser(uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

void keepZoomAtOne(WebKitWebView* view, GParamSpec*, gpointer) {
    // Page zoom by shortcut or gesture is off: the page always draws at its own scale.
    if (webkit_web_view_get_zoom_level(view) != 1.0)
        webkit_web_view_set_zoom_level(view, 1.0);
}

} // namespace

void keepViewOnApp(WebKitWebView* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
    g_signal_connect(view, "notify::zoom-level", G_CALLBACK(keepZoomAtOne), nullptr);
}

} // namespace cantora::shell

// GTK 4 + WebKitGTK 6.0 platform layer of the desktop host.
#include "shell/host/host.hpp"

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "shell/app_config.hpp"
#include "shell/bridge/bridge_call.hpp"
#include "shell/bridge/bridge_scripts.hpp"
#include "shell/host/audio_output_pulse.hpp"
#include "shell/host/download_folder_glib.hpp"
#include "shell/host/gobject_ptr.hpp"
#include "shell/host/page_pdf_gtk.hpp"
#include "shell/host/termination_signals.hpp"
#include "shell/policies/app_origin.hpp"
#include "shell/policies/context_menu_items.hpp"
#include "shell/policies/download_names.hpp"
#include "shell/policies/response_headers.hpp"

namespace cantora::shell {
namespace {

using gtk::GCharPtr;
using gtk::GErrorPtr;
using gtk::GObjectPtr;

struct UserScriptUnref {
    void operator()(WebKitUserScript* script) const noexcept { webkit_user_script_unref(script); }
};
using UserScriptPtr = std::unique_ptr<WebKitUserScript, UserScriptUnref>;

std::string str(std::string_view view) {
    return std::string{view};
}

// Everything the signal handlers reach; lives on runMainWindow's stack for the whole event loop.
struct Host {
    const HostServices& services;
    GMainLoop* loop = nullptr;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* content = nullptr;
    // The flag script for the one load that follows a crash of the web process; null otherwise.
    UserScriptPtr crashReload{};

    bool onAppPage() const {
        const char* uri = webkit_web_view_get_uri(view);
        return uri != nullptr && origin::isAppOrigin(uri);
    }
};

// --- asset scheme ---------------------------------------------------------------------------------

// Answers with `status`, the body's type as a real Content-Type header (the content type alone does
// not become one the page can read) and the security headers that every answer carries.
void respond(WebKitURISchemeRequest* request, guint status, const char* reason,
             std::vector<std::uint8_t> body, const std::string& contentType) {
    // The buffer moves into the GBytes and is freed with it, without a copy.
    auto owned = std::make_unique<std::vector<std::uint8_t>>(std::move(body));
    const auto size = static_cast<gint64>(owned->size());
    const void* bytesData = owned->data();
    const gsize bytesSize = owned->size();
    GBytes* bytes = g_bytes_new_with_free_func(
        bytesData, bytesSize,
        [](gpointer buffer) {
            std::unique_ptr<std::vector<std::uint8_t>>{static_cast<std::vector<std::uint8_t>*>(buffer)};
        },
        owned.release());
    const GObjectPtr<GInputStream> stream{g_memory_input_stream_new_from_bytes(bytes)};
    g_bytes_unref(bytes);

    const GObjectPtr<WebKitURISchemeResponse> response{webkit_uri_scheme_response_new(stream.get(), size)};
    webkit_uri_scheme_response_set_status(response.get(), status, reason);
    webkit_uri_scheme_response_set_content_type(response.get(), contentType.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", contentType.c_str());
    for (const auto& header : origin::securityHeaders())
        soup_message_headers_append(headers, str(header.name).c_str(), str(header.value).c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers); // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void respondNotFound(WebKitURISchemeRequest* request, const std::string& message) {
    respond(request, 404, "Not Found", {message.begin(), message.end()}, "text/plain; charset=utf-8");
}

void serveAsset(WebKitURISchemeRequest* request, gpointer data) {
    const auto* host = static_cast<const Host*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    if (uri == nullptr || !origin::isAppOrigin(uri)) {
        respondNotFound(request, "unknown address: " + std::string{uri != nullptr ? uri : ""});
        return;
    }
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto answer = host->services.asset(path != nullptr ? path : "/");
    if (!answer) {
        respondNotFound(request, answer.error());
        return;
    }
#ifdef CANTORA_TEST_HOOKS
    // What the page really fetched: the content policy refuses a load before its request is made.
    g_print("served %s\n", path != nullptr ? path : "/");
#endif
    respond(request, 200, "OK", std::move(answer->body), answer->contentType);
}

// --- bridge -----------------------------------------------------------------------------------------

gboolean onBridgeMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                         gpointer data) {
    const auto* host = static_cast<const Host*>(data);
    // The handler lives in an isolated world that only app pages get, but the message carries no
    // origin of its own: check what the view shows before running anything.
    if (!host->onAppPage() || !jsc_value_is_string(value)) {
        webkit_script_message_reply_return_error_message(reply,
                                                         "Bridge calls are accepted from the app page only");
        return TRUE;
    }
    const GCharPtr text{jsc_value_to_string(value)};
    const auto call = bridge::parseBridgeCall(text.get());
    if (!call) {
        webkit_script_message_reply_return_error_message(reply, call.error().c_str());
        return TRUE;
    }
    const CommandAnswer answer = host->services.call(call->command, call->argsJson);
    if (answer.ok) {
        // JSON text, parsed again by the page: member order survives, which a JS object would not keep.
        const GObjectPtr<JSCValue> result{
            jsc_value_new_string(jsc_value_get_context(value), answer.text.c_str())};
        webkit_script_message_reply_return_value(reply, result.get());
    } else {
        webkit_script_message_reply_return_error_message(reply, answer.text.c_str());
    }
    return TRUE;
}

// Scripts the shell adds go to app pages only.
const std::string& appPages() {
    static const std::string pages = str(config::appOrigin) + "/*";
    return pages;
}

// A script in the page world, top frame, app pages, before the page's own scripts.
WebKitUserScript* newPageScript(const std::string& source) {
    const char* const allowList[] = {appPages().c_str(), nullptr};
    return webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowList, nullptr);
}

void installBridge(WebKitUserContentManager* content, const Host& host) {
    const char* const allowList[] = {appPages().c_str(), nullptr};
    const std::string world = str(bridge::worldName);
    const std::string handler = str(bridge::handlerName);

    webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(),
                                                                           world.c_str());
    g_signal_connect(content, ("script-message-with-reply-received::" + handler).c_str(),
                     G_CALLBACK(onBridgeMessage), const_cast<Host*>(&host));

    const std::string relay = str(bridge::relayScript());
    WebKitUserScript* relayScript = webkit_user_script_new_for_world(
        relay.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        world.c_str(), allowList, nullptr);
    webkit_user_content_manager_add_script(content, relayScript);
    webkit_user_script_unref(relayScript);

    WebKitUserScript* pageScript = newPageScript(str(bridge::pageWorldScript()));
    webkit_user_content_manager_add_script(content, pageScript);
    webkit_user_script_unref(pageScript);
}

// --- policies ---------------------------------------------------------------------------------------

void openInSystemBrowser(const char* uri) {
    GError* raw = nullptr;
    if (!g_app_info_launch_default_for_uri(uri, nullptr, &raw)) {
        const GErrorPtr error{raw};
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

void keepZoomAtOne(WebKitWebView* view, GParamSpec*, gpointer) {
    // Page zoom by shortcut or gesture is off: the page always draws at its own scale.
    if (webkit_web_view_get_zoom_level(view) != 1.0)
        webkit_web_view_set_zoom_level(view, 1.0);
}

// --- page lifecycle ---------------------------------------------------------------------------------

menu::MenuItem menuItemOf(WebKitContextMenuItem* item) {
    using menu::MenuItem;
    if (webkit_context_menu_item_is_separator(item))
        return MenuItem::Separator;
    switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
        return MenuItem::Cut;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
        return MenuItem::Copy;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
        return MenuItem::Paste;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
        return MenuItem::PasteAsPlainText;
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
        return MenuItem::Delete;
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
        return MenuItem::SelectAll;
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
        return MenuItem::SpellingGuess;
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
        return MenuItem::NoGuessesFound;
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
        return MenuItem::IgnoreSpelling;
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
        return MenuItem::LearnSpelling;
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
        return MenuItem::IgnoreGrammar;
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
        return MenuItem::InputMethods;
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
        return MenuItem::Unicode;
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
        return MenuItem::InsertEmoji;
    default:
        return MenuItem::Other;
    }
}

// Leaves only the entries that edit or copy text; shows no menu when none is left. The same in every
// build: test builds only also log what stayed.
gboolean onContextMenu(WebKitWebView*, WebKitContextMenu* contextMenu, WebKitHitTestResult*, gpointer) {
    std::vector<WebKitContextMenuItem*> entries;
    std::vector<menu::MenuItem> items;
    for (GList* node = webkit_context_menu_get_items(contextMenu); node != nullptr; node = node->next) {
        entries.push_back(static_cast<WebKitContextMenuItem*>(node->data));
        items.push_back(menuItemOf(entries.back()));
    }
    const std::vector<bool> kept = menu::keptItems(items);
#ifdef CANTORA_TEST_HOOKS
    // What the web view offered (its own action names) and what stayed.
    std::string offered;
    GEnumClass* actions = G_ENUM_CLASS(g_type_class_ref(WEBKIT_TYPE_CONTEXT_MENU_ACTION));
    for (WebKitContextMenuItem* entry : entries) {
        const GEnumValue* action =
            g_enum_get_value(actions, static_cast<gint>(webkit_context_menu_item_get_stock_action(entry)));
        offered += std::string(" ") + (webkit_context_menu_item_is_separator(entry) ? "-"
                                       : action != nullptr                          ? action->value_nick
                                                                                    : "?");
    }
    g_type_class_unref(actions);
#endif
    std::string names;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (kept[i])
            names.append(" ").append(menu::itemName(items[i]));
        else
            webkit_context_menu_remove(contextMenu, entries[i]);
    }
#ifdef CANTORA_TEST_HOOKS
    g_print("context menu offered:%s; kept:%s\n", offered.c_str(), names.c_str());
#endif
    return names.empty() ? TRUE : FALSE;
}

// The page's web process ended on its own (a crash, or the system's memory limit): load the page
// again, and tell that one load why through a page-world flag. The native side, a running take
// included, carries on untouched.
void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
        return;
    auto* host = static_cast<Host*>(data);
    g_warning("the page's web process ended unexpectedly; reloading the page");
    if (!host->crashReload) {
        host->crashReload.reset(newPageScript(str(bridge::crashReloadScript())));
        webkit_user_content_manager_add_script(host->content, host->crashReload.get());
    }
    webkit_web_view_load_uri(view, str(config::startPageUri).c_str());
}

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* host = static_cast<Host*>(data);
    // Once the reloaded page has run its start-up, later loads are ordinary again.
    if (event != WEBKIT_LOAD_FINISHED || !host->crashReload)
        return;
    webkit_user_content_manager_remove_script(host->content, host->crashReload.get());
    host->crashReload.reset();
}

// --- window and lifetime ----------------------------------------------------------------------------

void onWindowDestroyed(GtkWidget*, gpointer data) {
    auto* host = static_cast<Host*>(data);
    host->window = nullptr;
    g_main_loop_quit(host->loop);
}

void onViewClose(WebKitWebView*, gpointer data) {
    auto* host = static_cast<Host*>(data);
    if (host->window != nullptr)
        gtk_window_destroy(host->window);
}

#ifdef CANTORA_TEST_HOOKS
void runPageScriptOnce(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED)
        return;
    const auto* script = static_cast<const std::string*>(data);
    webkit_web_view_evaluate_javascript(view, script->c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(runPageScriptOnce), data);
}

WebKitWebView* onAutomationCreateWebView(WebKitAutomationSession*, gpointer data) {
    return static_cast<Host*>(data)->view;
}

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, str(config::productName).c_str());
    webkit_application_info_set_version(info, config::build::versionMajor, config::build::versionMinor,
                                        config::build::versionPatch);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(onAutomationCreateWebView), data);
}
#endif

std::string dataFolder(const char* base) {
    return (std::filesystem::path{base} / str(config::applicationId)).string();
}

// Without a GPU render node, GL falls back to a software rasteriser that only adds start-up time
// and memory: the window then draws with cairo and the page without GL compositing.
bool hasGpuRenderNode() {
    std::error_code error;
    for (std::filesystem::directory_iterator entry{"/dev/dri", error}, end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().filename().string().starts_with("renderD"))
            return true;
    }
    return false;
}

} // namespace

std::expected<void, std::string> runMainWindow(const HostServices& services, const HostOptions& options) {
    const std::string appId = str(config::applicationId);
    g_set_prgname(appId.c_str());
    g_set_application_name(str(config::productName).c_str());
    // Asks the sound server while GTK and WebKit start; the answer is needed only for the settings.
    auto lacksAudioOutput = std::async(std::launch::async, pulse_server_lacks_output);
    const bool softwareRendering = !hasGpuRenderNode();
    if (softwareRendering)
        g_setenv("GSK_RENDERER", "cairo", FALSE); // a renderer the user chose stays
    if (!gtk_init_check())
        return std::unexpected(std::string{"failed to initialize GTK: no display could be opened"});

    Host host{services};
    const std::unique_ptr<GMainLoop, decltype(&g_main_loop_unref)> loop{g_main_loop_new(nullptr, FALSE),
                                                                        &g_main_loop_unref};
    host.loop = loop.get();

    WebKitWebContext* context = webkit_web_context_get_default();
    // One page served from memory for the life of the process: WebKit's page and resource caches
    // would only hold copies of it.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    const std::string scheme = str(config::appScheme);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), serveAsset, &host, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

    const bool automation = options.automation;
#ifdef CANTORA_TEST_HOOKS
    if (automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(onAutomationStarted), &host);
    }
#endif

    // Persistent browsing data in per-application folders; an automation session brings its own.
    GObjectPtr<WebKitNetworkSession> ownSession;
    WebKitNetworkSession* session = nullptr;
    if (automation) {
        session = webkit_web_context_get_network_session_for_automation(context);
    } else {
        ownSession.reset(webkit_network_session_new(dataFolder(g_get_user_data_dir()).c_str(),
                                                    dataFolder(g_get_user_cache_dir()).c_str()));
        session = ownSession.get();
    }
    if (session == nullptr)
        return std::unexpected(std::string{"failed to create the web view's network session"});
    g_signal_connect(session, "download-started", G_CALLBACK(onDownloadStarted), nullptr);

    const GObjectPtr<WebKitSettings> settings{webkit_settings_new()};
    webkit_settings_set_enable_media_stream(settings.get(), TRUE);
    // Web Audio stays off when the sound server has no output: its output would wait for a device
    // forever and stop the page's scripts with it. The editor then reports playback as unavailable.
    webkit_settings_set_enable_webaudio(settings.get(), lacksAudioOutput.get() ? FALSE : TRUE);
    if (softwareRendering)
        webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
#ifdef CANTORA_TEST_HOOKS
    webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), TRUE);
    // Offers Inspect in the context menu, as a developer's setting would, so tests can see it removed.
    webkit_settings_set_enable_developer_extras(settings.get(), options.developerExtras ? TRUE : FALSE);
#endif

    const GObjectPtr<WebKitUserContentManager> content{webkit_user_content_manager_new()};
    host.content = content.get();
    installBridge(content.get(), host);
#ifdef CANTORA_TEST_HOOKS
    if (!options.startScript.empty()) {
        WebKitUserScript* startScript = newPageScript(options.startScript);
        webkit_user_content_manager_add_script(content.get(), startScript);
        webkit_user_script_unref(startScript);
    }
#endif

    const GObjectPtr<WebKitWebsitePolicies> policies{
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr)};

    GtkWidget* viewWidget = GTK_WIDGET(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "network-session", session, "settings",
                     settings.get(), "user-content-manager", content.get(), "website-policies",
                     policies.get(), "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
    if (viewWidget == nullptr)
        return std::unexpected(std::string{"failed to create the web view"});
    host.view = WEBKIT_WEB_VIEW(viewWidget);
    g_signal_connect(host.view, "decide-policy", G_CALLBACK(onDecidePolicy), &host);
    g_signal_connect(host.view, "permission-request", G_CALLBACK(onPermissionRequest), &host);
    g_signal_connect(host.view, "notify::zoom-level", G_CALLBACK(keepZoomAtOne), nullptr);
    g_signal_connect(host.view, "close", G_CALLBACK(onViewClose), &host);
    g_signal_connect(host.view, "context-menu", G_CALLBACK(onContextMenu), nullptr);
    g_signal_connect(host.view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), &host);
    g_signal_connect(host.view, "load-changed", G_CALLBACK(onLoadChanged), &host);

    GtkWidget* windowWidget = gtk_window_new();
    host.window = GTK_WINDOW(windowWidget);
    gtk_widget_set_name(windowWidget, str(config::mainWindowLabel).c_str());
    gtk_window_set_title(host.window, str(config::productName).c_str());
    gtk_window_set_icon_name(host.window, appId.c_str());
    gtk_window_set_default_size(host.window, config::mainWindowWidth, config::mainWindowHeight);
    gtk_window_set_resizable(host.window, TRUE);
    gtk_window_set_decorated(host.window, TRUE);
    gtk_window_set_deletable(host.window, TRUE);
    gtk_window_set_child(host.window, viewWidget);
    g_signal_connect(windowWidget, "destroy", G_CALLBACK(onWindowDestroyed), &host);

    const TerminationSignals signals{[&host] { onViewClose(nullptr, &host); }};

#ifdef CANTORA_TEST_HOOKS
    if (!options.pageScript.empty())
        g_signal_connect(host.view, "load-changed", G_CALLBACK(runPageScriptOnce),
                         const_cast<std::string*>(&options.pageScript));
#endif
    if (services.pdfPrinter)
        services.pdfPrinter->print = [view = host.view](const std::filesystem::path& target) {
            return printViewToPdf(view, target);
        };
    webkit_web_view_load_uri(host.view, str(config::startPageUri).c_str());
    gtk_window_present(host.window);
    gtk_widget_grab_focus(viewWidget);

    g_main_loop_run(host.loop);

    if (services.pdfPrinter)
        services.pdfPrinter->print = nullptr;
    host.window = nullptr;
    host.view = nullptr;
    return {};
}

} // namespace cantora::shell

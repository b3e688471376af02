#include "shell/host/bridge_transport_gtk.hpp"

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/bridge/bridge_call.hpp"
#include "shell/bridge/bridge_scripts.hpp"
#include "shell/host/gobject_ptr.hpp"
#include "shell/host/page_scripts_gtk.hpp"
#include "shell/policies/app_origin.hpp"

namespace cantora::shell {
namespace {

using gtk::GCharPtr;
using gtk::GObjectPtr;

struct Bridge {
    WebKitWebView* view;
    const HostServices& services;

    bool onAppPage() const {
        const char* uri = webkit_web_view_get_uri(view);
        return uri != nullptr && origin::isAppOrigin(uri);
    }
};

// A kept reply with the script context its answer is made in; released on the main thread. A reply
// dropped unanswered (its page is gone) is still completed, so WebKit never waits on it.
class HeldReply {
  public:
    HeldReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)),
          context_(static_cast<JSCContext*>(g_object_ref(context))) {}
    ~HeldReply() {
        if (!answered_)
            webkit_script_message_reply_return_error_message(reply_, "The page changed before the answer");
        webkit_script_message_reply_unref(reply_);
    }
    HeldReply(const HeldReply&) = delete;
    HeldReply& operator=(const HeldReply&) = delete;

    void answer(const CommandAnswer& answer) {
        answered_ = true;
        if (answer.ok) {
            // JSON text, parsed again by the page: member order survives, which a JS object would not.
            const GObjectPtr<JSCValue> result{jsc_value_new_string(context_.get(), answer.text.c_str())};
            webkit_script_message_reply_return_value(reply_, result.get());
        } else {
            webkit_script_message_reply_return_error_message(reply_, answer.text.c_str());
        }
    }

  private:
    WebKitScriptMessageReply* reply_;
    GObjectPtr<JSCContext> context_;
    bool answered_ = false;
};

gboolean onBridgeMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                         gpointer data) {
    const auto* bridge = static_cast<const Bridge*>(data);
    // The handler lives in an isolated world that only app pages get, but the message carries no
    // origin of its own: check what the view shows before running anything.
    if (!bridge->onAppPage() || !jsc_value_is_string(value)) {
        webkit_script_message_reply_return_error_message(reply,
                                                         "Bridge calls are accepted from the app page only");
        return TRUE;
    }
    const GCharPtr text{jsc_value_to_string(value)};
    auto call = bridge::parseBridgeCall(text.get());
    if (!call) {
        webkit_script_message_reply_return_error_message(reply, errorText(call.error()).c_str());
        return TRUE;
    }
    auto held = std::make_shared<HeldReply>(reply, jsc_value_get_context(value));
    bridge->services.call(call->command, std::move(call->argsJson),
                          [held](const CommandAnswer& answer) { held->answer(answer); });
    return TRUE;
}

// A new document, or none after a crash: the calls of the page before it go unanswered.
void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_STARTED)
        static_cast<const Bridge*>(data)->services.pageChanged();
}

void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
    static_cast<const Bridge*>(data)->services.pageChanged();
}

// The one window's bridge, for events sent from the main loop; null before the view exists.
Bridge* eventTarget = nullptr;

// Dispatches the event to the page from the bridge's world: only app pages have that world.
void deliverPageEvent(const std::string& name, const std::string& detailJson) {
    if (eventTarget == nullptr || !eventTarget->onAppPage())
        return;
    const nlohmann::json message{{"name", name}, {"detail", detailJson}};
    const nlohmann::json text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const std::string script = "document.dispatchEvent(new CustomEvent('" + std::string{bridge::eventName} +
                               "', { detail: " + text.dump() + " }));";
    const std::string world{bridge::worldName};
    webkit_web_view_evaluate_javascript(eventTarget->view, script.c_str(), -1, world.c_str(), nullptr,
                                        nullptr, nullptr, nullptr);
}

} // namespace

void sendPageEvent(std::string name, std::string detailJson) {
    postToMainLoop(
        [name = std::move(name), detailJson = std::move(detailJson)] { deliverPageEvent(name, detailJson); });
}

void installBridge(WebKitUserContentManager* content, WebKitWebView* view, const HostServices& services) {
    // Lives as long as the content manager, which the view keeps alive.
    auto owned = std::make_unique<Bridge>(Bridge{view, services});
    Bridge* bridge = owned.get();
    g_object_set_data_full(G_OBJECT(content), "cantora-bridge", owned.release(), [](gpointer data) {
        if (eventTarget == data)
            eventTarget = nullptr;
        std::unique_ptr<Bridge>{static_cast<Bridge*>(data)};
    });
    eventTarget = bridge;
    g_signal_connect(view, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { eventTarget = nullptr; }),
                     nullptr);

    const char* const allowList[] = {appPages().c_str(), nullptr};
    const std::string world{bridge::worldName};
    const std::string handler{bridge::handlerName};

    webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(),
                                                                           world.c_str());
    g_signal_connect(content, ("script-message-with-reply-received::" + handler).c_str(),
                     G_CALLBACK(onBridgeMessage), bridge);
    g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), bridge);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), bridge);

    const std::string relay{bridge::relayScript()};
    const UserScriptPtr relayScript{webkit_user_script_new_for_world(
        relay.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        world.c_str(), allowList, nullptr)};
    webkit_user_content_manager_add_script(content, relayScript.get());

    addPageScript(content, std::string{bridge::pageWorldScript()});
}

} // namespace cantora::shell

#include "shell/host/page_scripts_gtk.hpp"

#include "shell/app_config.hpp"

namespace cantora::shell {

const std::string& appPages() {
    static const std::string pages = std::string{config::appOrigin} + "/*";
    return pages;
}

UserScriptPtr newPageScript(const std::string& source) {
    const char* const allowList[] = {appPages().c_str(), nullptr};
    return UserScriptPtr{webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowList,
                                                nullptr)};
}

void addPageScript(WebKitUserContentManager* content, const std::string& source) {
    webkit_user_content_manager_add_script(content, newPageScript(source).get());
}

} // namespace cantora::shell

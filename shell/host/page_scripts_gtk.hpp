#pragma once

#include <memory>
#include <string>

#include <webkit/webkit.h>

// The scripts the shell adds to its own pages.
namespace cantora::shell {

struct UserScriptUnref {
    void operator()(WebKitUserScript* script) const noexcept { webkit_user_script_unref(script); }
};
using UserScriptPtr = std::unique_ptr<WebKitUserScript, UserScriptUnref>;

// The address pattern of the app's pages: scripts the shell adds go there only.
const std::string& appPages();

// A script in the page world, top frame, app pages, before the page's own scripts.
UserScriptPtr newPageScript(const std::string& source);

// Adds such a script for every later load.
void addPageScript(WebKitUserContentManager* content, const std::string& source);

} // namespace cantora::shell

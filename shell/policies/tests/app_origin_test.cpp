#include "shell/policies/app_origin.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using namespace cantora::origin;

struct UriCase {
    std::string_view uri;
    bool appOrigin;
    bool navigate;
    bool external;
};

TEST(AppOrigin, ClassifiesAddresses) {
    const UriCase cases[] = {
        {"cantora://app/index.html", true, true, false},
        {"cantora://app/", true, true, false},
        {"cantora://app", true, true, false},
        {"cantora://app?x=1", true, true, false},
        {"cantora://app#top", true, true, false},
        {"CANTORA://app/assets/index.js", true, true, false},
        // Look-alike authorities are other origins.
        {"cantora://app.evil/index.html", false, false, false},
        {"cantora://app@evil/index.html", false, false, false},
        {"cantora://evil@app/index.html", false, false, false},
        {"cantora://app:80/index.html", false, false, false},
        {"cantora://APP/index.html", false, false, false},
        {"cantora://apps/", false, false, false},
        {"cantora://ap/", false, false, false},
        {"cantora:app/index.html", false, false, false},
        {"cantora:///app/index.html", false, false, false},
        {"cantoras://app/", false, false, false},
        {"https://app/", false, false, true},
        {"https://cantora.app/artist", false, false, true},
        {"http://example.org/?cantora://app/", false, false, true},
        // The page has no mail link: mail addresses are neither loaded nor handed on.
        {"mailto:someone@example.org", false, false, false},
        {"MAILTO:someone@example.org", false, false, false},
        {"blob:cantora://app/0b1f-77", false, true, false},
        {"blob:cantora://app.evil/0b1f-77", false, false, false},
        {"blob:https://example.org/0b1f", false, false, false},
        {"about:blank", false, true, false},
        {"about:srcdoc", false, true, false},
        {"data:text/html,<p>hi</p>", false, false, false},
        {"file:///etc/passwd", false, false, false},
        {"javascript:alert(1)", false, false, false},
        {"", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(isAppOrigin(c.uri), c.appOrigin);
        EXPECT_EQ(mayNavigate(c.uri), c.navigate);
        EXPECT_EQ(opensExternally(c.uri), c.external);
    }
}

TEST(AppOrigin, GrantsAudioCaptureToTheAppPageOnly) {
    const std::string_view app = "cantora://app/index.html";
    EXPECT_TRUE(grantsCapture({.audio = true}, app));
    EXPECT_FALSE(grantsCapture({.audio = true}, "cantora://app.evil/index.html"));
    EXPECT_FALSE(grantsCapture({.audio = true}, "about:blank"));
    EXPECT_FALSE(grantsCapture({.audio = true}, ""));
    EXPECT_FALSE(grantsCapture({.audio = true, .video = true}, app));
    EXPECT_FALSE(grantsCapture({.video = true}, app));
    EXPECT_FALSE(grantsCapture({.audio = true, .display = true}, app));
    EXPECT_FALSE(grantsCapture({}, app));
}

} // namespace

#include "shell/policies/response_headers.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace cantora::origin {
namespace {

// directive → its sources, as a browser splits the header.
std::map<std::string, std::vector<std::string>> directives(std::string_view policy) {
    std::map<std::string, std::vector<std::string>> parsed;
    std::stringstream all{std::string(policy)};
    for (std::string item; std::getline(all, item, ';');) {
        std::stringstream words(item);
        std::string name;
        words >> name;
        std::vector<std::string> sources;
        for (std::string source; words >> source;)
            sources.push_back(source);
        EXPECT_FALSE(parsed.contains(name)) << "a repeated directive is ignored by browsers: " << name;
        parsed[name] = sources;
    }
    return parsed;
}

TEST(ResponseHeaders, EveryAnswerCarriesThePolicyNosniffAndCrossOriginIsolation) {
    const auto headers = securityHeaders();
    ASSERT_EQ(headers.size(), 4u);
    EXPECT_EQ(headers[0].name, "Content-Security-Policy");
    EXPECT_EQ(headers[0].value, contentSecurityPolicy);
    EXPECT_EQ(headers[1].name, "X-Content-Type-Options");
    EXPECT_EQ(headers[1].value, "nosniff");
    EXPECT_EQ(headers[2].name, "Cross-Origin-Opener-Policy");
    EXPECT_EQ(headers[2].value, "same-origin");
    EXPECT_EQ(headers[3].name, "Cross-Origin-Embedder-Policy");
    EXPECT_EQ(headers[3].value, "require-corp");
}

TEST(ResponseHeaders, PolicyAllowsOnlyWhatThePageUses) {
    using Sources = std::vector<std::string>;
    const auto policy = directives(contentSecurityPolicy);
    const std::map<std::string, Sources> expected = {
        // Anything not named below falls back to nothing.
        {"default-src", {"'none'"}},
        // No inline script, no JavaScript eval, no script from anywhere but the app; WebAssembly
        // compiled by the app's own scripts.
        {"script-src", {"'self'", "'wasm-unsafe-eval'"}},
        {"worker-src", {"'self'", "blob:"}},
        {"style-src", {"'self'", "'unsafe-inline'"}},
        {"font-src", {"'self'", "data:"}},
        {"img-src", {"'self'", "blob:", "data:"}},
        {"media-src", {"'self'", "blob:", "data:"}},
        {"connect-src", {"'self'"}},
        {"manifest-src", {"'self'"}},
        {"object-src", {"'none'"}},
        {"frame-src", {"'none'"}},
        {"frame-ancestors", {"'none'"}},
        {"base-uri", {"'none'"}},
        {"form-action", {"'none'"}},
    };
    EXPECT_EQ(policy, expected);
}

} // namespace
} // namespace cantora::origin

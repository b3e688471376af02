// The table linked into the program against the front-end build it was packed from.
#include "assets/asset_lookup.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

namespace cantora::assets {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string expectedType(const std::string& key) {
    if (key.ends_with(".html"))
        return "text/html";
    if (key.ends_with(".js") || key.ends_with(".mjs"))
        return "text/javascript";
    if (key.ends_with(".css"))
        return "text/css";
    if (key.ends_with(".woff") || key.ends_with(".woff2"))
        return "application/font-woff";
    if (key.ends_with(".otf"))
        return "application/font-sfnt";
    if (key.ends_with(".txt"))
        return "text/plain";
    if (key.ends_with(".sf2") || key.ends_with(".md") || key.ends_with("/LICENSE"))
        return "application/octet-stream";
    return {};
}

TEST(EmbeddedAssets, ServeEveryFileOfTheFrontEndBuild) {
    const fs::path dist = CANTORA_FRONTEND_DIST;
    std::size_t files = 0;
    for (const auto& item : fs::recursive_directory_iterator(dist)) {
        if (!item.is_regular_file()) {
            continue;
        }
        std::string key(1, '/');
        key += item.path().lexically_relative(dist).generic_string();
        SCOPED_TRACE(key);
        ++files;
        ASSERT_TRUE(embeddedTable().find(key).has_value());
        const auto answer = lookup(key);
        ASSERT_TRUE(answer.has_value()) << answer.error();
        EXPECT_TRUE(answer->body == readFile(item.path()));
        if (const std::string type = expectedType(key); !type.empty()) {
            EXPECT_EQ(answer->contentType, type);
        }
    }
    EXPECT_EQ(embeddedTable().size(), files);
}

TEST(EmbeddedAssets, StartPageNamesKeysTheTableHolds) {
    const auto start = lookup("/");
    ASSERT_TRUE(start.has_value()) << start.error();
    EXPECT_EQ(start->contentType, "text/html");
    const std::string html(start->body.begin(), start->body.end());
    EXPECT_EQ(lookup("/no/such/page").value().body, start->body);

    const std::regex reference(R"((?:src|href)="(/assets/[^"]+)\")");
    int references = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), reference); it != std::sregex_iterator();
         ++it) {
        ++references;
        EXPECT_TRUE(embeddedTable().find((*it)[1].str()).has_value()) << (*it)[1].str();
    }
    EXPECT_GE(references, 2) << "the script bundle and the style sheet";
}

// The content policy allows scripts from the app's files only: the built start page must carry none
// inline, neither as a script element's text nor as an event handler attribute.
TEST(EmbeddedAssets, StartPageHasNoInlineScript) {
    const auto start = lookup("/").value();
    const std::string html(start.body.begin(), start.body.end());
    const std::regex scriptTag(R"(<script\b([^>]*)>([\s\S]*?)</script>)", std::regex::icase);
    int scripts = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), scriptTag); it != std::sregex_iterator();
         ++it) {
        ++scripts;
        EXPECT_NE((*it)[1].str().find("src="), std::string::npos) << (*it)[0].str();
        EXPECT_TRUE((*it)[2].str().empty()) << (*it)[0].str();
    }
    EXPECT_GE(scripts, 1);
    EXPECT_FALSE(std::regex_search(html, std::regex(R"(\son[a-z]+\s*=)", std::regex::icase)));
}

TEST(EmbeddedAssets, ScriptDigestListHasOneSourcePerScript) {
    std::size_t scripts = 0;
    for (std::size_t slot = 0; slot < embeddedTable().size(); ++slot) {
        const std::string_view key = embeddedTable().entry(slot).key;
        scripts += key.ends_with(".js") || key.ends_with(".mjs") ? 1 : 0;
    }
    std::ifstream in(CANTORA_SCRIPT_DIGESTS);
    ASSERT_TRUE(in.good());
    const std::regex source(R"('sha256-[A-Za-z0-9+/]{43}=')");
    std::size_t lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
        EXPECT_TRUE(std::regex_match(line, source)) << line;
    }
    EXPECT_EQ(lines, scripts);
}

} // namespace
} // namespace cantora::assets

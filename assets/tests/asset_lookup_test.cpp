#include "assets/asset_content_type.hpp"
#include "assets/asset_lookup.hpp"
#include "assets/asset_pack.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cantora::assets {
namespace {

std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

std::string text(const std::vector<std::uint8_t>& body) {
    return {body.begin(), body.end()};
}

using namespace std::string_view_literals;
const std::string_view kSoundFont = "RIFF\x10\0\0\0sfbkLIST"sv;
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest of a png";

// A small table packed by the same code path as the build, plus one damaged entry.
struct SmallTable {
    std::vector<std::uint8_t> blob;
    AssetTable table = AssetTable::empty();

    explicit SmallTable(bool withStartPage = true, bool damagedStartPage = false) {
        std::vector<PackedFile> files = {
            {"/assets/index-B_zxzBQM.css", bytes("body{color:red}")},
            {"/alphatab/alphaTab.min.mjs", bytes("export const kit=1;")},
            {"/alphatab/font/Bravura.woff2", bytes("wOF2 font data")},
            {"/alphatab/font/Bravura.otf", bytes("OTTO font data")},
            {"/alphatab/soundfont/sonivox.sf2", bytes(kSoundFont)},
            {"/about.html", bytes("<p>about</p>")},
            {"/docs/index.html", bytes("<p>docs</p>")},
            {"/logo.jpg", bytes(kPng)},
            {"/drawing.svg", bytes("GIF89a but named svg")},
            {"/history/world-land.geojson", bytes("{\"type\":\"FeatureCollection\"}")},
            {"/notes.txt", bytes("BM is not a bitmap here")},
            {"/LICENSE", bytes("licence text")},
            {"/100%.txt", bytes("literal percent")},
            {"/\xC3\xBC"
             "ber.txt",
             bytes("umlaut")},
            {"/etc/passwd", bytes("a table entry, not the system file")},
            {"/empty.txt", {}},
        };
        if (withStartPage && !damagedStartPage) {
            files.push_back({"/index.html", bytes("<!doctype html><div id=\"root\"></div>")});
        }
        std::vector<PackEntry> entries;
        for (const auto& f : files) {
            entries.push_back({f.key, brotliCompress(f.content, 5), f.content.size()});
        }
        // A stream that is not Brotli, and a real stream whose recorded size is wrong.
        entries.push_back({"/broken.js", bytes("\xff\xff not brotli at all"), 19});
        entries.push_back({"/short.js", brotliCompress(bytes("console.log(1)"), 5), 4});
        entries.push_back({"/huge.js", brotliCompress(bytes("console.log(1)"), 5), std::uint64_t{1} << 62});
        if (damagedStartPage) {
            entries.push_back({"/index.html", bytes("garbage"), 100});
        }
        blob = packBlob(entries).value();
        table = AssetTable::open(blob).value();
    }
};

TEST(AssetLookup, FindsEntriesByTheRequestPathRules) {
    const SmallTable small;
    const std::string start = "<!doctype html><div id=\"root\"></div>";
    struct Case {
        std::string_view path;
        std::string body;
        std::string_view type;
    };
    const std::vector<Case> cases = {
        {"/", start, "text/html"},
        {"", start, "text/html"},
        {"//", start, "text/html"},
        {"/index.html", start, "text/html"},
        {"/assets/index-B_zxzBQM.css", "body{color:red}", "text/css"},
        {"/assets/index-B_zxzBQM.css/", "body{color:red}", "text/css"},
        {"/alphatab/alphaTab.min.mjs", "export const kit=1;", "text/javascript"},
        // Percent-escapes, either hex case, decode before matching.
        {"/alphatab/font/Bravura%2Ewoff2", "wOF2 font data", "application/font-woff"},
        {"/alphatab/font/Bravura%2ewoff2", "wOF2 font data", "application/font-woff"},
        {"/%C3%BCber.txt", "umlaut", "text/plain"},
        // A "%" without two hex digits stays literal; "%25" is the escaped form.
        {"/100%.txt", "literal percent", "text/plain"},
        {"/100%25.txt", "literal percent", "text/plain"},
        // Decoding to bytes that are not UTF-8 names no entry.
        {"/%FF%FE", start, "text/html"},
        // Keys are exact and case-sensitive; unknown paths get the start page.
        {"/ASSETS/INDEX-B_ZXZBQM.CSS", start, "text/html"},
        {"/invented/folder", start, "text/html"},
        {"/invented/folder/", start, "text/html"},
        // path + ".html", path + "/index.html".
        {"/about", "<p>about</p>", "text/html"},
        {"/docs", "<p>docs</p>", "text/html"},
        {"/docs/", "<p>docs</p>", "text/html"},
        // Traversal strings only ever name table keys: no normalisation, no disk.
        {"/../etc/passwd", start, "text/html"},
        {"/%2E%2E/%2E%2E/etc/passwd", start, "text/html"},
        {"/assets/../index.html", start, "text/html"},
        {"/etc/passwd", "a table entry, not the system file", "application/octet-stream"},
        // Damaged entries count as absent.
        {"/broken.js", start, "text/html"},
        {"/short.js", start, "text/html"},
        {"/huge.js", start, "text/html"},
        {"/empty.txt", "", "text/plain"},
        // Content types: signature first, ".svg" by name, then the extension; unlisted extensions and
        // names without one are plain bytes, never a page.
        {"/logo.jpg", kPng, "image/png"},
        {"/drawing.svg", "GIF89a but named svg", "image/svg+xml"},
        {"/alphatab/font/Bravura.otf", "OTTO font data", "application/font-sfnt"},
        {"/notes.txt", "BM is not a bitmap here", "text/plain"},
        {"/history/world-land.geojson", "{\"type\":\"FeatureCollection\"}", "application/octet-stream"},
        {"/LICENSE", "licence text", "application/octet-stream"},
        {"/alphatab/soundfont/sonivox.sf2", std::string(kSoundFont), "application/octet-stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path));
        const auto answer = lookupIn(small.table, c.path);
        ASSERT_TRUE(answer.has_value()) << answer.error();
        EXPECT_EQ(text(answer->body), c.body);
        EXPECT_EQ(answer->contentType, c.type);
    }
}

TEST(AssetLookup, FailsOnlyWithoutAUsableStartPage) {
    const SmallTable missing(/*withStartPage=*/false);
    const SmallTable damaged(/*withStartPage=*/true, /*damagedStartPage=*/true);
    const AssetTable empty = AssetTable::empty();
    for (const AssetTable* table : {&missing.table, &damaged.table, &empty}) {
        const auto answer = lookupIn(*table, "/invented/path");
        ASSERT_FALSE(answer.has_value());
        EXPECT_EQ(answer.error(), "asset not found: /invented/path");
    }
    // Entries that exist are still served.
    EXPECT_EQ(lookupIn(missing.table, "/about").value().contentType, "text/html");
}

TEST(AssetTable, PerfectHashFindsEveryKeyAndNothingElse) {
    std::vector<PackEntry> entries;
    for (int i = 0; i < 600; ++i) {
        entries.push_back({"/dir" + std::to_string(i % 7) + "/file-" + std::to_string(i) + ".js",
                           bytes(std::to_string(i)), 0});
    }
    const auto blob = packBlob(entries).value();
    const AssetTable table = AssetTable::open(blob).value();
    ASSERT_EQ(table.size(), entries.size());
    for (const auto& e : entries) {
        const auto found = table.find(e.key);
        ASSERT_TRUE(found.has_value()) << e.key;
        EXPECT_EQ(found->key, e.key);
        EXPECT_EQ(std::vector<std::uint8_t>(found->compressed.begin(), found->compressed.end()),
                  e.compressed);
    }
    for (const auto* absent :
         {"", "/", "/dir0/file-0.j", "/dir0/file-0.jsx", "/dir1/file-0.js", "/DIR0/file-0.js"}) {
        EXPECT_FALSE(table.find(absent).has_value()) << absent;
    }
    EXPECT_FALSE(packBlob({{"/a", {}, 0}, {"/a", {}, 0}}).has_value()) << "duplicate keys are refused";
}

TEST(AssetTable, RefusesDamagedBlobs) {
    const auto good = packBlob({{"/index.html", bytes("x"), 1}, {"/a.js", bytes("yy"), 2}}).value();
    auto badMagic = good;
    badMagic[0] = 'X';
    auto badVersion = good;
    badVersion[8] = 99;
    auto pastEnd = good;
    // The first record (after the 24-byte header and one seed) gets a data offset far past the end.
    pastEnd[24 + 4 + 16] = 0xFF;
    pastEnd[24 + 4 + 16 + 7] = 0x7F;
    std::vector<std::uint8_t> truncated(good.begin(), good.begin() + 30);
    for (const auto* blob : {&badMagic, &badVersion, &pastEnd, &truncated}) {
        EXPECT_FALSE(AssetTable::open(*blob).has_value());
    }
    EXPECT_TRUE(AssetTable::open(good).has_value());
}

TEST(ContentType, SignaturesBeforeExtensions) {
    struct Case {
        std::string_view name;
        std::string content;
        std::string_view type;
    };
    const std::vector<Case> cases = {
        {"a.png", kPng, "image/png"},
        {"a.png", "\xFF\xD8\xFF\xE0 jfif", "image/jpeg"},
        {"a.bin", "GIF89a...", "image/gif"},
        {"a.bin", std::string("RIFF\0\0\0\0WEBPVP8 ", 16), "image/webp"},
        {"a.woff", "wOFF....", "application/font-woff"},
        {"a.otf", std::string("\0\1\0\0\0\x10", 6), "application/font-sfnt"},
        {"a.bin", std::string("RIFF\0\0\0\0WAVEfmt ", 16), "audio/x-wav"},
        {"a.bin", "ID3\x04", "audio/mpeg"},
        {"a.bin", "OggS\0", "audio/ogg"},
        {"a.bin",
         std::string("\0\0\0\x18"
                     "ftypmp42",
                     12),
         "video/mp4"},
        {"a.bin", "%PDF-1.7", "application/pdf"},
        {"a.gp", "PK\x03\x04zip", "application/zip"},
        {"a.js", "PK\x03\x04zip", "application/zip"},
        {"a.mid", "MThd\0\0\0\6", "audio/midi"},
        // No signature: by extension.
        {"a.html", "<html>", "text/html"},
        {"a.json", "{}", "application/json"},
        {"a.css", "", "text/css"},
        {"a.png", "not really", "image/png"},
        {"a.jpg", "not really", "image/jpeg"},
        // Unknown: no extension, an unlisted one, a listed one in other letters, a dot only in a folder.
        {"dir.d/noext", "<script>x</script>", "application/octet-stream"},
        {"LICENSE", "<html>", "application/octet-stream"},
        {"a.JS", "x", "application/octet-stream"},
        {"a.eot", "x", "application/octet-stream"},
        {"a.sf2", std::string(kSoundFont), "application/octet-stream"},
        {"README.md", "# readme", "application/octet-stream"},
        {"a.", "x", "application/octet-stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(contentTypeFor(c.name, bytes(c.content)), c.type);
    }
}

TEST(ScriptDigest, IsAContentPolicySource) {
    EXPECT_EQ(scriptDigestSource({}), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
    EXPECT_EQ(scriptDigestSource(bytes("abc")), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
    EXPECT_TRUE(isScriptKey("/assets/index.js"));
    EXPECT_TRUE(isScriptKey("/alphatab/alphaTab.min.mjs"));
    EXPECT_FALSE(isScriptKey("/assets/index.json"));
}

} // namespace
} // namespace cantora::assets

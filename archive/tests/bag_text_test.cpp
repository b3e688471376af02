#include "archive/bag_text.hpp"
#include "archive/base64.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

using namespace cantora::archive;

TEST(BagText, WritesTheDeclarationAndBagInfoInOrder) {
    EXPECT_EQ(bagit::bagitDeclaration(), "BagIt-Version: 1.0\nTag-File-Character-Encoding: UTF-8\n");
    EXPECT_EQ(bagit::bagInfo({"2026-03-07", 1536, 3, " Chakrulo — ჩაკრულო\n", "\tNino Ensemble "}),
              "Bagging-Date: 2026-03-07\n"
              "Bag-Size: 1.5 KB\n"
              "Payload-Oxum: 1536.3\n"
              "External-Description: Chakrulo — ჩაკრულო\n"
              "Source-Organization: Nino Ensemble\n");
    // Descriptive tags without a value are left out rather than written empty.
    EXPECT_EQ(bagit::bagInfo({"2026-12-31", 0, 0, "  ", ""}),
              "Bagging-Date: 2026-12-31\nBag-Size: 0 bytes\nPayload-Oxum: 0.0\n");
}

TEST(BagText, KeepsATagValueOnOneLine) {
    EXPECT_EQ(bagit::tagValue("Line one\r\nLine two"), "Line one  Line two");
    EXPECT_EQ(bagit::tagValue("\x7f"), "");
}

TEST(BagText, ReadsSizesInDecimalUnits) {
    const std::pair<std::uint64_t, std::string_view> cases[] = {
        {0, "0 bytes"},       {1, "1 byte"},      {999, "999 bytes"},     {1000, "1.0 KB"},
        {999949, "999.9 KB"}, {999950, "1.0 MB"}, {1073741824, "1.1 GB"}, {5000000000000, "5.0 TB"},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(bagit::humanSize(bytes), text);
    }
}

TEST(BagText, EncodesManifestPathsAsBagItRequires) {
    EXPECT_EQ(bagit::manifest({{"aa", "data/x.wav"}, {"bb", "data/100%\nnew\r.gp"}}),
              "aa  data/x.wav\nbb  data/100%25%0Anew%0D.gp\n");
    EXPECT_EQ(bagit::manifest({}), "");
}

TEST(BagText, DatesInUtc) {
    EXPECT_EQ(bagit::utcDate(0), "1970-01-01");
    EXPECT_EQ(bagit::utcDate(1772874303), "2026-03-07");
    EXPECT_EQ(bagit::utcDate(1798761599), "2026-12-31");
}

TEST(Base64, DecodesStandardTextAndRefusesEverythingElse) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"", std::string{}},
        {"Zg==", std::string{"f"}},
        {"Zm8=", std::string{"fo"}},
        {"Zm9v", std::string{"foo"}},
        {"Zm9vYmFy", std::string{"foobar"}},
        {"AP8=", std::string{"\x00\xff", 2}},
        {"+/+/", std::string{"\xfb\xff\xbf"}},
        {"Zm9", std::nullopt},
        {"Zm9v\n", std::nullopt},
        {"Zg=a", std::nullopt},
        {"Z===", std::nullopt},
        {"=Zg=", std::nullopt},
        {"Zg==Zg==", std::nullopt},
        {"Zm-_", std::nullopt},
    };
    for (const auto& [text, bytes] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(decodeBase64(text), bytes);
        // Every decodable text is what encoding its bytes gives back.
        if (bytes) {
            EXPECT_EQ(encodeBase64(*bytes), text);
        }
    }
}

} // namespace

#include "common/base64.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

using namespace cantora;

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
        EXPECT_EQ(base64Decode(text), bytes);
    }
}

TEST(Base64, EncodesWithPaddingAndDecodesBackEveryByte) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff\xbf", "+/+/"},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(base64Encode(bytes.data(), bytes.size()), text);
    }
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    EXPECT_EQ(base64Decode(base64Encode(all.data(), all.size())), all);
}

} // namespace

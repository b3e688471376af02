#include "common/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

struct Case {
    const char* what;
    std::string bytes;
    bool valid;
    std::string lossy;
};

const Case kCases[] = {
    {"empty", "", true, ""},
    {"ASCII with controls", "a\tb\x7f", true, "a\tb\x7f"},
    {"two, three and four bytes", "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x8E\xB8", true,
     "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x8E\xB8"},
    {"U+10FFFF, the last code point", "\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},
    {"a lone continuation byte", "a\x80z", false, "a\xEF\xBF\xBDz"},
    {"a truncated sequence is one error", "\xE2\x82z", false, "\xEF\xBF\xBDz"},
    {"a sequence cut by the end", "ab\xF0\x9F\x8E", false, "ab\xEF\xBF\xBD"},
    {"an overlong slash", "\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"an overlong three-byte form", "\xE0\x80\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"a surrogate", "\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"a byte that leads nothing", "\xFF", false, "\xEF\xBF\xBD"},
    {"a NUL byte is a character", "a\0b"s, true, "a\0b"s},
};

TEST(Utf8, ValidatesAndReplacesIllFormedSequences) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cantora::utf8::isValid(c.bytes), c.valid);
        EXPECT_EQ(cantora::utf8::lossy(c.bytes), c.lossy);
    }
}

TEST(Utf8, ReadsCodePoints) {
    const struct {
        std::string bytes;
        char32_t codePoint;
        std::size_t length;
    } cases[] = {
        {"A", U'A', 1},
        {"\xC2\xA0", U'\u00A0', 2},
        {"\xE3\x80\x80", U'\u3000', 3},
        {"\xF0\x9F\x8E\xB8", U'\U0001F3B8', 4},
    };
    for (const auto& c : cases) {
        const auto sequence = cantora::utf8::next(c.bytes + "tail");
        EXPECT_TRUE(sequence.valid);
        EXPECT_EQ(sequence.codePoint, c.codePoint);
        EXPECT_EQ(sequence.length, c.length);
    }
}

TEST(Utf8, LeadLengthJudgesOnlyTheFirstByte) {
    EXPECT_EQ(cantora::utf8::leadLength('a'), 1u);
    EXPECT_EQ(cantora::utf8::leadLength(0x80), 1u);
    EXPECT_EQ(cantora::utf8::leadLength(0xC1), 1u);
    EXPECT_EQ(cantora::utf8::leadLength(0xC2), 2u);
    EXPECT_EQ(cantora::utf8::leadLength(0xED), 3u);
    EXPECT_EQ(cantora::utf8::leadLength(0xF4), 4u);
    EXPECT_EQ(cantora::utf8::leadLength(0xF5), 1u);
}

} // namespace

#include "shell/policies/byte_ranges.hpp"

#include <gtest/gtest.h>

namespace cantora::origin {
namespace {

TEST(ByteRanges, AnswersEachFormOfOneRangeAndRefusesWhatCannotBeServed) {
    const struct {
        std::optional<std::string_view> header;
        std::uint64_t size;
        unsigned status;
        std::uint64_t offset;
        std::uint64_t length;
        std::string contentRange;
    } cases[] = {
        {std::nullopt, 1000, 200, 0, 1000, ""},
        {"bytes=0-", 1000, 206, 0, 1000, "bytes 0-999/1000"},
        {"bytes=100-199", 1000, 206, 100, 100, "bytes 100-199/1000"},
        {"bytes=900-5000", 1000, 206, 900, 100, "bytes 900-999/1000"},
        {"bytes=999-999", 1000, 206, 999, 1, "bytes 999-999/1000"},
        {"bytes=-100", 1000, 206, 900, 100, "bytes 900-999/1000"},
        {"bytes=-5000", 1000, 206, 0, 1000, "bytes 0-999/1000"},
        {"Bytes= 10-19 ", 1000, 206, 10, 10, "bytes 10-19/1000"},
        // Nothing of the file in it: 416 with the size.
        {"bytes=1000-", 1000, 416, 0, 0, "bytes */1000"},
        {"bytes=5000-6000", 1000, 416, 0, 0, "bytes */1000"},
        {"bytes=-0", 1000, 416, 0, 0, "bytes */1000"},
        {"bytes=0-", 0, 416, 0, 0, "bytes */0"},
        // Not understood, or several ranges: the whole file.
        {"bytes=200-100", 1000, 200, 0, 1000, ""},
        {"bytes=0-1,5-6", 1000, 200, 0, 1000, ""},
        {"items=0-1", 1000, 200, 0, 1000, ""},
        {"bytes=a-b", 1000, 200, 0, 1000, ""},
        {"bytes=-", 1000, 200, 0, 1000, ""},
        {"bytes=+1-2", 1000, 200, 0, 1000, ""},
        {"bytes=99999999999999999999-", 1000, 200, 0, 1000, ""},
        {"", 1000, 200, 0, 1000, ""},
    };
    for (const auto& c : cases) {
        const RangeAnswer answer = answerRange(c.header, c.size);
        SCOPED_TRACE(std::string{c.header.value_or("(none)")});
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.offset, c.offset);
        EXPECT_EQ(answer.length, c.length);
        EXPECT_EQ(answer.contentRange, c.contentRange);
    }
}

} // namespace
} // namespace cantora::origin

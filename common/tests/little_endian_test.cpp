#include "common/little_endian.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

namespace le = cantora::little_endian;

TEST(LittleEndian, WritesTheLowByteFirstAndReadsItBack) {
    std::array<unsigned char, 8> bytes{};
    le::put<std::uint16_t>(bytes.data(), 0xFFFE);
    EXPECT_EQ(bytes[0], 0xFE);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(le::get<std::uint16_t>(bytes.data()), 0xFFFE);

    le::put<std::uint32_t>(bytes.data(), 0x0A0B0C0Du);
    EXPECT_EQ(bytes, (std::array<unsigned char, 8>{0x0D, 0x0C, 0x0B, 0x0A, 0, 0, 0, 0}));
    EXPECT_EQ(le::get<std::uint32_t>(bytes.data()), 0x0A0B0C0Du);

    le::put<std::uint64_t>(bytes.data(), 0x8000000000000001ull);
    EXPECT_EQ(bytes, (std::array<unsigned char, 8>{0x01, 0, 0, 0, 0, 0, 0, 0x80}));
    EXPECT_EQ(le::get<std::uint64_t>(bytes.data()), 0x8000000000000001ull);
    // The high byte of a narrower read is not sign-extended nor mixed in from beyond its width.
    EXPECT_EQ(le::get<std::uint16_t>(bytes.data() + 6), 0x8000);
}

} // namespace

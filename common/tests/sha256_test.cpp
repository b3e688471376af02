#include "common/sha256.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace cantora;

std::string hexOf(std::string_view text, std::size_t piece) {
    Sha256 digest;
    EXPECT_TRUE(digest.ok());
    for (std::size_t at = 0; at < text.size(); at += piece)
        digest.update(text.data() + at, std::min(piece, text.size() - at));
    return digest.finishHex();
}

TEST(Sha256, MatchesKnownDigestsWhateverThePiecesTheDataComesIn) {
    const std::string million(1000000, 'a');
    for (const std::size_t piece : {1u, 7u, 64u, 65536u}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(hexOf("", piece), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
        EXPECT_EQ(hexOf("abc", piece), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        if (piece >= 64) {
            EXPECT_EQ(hexOf(million, piece),
                      "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
        }
    }
    const unsigned char bytes[] = {0x00, 0x0f, 0xa0, 0xff};
    EXPECT_EQ(lowercaseHex(bytes), "000fa0ff");
}

} // namespace

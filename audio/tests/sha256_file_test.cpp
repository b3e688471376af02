/*
 * Compares the hex SHA-256 of small files with two fixed digests and with what the sha256sum tool
 * prints, for lengths on and around the read size, then checks the error text for a file that
 * cannot be opened and for one that opens but cannot be read.
 */
#include "audio/sha256_file.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

using namespace cantora;
using cantora::testing::commandOutput;
using cantora::testing::TempDir;

namespace {

void writeFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// sha256sum prints the digest first and the path after it, so the first 64 characters are the
// digest alone.
std::string sha256sumOf(const std::filesystem::path& path) {
    return commandOutput("sha256sum '" + path.string() + "'").substr(0, 64);
}

} // namespace

TEST(Sha256File, MatchesKnownDigestsAndSha256sumAcrossReadBoundaries) {
    TempDir dir;
    writeFile(dir / "empty", "");
    writeFile(dir / "abc", "abc");
    EXPECT_EQ(sha256FileHex(dir / "empty").value(),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256FileHex(dir / "abc").value(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    // Exact multiples of the 65536-byte read end with a read of 0 bytes; the others with a short read.
    for (std::size_t size : {std::size_t{68}, std::size_t{65536}, std::size_t{131072}, std::size_t{200001}}) {
        SCOPED_TRACE(size);
        std::string content(size, '\0');
        // Keeping bits 3 to 10 of the product makes neighbouring bytes differ, so a block read
        // twice or left out changes the digest: i = 1 gives 7919 >> 3 = 989, stored as 0xDD.
        for (std::size_t i = 0; i < size; ++i)
            content[i] = static_cast<char>((i * 7919) >> 3);
        const auto path = dir / ("data-" + std::to_string(size));
        writeFile(path, content);
        const auto hex = sha256FileHex(path);
        ASSERT_TRUE(hex) << errorText(hex.error());
        EXPECT_EQ(*hex, sha256sumOf(path));
        EXPECT_EQ(hex->find_first_not_of("0123456789abcdef"), std::string::npos);
    }
}

TEST(Sha256File, ReportsFileSystemErrorsWithTheirPrefix) {
    TempDir dir;
    const auto missing = sha256FileHex(dir / "gone.wav");
    ASSERT_FALSE(missing);
    EXPECT_EQ(errorText(missing.error()), "Open WAV error: No such file or directory (os error 2)");

    // A directory opens for reading but every read fails.
    const auto unreadable = sha256FileHex(dir.path());
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(errorText(unreadable.error()), "Read WAV error: Is a directory (os error 21)");
}

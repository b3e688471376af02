#include "shell/download_names.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

using namespace cantora::downloads;
namespace fs = std::filesystem;

TEST(DownloadNames, KeepsOnlyTheBaseName) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"ro-crate-metadata.json", "ro-crate-metadata.json"},
        {"my-song.gp", "my-song.gp"},
        {"../../etc/passwd", "passwd"},
        {"/tmp/x.mid", "x.mid"},
        {"..\\..\\boot.ini", "boot.ini"},
        {"..", "download"},
        {".", "download"},
        {"a/..", "download"},
        {"dir/", "download"},
        {"", "download"},
        {"  ", "download"},
        {"line\nbreak.txt", "linebreak.txt"},
        {"Lied über die Berge.mid", "Lied über die Berge.mid"},
    };
    for (const auto& [suggested, expected] : cases) {
        SCOPED_TRACE(suggested);
        EXPECT_EQ(safeFileName(suggested), expected);
    }
}

TEST(DownloadNames, NumbersBeforeTheExtension) {
    EXPECT_EQ(numberedName("x.json", 0), "x.json");
    EXPECT_EQ(numberedName("x.json", 1), "x (1).json");
    EXPECT_EQ(numberedName("song.take.gp", 12), "song.take (12).gp");
    EXPECT_EQ(numberedName("README", 2), "README (2)");
    EXPECT_EQ(numberedName(".profile", 1), ".profile (1)");
}

class ClaimDownloadPath : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/cantora-downloads-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    static std::string contentOf(const fs::path& file) {
        std::ifstream in{file};
        return {std::istreambuf_iterator<char>{in}, {}};
    }
    fs::path root_;
};

TEST_F(ClaimDownloadPath, CreatesTheFolderAndNeverReusesAName) {
    const fs::path folder = root_ / "Downloads";
    const auto first = claimDownloadPath(folder, "ro-crate-metadata.json");
    ASSERT_TRUE(first.has_value()) << first.error();
    EXPECT_EQ(*first, folder / "ro-crate-metadata.json");
    std::ofstream{*first} << "first";

    // The second claim does not touch the first file, even before anything was written to it.
    const auto second = claimDownloadPath(folder, "ro-crate-metadata.json");
    const auto third = claimDownloadPath(folder, "ro-crate-metadata.json");
    ASSERT_TRUE(second.has_value() && third.has_value());
    EXPECT_EQ(*second, folder / "ro-crate-metadata (1).json");
    EXPECT_EQ(*third, folder / "ro-crate-metadata (2).json");
    EXPECT_EQ(contentOf(*first), "first");
}

TEST_F(ClaimDownloadPath, StaysInsideTheFolder) {
    const auto claimed = claimDownloadPath(root_, "../../escape.mid");
    ASSERT_TRUE(claimed.has_value());
    EXPECT_EQ(*claimed, root_ / "escape.mid");
    EXPECT_FALSE(fs::exists(root_.parent_path() / "escape.mid") && root_.parent_path() != root_);
}

TEST_F(ClaimDownloadPath, ReportsAFolderThatCannotBeMade) {
    // A plain file where a folder of the path should be: fails for every user, root included.
    std::ofstream{root_ / "plain"} << "x";
    const auto claimed = claimDownloadPath(root_ / "plain" / "Downloads", "x.gp");
    ASSERT_FALSE(claimed.has_value());
    EXPECT_EQ(claimed.error(), "Not a directory (os error 20)");
}

} // namespace

#include "common/download_names.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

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
        // Leading dots would hide the file; blanks around them go too.
        {".bashrc", "bashrc"},
        {"...hidden.json", "hidden.json"},
        {" . .config", "config"},
        {"dir/.profile", "profile"},
        {"...", "download"},
        {"take.v2..wav", "take.v2..wav"},
        // Controls: C0, DEL and C1 (U+0085, U+009B as UTF-8), whatever their position.
        {"\ta\x7f\x01"
         "b.txt",
         "ab.txt"},
        {"na\xC2\x85me\xC2\x9B.gp", "name.gp"},
        // Bidirectional controls: an override that makes "exe.txt" read as "txt.exe", embeddings,
        // isolates and the directional marks. Other characters of the same blocks stay.
        {"invoice\u202Etxt.exe", "invoicetxt.exe"},
        {"\u202A\u202B\u202C\u202Dx\u2066\u2067\u2068\u2069\u200E\u200F\u061C.mid", "x.mid"},
        {"en\u2013dash\u2026\u2070.gp", "en\u2013dash\u2026\u2070.gp"},
        {"\u202E.secret", "secret"},
    };
    for (const auto& [suggested, expected] : cases) {
        SCOPED_TRACE(suggested);
        EXPECT_EQ(safeFileName(suggested), expected);
    }
}

TEST(DownloadNames, CapsNamesAt255BytesWithoutCuttingACharacter) {
    const auto isUtf8Prefix = [](const std::string& name) {
        // A cut inside a sequence leaves a lead byte without all its continuation bytes at the end.
        std::size_t i = name.size();
        std::size_t continuation = 0;
        while (i > 0 && (static_cast<unsigned char>(name[i - 1]) & 0xC0) == 0x80) {
            --i;
            ++continuation;
        }
        if (i == 0)
            return continuation == 0;
        const auto lead = static_cast<unsigned char>(name[i - 1]);
        const std::size_t expected = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
        return continuation == expected;
    };
    struct Case {
        std::string suggested;
        std::string expected;
    };
    const std::string ue = "\u00FC";       // 2 bytes
    const std::string clef = "\U0001D11E"; // 4 bytes
    const std::vector<Case> cases = {
        {std::string(255, 'a'), std::string(255, 'a')},
        {std::string(256, 'a'), std::string(255, 'a')},
        // The extension is kept; the name before it is cut.
        {std::string(300, 'a') + ".json", std::string(250, 'a') + ".json"},
        // A cut never splits a character: 2-byte and 4-byte characters that would cross the limit go.
        {"a" +
             [&] {
                 std::string t;
                 for (int i = 0; i < 200; ++i)
                     t += ue;
                 return t;
             }() +
             ".gp",
         "a" +
             [&] {
                 std::string t;
                 for (int i = 0; i < 125; ++i)
                     t += ue;
                 return t;
             }() +
             ".gp"},
        {[&] {
             std::string t;
             for (int i = 0; i < 70; ++i)
                 t += clef;
             return t;
         }(),
         [&] {
             std::string t;
             for (int i = 0; i < 63; ++i)
                 t += clef;
             return t;
         }()},
        // An extension too long to be worth keeping is cut with the rest.
        {"x." + std::string(300, 'e'), "x." + std::string(253, 'e')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suggested.size());
        const std::string name = safeFileName(c.suggested);
        EXPECT_EQ(name, c.expected);
        EXPECT_LE(name.size(), maxFileNameBytes);
        EXPECT_TRUE(isUtf8Prefix(name));
    }
    // The number of a taken name fits as well, before the extension.
    const std::string longest = safeFileName(std::string(300, 'a') + ".json");
    EXPECT_EQ(numberedName(longest, 12), std::string(245, 'a') + " (12).json");
    EXPECT_EQ(numberedName(std::string(255, 'b'), 3), std::string(251, 'b') + " (3)");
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

TEST_F(ClaimDownloadPath, LongNamesAreCutToWhatTheFileSystemTakes) {
    const fs::path folder = root_ / "Downloads";
    const std::string suggested = std::string(400, 'n') + ".json";
    const auto first = claimDownloadPath(folder, suggested);
    const auto second = claimDownloadPath(folder, suggested);
    ASSERT_TRUE(first.has_value()) << first.error();
    ASSERT_TRUE(second.has_value()) << second.error();
    EXPECT_EQ(first->filename().string().size(), maxFileNameBytes);
    EXPECT_EQ(second->filename().string(), std::string(246, 'n') + " (1).json");
}

} // namespace

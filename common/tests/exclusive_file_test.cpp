#include "common/exclusive_file.hpp"

#include "common/os_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class ExclusiveFile : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "cantora-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    fs::path candidate(unsigned n) const { return dir_ / ("name-" + std::to_string(n)); }
    void occupy(unsigned n) const { std::ofstream(candidate(n)) << "earlier"; }

    fs::path dir_;
};

TEST_F(ExclusiveFile, TakesTheFirstFreeNameAndLeavesEarlierFilesAlone) {
    occupy(0);
    occupy(1);
    auto created = cantora::createFirstFree([&](unsigned n) { return candidate(n); }, 10, 0600);
    ASSERT_TRUE(created) << created.error();
    EXPECT_EQ(created->path, candidate(2));
    EXPECT_TRUE(created->file);
    struct stat info {};
    ASSERT_EQ(::stat(created->path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 0);
    std::ifstream earlier(candidate(1));
    std::string text;
    earlier >> text;
    EXPECT_EQ(text, "earlier");
}

TEST_F(ExclusiveFile, GivesUpAfterTheLastAttempt) {
    for (unsigned n = 0; n < 3; ++n)
        occupy(n);
    auto created = cantora::createFirstFree([&](unsigned n) { return candidate(n); }, 3, 0600);
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error(), cantora::osErrorText(EEXIST));
    EXPECT_FALSE(fs::exists(candidate(3)));
}

TEST_F(ExclusiveFile, StopsAtAFailureOtherThanATakenName) {
    unsigned asked = 0;
    auto created = cantora::createFirstFree(
        [&](unsigned n) {
            ++asked;
            return dir_ / "missing-folder" / std::to_string(n);
        },
        10, 0600);
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error(), cantora::osErrorText(ENOENT));
    EXPECT_EQ(asked, 1u);
}

TEST_F(ExclusiveFile, ClaimsWithAnyStepThatReplacesNothing) {
    // The step answers errno, as a rename with RENAME_NOREPLACE would.
    const struct {
        const char* what;
        std::vector<int> answers;
        unsigned attempts;
        std::expected<unsigned, int> outcome; // the index claimed, or the error
    } cases[] = {
        {"the first name is free", {0}, 5, 0u},
        {"taken names are passed over", {EEXIST, EEXIST, 0}, 5, 2u},
        {"another failure stops at once", {EEXIST, EACCES, 0}, 5, std::unexpected(EACCES)},
        {"all names taken", {EEXIST, EEXIST}, 2, std::unexpected(EEXIST)},
        {"no attempts at all", {}, 0, std::unexpected(EEXIST)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        unsigned asked = 0;
        const auto claimed = cantora::claimFirstFree([&](unsigned n) { return candidate(n); }, c.attempts,
                                                     [&](const fs::path& path) {
                                                         EXPECT_EQ(path, candidate(asked));
                                                         return c.answers.at(asked++);
                                                     });
        if (c.outcome) {
            ASSERT_TRUE(claimed) << claimed.error();
            EXPECT_EQ(*claimed, candidate(*c.outcome));
        } else {
            ASSERT_FALSE(claimed);
            EXPECT_EQ(claimed.error(), cantora::osErrorText(c.outcome.error()));
        }
    }
}

TEST_F(ExclusiveFile, NeverOpensALinkInTheNamesPlace) {
    occupy(5);
    fs::create_symlink(candidate(5), candidate(0));
    auto created = cantora::createExclusive(candidate(0), 0600);
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error(), EEXIST);
}

} // namespace

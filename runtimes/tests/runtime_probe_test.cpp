#include "runtimes/runtime_probe.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace cantora::runtimes {
namespace {

namespace fs = std::filesystem;

// A fresh directory per test; PATH and the working directory are put back afterwards.
class RuntimeProbe : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        savedPath_ = path ? std::optional<std::string>(path) : std::nullopt;
        savedCwd_ = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "cantora-probe-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }

    void TearDown() override {
        fs::current_path(savedCwd_);
        if (savedPath_) {
            ::setenv("PATH", savedPath_->c_str(), 1);
        } else {
            ::unsetenv("PATH");
        }
        fs::remove_all(root_);
    }

    fs::path dir(const std::string& name) {
        fs::create_directories(root_ / name);
        return root_ / name;
    }

    static void touch(const fs::path& file) { std::ofstream(file) << "#!/bin/sh\n"; } // no executable bit

    static std::string probeJson() { return toJson(checkCpuAiRuntimes()).dump(); }

    fs::path root_;

  private:
    std::optional<std::string> savedPath_;
    fs::path savedCwd_;
};

TEST_F(RuntimeProbe, PathUnsetFindsNothing) {
    touch(dir("bin") / "open-fret");
    fs::current_path(root_ / "bin");
    ::unsetenv("PATH");
    EXPECT_EQ(probeJson(),
              R"({"basicPitchAvailable":false,"openFretAvailable":false,"deepFilterAvailable":false,)"
              R"("demucsCppAvailable":false,"llamaServerAvailable":false})");
}

TEST_F(RuntimeProbe, EmptyPathMeansTheCurrentDirectory) {
    touch(dir("here") / "open-fret");
    touch(dir("here") / "deepFilter.exe"); // no suffix is tried on this platform
    fs::current_path(root_ / "here");
    ::setenv("PATH", "", 1);
    EXPECT_EQ(probeJson(),
              R"({"basicPitchAvailable":false,"openFretAvailable":true,"deepFilterAvailable":false,)"
              R"("demucsCppAvailable":false,"llamaServerAvailable":false})");
}

TEST_F(RuntimeProbe, SecondNamesLinksAndEntriesAcrossThePath) {
    const fs::path a = dir("a");
    const fs::path b = dir("b");
    touch(a / "basicpitch");
    touch(b / "deepfilter");
    touch(b / "demucs.cpp");
    touch(root_ / "real-llama");
    fs::create_symlink(root_ / "real-llama", b / "llama-cli");
    fs::create_symlink(root_ / "missing-target", a / "open-fret"); // broken link
    ::setenv("PATH", (a.string() + ":" + (root_ / "no-such-dir").string() + ":" + b.string() + "/").c_str(),
             1);
    EXPECT_EQ(probeJson(),
              R"({"basicPitchAvailable":true,"openFretAvailable":false,"deepFilterAvailable":true,)"
              R"("demucsCppAvailable":true,"llamaServerAvailable":true})");
}

TEST_F(RuntimeProbe, DirectoryOfTheSameNameDoesNotCount) {
    const fs::path bin = dir("bin");
    fs::create_directory(bin / "demucs");
    fs::create_directory(bin / "demucs.cpp");
    fs::create_directory_symlink(bin / "demucs", bin / "llama-server");
    ::setenv("PATH", bin.c_str(), 1);
    EXPECT_FALSE(findOnPath("demucs"));
    EXPECT_FALSE(checkCpuAiRuntimes().demucsCppAvailable);
    EXPECT_FALSE(checkCpuAiRuntimes().llamaServerAvailable);

    // A regular file of that name further along PATH does count.
    touch(dir("later") / "demucs");
    ::setenv("PATH", (bin.string() + ":" + (root_ / "later").string()).c_str(), 1);
    EXPECT_TRUE(checkCpuAiRuntimes().demucsCppAvailable);

    touch(bin / "open-fret");
    EXPECT_TRUE(findOnPath("open-fret"));
    EXPECT_FALSE(findOnPath("Open-Fret")) << "names match case-sensitively here";
}

TEST(SearchPathRules, SplitEntries) {
    struct Case {
        std::string_view value;
        PathRule rule;
        std::vector<std::string> entries;
    };
    const std::vector<Case> cases = {
        {"", PathRule::Posix, {""}},
        {"/usr/bin:/bin", PathRule::Posix, {"/usr/bin", "/bin"}},
        {":/bin:", PathRule::Posix, {"", "/bin", ""}},
        {"/a::/b", PathRule::Posix, {"/a", "", "/b"}},
        {"/a\"b:c\"", PathRule::Posix, {"/a\"b", "c\""}},
        {"", PathRule::Windows, {""}},
        {R"(C:\bin;D:\tools)", PathRule::Windows, {R"(C:\bin)", R"(D:\tools)"}},
        {R"(;C:\bin;;)", PathRule::Windows, {"", R"(C:\bin)", "", ""}},
        {R"("C:\a;b";D:\x)", PathRule::Windows, {R"(C:\a;b)", R"(D:\x)"}},
        {R"(C:\"Program Files"\x)", PathRule::Windows, {R"(C:\Program Files\x)"}},
        {R"("unterminated;still one)", PathRule::Windows, {"unterminated;still one"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value));
        EXPECT_EQ(splitSearchPath(c.value, c.rule), c.entries);
    }
}

TEST(SearchPathRules, CandidatesPerEntry) {
    struct Case {
        std::string_view entry;
        std::string_view name;
        PathRule rule;
        std::vector<std::string> candidates;
    };
    const std::vector<Case> cases = {
        {"/usr/bin", "demucs", PathRule::Posix, {"/usr/bin/demucs"}},
        {"/usr/bin/", "demucs", PathRule::Posix, {"/usr/bin/demucs"}},
        {"", "demucs", PathRule::Posix, {"demucs"}},
        {R"(C:\bin)", "demucs.cpp", PathRule::Windows, {R"(C:\bin\demucs.cpp)", R"(C:\bin\demucs.cpp.exe)"}},
        {R"(C:\bin\)", "deepfilter", PathRule::Windows, {R"(C:\bin\deepfilter)", R"(C:\bin\deepfilter.exe)"}},
        {"C:/bin/", "llama-cli", PathRule::Windows, {"C:/bin/llama-cli", "C:/bin/llama-cli.exe"}},
        {"", "open-fret", PathRule::Windows, {"open-fret", "open-fret.exe"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " " + std::string(c.name));
        EXPECT_EQ(candidatePaths(c.entry, c.name, c.rule), c.candidates);
    }
}

TEST_F(RuntimeProbe, WindowsRuleOnRealFiles) {
    // Entries ending in "/" join without a backslash, so the rule runs against real files here too.
    const fs::path quoted = dir("a;b");
    touch(quoted / "deepfilter.exe");
    std::string value(1, '"');
    value += quoted.string() + "/\";" + (root_ / "elsewhere").string();
    EXPECT_TRUE(findOnSearchPath(value, "deepfilter", PathRule::Windows));
    EXPECT_FALSE(findOnSearchPath(value, "deepfilter", PathRule::Posix));
    EXPECT_FALSE(findOnSearchPath(std::nullopt, "deepfilter", PathRule::Windows));
}

TEST(RuntimeJson, MembersInOrderWithoutWhiteSpace) {
    EXPECT_EQ(toJson({true, false, true, false, true}).dump(),
              R"({"basicPitchAvailable":true,"openFretAvailable":false,"deepFilterAvailable":true,)"
              R"("demucsCppAvailable":false,"llamaServerAvailable":true})");
}

} // namespace
} // namespace cantora::runtimes

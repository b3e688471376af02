#include "archive/package_folders.hpp"
#include "archive/package_writer.hpp"
#include "audio/tests/map_takes.hpp"
#include "audio/tests/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sys/file.h>

namespace {

using namespace cantora::archive;
using cantora::testing::TempDir;
namespace fs = std::filesystem;

std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator{folder})
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PackageFolders, RemovesOnlyItsOwnLeftoversThatNoExportHolds) {
    TempDir downloads;
    const fs::path d = downloads.path();
    // Leftovers of killed exports, one with a payload inside.
    fs::create_directories(d / ".cantora-package-Ab3xZ9" / "data");
    std::ofstream{d / ".cantora-package-Ab3xZ9" / "data" / "take.wav"} << "samples";
    fs::create_directory(d / ".cantora-package-000000");
    // Everything else stays: near names, another program's folders, a plain file and a link of the
    // exact name, the user's own folders.
    for (const char* name : {".cantora-package-Ab3xZ", ".cantora-package-Ab3xZ90", "cantora-package-Ab3xZ9",
                             ".cantora-package-Ab3x.9", ".cantora-package-Ab3x/9", ".other-package-Ab3xZ9",
                             "chakrulo-archive"}) {
        fs::create_directories(d / name);
    }
    std::ofstream{d / ".cantora-package-file01"} << "not a folder";
    fs::create_directory(d / "target");
    fs::create_directory_symlink(d / "target", d / ".cantora-package-link01");
    // An export running right now (here or in another instance) holds its folder.
    auto running = createBuildingFolder(d);
    ASSERT_TRUE(running) << running.error();
    const std::string runningName = running->path.filename().string();
    EXPECT_TRUE(isBuildingFolderName(runningName)) << runningName;

    EXPECT_EQ(removeLeftoverBuildingFolders(d), 2u);
    auto expected = std::vector<std::string>{".cantora-package-Ab3x.9",
                                             ".cantora-package-Ab3xZ",
                                             ".cantora-package-Ab3xZ90",
                                             ".cantora-package-file01",
                                             ".cantora-package-link01",
                                             ".other-package-Ab3xZ9",
                                             "cantora-package-Ab3xZ9",
                                             "chakrulo-archive",
                                             "target",
                                             runningName};
    std::sort(expected.begin(), expected.end());
    auto got = entriesOf(d);
    // ".cantora-package-Ab3x/9" made a folder and a subfolder: its top entry is a near name too.
    got.erase(std::remove(got.begin(), got.end(), ".cantora-package-Ab3x"), got.end());
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(fs::exists(d / "target"));

    // Once the export lets go, its folder is a leftover like any other.
    running->lock = cantora::UniqueFd{};
    EXPECT_EQ(removeLeftoverBuildingFolders(d), 1u);
    EXPECT_FALSE(fs::exists(running->path));
}

TEST(PackageFolders, ExportsWithAnyTitleLengthAndClearsLeftoversFirst) {
    TempDir recorded;
    TempDir downloads;
    cantora::testing::MapTakes known;
    fs::create_directories(downloads.path() / ".cantora-package-k1LLed" / "data");
    // 300 characters, two bytes each: the final name is shortened by the download-name rules; the
    // building folder never carried it.
    std::string title;
    for (int i = 0; i < 300; ++i)
        title += "\xC3\xA9";
    const PackageRequest request{title + "-archive", title, "", R"({"@context":"x","@graph":[]})", {}, {}};
    const auto written = writePackage(request, known, downloads.path(), std::chrono::system_clock::now());
    ASSERT_TRUE(written) << errorText(written.error());
    EXPECT_LE(written->folder.filename().string().size(), 255u);
    EXPECT_EQ(entriesOf(downloads.path()), std::vector<std::string>{written->folder.filename().string()});
}

} // namespace

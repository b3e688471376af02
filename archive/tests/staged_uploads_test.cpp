#include "archive/archive_command.hpp"
#include "archive/staged_uploads.hpp"
#include "audio/tests/map_takes.hpp"
#include "audio/tests/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

using namespace cantora::archive;
using cantora::testing::TempDir;
namespace fs = std::filesystem;

std::string contentOf(const fs::path& file) {
    std::ifstream in{file, std::ios::binary};
    return {std::istreambuf_iterator<char>{in}, {}};
}

TEST(StagedUploads, AFileSentInPiecesIsPackagedByteForByteAndGoesWithItsOwner) {
    TempDir temp;
    TempDir downloads;
    fs::path folder;
    {
        StagedUploads uploads{temp.path()};
        std::string whole;
        std::string id;
        for (int piece = 0; piece < 3; ++piece) {
            const std::string bytes(1000 + piece, static_cast<char>('a' + piece));
            auto appended = uploads.append(id, bytes);
            ASSERT_TRUE(appended) << appended.error();
            if (!id.empty()) {
                EXPECT_EQ(*appended, id) << "every piece goes to the same upload";
            }
            id = *appended;
            whole += bytes;
        }
        const auto path = uploads.pathOf(id);
        ASSERT_TRUE(path);
        folder = path->parent_path();
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << "only the performer reads what the page sent";
        EXPECT_EQ(uploads.append("upload-99", "x").error(), "Unknown upload: upload-99");

        const nlohmann::json args = {
            {"folderName", "chakrulo-archive"},
            {"externalDescription", "Chakrulo"},
            {"crateMetadata", R"({"@context":"x","@graph":[]})"},
            {"files",
             {{{"name", "chakrulo.webm"}, {"upload", id}}, {{"name", "chakrulo.gp"}, {"base64", "R1A="}}}},
        };
        const auto lookup = [&uploads](const std::string& upload) { return uploads.pathOf(upload); };
        cantora::testing::MapTakes known;
        const auto answer =
            exportArchivePackageCommand(args, known, downloads.path(), cantora::unwatched(), lookup);
        ASSERT_TRUE(answer) << answer.error();
        const fs::path bag = answer->at("folder").get<std::string>();
        EXPECT_EQ(contentOf(bag / "data" / "chakrulo.webm"), whole);
        EXPECT_EQ(contentOf(bag / "data" / "chakrulo.gp"), "GP");

        // An upload nobody holds is refused, as any malformed file entry.
        auto unknown = args;
        unknown["files"][0]["upload"] = "upload-99";
        EXPECT_EQ(exportArchivePackageCommand(unknown, known, downloads.path(), cantora::unwatched(), lookup)
                      .error(),
                  "Invalid arguments for export_archive_package: files");

        uploads.discard(id);
        EXPECT_FALSE(fs::exists(*path));
        EXPECT_FALSE(uploads.pathOf(id));
    }
    EXPECT_FALSE(fs::exists(folder)) << "the folder goes with the uploads";
}

} // namespace

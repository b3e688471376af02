#include "common/error.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using namespace cantora;

// The texts the page shows, byte for byte: modules hand kinds upwards, and only this mapping words them.
TEST(ErrorText, EachKindReadsAsTheTextThePageHasAlwaysShown) {
    const struct {
        Error error;
        std::string_view text;
    } cases[] = {
        {{ErrorKind::FileSystem, {}, "Is a directory (os error 21)"}, "Is a directory (os error 21)"},
        {{ErrorKind::DigestUnavailable}, "the SHA-256 digest could not be started"},
        {{ErrorKind::TakeOpen, {}, "No such file or directory (os error 2)"},
         "Open WAV error: No such file or directory (os error 2)"},
        {{ErrorKind::TakeRead, {}, "Input/output error (os error 5)"},
         "Read WAV error: Input/output error (os error 5)"},
        {{ErrorKind::PackageArgument, "files"}, "Invalid arguments for export_archive_package: files"},
        {{ErrorKind::PackageNotBase64, "a.gp"}, "The bytes of a.gp are not base64"},
        {{ErrorKind::PackageNotPlainFileName, "../a.gp"},
         "Not a plain file name for the archive package: ../a.gp"},
        {{ErrorKind::PackageDuplicateName, "a.gp"},
         "Two files of the archive package have the same name: a.gp"},
        {{ErrorKind::PackageUnknownTake, "take-9"},
         "Not a take recorded or recovered by this program: take-9"},
        {{ErrorKind::PackageTakeUnreadable, "/t/a.wav", "Permission denied (os error 13)"},
         "Could not read the take /t/a.wav: Permission denied (os error 13)"},
        {{ErrorKind::PackageTakeChanged, "/t/a.wav"}, "Take changed since it was recorded: /t/a.wav"},
        {{ErrorKind::PackageFileUnwritable, "data/a.gp", "No space left on device (os error 28)"},
         "Could not write data/a.gp in the archive package: No space left on device (os error 28)"},
        {{ErrorKind::PackageFolderUnwritable, "/home/p/Downloads", "Read-only file system (os error 30)"},
         "Could not create the archive package in /home/p/Downloads: Read-only file system (os error 30)"},
        {{ErrorKind::PackageCrateIncomplete, {}, "the crate metadata has no @graph"},
         "The crate metadata cannot be completed: the crate metadata has no @graph"},
        {{ErrorKind::PackageFailed, {}, "std::bad_alloc"},
         "The archive package could not be written: std::bad_alloc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(error_text(c.error), c.text);
    }
}

} // namespace

#include "audio/sha256_file.hpp"
#include "audio/tests/temp_dir.hpp"
#include "audio/wav_writer.hpp"
#include "works/atomic_file.hpp"
#include "works/take_files.hpp"
#include "works/work_record.hpp"
#include "works/work_session.hpp"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace cantora::works {
namespace {

using testing::TempDir;
using Json = nlohmann::ordered_json;
constexpr std::string_view kTerms = "https://cantora.app/terms#";

WorkTake recordTake(const std::filesystem::path& folder, const std::string& name) {
    auto writer = WavWriter::create(folder / name, TakeFormat{1, 44100});
    std::vector<float> samples(4410, 0.25f);
    writer->writeFrames(samples);
    EXPECT_TRUE(writer->finalize());
    auto take = describeTakeFile(folder / name);
    take->sha256 = *sha256FileHex(folder / name);
    return *take;
}

void waitForFixity(const WorkSession& session) {
    for (int i = 0; i < 500; ++i) {
        bool pending = false;
        for (const auto& take : session.takes())
            pending = pending || take.fixity == Fixity::Pending;
        if (!pending)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

Json recordOnDisk(const std::filesystem::path& folder) {
    return Json::parse(*readWholeFile(folder / kRecordFileName));
}

TEST(WorkSession, TakesScoreAndStateLastAcrossReopeningAndTwoWindowsCannotShareAWork) {
    TempDir home;
    const auto root = home / "Cantora Studio";
    const std::string id = *createWork(root, "Chakrulo", 1'800'000'000);
    WorkSession session{std::string{kTerms}};
    auto opened = session.open(root, id, 1'800'000'000);
    ASSERT_TRUE(opened) << errorText(opened.error());
    EXPECT_EQ(opened->title, "Chakrulo");
    EXPECT_TRUE(opened->problems.empty());

    WorkSession otherWindow{std::string{kTerms}};
    EXPECT_EQ(errorText(otherWindow.open(root, id, 0).error()), "This work is open in another window.");

    WorkTake take = recordTake(session.folder(), "cantora-take-1797209852.wav");
    take.input = "Desk Line";
    ASSERT_TRUE(session.addTake(take));
    ASSERT_TRUE(session.saveScore("GP score bytes"));
    ASSERT_TRUE(session.savePageState(Json{{"cursor", {{"bar", 3}}}}));
    // The page's record lacks the take: the native side keeps it listed.
    Json pageRecord = newWorkRecord("Chakrulo", "2026-12-14");
    pageRecord["@graph"][1]["license"] = {{"@id", "#license"}};
    ASSERT_TRUE(session.saveRecord(pageRecord));
    Json record = recordOnDisk(session.folder());
    EXPECT_EQ(record["@graph"][1]["hasPart"][0]["@id"], take.fileName);
    EXPECT_EQ(record["@graph"][1]["license"]["@id"], "#license");
    ASSERT_TRUE(session.setKept(take.fileName, false));
    EXPECT_FALSE(session.setKept("other.wav", false));
    session.close();

    ASSERT_TRUE(otherWindow.open(root, id, 0));
    auto again = WorkSession{std::string{kTerms}}.open(root, id, 0);
    EXPECT_FALSE(again);
    otherWindow.close();
    auto reopened = session.open(root, id, 0);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->score, "GP score bytes");
    EXPECT_EQ(reopened->state["cursor"]["bar"], 3);
    waitForFixity(session);
    const auto takes = session.takes();
    ASSERT_EQ(takes.size(), 1u);
    EXPECT_EQ(takes[0].fixity, Fixity::Verified);
    EXPECT_FALSE(takes[0].take.kept);
    EXPECT_EQ(takes[0].take.sha256, take.sha256);
    EXPECT_EQ(takes[0].take.input, "Desk Line");
    EXPECT_EQ(errorText(session.require("other").error()), "No such work.");
    session.close();
    EXPECT_EQ(errorText(session.require(id).error()), "Open or create a work first.");
}

TEST(WorkSession, ATakeACrashLeftInTheFolderBecomesATakeOfTheWorkForGood) {
    TempDir home;
    const std::string id = *createWork(home.path(), "Chakrulo", 0);
    const WorkTake left = recordTake(home / id, "cantora-take-1797209852.wav");
    {
        WorkSession session{std::string{kTerms}};
        ASSERT_TRUE(session.open(home.path(), id, 0));
        const auto takes = session.takes();
        ASSERT_EQ(takes.size(), 1u);
        EXPECT_EQ(takes[0].take.origin, "recovered");
        EXPECT_EQ(takes[0].take.sha256, left.sha256);
    }
    // The next opening (the next start) still has it, now from the work's own files.
    WorkSession session{std::string{kTerms}};
    ASSERT_TRUE(session.open(home.path(), id, 0));
    ASSERT_EQ(session.takes().size(), 1u);
    EXPECT_EQ(recordOnDisk(home / id)["@graph"][1]["hasPart"][0]["@id"], left.fileName);
}

TEST(WorkSession, AFolderDeletedOrChangedBehindTheProgramGetsAClearTextAndKeepsWhatWasSaved) {
    TempDir home;
    const std::string id = *createWork(home.path(), "Chakrulo", 0);
    WorkSession session{std::string{kTerms}};
    ASSERT_TRUE(session.open(home.path(), id, 0));
    ASSERT_TRUE(session.saveScore("first"));
    // The record cannot be replaced (something not a file took its place): the score stays readable.
    std::filesystem::remove(home / id / kRecordFileName);
    std::filesystem::create_directory(home / id / kRecordFileName);
    auto failed = session.saveRecord(newWorkRecord("x", "2026-12-14"));
    ASSERT_FALSE(failed);
    EXPECT_TRUE(
        errorText(failed.error()).starts_with("The work could not be saved: ro-crate-metadata.json: "))
        << errorText(failed.error());
    EXPECT_EQ(*readWholeFile(home / id / kScoreFileName), "first");

    std::filesystem::rename(home / id, home / "moved away");
    auto gone = session.saveScore("second");
    ASSERT_FALSE(gone);
    EXPECT_EQ(errorText(gone.error()),
              "The work's folder was moved or deleted: " + (home / id).string() + ".");
    EXPECT_EQ(*readWholeFile(home / "moved away" / kScoreFileName), "first");
}

} // namespace
} // namespace cantora::works

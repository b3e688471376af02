#pragma once

#include "works/fixity_check.hpp"
#include "works/work_lock.hpp"
#include "works/work_store.hpp"
#include "works/work_take.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace cantora::works {

// What opening a work found.
struct OpenedWork {
    std::string workId;
    std::string title;
    std::filesystem::path folder;
    std::optional<nlohmann::ordered_json> record;
    std::optional<std::string> score;
    nlohmann::ordered_json state;
    std::vector<std::string> problems;
};

struct TakeWithFixity {
    WorkTake take;
    Fixity fixity = Fixity::Pending;
};

// The one open work of this window: its folder (locked while open), its record and state as last
// written, and the background fixity check of its takes. Every write goes to the folder by atomic
// replace; a failed write leaves the previous files as they were and answers why.
class WorkSession {
  public:
    explicit WorkSession(std::string vocabularyBase) : vocabularyBase_(std::move(vocabularyBase)) {}

    // Locks and reads the work, takes into it the take files its state does not list yet (a crash's
    // leftovers, fingerprinted now), and starts the fixity check. The previous work is closed first,
    // only once the new one is locked.
    std::expected<OpenedWork, Error> open(const std::filesystem::path& root, std::string_view workId,
                                          std::int64_t nowSeconds);
    void close();
    // The background fixity checks report through `reporter` (set before the first work opens).
    void setFixityReporter(FixityCheck::Reporter reporter) { fixity_.setReporter(std::move(reporter)); }

    bool isOpen() const;
    // The open work's identifier matches: errors WorkNotOpen or WorkUnknown.
    std::expected<void, Error> require(std::string_view workId) const;
    std::filesystem::path folder() const;
    std::string workId() const;

    std::expected<std::uint64_t, Error> saveScore(std::string_view bytes);
    std::expected<void, Error> saveRecord(nlohmann::ordered_json record);
    std::expected<void, Error> savePageState(nlohmann::ordered_json state);
    // A new take of the work: into the state and the record, and verified (its fingerprint was just
    // taken from the file).
    std::expected<void, Error> addTake(WorkTake take);
    std::expected<void, Error> setKept(const std::string& fileName, bool kept);
    std::expected<void, Error> markTempTakesOffered();
    bool tempTakesOffered() const;

    std::vector<TakeWithFixity> takes() const;
    // After the folder was renamed (the lock goes with the folder).
    void renamed(std::string workId, std::filesystem::path folder);

  private:
    std::expected<void, Error> writeRecordLocked();
    std::expected<void, Error> writeStateLocked();

    std::string vocabularyBase_;
    mutable std::mutex mutex_;
    std::optional<WorkLock> lock_;
    std::string workId_;
    std::filesystem::path folder_;
    nlohmann::ordered_json record_;
    WorkState state_;
    FixityCheck fixity_;
};

} // namespace cantora::works

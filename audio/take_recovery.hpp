#pragma once

#include "audio/wav_writer.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace cantora {

// How to repair a take file whose size fields do not describe it.
struct TakeRepair {
    TakeFormat format;
    std::uint32_t dataBytes = 0;             // the whole frames on disk, within the WAV size limit
    std::optional<std::uint64_t> truncateTo; // set when a partial frame trails the data
};

// Decides from a file's first 68 bytes and its length whether it is a take of this program that was
// left unfinished. Answers nothing for finished takes and for files that are not takes.
std::optional<TakeRepair> planTakeRepair(std::span<const unsigned char> header, std::uint64_t fileSize);

struct RecoveredTake {
    std::filesystem::path path;
    TakeFormat format;
    std::uint32_t dataBytes = 0;
    double seconds() const;
};

// Repairs, in place, the unfinished takes ("cantora-take-*.wav") that an earlier run left in the
// folder: the size fields are set to the whole frames on disk. Files are never deleted or renamed;
// a take another running process still writes (it holds the file's lock) and files of other users
// are left alone.
std::vector<RecoveredTake> recoverUnfinishedTakes(const std::filesystem::path& directory);

} // namespace cantora

#pragma once

#include "common/work_progress.hpp"
#include "works/work_take.hpp"

#include "common/error.hpp"

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace cantora::works {

// What an audio file holds, as the decoder reads it.
struct AudioFacts {
    std::string mediaType; // audio/wav, audio/flac, audio/ogg, audio/mpeg
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;
    double seconds = 0;
};

// Decodes the whole file with libsndfile to make sure it is audio of an accepted kind (WAV, FLAC, Ogg,
// MP3) and is whole. Errors are texts for the performer: not audio, or cut short.
std::expected<AudioFacts, Error> inspectRecording(const std::filesystem::path& file);

// Imports a recording into the work folder as a take: checked as audio, then copied byte for byte
// (never transcoded) under its own name (made unique), with the SHA-256 of the copy compared with the
// original's. A file larger than the free space is refused before anything is written; whatever fails,
// nothing is left in the folder. `progress` hears the fingerprint and the copy as one piece of work of
// twice the file's size, and may stop the copy (ImportCancelled).
std::expected<WorkTake, Error> importRecording(const std::filesystem::path& source,
                                               const std::filesystem::path& folder,
                                               WorkProgress& progress = unwatched());

} // namespace cantora::works

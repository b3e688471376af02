#pragma once

#include "audio/known_takes.hpp"
#include "audio/take_audio_stream.hpp"
#include "common/error.hpp"

#include <cstddef>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace cantora {

inline constexpr std::string_view kReadTakeAudioChunkCommand = "read_take_audio_chunk";
// Samples per chunk: 5 s by default (a call then holds the GTK main thread for tens of milliseconds),
// at most 30 s (2.6 MB of floats) so an answer stays bounded.
inline constexpr std::size_t kDefaultChunkSamples = 5 * kTranscriptionSampleRate;
inline constexpr std::size_t kMaxChunkSamples = 30 * kTranscriptionSampleRate;

// The command "read_take_audio_chunk": hands out a known take as mono float audio at 22,050 Hz, one
// bounded chunk per call.
//   args:   {"takeId": string, "offset": integer ≥ 0 (in output samples), "maxSamples"?: 1..661500}
//   answer: {"takeId", "sampleRate": 22050, "offset", "count", "totalSamples",
//            "samples": base64 of `count` little-endian float32, "done": bool}
// Reading in order (each offset the previous offset + count) continues the open stream; any other
// offset reopens the take and skips to it. One take's stream is kept open between calls.
class TakeAudioChunks {
  public:
    explicit TakeAudioChunks(const KnownTakes& takes) : takes_(takes) {}

    // Errors: ChunkMissingTakeId, ChunkBadOffset, ChunkBadMaxSamples, ChunkUnknownTake, ChunkTakeUnreadable.
    std::expected<nlohmann::ordered_json, Error> handle(const nlohmann::json& args);

  private:
    const KnownTakes& takes_;
    std::string openId_;
    std::optional<TakeAudioStream> stream_;
};

} // namespace cantora

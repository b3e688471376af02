#include "audio/take_audio_chunks.hpp"

#include "common/base64.hpp"

#include <bit>
#include <cstdint>
#include <optional>

namespace cantora {

namespace {

// A JSON whole number that is not negative (signed or unsigned in the parsed value).
std::optional<std::size_t> wholeNumber(const nlohmann::json& value) {
    if (value.is_number_unsigned())
        return value.get<std::size_t>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
        return static_cast<std::size_t>(value.get<std::int64_t>());
    return std::nullopt;
}

} // namespace

std::expected<nlohmann::ordered_json, Error> TakeAudioChunks::handle(const nlohmann::json& args) {
    static_assert(std::endian::native == std::endian::little, "chunks are sent as little-endian floats");
    if (!args.is_object() || !args.contains("takeId") || !args["takeId"].is_string())
        return std::unexpected(Error{ErrorKind::ChunkMissingTakeId});
    const std::string takeId = args["takeId"].get<std::string>();
    const auto offsetArg = wholeNumber(args.value("offset", nlohmann::json(0u)));
    if (!offsetArg)
        return std::unexpected(Error{ErrorKind::ChunkBadOffset});
    const std::size_t offset = *offsetArg;
    std::size_t maxSamples = kDefaultChunkSamples;
    if (args.contains("maxSamples")) {
        const auto m = wholeNumber(args["maxSamples"]);
        if (!m || *m == 0 || *m > kMaxChunkSamples)
            return std::unexpected(Error{ErrorKind::ChunkBadMaxSamples, std::to_string(kMaxChunkSamples)});
        maxSamples = *m;
    }

    const auto path = takes_.pathOf(takeId);
    if (!path)
        return std::unexpected(Error{ErrorKind::ChunkUnknownTake, takeId});

    if (!stream_ || openId_ != takeId || stream_->position() != offset) {
        stream_.reset();
        auto opened = TakeAudioStream::open(*path);
        if (!opened)
            return std::unexpected(Error{ErrorKind::ChunkTakeUnreadable, takeId, opened.error()});
        stream_.emplace(std::move(*opened));
        openId_ = takeId;
        // Skipping resamples from the start: a sinc resampler's output at an offset depends on the
        // input before it, and the page only reads in order except after a restart.
        while (stream_->position() < offset) {
            auto skipped = stream_->read(std::min(kMaxChunkSamples, offset - stream_->position()));
            if (!skipped)
                return std::unexpected(Error{ErrorKind::ChunkTakeUnreadable, takeId, skipped.error()});
            if (skipped->empty())
                break;
        }
    }

    auto samples = stream_->read(maxSamples);
    if (!samples) {
        const std::string error = samples.error();
        stream_.reset();
        return std::unexpected(Error{ErrorKind::ChunkTakeUnreadable, takeId, error});
    }
    const bool done = samples->size() < maxSamples;
    nlohmann::ordered_json answer;
    answer["takeId"] = takeId;
    answer["sampleRate"] = kTranscriptionSampleRate;
    answer["offset"] = offset;
    answer["count"] = samples->size();
    answer["totalSamples"] = std::max(stream_->totalSamples(), stream_->position());
    answer["samples"] = base64Encode(samples->data(), samples->size() * sizeof(float));
    answer["done"] = done;
    if (done)
        stream_.reset();
    return answer;
}

} // namespace cantora

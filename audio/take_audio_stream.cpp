#include "audio/take_audio_stream.hpp"

#include "audio/wav_layout.hpp"
#include "common/little_endian.hpp"
#include "common/os_error.hpp"

#include <samplerate.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace cantora {

namespace {

// Frames read from the file per refill: 8192 frames of up to 8 channels stay under 256 KiB.
constexpr std::size_t kReadFrames = 8192;

bool readExact(std::FILE* f, void* into, std::size_t n) {
    return std::fread(into, 1, n, f) == n;
}

} // namespace

void TakeAudioStream::ConverterDeleter::operator()(SRC_STATE_tag* state) const {
    src_delete(state);
}

TakeAudioStream::TakeAudioStream(TakeAudioStream&&) noexcept = default;
TakeAudioStream& TakeAudioStream::operator=(TakeAudioStream&&) noexcept = default;
TakeAudioStream::~TakeAudioStream() = default;

std::expected<TakeAudioStream, std::string> TakeAudioStream::open(const std::filesystem::path& path) {
    TakeAudioStream s;
    s.file_.reset(std::fopen(path.c_str(), "rb"));
    if (!s.file_)
        return std::unexpected(osErrorText(errno));
    std::FILE* f = s.file_.get();

    std::array<unsigned char, 12> riff{};
    if (!readExact(f, riff.data(), riff.size()) || std::memcmp(riff.data(), "RIFF", 4) != 0 ||
        std::memcmp(riff.data() + wav_layout::kWaveId, "WAVE", 4) != 0)
        return std::unexpected("Not a WAV file");

    bool haveFormat = false;
    for (;;) {
        std::array<unsigned char, 8> header{};
        if (!readExact(f, header.data(), header.size()))
            return std::unexpected("The WAV file has no data chunk");
        const std::uint32_t size = little_endian::get<std::uint32_t>(header.data() + 4);
        if (std::memcmp(header.data(), "fmt ", 4) == 0) {
            if (size < 16 || size > 64)
                return std::unexpected("The WAV file's format chunk is malformed");
            std::array<unsigned char, 64> fmt{};
            if (!readExact(f, fmt.data(), size + (size & 1u)))
                return std::unexpected("The WAV file's format chunk is malformed");
            const WavFormatChunk chunk = readWavFormatChunk(std::span(fmt.data(), size));
            s.channels_ = chunk.channels;
            s.rate_ = chunk.sampleRate;
            if (chunk.sampleTag != wav_layout::kFormatFloat || chunk.bitsPerSample != 32)
                return std::unexpected(chunk.sampleTag == wav_layout::kFormatPcm
                                           ? "The take is integer PCM; 32-bit float is expected"
                                           : "The take is not 32-bit float audio");
            if (s.channels_ == 0 || s.channels_ > 32 || s.rate_ < 1000 || s.rate_ > 768000)
                return std::unexpected("The WAV file's channel count or rate is out of range");
            haveFormat = true;
        } else if (std::memcmp(header.data(), "data", 4) == 0) {
            if (!haveFormat)
                return std::unexpected("The WAV file's data comes before its format");
            s.framesLeft_ = size / (kWavBytesPerSample * s.channels_);
            break;
        } else if (std::fseek(f, static_cast<long>(size + (size & 1u)), SEEK_CUR) != 0) {
            return std::unexpected("The WAV file has no data chunk");
        }
    }

    s.ratio_ = static_cast<double>(kTranscriptionSampleRate) / s.rate_;
    s.totalSamples_ = static_cast<std::size_t>(std::llround(static_cast<double>(s.framesLeft_) * s.ratio_));
    int error = 0;
    // The fastest sinc converter keeps 80 % of the band (to 8.8 kHz here), far above the model's top note,
    // and costs the GTK main thread about half of what the medium one does per chunk.
    s.converter_.reset(src_new(SRC_SINC_FASTEST, 1, &error));
    if (!s.converter_)
        return std::unexpected(std::string("Resampler: ") + src_strerror(error));
    return s;
}

std::expected<void, std::string> TakeAudioStream::fillMono() {
    mono_.erase(mono_.begin(), mono_.begin() + static_cast<std::ptrdiff_t>(monoUsed_));
    monoUsed_ = 0;
    const std::size_t frames = static_cast<std::size_t>(std::min<std::uint64_t>(framesLeft_, kReadFrames));
    std::vector<float> interleaved(frames * channels_);
    const std::size_t got = std::fread(interleaved.data(), sizeof(float) * channels_, frames, file_.get());
    if (got < frames && std::ferror(file_.get()))
        return std::unexpected(osErrorText(errno));
    framesLeft_ = got < frames ? 0 : framesLeft_ - got;
    inputEnded_ = framesLeft_ == 0;
    // Equal-weight mix: a take recorded in stereo from a mono source keeps its level.
    const float scale = 1.0f / static_cast<float>(channels_);
    for (std::size_t i = 0; i < got; ++i) {
        float sum = 0.0f;
        for (std::size_t c = 0; c < channels_; ++c)
            sum += interleaved[i * channels_ + c];
        mono_.push_back(sum * scale);
    }
    return {};
}

std::expected<std::vector<float>, std::string> TakeAudioStream::read(std::size_t maxSamples) {
    std::vector<float> out;
    out.reserve(std::min(maxSamples, totalSamples_ > position_ ? totalSamples_ - position_ : std::size_t{0}) +
                64);
    std::vector<float> block(4096);
    while (out.size() < maxSamples && !outputEnded_) {
        if (monoUsed_ == mono_.size() && !inputEnded_) {
            if (auto filled = fillMono(); !filled)
                return std::unexpected(filled.error());
        }
        SRC_DATA data{};
        data.data_in = mono_.data() + monoUsed_;
        data.input_frames = static_cast<long>(mono_.size() - monoUsed_);
        data.data_out = block.data();
        data.output_frames = static_cast<long>(std::min(block.size(), maxSamples - out.size()));
        data.src_ratio = ratio_;
        data.end_of_input = inputEnded_ ? 1 : 0;
        if (const int error = src_process(converter_.get(), &data); error != 0)
            return std::unexpected(std::string("Resampler: ") + src_strerror(error));
        monoUsed_ += static_cast<std::size_t>(data.input_frames_used);
        out.insert(out.end(), block.begin(), block.begin() + data.output_frames_gen);
        if (inputEnded_ && monoUsed_ == mono_.size() && data.output_frames_gen == 0)
            outputEnded_ = true;
    }
    position_ += out.size();
    return out;
}

} // namespace cantora

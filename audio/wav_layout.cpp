#include "audio/wav_layout.hpp"

#include "common/little_endian.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace cantora {

namespace {

using namespace wav_layout;

void put_u16(unsigned char* at, std::uint16_t value) {
    little_endian::put(at, value);
}

void put_u32(unsigned char* at, std::uint32_t value) {
    little_endian::put(at, value);
}

std::uint16_t u16_at(std::span<const unsigned char> b, std::size_t at) {
    return little_endian::get<std::uint16_t>(b.subspan(at, 2).data());
}

std::uint32_t u32_at(std::span<const unsigned char> b, std::size_t at) {
    return little_endian::get<std::uint32_t>(b.subspan(at, 4).data());
}

} // namespace

std::array<unsigned char, kWavHeaderSize> wav_header(TakeFormat format) {
    std::array<unsigned char, kWavHeaderSize> h{};
    unsigned char* p = h.data();
    unsigned char* fmt = p + kFormatBody;
    std::memcpy(p + kRiffId, "RIFF", 4);
    put_u32(p + kRiffSize, 0);
    std::memcpy(p + kWaveId, "WAVE", 4);
    std::memcpy(p + kFormatId, "fmt ", 4);
    put_u32(p + kFormatSize, kExtensibleFormatSize);
    put_u16(fmt + kFormatTag, kFormatExtensible);
    put_u16(fmt + kChannels, format.channels);
    put_u32(fmt + kSampleRate, format.sampleRate);
    put_u32(fmt + kByteRate, format.sampleRate * format.channels * kWavBytesPerSample);
    put_u16(fmt + kBlockAlign, static_cast<std::uint16_t>(format.channels * kWavBytesPerSample));
    put_u16(fmt + kBitsPerSample, 32);
    put_u16(fmt + kExtensionSize, 22);
    put_u16(fmt + kValidBits, 32);
    const unsigned maskBits = std::min<unsigned>(format.channels, 18);
    put_u32(fmt + kChannelMask, maskBits == 0 ? 0 : static_cast<std::uint32_t>((1u << maskBits) - 1));
    static constexpr unsigned char kIeeeFloatSubFormat[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                              0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    std::memcpy(fmt + kSubFormat, kIeeeFloatSubFormat, sizeof kIeeeFloatSubFormat);
    std::memcpy(p + kDataId, "data", 4);
    put_u32(p + kDataSize, 0);
    return h;
}

std::uint32_t max_wav_data_bytes(std::uint16_t channels) {
    const std::uint32_t frame = std::max<std::uint32_t>(1, channels) * kWavBytesPerSample;
    const std::uint32_t bound = std::numeric_limits<std::uint32_t>::max() - kWavHeaderBytesAfterRiffSize;
    return bound / frame * frame;
}

WavFormatChunk read_wav_format_chunk(std::span<const unsigned char> body) {
    WavFormatChunk chunk;
    chunk.tag = u16_at(body, kFormatTag);
    chunk.sampleTag = chunk.tag;
    if (chunk.tag == kFormatExtensible && body.size() >= kExtensibleFormatSize)
        chunk.sampleTag = u16_at(body, kSubFormat);
    chunk.channels = u16_at(body, kChannels);
    chunk.sampleRate = u32_at(body, kSampleRate);
    chunk.blockAlign = u16_at(body, kBlockAlign);
    chunk.bitsPerSample = u16_at(body, kBitsPerSample);
    return chunk;
}

std::optional<TakeHeader> read_take_header(std::span<const unsigned char> header) {
    if (header.size() < kWavHeaderSize)
        return std::nullopt;
    const auto is = [&](std::size_t at, const char* text) {
        return std::memcmp(header.data() + at, text, 4) == 0;
    };
    const WavFormatChunk fmt = read_wav_format_chunk(header.subspan(kFormatBody, kExtensibleFormatSize));
    if (!is(kRiffId, "RIFF") || !is(kWaveId, "WAVE") || !is(kFormatId, "fmt ") ||
        u32_at(header, kFormatSize) != kExtensibleFormatSize || fmt.tag != kFormatExtensible ||
        !is(kDataId, "data") || fmt.channels == 0 || fmt.blockAlign != fmt.channels * kWavBytesPerSample ||
        fmt.bitsPerSample != 32)
        return std::nullopt;
    return TakeHeader{{fmt.channels, fmt.sampleRate}, u32_at(header, kRiffSize), u32_at(header, kDataSize)};
}

} // namespace cantora

#include "audio/wav_layout.hpp"

#include "common/little_endian.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace cantora {

namespace {

using namespace wav_layout;

void putU16(unsigned char* at, std::uint16_t value) {
    little_endian::put(at, value);
}

void putU32(unsigned char* at, std::uint32_t value) {
    little_endian::put(at, value);
}

std::uint16_t u16At(std::span<const unsigned char> b, std::size_t at) {
    return little_endian::get<std::uint16_t>(b.subspan(at, 2).data());
}

std::uint32_t u32At(std::span<const unsigned char> b, std::size_t at) {
    return little_endian::get<std::uint32_t>(b.subspan(at, 4).data());
}

} // namespace

std::array<unsigned char, kWavHeaderSize> wavHeader(TakeFormat format) {
    std::array<unsigned char, kWavHeaderSize> h{};
    unsigned char* p = h.data();
    unsigned char* fmt = p + kFormatBody;
    std::memcpy(p + kRiffId, "RIFF", 4);
    putU32(p + kRiffSize, 0);
    std::memcpy(p + kWaveId, "WAVE", 4);
    std::memcpy(p + kFormatId, "fmt ", 4);
    putU32(p + kFormatSize, kExtensibleFormatSize);
    putU16(fmt + kFormatTag, kFormatExtensible);
    putU16(fmt + kChannels, format.channels);
    putU32(fmt + kSampleRate, format.sampleRate);
    putU32(fmt + kByteRate, format.sampleRate * format.channels * kWavBytesPerSample);
    putU16(fmt + kBlockAlign, static_cast<std::uint16_t>(format.channels * kWavBytesPerSample));
    putU16(fmt + kBitsPerSample, 32);
    putU16(fmt + kExtensionSize, 22);
    putU16(fmt + kValidBits, 32);
    const unsigned maskBits = std::min<unsigned>(format.channels, 18);
    putU32(fmt + kChannelMask, maskBits == 0 ? 0 : static_cast<std::uint32_t>((1u << maskBits) - 1));
    static constexpr unsigned char kIeeeFloatSubFormat[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                              0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    std::memcpy(fmt + kSubFormat, kIeeeFloatSubFormat, sizeof kIeeeFloatSubFormat);
    std::memcpy(p + kDataId, "data", 4);
    putU32(p + kDataSize, 0);
    return h;
}

std::uint32_t maxWavDataBytes(std::uint16_t channels) {
    const std::uint32_t frame = std::max<std::uint32_t>(1, channels) * kWavBytesPerSample;
    const std::uint32_t bound = std::numeric_limits<std::uint32_t>::max() - kWavHeaderBytesAfterRiffSize;
    return bound / frame * frame;
}

WavFormatChunk readWavFormatChunk(std::span<const unsigned char> body) {
    WavFormatChunk chunk;
    chunk.tag = u16At(body, kFormatTag);
    chunk.sampleTag = chunk.tag;
    if (chunk.tag == kFormatExtensible && body.size() >= kExtensibleFormatSize)
        chunk.sampleTag = u16At(body, kSubFormat);
    chunk.channels = u16At(body, kChannels);
    chunk.sampleRate = u32At(body, kSampleRate);
    chunk.blockAlign = u16At(body, kBlockAlign);
    chunk.bitsPerSample = u16At(body, kBitsPerSample);
    return chunk;
}

std::optional<TakeHeader> readTakeHeader(std::span<const unsigned char> header) {
    if (header.size() < kWavHeaderSize)
        return std::nullopt;
    const auto is = [&](std::size_t at, const char* text) {
        return std::memcmp(header.data() + at, text, 4) == 0;
    };
    const WavFormatChunk fmt = readWavFormatChunk(header.subspan(kFormatBody, kExtensibleFormatSize));
    if (!is(kRiffId, "RIFF") || !is(kWaveId, "WAVE") || !is(kFormatId, "fmt ") ||
        u32At(header, kFormatSize) != kExtensibleFormatSize || fmt.tag != kFormatExtensible ||
        !is(kDataId, "data") || fmt.channels == 0 || fmt.blockAlign != fmt.channels * kWavBytesPerSample ||
        fmt.bitsPerSample != 32)
        return std::nullopt;
    return TakeHeader{{fmt.channels, fmt.sampleRate}, u32At(header, kRiffSize), u32At(header, kDataSize)};
}

} // namespace cantora

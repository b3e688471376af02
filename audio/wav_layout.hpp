#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The layout of a take file: a 68-byte RIFF/WAVE header (an extensible format chunk naming the IEEE
// float sub-format, then the data chunk's header) followed by interleaved 32-bit float samples. Every
// part of the program that reads or writes a take's header goes through this file.
namespace cantora {

// Format of a take file: interleaved 32-bit IEEE float samples.
struct TakeFormat {
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
};

inline constexpr std::size_t kWavHeaderSize = 68;
inline constexpr std::uint32_t kWavBytesPerSample = 4;
// RIFF size = data size + the 60 header bytes after the RIFF size field.
inline constexpr std::uint32_t kWavHeaderBytesAfterRiffSize = 60;

// Where the fields of a take's header lie.
namespace wav_layout {
inline constexpr std::size_t kRiffId = 0;
inline constexpr std::size_t kRiffSize = 4;
inline constexpr std::size_t kWaveId = 8;
inline constexpr std::size_t kFormatId = 12;
inline constexpr std::size_t kFormatSize = 16;
inline constexpr std::size_t kFormatBody = 20; // the format chunk's body, laid out as below
inline constexpr std::size_t kDataId = 60;
inline constexpr std::size_t kDataSize = 64;
// The extensible format chunk's body size, as a take writes it.
inline constexpr std::uint32_t kExtensibleFormatSize = 40;

// Fields within a format chunk's body (plain, or extensible from `kValidBits` on).
inline constexpr std::size_t kFormatTag = 0;
inline constexpr std::size_t kChannels = 2;
inline constexpr std::size_t kSampleRate = 4;
inline constexpr std::size_t kByteRate = 8;
inline constexpr std::size_t kBlockAlign = 12;
inline constexpr std::size_t kBitsPerSample = 14;
inline constexpr std::size_t kExtensionSize = 16;
inline constexpr std::size_t kValidBits = 18;
inline constexpr std::size_t kChannelMask = 20;
inline constexpr std::size_t kSubFormat = 24; // a GUID whose first two bytes are the sub-format's tag

inline constexpr std::uint16_t kFormatPcm = 1;
inline constexpr std::uint16_t kFormatFloat = 3;
inline constexpr std::uint16_t kFormatExtensible = 0xFFFE;
} // namespace wav_layout

// The header as a new take starts: both size fields 0 until finalisation.
std::array<unsigned char, kWavHeaderSize> wavHeader(TakeFormat format);

// The largest data size a take of this format may reach: both size fields are 32-bit, and the RIFF
// size is the data size + 60, so the data stops at the last whole frame below that bound.
std::uint32_t maxWavDataBytes(std::uint16_t channels);

// A format chunk's fields, read from its body (16 bytes or more).
struct WavFormatChunk {
    std::uint16_t tag = 0;       // as written: the extensible chunk's own tag stays 0xFFFE
    std::uint16_t sampleTag = 0; // the samples' format: the sub-format's tag for an extensible chunk
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
};
WavFormatChunk readWavFormatChunk(std::span<const unsigned char> body);

// The header of a take of this program, as read back.
struct TakeHeader {
    TakeFormat format;
    std::uint32_t riffSize = 0;
    std::uint32_t dataSize = 0;
};

// Reads a file's first 68 bytes as a take's header; nothing when they are not one.
std::optional<TakeHeader> readTakeHeader(std::span<const unsigned char> header);

} // namespace cantora

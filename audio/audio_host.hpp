#pragma once

#include "common/error.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cantora {

// Sample formats an audio input may deliver natively.
enum class SampleFormat { I8, I16, I24, I32, I64, U8, U16, U32, U64, F32, F64 };

std::string_view sampleFormatName(SampleFormat format);

// A device's default input configuration.
struct InputConfig {
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    SampleFormat format = SampleFormat::F32;
};

// What a stream is opened with; the buffer size is always the layer's default.
struct StreamConfig {
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
};

// One capture device, as the backend identifies it.
struct AudioDevice {
    std::string id;
};

// Data callbacks receive whole frames of interleaved samples, one buffer at a time, in time order.
using F32DataCallback = std::function<void(std::span<const float>)>;
using I16DataCallback = std::function<void(std::span<const std::int16_t>)>;
using DataCallback = std::variant<F32DataCallback, I16DataCallback>;
using ErrorCallback = std::function<void(const Error&)>;
// A stretch of the recording that the layer lost (a hole in the record stream): that many frames of
// time passed without samples. Called in time order between data callbacks.
using GapCallback = std::function<void(std::uint64_t frames)>;

// A capture stream. All callbacks run on a capture thread that belongs to the stream. Destroying the
// stream releases it: capture stops and the destructor waits for the capture thread to end, so no
// callback runs afterwards. Never destroy a stream from inside one of its callbacks.
class InputStream {
  public:
    virtual ~InputStream() = default;
    virtual std::expected<void, Error> play() = 0;
};

// The audio input layer.
class AudioHost {
  public:
    virtual ~AudioHost() = default;
    virtual std::optional<AudioDevice> defaultInputDevice() = 0;
    // The active capture devices in the system's order.
    virtual std::expected<std::vector<AudioDevice>, Error> inputDevices() = 0;
    // The friendly name.
    virtual std::expected<std::string, Error> deviceName(const AudioDevice& device) = 0;
    virtual std::expected<InputConfig, Error> defaultInputConfig(const AudioDevice& device) = 0;
    // The sample type of the data callback (F32 or I16) is the one the stream delivers.
    virtual std::expected<std::unique_ptr<InputStream>, Error>
    buildInputStream(const AudioDevice& device, const StreamConfig& config, DataCallback onData,
                     ErrorCallback onError, GapCallback onGap) = 0;
};

} // namespace cantora

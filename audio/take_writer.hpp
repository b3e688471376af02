#pragma once

#include "audio/wav_writer.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

namespace cantora {

// The take's writer, shared (by std::shared_ptr, whose count is atomic) between the running take's
// record and the capture thread's data callback. The writer is present from the file's creation until
// stop takes it out to finalise it; if the last reference goes while it is still inside, the writer's
// destructor writes the sizes and closes the file.
struct SharedWavWriter {
    std::mutex lock;
    std::optional<WavWriter> writer;
};

// Data callbacks: append a buffer of samples as 32-bit floats under the writer lock. A sample that
// cannot be written is lost and not counted; the next one is written as usual.
void append_f32_samples(SharedWavWriter& shared, std::span<const float> samples);
void append_i16_samples(SharedWavWriter& shared, std::span<const std::int16_t> samples);

// 16-bit samples scale by 32767, not 32768, without clamping: -32768 becomes about -1.0000305.
inline float i16_to_f32(std::int16_t sample) {
    return static_cast<float>(sample) / 32767.0f;
}

} // namespace cantora

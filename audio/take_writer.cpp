#include "audio/take_writer.hpp"

namespace cantora {

void append_f32_samples(SharedWavWriter& shared, std::span<const float> samples) {
    std::lock_guard guard(shared.lock);
    // A full take refuses every sample: skip the whole buffer rather than fail sample by sample.
    if (!shared.writer || shared.writer->reached_size_limit())
        return;
    for (float sample : samples)
        (void)shared.writer->write_sample(sample);
}

void append_i16_samples(SharedWavWriter& shared, std::span<const std::int16_t> samples) {
    std::lock_guard guard(shared.lock);
    // A full take refuses every sample: skip the whole buffer rather than fail sample by sample.
    if (!shared.writer || shared.writer->reached_size_limit())
        return;
    for (std::int16_t sample : samples)
        (void)shared.writer->write_sample(i16_to_f32(sample));
}

} // namespace cantora

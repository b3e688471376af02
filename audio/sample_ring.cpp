#include "audio/sample_ring.hpp"

#include <algorithm>
#include <cstring>

namespace cantora {

SampleRing::SampleRing(std::size_t capacity)
    : capacity_(std::max<std::size_t>(1, capacity)), data_(std::make_unique<float[]>(capacity_)) {}

std::size_t SampleRing::freeSpace() const {
    return capacity_ - (written_.load(std::memory_order_relaxed) - read_.load(std::memory_order_acquire));
}

std::size_t SampleRing::available() const {
    return written_.load(std::memory_order_acquire) - read_.load(std::memory_order_relaxed);
}

template <typename Fill> std::size_t SampleRing::produce(std::size_t count, Fill fill) {
    const std::size_t head = written_.load(std::memory_order_relaxed);
    const std::size_t n = std::min(count, freeSpace());
    const std::size_t at = head % capacity_;
    const std::size_t first = std::min(n, capacity_ - at);
    fill(data_.get() + at, 0, first);
    fill(data_.get(), first, n - first);
    written_.store(head + n, std::memory_order_release);
    return n;
}

std::size_t SampleRing::write(std::span<const float> samples) {
    return produce(samples.size(), [&](float* to, std::size_t from, std::size_t n) {
        if (n > 0)
            std::memcpy(to, samples.data() + from, n * sizeof(float));
    });
}

std::size_t SampleRing::writeZeros(std::size_t count) {
    return produce(count, [](float* to, std::size_t, std::size_t n) { std::fill_n(to, n, 0.0f); });
}

std::size_t SampleRing::read(std::span<float> out) {
    const std::size_t tail = read_.load(std::memory_order_relaxed);
    const std::size_t n = std::min(out.size(), available());
    const std::size_t at = tail % capacity_;
    const std::size_t first = std::min(n, capacity_ - at);
    std::memcpy(out.data(), data_.get() + at, first * sizeof(float));
    std::memcpy(out.data() + first, data_.get(), (n - first) * sizeof(float));
    read_.store(tail + n, std::memory_order_release);
    return n;
}

} // namespace cantora

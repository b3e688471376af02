#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <span>

namespace cantora {

// A lock-free ring of samples between exactly one producer thread and one consumer thread. Neither
// side ever blocks or allocates: a write that does not fit is cut short and the caller decides what
// was lost.
class SampleRing {
  public:
    explicit SampleRing(std::size_t capacity);

    // Producer: copies as many leading samples as fit; answers how many.
    std::size_t write(std::span<const float> samples);
    // Producer: appends up to `count` zero samples; answers how many.
    std::size_t writeZeros(std::size_t count);
    // Producer: room left for samples.
    std::size_t freeSpace() const;

    // Consumer: moves up to out.size() samples out; answers how many.
    std::size_t read(std::span<float> out);
    // Consumer: samples waiting.
    std::size_t available() const;

    std::size_t capacity() const { return capacity_; }

  private:
    template <typename Fill> std::size_t produce(std::size_t count, Fill fill);

    std::size_t capacity_;
    std::unique_ptr<float[]> data_;
    // Running totals, never wrapped in practice (64-bit): their difference is the fill level.
    alignas(64) std::atomic<std::size_t> written_{0};
    alignas(64) std::atomic<std::size_t> read_{0};
};

} // namespace cantora

#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace cantora {

// Turns a record stream's fragments, which may end inside a frame, and its holes (stretches of time
// without samples) into whole frames and gap lengths, keeping every byte's place in time: a frame cut
// by a fragment's end is completed by the next fragment, and a frame cut by a hole is completed with
// zeros. Whole frames go to `frames(bytes, size)`, whole frames of a hole to `gap(frameCount)`.
class FrameAssembler {
  public:
    explicit FrameAssembler(std::size_t frameBytes) : frameBytes_(std::max<std::size_t>(1, frameBytes)) {}

    template <typename Frames> void data(const unsigned char* bytes, std::size_t size, Frames&& frames) {
        const std::size_t used = completePartial(
            size, frames, [&](std::size_t n) { partial_.insert(partial_.end(), bytes, bytes + n); });
        bytes += used;
        size -= used;
        const std::size_t whole = size / frameBytes_ * frameBytes_;
        if (whole > 0)
            frames(bytes, whole);
        partial_.insert(partial_.end(), bytes + whole, bytes + size);
    }

    template <typename Frames, typename Gap> void hole(std::size_t size, Frames&& frames, Gap&& gap) {
        size -= completePartial(size, frames, [&](std::size_t n) { partial_.insert(partial_.end(), n, 0); });
        if (size / frameBytes_ > 0)
            gap(static_cast<std::uint64_t>(size / frameBytes_));
        partial_.insert(partial_.end(), size % frameBytes_, 0);
    }

  private:
    // Fills a started frame from the next `size` bytes; answers how many it used.
    template <typename Frames, typename Append>
    std::size_t completePartial(std::size_t size, Frames& frames, Append append) {
        if (partial_.empty())
            return 0;
        const std::size_t n = std::min(frameBytes_ - partial_.size(), size);
        append(n);
        if (partial_.size() == frameBytes_) {
            frames(partial_.data(), partial_.size());
            partial_.clear();
        }
        return n;
    }

    std::size_t frameBytes_;
    std::vector<unsigned char> partial_;
};

} // namespace cantora

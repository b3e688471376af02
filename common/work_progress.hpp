#pragma once

#include <cstdint>

namespace cantora {

// Told how far a long piece of work (a fingerprint, a copy) has come; answers whether it may go on.
class WorkProgress {
  public:
    virtual ~WorkProgress() = default;
    // `done` of `total` bytes so far. False: stop now and leave nothing behind.
    virtual bool advance(std::uint64_t done, std::uint64_t total) = 0;
};

// Work nobody watches or stops.
inline WorkProgress& unwatched() {
    struct Unwatched final : WorkProgress {
        bool advance(std::uint64_t, std::uint64_t) override { return true; }
    };
    static Unwatched none;
    return none;
}

} // namespace cantora

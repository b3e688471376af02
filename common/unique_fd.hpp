#pragma once

#include <unistd.h>
#include <utility>

namespace cantora {

// An open file descriptor, closed on every path.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other)
            (void)reset(std::exchange(other.fd_, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { (void)reset(); }

    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int release() noexcept { return std::exchange(fd_, -1); }
    // Closes now and answers close()'s result, so a failing close (a delayed write error) is seen.
    int close() noexcept { return reset(); }

  private:
    int reset(int next = -1) noexcept {
        const int previous = std::exchange(fd_, next);
        return previous >= 0 ? ::close(previous) : 0;
    }

    int fd_ = -1;
};

} // namespace cantora

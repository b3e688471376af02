#pragma once

#include "common/unique_fd.hpp"

#include "common/error.hpp"

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace cantora::works {

// An exclusive advisory lock on a work folder, held on the folder's own descriptor, so a second window
// or program cannot write the same work. Released when dropped (or when the process ends).
class WorkLock {
  public:
    // Errors: WorkOpenElsewhere when another holder has it; otherwise the file system's.
    static std::expected<WorkLock, Error> acquire(const std::filesystem::path& folder);

    // The locked folder's descriptor: still names the folder after it was renamed behind our back.
    int fd() const { return fd_.get(); }

  private:
    explicit WorkLock(UniqueFd fd) : fd_(std::move(fd)) {}
    UniqueFd fd_;
};

} // namespace cantora::works

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// HTTP Range requests over a file of known size (the app origin serving a take to the page's audio
// element, which seeks with them).
namespace cantora::origin {

struct RangeAnswer {
    unsigned status = 200;    // 200 (whole file), 206 (one range) or 416 (nothing satisfiable)
    std::uint64_t offset = 0; // first byte sent
    std::uint64_t length = 0; // bytes sent
    std::string contentRange; // the Content-Range header's value; empty with 200
};

// The answer to a request with the given Range header (none: the whole file). One "bytes=" range is
// honoured: "a-b" (b cut to the end), "a-" and the suffix "-n"; a range starting past the end, or an
// empty suffix, is unsatisfiable (416, "bytes */size"). A header of another unit, of several ranges or
// that does not parse is ignored and the whole file is sent, as HTTP allows.
RangeAnswer answerRange(std::optional<std::string_view> rangeHeader, std::uint64_t size);

} // namespace cantora::origin

// The repair plan for a take file left unfinished: a header of any bytes and any file length must give
// either nothing or a plan that stays inside the file and describes whole frames.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "audio/take_recovery.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first eight bytes give the file's length; the rest is the header as read from the disk.
    if (size < 8)
        return 0;
    std::uint64_t fileSize = 0;
    std::memcpy(&fileSize, data, sizeof fileSize);
    const std::span<const unsigned char> header(data + 8, size - 8);
    const auto plan = cantora::planTakeRepair(header, fileSize);
    if (!plan)
        return 0;
    const std::uint64_t frameBytes =
        static_cast<std::uint64_t>(plan->format.channels) * 4u; // 32-bit float samples
    if (frameBytes == 0 || plan->dataBytes % frameBytes != 0)
        std::abort();
    const std::uint64_t kept = plan->truncateTo.value_or(fileSize);
    if (kept > fileSize || plan->dataBytes + std::uint64_t{68} > kept)
        std::abort();
    return 0;
}

#include "audio/os_error.hpp"

#include <cstring>
#include <string_view>

namespace cantora {

std::string os_error_text(int code) {
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer; it is thread-safe either way.
    const char* message = strerror_r(code, buffer, sizeof buffer);
    return std::string(message) + " (os error " + std::to_string(code) + ")";
}

namespace {

struct Utf8Step {
    bool valid;
    std::size_t length; // bytes taken: the whole sequence, or the maximal ill-formed prefix
};

// Reads one sequence at the start of `s`. An ill-formed one is reported with its maximal prefix, so a
// truncated sequence becomes one replacement character, as the Unicode standard recommends.
Utf8Step next_utf8_sequence(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return {true, 1};
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return {false, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= s.size())
            return {false, i};
        const unsigned char lo = i == 1 ? low : 0x80;
        const unsigned char hi = i == 1 ? high : 0xBF;
        if (byte(i) < lo || byte(i) > hi)
            return {false, i};
    }
    return {true, length};
}

} // namespace

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const Utf8Step step = next_utf8_sequence(bytes);
        if (step.valid)
            out.append(bytes.substr(0, step.length));
        else
            out.append("\xEF\xBF\xBD");
        bytes.remove_prefix(step.length);
    }
    return out;
}

} // namespace cantora

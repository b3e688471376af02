#include "common/utf8.hpp"

namespace cantora::utf8 {

Sequence next(std::string_view text) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return {true, 1, lead};
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    char32_t codePoint = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return {false, 1, 0};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= text.size())
            return {false, i, 0};
        const unsigned char lo = i == 1 ? low : 0x80;
        const unsigned char hi = i == 1 ? high : 0xBF;
        if (byte(i) < lo || byte(i) > hi)
            return {false, i, 0};
        codePoint = (codePoint << 6) | (byte(i) & 0x3Fu);
    }
    return {true, length, codePoint};
}

bool isValid(std::string_view text) noexcept {
    while (!text.empty()) {
        const Sequence sequence = next(text);
        if (!sequence.valid)
            return false;
        text.remove_prefix(sequence.length);
    }
    return true;
}

std::string lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const Sequence sequence = next(bytes);
        if (sequence.valid)
            out.append(bytes.substr(0, sequence.length));
        else
            out.append("\xEF\xBF\xBD");
        bytes.remove_prefix(sequence.length);
    }
    return out;
}

std::size_t leadLength(unsigned char lead) noexcept {
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    return 1;
}

} // namespace cantora::utf8

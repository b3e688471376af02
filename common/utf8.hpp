#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Reading UTF-8 as the Unicode standard defines it: no overlong forms, no surrogates, nothing above
// U+10FFFF.
namespace cantora::utf8 {

struct Sequence {
    bool valid = false;
    // Bytes taken: the whole sequence, or the maximal ill-formed prefix (at least 1).
    std::size_t length = 0;
    // The code point of a valid sequence.
    char32_t codePoint = 0;
};

// Reads the sequence at the start of non-empty `text`. An ill-formed one is reported with its maximal
// prefix, so a truncated sequence counts as one error, as the Unicode standard recommends.
Sequence next(std::string_view text) noexcept;

bool isValid(std::string_view text) noexcept;

// `bytes` as valid UTF-8: every ill-formed sequence becomes U+FFFD.
std::string lossy(std::string_view bytes);

// The length a sequence led by `lead` claims: 2 to 4 for a lead byte, otherwise 1. For splitting text
// into pieces without judging them.
std::size_t leadLength(unsigned char lead) noexcept;

} // namespace cantora::utf8

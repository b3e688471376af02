#include "shell/policies/byte_ranges.hpp"

#include <charconv>

namespace cantora::origin {

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// A whole run of decimal digits, nothing else.
std::optional<std::uint64_t> number(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

RangeAnswer whole(std::uint64_t size) {
    return RangeAnswer{200, 0, size, {}};
}

RangeAnswer part(std::uint64_t first, std::uint64_t last, std::uint64_t size) {
    return RangeAnswer{206, first, last - first + 1,
                       "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                           std::to_string(size)};
}

RangeAnswer unsatisfiable(std::uint64_t size) {
    return RangeAnswer{416, 0, 0, "bytes */" + std::to_string(size)};
}

} // namespace

RangeAnswer answerRange(std::optional<std::string_view> rangeHeader, std::uint64_t size) {
    if (!rangeHeader)
        return whole(size);
    std::string_view spec = trimmed(*rangeHeader);
    constexpr std::string_view unit = "bytes=";
    if (spec.size() < unit.size())
        return whole(size);
    for (std::size_t i = 0; i < unit.size(); ++i)
        if ((spec[i] | 0x20) != unit[i])
            return whole(size);
    spec = trimmed(spec.substr(unit.size()));
    if (spec.find(',') != std::string_view::npos)
        return whole(size);
    const auto dash = spec.find('-');
    if (dash == std::string_view::npos)
        return whole(size);
    const std::string_view firstText = trimmed(spec.substr(0, dash));
    const std::string_view lastText = trimmed(spec.substr(dash + 1));
    if (firstText.empty()) {
        const auto suffix = number(lastText);
        if (!suffix)
            return whole(size);
        if (*suffix == 0 || size == 0)
            return unsatisfiable(size);
        const std::uint64_t length = std::min(*suffix, size);
        return part(size - length, size - 1, size);
    }
    const auto first = number(firstText);
    if (!first)
        return whole(size);
    std::uint64_t last = size == 0 ? 0 : size - 1;
    if (!lastText.empty()) {
        const auto given = number(lastText);
        if (!given || *given < *first)
            return whole(size);
        last = std::min(*given, last);
    }
    if (*first >= size)
        return unsatisfiable(size);
    return part(*first, last, size);
}

} // namespace cantora::origin

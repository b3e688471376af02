#pragma once

#include <concepts>
#include <cstddef>

// Unsigned integers in little-endian byte order, as file formats store them, whatever the machine's order.
namespace cantora::little_endian {

template <std::unsigned_integral T> constexpr void put(unsigned char* at, T value) noexcept {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

template <std::unsigned_integral T> constexpr T get(const unsigned char* at) noexcept {
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value = static_cast<T>(value | static_cast<T>(T{at[i]} << (8 * i)));
    return value;
}

} // namespace cantora::little_endian

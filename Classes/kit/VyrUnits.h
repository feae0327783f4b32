#pragma once
// The kit's unit conversions: alpha and colour channels given as numbers
// 0..255 become bytes by truncation, after clamping, so an out-of-range or
// NaN value from a scene never reaches a float-to-integer conversion that
// C++ leaves undefined.

#include <cstdint>

namespace tavolin {

namespace vyr_detail {

/// Largest value of an opacity or colour channel.
inline constexpr float kMaxChannel = 255.f;

/// 0..255 as a float to a byte: clamped, then truncated (127.9 -> 127); NaN -> 0.
[[nodiscard]] inline std::uint8_t channelByte(float value) {
    if (!(value > 0.f)) return 0;  // also NaN
    if (value >= kMaxChannel) return 255;
    return static_cast<std::uint8_t>(value);
}

/// 0..255 as an integer to a byte, clamped.
[[nodiscard]] inline std::uint8_t channelByte(int value) {
    if (value <= 0) return 0;
    if (value >= 255) return 255;
    return static_cast<std::uint8_t>(value);
}

}  // namespace vyr_detail

}  // namespace tavolin

// Values and bits of the scene's view style.
#pragma once
#include <cstdint>

namespace ViewStyle {
inline constexpr std::int32_t WireFrame = 1;
inline constexpr std::int32_t BallsAndSticks = 2;  // the value at start
inline constexpr std::int32_t FullModel = 4;
inline constexpr std::int32_t Clouds = 9;              // "showclouds"
inline constexpr std::int32_t Effects = 0x11;          // "showeffects"
inline constexpr std::int32_t CloudsNoSideLobes = 0x21;  // "showcloudsne"

inline constexpr std::int32_t WireBit = 0x01;      // wire lines, or the clouds with a cloud bit
inline constexpr std::int32_t PolarityBit = 0x10;  // clouds coloured by the link's polarity
inline constexpr std::int32_t NoSideLobesBit = 0x20;
inline constexpr std::int32_t CloudBits = 0x38;  // any of them: a cloud style

// Clicks edit only in the styles between these (balls and sticks, the full model).
inline constexpr std::int32_t FirstEditingStyle = 2;
inline constexpr std::int32_t LastEditingStyle = 7;
}  // namespace ViewStyle

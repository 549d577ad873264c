// Bits of the scene's label flags.
#pragma once
#include <cstdint>

namespace LabelBit {
inline constexpr std::int32_t Initial = 1;  // the value at start: no labels
inline constexpr std::int32_t Names = 2;
inline constexpr std::int32_t Charges = 4;
inline constexpr std::int32_t Lengths = 8;
}  // namespace LabelBit

// Bits of the scene's label flags.
#pragma once
#include <cstdint>

namespace LabelBit {
inline constexpr std::int32_t Initial = 1;  // the value at start: no labels
inline constexpr std::int32_t Names = 2;
inline constexpr std::int32_t Charges = 4;
inline constexpr std::int32_t Lengths = 8;
}  // namespace LabelBit

// What the charge labels show.
namespace ChargeLabels {
inline constexpr std::int32_t Partial = 0;  // the δ labels of the charge field, at start
inline constexpr std::int32_t Formal = 1;   // the formal charge as chemists write it: "+", "2−"
}  // namespace ChargeLabels

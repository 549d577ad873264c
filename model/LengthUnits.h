// The unit the length labels speak.
#pragma once
#include <cstdint>

namespace LengthUnit {
inline constexpr std::int32_t Initial = 0;     // nanometres with the Cyrillic unit letters
inline constexpr std::int32_t Nanometre = 1;   // "nm"
inline constexpr std::int32_t Picometre = 2;   // "pm"
inline constexpr std::int32_t Angstrom = 3;    // "Å"
}  // namespace LengthUnit

// Element codes the code singles out; the rest are rows of the element table.
#pragma once
#include <cstdint>

namespace ElementCode {
inline constexpr std::int32_t Hydrogen = 0;
inline constexpr std::int32_t Proton = 1;  // "H+": binds to a lone pair
inline constexpr std::int32_t Carbon = 5;
inline constexpr std::int32_t Nitrogen = 6;
inline constexpr std::int32_t Oxygen = 7;
inline constexpr std::int32_t Oxide = 8;    // "O-"
inline constexpr std::int32_t Marker = 41;  // no symbol: neither drawn nor labelled
inline constexpr std::int32_t AmmoniumNitrogen = 42;  // "n4": four links, no lone pair
inline constexpr std::int32_t OxoniumOxygen = 43;     // "o3": three links
}  // namespace ElementCode

// Bit values of a node's AtomFlags and LinkFlags words.
#pragma once
#include <cstdint>

namespace NodeFlag {
inline constexpr std::int32_t Initial = 1;  // value of both words when a node is made
inline constexpr std::int32_t Selected = 2;
inline constexpr std::int32_t Current = 4;
inline constexpr std::int32_t DeleteMark = 8;  // AtomFlags only
}  // namespace NodeFlag

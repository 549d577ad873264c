// The modes a scene is in: what a click does (the edit mode) and what a drag does (the
// manipulation mode: turn, move, scale, or turn single branches about their links).
#pragma once
#include <cstdint>

namespace EditMode {
inline constexpr std::int32_t Select = 0;
inline constexpr std::int32_t Add = 1;  // the mode at start
inline constexpr std::int32_t Delete = 2;
}  // namespace EditMode

namespace ManipulationMode {
inline constexpr std::int32_t Rotate = 1;  // the mode at start
inline constexpr std::int32_t Move = 2;
inline constexpr std::int32_t Scale = 4;
inline constexpr std::int32_t TurnLinksBit = 8;
inline constexpr std::int32_t TurnLinks = Rotate | TurnLinksBit;  // "bondrtn"
}  // namespace ManipulationMode

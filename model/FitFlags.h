// Bits of the scene's fit flags: a camera fit waits in them for the next frame.
#pragma once
#include <cstdint>

namespace FitFlag {
inline constexpr std::int32_t Initial = 1;
inline constexpr std::int32_t Requested = 4;  // fit at the next frame
// Set and cleared together with Requested.
inline constexpr std::int32_t Companion = 2;
inline constexpr std::int32_t NowCompanion = 8;

inline constexpr std::int32_t Fit = Companion | Requested;   // "fit", additions, loads
inline constexpr std::int32_t FitNow = Fit | NowCompanion;    // "fitnow"
}  // namespace FitFlag

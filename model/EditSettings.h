// What the next click does beyond the edit mode: the charge, link order and ring it applies.
#pragma once
#include <cstdint>

namespace ChargeMode {
inline constexpr std::int32_t None = 0;
inline constexpr std::int32_t Minus = 1;
inline constexpr std::int32_t Plus = 2;
}  // namespace ChargeMode

struct EditSettings {
    std::int32_t chargeMode = 0;         // 0 none, 1 minus, 2 plus
    std::int32_t pendingLinkOrder = 1;   // 0 none, 1..3
    std::int32_t ringSize = 0;           // 0 none, 3..6
    std::uint8_t nothingHovered = 0;     // 1 when the last click found nothing under the pointer
    std::int32_t newLinkOrder = 1;       // 1..3: the link an addition makes
    // 1: the atoms an edit touches get the hydrogens their valence wants.
    std::uint8_t autoHydrogens = 0;
};

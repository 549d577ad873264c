// The cloud copies an atom is due but has not been given yet. They are made the first time
// a cloud style draws the atom, so a molecule that is never shown in clouds holds none.
#pragma once
#include <cstdint>

#include "d3d8/d3d8types.h"

struct OwedClouds {
    std::int8_t own = -1;         // scene cloud mesh the own copy comes from; -1: nothing owed
    std::int8_t parentSide = -1;  // that of the parent-side copy; -1 for none
    // Colours given while the copies were owed, for them to take when they are made: the
    // own copy's ramp runs from low to high along x, the parent-side copy's is moved by shift.
    bool coloured = false;
    D3DCOLORVALUE from{};
    D3DCOLORVALUE to{};
    float low = 0.0f;
    float high = 0.0f;
    float shift = 0.0f;
};

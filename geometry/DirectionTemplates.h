// The fixed bond directions for the children of an atom, in the atom's own frame (its
// incoming link lies along -x), chosen by its direction count.
#pragma once

#include "maths/CalVector.h"

inline constexpr int MaxTemplateDirections = 6;

// The direction, not normalised, for the child at childIndex (0-based) of an atom with
// `count` directions; hasParent picks the chain column over the root column. Only
// 1 <= count <= 6 and 0 <= childIndex < count have one; anything else gives (0, 0, 0).
CalVector directionTemplate(int count, int childIndex, bool hasParent);

// The x-alignment rotation: the rotation that turns +x onto a
// direction, used by placement, rings and the optimiser.
#pragma once

#include "CalQuaternion.h"
#include "CalVector.h"

// For a nonzero d:
//   1. axis = (1, 0, 0).getNormal(d), normalised;
//   2. if the axis has length 0 (d along +x or -x), axis = (0, 1, 0);
//   3. angle = (1, 0, 0).getAngle(d);
//   4. q = CalQuaternion(axis, angle), Normalized.
// In the matrix convention, (1, 0, 0) * D3DXMatrixRotationQuaternion(q) is d
// scaled to unit length (identity for +x, half-turn about +y for -x).
// A zero d gives the identity (getAngle of a zero vector is 0).
CalQuaternion xAlignmentRotation(const CalVector& d);

// Link directions of five- and six-rings, bent out of the ring plane.
#pragma once

#include "maths/CalVector.h"

// The unit direction of link k (1..size) of a ring, in the frame of the link's parent
// atom. Five-rings ignore the mode; six-rings take mode 2 (chair), -20 (mirrored chair) or
// -1 (flat). Other sizes, and k outside 1..size, leave out untouched.
void ringDirection(CalVector& out, int size, int k, int mode);

// Link k of a flat regular polygon of n atoms: the first (fromStart) leaves at half the
// interior angle, every later one turns by the exterior angle.
CalVector polygonDirection(int n, bool fromStart);

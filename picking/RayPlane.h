// Where a ray meets the plane through three points.
#pragma once
#include "maths/CalVector.h"
#include "picking/PickRay.h"

// False when the points span no plane, the ray runs parallel to it, or the plane lies
// behind the ray's origin.
bool intersectPlane(const PickRay& ray, const CalVector& a, const CalVector& b, const CalVector& c, CalVector& point);

// A cloud as a smooth closed surface of revolution about the local x axis.
#pragma once
#include "cloudgen/CloudMesh.h"

namespace cloudgen {

// The profile runs over the polar angle t in [0, pi]: x goes from `start` (t = 0) to `end`
// (t = pi) as (1 - cos t) / 2, so rings crowd at the rounded ends where the curvature is; the
// radius is width(u) * sin(t)^fullness, where u = (1 - cos t) / 2 and
// width(u) = startWidth + (endWidth - startWidth) * u^taper.
struct CloudShape {
    double start = 0.0;
    double end = 0.0;
    double startWidth = 1.0;
    double endWidth = 1.0;
    double taper = 1.0;     // > 1 keeps the start's width further along
    double fullness = 1.0;  // 1 is an ellipsoid; below 1 the body gets blunter and fuller
    int slices = 40;        // around the axis
    int stacks = 48;        // pole to pole
};

// One vertex at each pole, (stacks - 1) rings of `slices` vertices between them; normals are
// the analytic ones of the profile, so shading is smooth without a seam.
CloudMesh buildCloud(const CloudShape& shape);

}  // namespace cloudgen

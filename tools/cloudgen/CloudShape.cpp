/*
 * Builds a closed triangle mesh by turning a profile curve round the x axis. For each ring
 * buildCloud takes one radius and normal from profileAt and rotates both through the slices. The
 * triangles refer to vertices by position in the list, so the push order (start pole, rings from
 * start to end, end pole) must match the index arithmetic in `at`.
 */
#include "cloudgen/CloudShape.h"

#include <cmath>
#include <numbers>

namespace cloudgen {

namespace {

struct ProfilePoint {
    double x, r;    // position in the meridian plane
    double nx, nr;  // unit outward normal in that plane
};

// Needs t strictly between 0 and pi: at a pole sin(t) is 0, and a fullness below 1 would raise it
// to a negative power. buildCloud therefore adds the poles itself.
ProfilePoint profileAt(const CloudShape& s, double t) {
    const double span = s.end - s.start;
    const double u = (1.0 - std::cos(t)) * 0.5;
    const double du = std::sin(t) * 0.5;
    const double dw = s.endWidth - s.startWidth;
    const double width = s.startWidth + dw * std::pow(u, s.taper);
    // Chain rule through u. The guard avoids a negative power of zero when taper is below 1.
    const double dwidth = u > 0.0 ? dw * s.taper * std::pow(u, s.taper - 1.0) * du : 0.0;
    const double sn = std::sin(t);
    const double sp = std::pow(sn, s.fullness);
    const double dsp = s.fullness * std::pow(sn, s.fullness - 1.0) * std::cos(t);

    ProfilePoint p{};
    p.x = s.start + span * u;
    p.r = width * sp;
    // Tangent (dx, dr); the outward side is (-dr, dx) for a profile running towards +x.
    const double dx = span * du;
    const double dr = dwidth * sp + width * dsp;
    const double len = std::hypot(dx, dr);
    p.nx = -dr / len;
    p.nr = dx / len;
    return p;
}

}  // namespace

CloudMesh buildCloud(const CloudShape& s) {
    const int slices = s.slices;
    // 48 stacks give 47 rings; with 40 slices and the two poles that makes 1882 vertices.
    const int rings = s.stacks - 1;
    CloudMesh mesh;
    mesh.positions.reserve(static_cast<std::size_t>(rings * slices + 2));
    mesh.normals.reserve(mesh.positions.capacity());

    mesh.positions.push_back({s.start, 0.0, 0.0});
    mesh.normals.push_back({-1.0, 0.0, 0.0});
    for (int j = 1; j <= rings; ++j) {
        const ProfilePoint p = profileAt(s, std::numbers::pi * j / s.stacks);
        for (int k = 0; k < slices; ++k) {
            // Turning from +y towards +z.
            const double a = 2.0 * std::numbers::pi * k / slices;
            const double c = std::cos(a), sn = std::sin(a);
            mesh.positions.push_back({p.x, p.r * c, p.r * sn});
            mesh.normals.push_back({p.nx, p.nr * c, p.nr * sn});
        }
    }
    mesh.positions.push_back({s.end, 0.0, 0.0});
    mesh.normals.push_back({1.0, 0.0, 0.0});

    const auto last = static_cast<std::uint32_t>(mesh.positions.size() - 1);
    // Wrapping k closes the seam without duplicate vertices: with 40 slices at(1, 40) is 1 again,
    // and at(2, 0) is 41.
    auto at = [slices](int ring, int k) {
        return static_cast<std::uint32_t>(1 + (ring - 1) * slices + (k % slices));
    };
    // Along a ring (+y towards +z) then towards `end` is the outward-crossing order.
    for (int k = 0; k < slices; ++k) mesh.triangles.push_back({0, at(1, k + 1), at(1, k)});
    for (int j = 1; j < rings; ++j) {
        for (int k = 0; k < slices; ++k) {
            mesh.triangles.push_back({at(j, k), at(j, k + 1), at(j + 1, k)});
            mesh.triangles.push_back({at(j, k + 1), at(j + 1, k + 1), at(j + 1, k)});
        }
    }
    // This fan follows the ring order because its tip lies towards `end`; the start fan has its
    // tip on the other side and so takes k + 1 before k.
    for (int k = 0; k < slices; ++k)
        mesh.triangles.push_back({at(rings, k), at(rings, k + 1), last});
    return mesh;
}

}  // namespace cloudgen

// A generated cloud: smooth vertices with their outward normals and a triangle list.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace cloudgen {

struct Vec3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

struct CloudMesh {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;  // unit, one per position
    // Wound like the scene's unit cylinder: cross(b - a, c - a) points outward.
    std::vector<std::array<std::uint32_t, 3>> triangles;
};

// The mirror image across the plane x = centre, rewound so that it still faces outward.
CloudMesh mirroredInX(const CloudMesh& mesh, double centre);

}  // namespace cloudgen

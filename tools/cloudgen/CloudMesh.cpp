#include "cloudgen/CloudMesh.h"

#include <utility>

namespace cloudgen {

CloudMesh mirroredInX(const CloudMesh& mesh, double centre) {
    CloudMesh out = mesh;
    for (Vec3& p : out.positions) p.x = 2.0 * centre - p.x;
    for (Vec3& n : out.normals) n.x = -n.x;
    // A reflection turns the winding over; swapping two corners turns it back.
    for (auto& t : out.triangles) std::swap(t[1], t[2]);
    return out;
}

}  // namespace cloudgen

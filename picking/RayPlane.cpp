/*
 * Solves for the ray parameter t at which the offset from the plane's first point has no part
 * along the plane's normal. The arithmetic runs in double and narrows to float for the result;
 * point is written on success alone.
 */
#include "picking/RayPlane.h"

namespace {

struct V {
    double x, y, z;
};

V minus(const CalVector& a, const CalVector& b) { return V{double(a.x) - b.x, double(a.y) - b.y, double(a.z) - b.z}; }
V cross(const V& a, const V& b) { return V{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(const V& a, const V& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

bool intersectPlane(const PickRay& ray, const CalVector& a, const CalVector& b, const CalVector& c, CalVector& point) {
    const V normal = cross(minus(b, a), minus(c, a));
    if (dot(normal, normal) == 0.0) return false;
    const V direction{ray.direction[0], ray.direction[1], ray.direction[2]};
    const double along = dot(normal, direction);
    if (along == 0.0) return false;
    const V toPlane{a.x - ray.origin[0], a.y - ray.origin[1], a.z - ray.origin[2]};
    // t counts direction lengths, so the direction needs no normalising: a plane 5 ahead is met at
    // t = 2.5 by a direction of length 2 pointing straight at it.
    const double t = dot(normal, toPlane) / along;
    if (t < 0.0) return false;
    point = CalVector(static_cast<float>(ray.origin[0] + t * direction.x),
                      static_cast<float>(ray.origin[1] + t * direction.y),
                      static_cast<float>(ray.origin[2] + t * direction.z));
    return true;
}

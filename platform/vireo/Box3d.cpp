#include "vireo/Box3d.h"

#include <algorithm>
#include <cmath>

// A negative size spans the same cube as its magnitude, so min never exceeds max.
void _box3d::init(const D3DVECTOR& centre, float size) {
    const float s = std::fabs(size);
    min = D3DVECTOR{centre.x - s, centre.y - s, centre.z - s};
    max = D3DVECTOR{centre.x + s, centre.y + s, centre.z + s};
}

_box3d _box3d::append(const _box3d& other) const {
    _box3d out;
    out.min = D3DVECTOR{std::min(min.x, other.min.x), std::min(min.y, other.min.y), std::min(min.z, other.min.z)};
    out.max = D3DVECTOR{std::max(max.x, other.max.x), std::max(max.y, other.max.y), std::max(max.z, other.max.z)};
    return out;
}

bool _box3d::is_flat() const {
    return !(max.x > min.x) || !(max.y > min.y) || !(max.z > min.z);
}

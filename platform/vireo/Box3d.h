// The host's axis-aligned box.
#pragma once
#include "d3d8/d3d8types.h"

struct _box3d {
    D3DVECTOR min{0, 0, 0};
    D3DVECTOR max{0, 0, 0};

    // A cube about centre reaching size along each axis to both sides.
    void init(const D3DVECTOR& centre, float size);
    // The union of both boxes.
    _box3d append(const _box3d& other) const;
    // True when the box has no extent along some axis.
    bool is_flat() const;
};

// Screen rectangles in whole pixels; right and bottom lie just outside.
#pragma once
#include "d3d8/d3d8types.h"

struct RECT {
    std::int32_t left, top, right, bottom;
};

BOOL IsRectEmpty(const RECT* rect);
// A union with an empty rectangle is the other one; both empty gives the empty rectangle.
BOOL UnionRect(RECT* out, const RECT* a, const RECT* b);

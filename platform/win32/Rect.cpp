/*
 * Tests and merges pixel rectangles, where null, zero-sized and inverted ones all count as empty.
 */
#include "win32/Rect.h"

#include <algorithm>

BOOL IsRectEmpty(const RECT* rect) {
    return rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top;
}

// Returns nonzero when the result has area. An empty input adds nothing, whatever its coordinates:
// {0,0,10,10} with {5,5,5,20} stays {0,0,10,10}.
BOOL UnionRect(RECT* out, const RECT* a, const RECT* b) {
    const bool aEmpty = IsRectEmpty(a);
    const bool bEmpty = IsRectEmpty(b);
    if (aEmpty && bEmpty) {
        *out = RECT{0, 0, 0, 0};
        return 0;
    }
    if (aEmpty) {
        *out = *b;
        return 1;
    }
    if (bEmpty) {
        *out = *a;
        return 1;
    }
    *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    return 1;
}

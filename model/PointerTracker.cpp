/*
 * Turns press, move and release into a drag measured from the press point, not from the previous
 * move. Moves without a press only update pointerPoint.
 */
#include "model/PointerTracker.h"

#include <cmath>

void PointerTracker::press(std::int32_t x, std::int32_t y) {
    dragFlags |= Pressed;
    pressPoint.set(static_cast<float>(x), static_cast<float>(y), 0.0f);
}

void PointerTracker::move(std::int32_t x, std::int32_t y) {
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    if (dragFlags & Pressed) {
        if (dragFlags & Dragging) {
            dragDelta.set(fx - pressPoint.x, fy - pressPoint.y, 0.0f);
        } else {
            // The first move off the press point starts the drag with a zero delta.
            dragDelta.set(0.0f, 0.0f, 0.0f);
            // After a press at (100, 50), a move to (103, 50) starts the drag with delta 0, and
            // the next to (105, 52) gives (5, 2).
            if (fx != pressPoint.x || fy != pressPoint.y) dragFlags |= Dragging;
        }
    }
    pointerPoint.set(fx, fy, 0.0f);
}

void PointerTracker::release() {
    // The press point and last delta stay readable after release.
    dragFlags &= ~(Pressed | Dragging);
}

std::int32_t PointerTracker::truncatePixels(float value) {
    if (std::isnan(value)) return 0;
    // As a float this bound is 2147483648, the first value too large to cast.
    if (value >= 2147483647.0f) return 2147483647;
    if (value <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}

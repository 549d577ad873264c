// Press, drag and pointer state from the host's pointer commands, followed by the edit
// settings the next click reads.
#pragma once
#include <cstdint>

#include "maths/CalVector.h"
#include "model/EditSettings.h"

class PointerTracker {
public:
    static constexpr std::uint32_t Pressed = 1;
    static constexpr std::uint32_t Dragging = 2;

    virtual ~PointerTracker() = default;

    void press(std::int32_t x, std::int32_t y);
    void move(std::int32_t x, std::int32_t y);
    void release();
    bool isDragging() const { return (dragFlags & Dragging) != 0; }
    bool isPressed() const { return (dragFlags & Pressed) != 0; }
    // The drag delta in whole pixels. Two far-apart int32 positions can differ by more than
    // an int holds, so the truncation saturates instead of overflowing.
    std::int32_t dragPixelsX() const { return truncatePixels(dragDelta.x); }
    std::int32_t dragPixelsY() const { return truncatePixels(dragDelta.y); }
    static std::int32_t truncatePixels(float value);

    std::uint32_t dragFlags = 0;
    CalVector pressPoint;
    CalVector dragDelta;  // its x is the turn step of a link-turning drag
    CalVector pointerPoint;
    EditSettings settings;
};

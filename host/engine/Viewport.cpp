/*
 * Holds the picture's size and origin; get_origin skips a null output pointer, and a size with a
 * side of zero or less leaves both old values.
 */
#include "engine/Viewport.h"

namespace vireo {

Viewport::Viewport() = default;

int Viewport::get_height() { return height_; }

int Viewport::get_width() { return width_; }

void Viewport::get_origin(int* x, int* y) {
    if (x != nullptr) *x = originX_;
    if (y != nullptr) *y = originY_;
}

void Viewport::adjust_rect(RECT*) {}

void Viewport::setSize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    width_ = width;
    height_ = height;
}

void Viewport::setOrigin(int x, int y) {
    originX_ = x;
    originY_ = y;
}

}  // namespace vireo

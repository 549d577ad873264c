// The picture's pixel area.
#pragma once
#include "engine/VireoApi.h"
#include "vireo/Renderer.h"

namespace vireo {

class VIREO_API Viewport : public iviewport {
public:
    static constexpr int kDefaultWidth = 574;
    static constexpr int kDefaultHeight = 423;

    Viewport();

    int get_height() override;
    int get_width() override;
    void get_origin(int* x, int* y) override;
    // Leaves the rectangle as projected: it already bounds the box in viewport pixels, and
    // clipping would make the rectangles of atoms at the border lose their square shape.
    void adjust_rect(RECT* rect) override;

    // Ignored unless both are positive.
    void setSize(int width, int height);
    void setOrigin(int x, int y);
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_ = kDefaultWidth;
    int height_ = kDefaultHeight;
    int originX_ = 0;
    int originY_ = 0;
};

}  // namespace vireo

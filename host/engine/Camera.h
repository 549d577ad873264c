// The host's camera: on −y of the molecule's right-handed space (x right, z up on the screen),
// looking toward +y, with Direct3D's left-handed perspective (depth 0..1).
#pragma once
#include "engine/Matrix.h"
#include "engine/Viewport.h"
#include "engine/VireoApi.h"
#include "vireo/Renderer.h"

namespace vireo {

class VIREO_API Camera : public icamera {
public:
    // The default view is 423 × 0.025 units high where the molecule is, so that a translate
    // drag (0.025 units a pixel at zoom 1) keeps the molecule under the pointer. From 100
    // units away that is a narrow view (about 6°): the perspective stays mild, and a camera
    // fit, which scales what it measured as if the picture were flat, fills the picture
    // without cutting the near atoms off.
    static constexpr float kDistance = 100.0f;
    static constexpr float kFovY = 0.10565161f;  // 2 atan(423 × 0.025 / 2 / 100)
    static constexpr float kNear = 1.0f;
    static constexpr float kFar = 1000.0f;
    // Where points behind the camera land: far off the picture, yet safe to offset.
    static constexpr float kBehind = -32768.0f;

    explicit Camera(Viewport& viewport);

    D3DVECTOR get_position() override;
    // The bounding rectangle of the 8 projected corners (left/top rounded down, right/bottom up);
    // a box reaching behind the near plane gives the empty rectangle at (kBehind, kBehind).
    void project_box(const _box3d* box, RECT* out, int flags) override;
    void project_points(const D3DVECTOR* points, D3DXVECTOR4* results, int count, int flags) override;
    void project_point(float* x, float* y, const D3DVECTOR* point, const D3DMATRIX* world) override;
    void project_to_screen(float* x, float* y, float* depth, const D3DVECTOR* point, int flags) override;
    iviewport* get_viewport() override;

    // Swaps y and z, then moves by the camera distance: view space (x, z, y + D).
    D3DMATRIX view() const;
    D3DMATRIX projection() const;

    struct ScreenPoint {
        float x, y;   // viewport pixels, y down
        float depth;  // 0 at the near plane, 1 at the far one
        float rhw;    // 1 / w
        bool inFront; // in front of the near plane
    };
    ScreenPoint project(const D3DVECTOR& world) const;

    // A window's wheel: magnification of the picture, kept within [kMinZoom, kMaxZoom].
    static constexpr float kMinZoom = 0.1f;
    static constexpr float kMaxZoom = 20.0f;
    void setZoom(float zoom);
    float zoom() const { return zoom_; }

private:
    Viewport& viewport_;
    float zoom_ = 1.0f;
};

}  // namespace vireo

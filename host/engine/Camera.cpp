/*
 * Turns world points into viewport pixels and a depth for a fixed camera with a variable zoom. The
 * calls for boxes, lists and single points all go through project, which applies the view matrix,
 * then the projection, then the divide by w and the scaling to the viewport. Both matrices are
 * built anew for each point, so a change of zoom or viewport size takes effect at the next call.
 */
#include "engine/Camera.h"

#include <algorithm>
#include <cmath>

#include "vireo/Box3d.h"

namespace vireo {

namespace {

// Keeps pixel values convertible to int whatever the projection gave.
constexpr float kPixelLimit = 1.0e6f;

float clampPixel(float v) {
    // NaN compares false with both limits, so clamp would pass it on; it is treated like a point
    // behind the camera.
    if (std::isnan(v)) return Camera::kBehind;
    return std::clamp(v, -kPixelLimit, kPixelLimit);
}

}  // namespace

Camera::Camera(Viewport& viewport) : viewport_(viewport) {}

D3DVECTOR Camera::get_position() { return D3DVECTOR{0.0f, -kDistance, 0.0f}; }

D3DMATRIX Camera::view() const {
    D3DMATRIX m{};
    m._11 = 1.0f;
    m._23 = 1.0f;  // y → view z
    m._32 = 1.0f;  // z → view y
    m._43 = kDistance;
    m._44 = 1.0f;
    return m;
}

void Camera::setZoom(float zoom) {
    if (!(zoom == zoom)) return;  // NaN keeps the zoom
    zoom_ = zoom < kMinZoom ? kMinZoom : zoom > kMaxZoom ? kMaxZoom : zoom;
}

// The _34 term copies view z into w, which makes the later divide a perspective one. Depth is far
// from linear: at the distance of 100 it is already about 0.991. The viewport height must not be
// zero.
D3DMATRIX Camera::projection() const {
    const float yScale = zoom_ / std::tan(kFovY / 2.0f);
    const float aspect = float(viewport_.width()) / float(viewport_.height());
    D3DMATRIX m{};
    m._11 = yScale / aspect;
    m._22 = yScale;
    m._33 = kFar / (kFar - kNear);
    m._34 = 1.0f;
    m._43 = -kNear * kFar / (kFar - kNear);
    return m;
}

Camera::ScreenPoint Camera::project(const D3DVECTOR& world) const {
    const Vec4 v = transformPoint(world, view());
    const Vec4 c = transformPoint(D3DVECTOR{v.x, v.y, v.z}, projection());
    // Written as a negation so that NaN is rejected too; what passes has a w of at least 1, so the
    // division below cannot be by zero.
    if (!(c.w >= kNear)) return ScreenPoint{kBehind, kBehind, 0.0f, 0.0f, false};
    const float rhw = 1.0f / c.w;
    const float x = (c.x * rhw + 1.0f) * 0.5f * float(viewport_.width());
    // Clip y points up and pixel y down, hence the subtraction. At zoom 1 in a view 423 pixels
    // high, the point (0, 0, 1) lands 40 pixels above the middle.
    const float y = (1.0f - c.y * rhw) * 0.5f * float(viewport_.height());
    return ScreenPoint{clampPixel(x), clampPixel(y), c.z * rhw, rhw, true};
}

void Camera::project_box(const _box3d* box, RECT* out, int) {
    if (out == nullptr) return;
    const int behind = int(kBehind);
    *out = RECT{behind, behind, behind, behind};
    if (box == nullptr) return;
    float left = kPixelLimit, top = kPixelLimit, right = -kPixelLimit, bottom = -kPixelLimit;
    for (int corner = 0; corner < 8; ++corner) {
        // The three bits of the counter choose min or max per axis: corner 5 takes max x, min y
        // and max z.
        const D3DVECTOR p{(corner & 1) ? box->max.x : box->min.x, (corner & 2) ? box->max.y : box->min.y,
                          (corner & 4) ? box->max.z : box->min.z};
        const ScreenPoint s = project(p);
        if (!s.inFront) return;
        left = std::min(left, s.x);
        right = std::max(right, s.x);
        top = std::min(top, s.y);
        bottom = std::max(bottom, s.y);
    }
    *out = RECT{int(std::floor(left)), int(std::floor(top)), int(std::ceil(right)), int(std::ceil(bottom))};
}

void Camera::project_points(const D3DVECTOR* points, D3DXVECTOR4* results, int count, int) {
    if (points == nullptr || results == nullptr) return;
    for (int i = 0; i < count; ++i) {
        // A point behind the near plane is not skipped: its slot gets kBehind for x and y and 0
        // for depth and rhw, so results stay aligned with points.
        const ScreenPoint s = project(points[i]);
        results[i] = D3DXVECTOR4{s.x, s.y, s.depth, s.rhw};
    }
}

void Camera::project_point(float* x, float* y, const D3DVECTOR* point, const D3DMATRIX* world) {
    if (point == nullptr) return;
    D3DVECTOR p = *point;
    if (world != nullptr) {
        const Vec4 w = transformPoint(p, *world);
        p = D3DVECTOR{w.x, w.y, w.z};
    }
    const ScreenPoint s = project(p);
    if (x != nullptr) *x = s.x;
    if (y != nullptr) *y = s.y;
}

void Camera::project_to_screen(float* x, float* y, float* depth, const D3DVECTOR* point, int) {
    if (point == nullptr) return;
    const ScreenPoint s = project(*point);
    if (x != nullptr) *x = s.x;
    if (y != nullptr) *y = s.y;
    if (depth != nullptr) *depth = s.depth;
}

iviewport* Camera::get_viewport() { return &viewport_; }

}  // namespace vireo

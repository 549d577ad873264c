/*
 * Turns a pointer position into a ray by undoing the projection at view depth 1 and carrying the
 * result through the inverse view matrix. The host renderer supplies both matrices and, when it
 * has one, the viewport size. On failure the caller's ray is left unwritten.
 */
#include "picking/PickRay.h"

#include "d3d8/d3dx8.h"
#include "vireo/Vireo.h"

namespace {

constexpr float kDefaultWidth = 574.0f;
constexpr float kDefaultHeight = 423.0f;

}  // namespace

bool buildPickRay(float x, float y, PickRay& ray) {
    irenderer* renderer = get_irenderer();
    if (renderer == nullptr) return false;
    D3DXMATRIX view, projection;
    if (!renderer->get_transform(D3DTS_VIEW, &view) || !renderer->get_transform(D3DTS_PROJECTION, &projection))
        return false;
    // Both terms are divisors below.
    if (projection._11 == 0.0f || projection._22 == 0.0f) return false;
    // The projection was made for the viewport the picture is drawn in: a ray built for any
    // other size would leave the pointer.
    float width = kDefaultWidth;
    float height = kDefaultHeight;
    if (icamera* camera = renderer->get_camera()) {
        if (iviewport* viewport = camera->get_viewport()) {
            if (viewport->get_width() > 0 && viewport->get_height() > 0) {
                width = static_cast<float>(viewport->get_width());
                height = static_cast<float>(viewport->get_height());
            }
        }
    }
    D3DXMATRIX inverse;
    if (D3DXMatrixInverse(&inverse, nullptr, &view) == nullptr) return false;
    // Pixels become -1..1, then view units at depth 1: with width 574, x = 287 gives 0 and x = 574
    // gives 1 / _11. Screen y grows downwards, hence the minus in vy.
    const double vx = (2.0 * x / width - 1.0) / projection._11;
    const double vy = -(2.0 * y / height - 1.0) / projection._22;
    const double vz = 1.0;
    for (int i = 0; i < 3; ++i) {
        ray.direction[i] = vx * inverse.m[0][i] + vy * inverse.m[1][i] + vz * inverse.m[2][i];
        // Row vectors: the inverse view's fourth row is the camera's position.
        ray.origin[i] = inverse.m[3][i];
    }
    return true;
}

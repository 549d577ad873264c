#include "render/EffectPoints.h"

#include "model/AtomNode.h"
#include "vireo/Vireo.h"

void UpdateEffectPoints(AtomNode* atom) {
    irenderer* renderer = get_irenderer();
    icamera* camera = renderer ? renderer->get_camera() : nullptr;
    if (atom == nullptr || camera == nullptr) return;
    D3DMATRIX world{};
    if (!renderer->get_transform(D3DTS_WORLD, &world)) return;
    const float len = atom->state.localOffset.length();
    // P1 and P2 along one side of the link, P3 and P4 along the other; the parent is at −len.
    const D3DVECTOR points[4] = {{0.0f, 3.0f, 0.0f}, {-len, 3.0f, 0.0f}, {0.0f, -3.0f, 0.0f}, {-len, -3.0f, 0.0f}};
    float* out = atom->state.screenPoints;
    for (int i = 0; i < 4; ++i) camera->project_point(&out[2 * i], &out[2 * i + 1], &points[i], &world);
}

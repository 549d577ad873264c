/*
 * Answers a ray query by turning it into a screen pick: a point on the ray is projected, and
 * whatever lies under that pixel is the hit. The candidates are therefore ranked by distance from
 * the camera, not from the ray's origin. hit is left alone on a miss.
 */
#include "picking/RayTest.h"


#include "geometry/SceneTransform.h"
#include "geometry/WorldUpdate.h"
#include "model/AtomNode.h"
#include "model/MoleculeScene.h"
#include "model/TreeWalk.h"
#include "picking/Picking.h"
#include "vireo/Vireo.h"

namespace {

constexpr float kSampleDistance = 100.0f;

}  // namespace

bool rayTest(MoleculeScene* scene, const D3DVECTOR& origin, const D3DVECTOR& direction, D3DVECTOR& hit) {
    irenderer* renderer = get_irenderer();
    icamera* camera = renderer ? renderer->get_camera() : nullptr;
    if (camera == nullptr || scene == nullptr || scene->root == nullptr) return false;
    // The direction is used at its given length: (0, 2, 0) samples 200 units from the origin, not
    // 100.
    const D3DVECTOR sample{origin.x + kSampleDistance * direction.x, origin.y + kSampleDistance * direction.y,
                           origin.z + kSampleDistance * direction.z};
    float x = 0.0f, y = 0.0f, depth = 0.0f;
    camera->project_to_screen(&x, &y, &depth, &sample, 0);
    // Positions first, then rectangles, then the pick, which reads both.
    refreshWorld(scene);
    // The rectangles must follow the refreshed positions; between frames they may be stale.
    walkPreOrder(scene->root, UpdateScreenRect, scene);

    const PickCandidates found = pickCandidates(scene->root, x, y);
    if (found.atom == nullptr && found.link == nullptr) return false;
    const bool atomWins = found.atom && (!found.link || found.atomDistance <= found.linkDistance);
    const CalVector& point = atomWins ? found.atomHit : found.linkHit;
    hit = D3DVECTOR{point.x, point.y, point.z};
    return true;
}

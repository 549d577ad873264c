/*
 * Walks the atom tree once for atoms and once for links, keeping the nearest node whose shape lies
 * under the pointer. Each walk carries a Search as its context, and the visitors testAtom and
 * testLink write a winner straight into the caller's variables through its references. Atoms are
 * judged by their screen rectangle and sphere, links by a quadrilateral and then a pick ray.
 * Screen rectangles and world positions are read here, not computed, so they must be up to date
 * before a walk starts.
 */
#include "picking/Picking.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "geometry/SceneTransform.h"
#include "maths/FullTurnAngle.h"
#include "model/AtomNode.h"
#include "model/ElementCodes.h"
#include "model/MoleculeScene.h"
#include "model/PointerTracker.h"
#include "model/SceneGraphics.h"
#include "model/TreeWalk.h"
#include "picking/PickRay.h"
#include "picking/PointInPolygon.h"
#include "picking/RayPlane.h"
#include "vireo/Vireo.h"

namespace {

constexpr float kLinkHalfWidth = 10.0f;
constexpr float kPlaneRise = 10.0f;
constexpr float kLevelLink = 0.01f;
const CalVector kNoCameraPosition{0.0f, -20.0f, 0.0f};

struct Search {
    MoleculeScene* scene;
    D3DXMATRIX transform;  // computed once per search: the tree does not move meanwhile
    CalVector camera;
    float x, y;
    AtomNode*& best;
    double& bestDistance;
    CalVector& hitPoint;
    irenderer* renderer;
    // The ray is built when the first link quadrilateral contains the pointer, then shared by
    // later links; -1 keeps a failed build from being tried again.
    int rayState = 0;  // 0 not built yet, 1 built, -1 cannot be built
    PickRay ray{};
};

CalVector cameraPosition(irenderer* renderer) {
    icamera* camera = renderer ? renderer->get_camera() : nullptr;
    return camera ? CalVector(camera->get_position()) : kNoCameraPosition;
}

double distanceBetween(const CalVector& a, const CalVector& b) {
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

CalVector inScene(const Search& s, const AtomNode* node) {
    CalVector p = node->state.worldPosition;
    p.transform(&s.transform);
    return p;
}

// Casting before halving keeps half pixels: left 10 and right 21 give 15.5, where testAtom
// truncates its centre to 15.
float rectCentreX(const RECT& r) { return static_cast<float>(r.left) + static_cast<float>(r.right - r.left) / 2.0f; }
float rectCentreY(const RECT& r) { return static_cast<float>(r.top) + static_cast<float>(r.bottom - r.top) / 2.0f; }

void testAtom(AtomNode* node, void* context) {
    Search& s = *static_cast<Search*>(context);
    if (!isIndependentAtom(node) || node->record.element == ElementCode::Marker) return;
    const RECT& r = node->state.screenRect;
    const int px = PointerTracker::truncatePixels(s.x);
    const int py = PointerTracker::truncatePixels(s.y);
    if (px < r.left || px > r.right || py < r.top || py > r.bottom) return;
    const double width = double(r.right) - r.left;
    const double cx = std::trunc(r.left + width / 2.0);
    const double cy = std::trunc(r.top + (double(r.bottom) - r.top) / 2.0);
    // The rectangle test lets the right and bottom edges in; the disc then trims. With left 10 and
    // right 21 the centre is 15 and the reach 5.5, so on the centre row px 10 passes, 5 away, and
    // px 21 fails, 6 away.
    if (std::hypot(px - cx, py - cy) > width / 2.0) return;
    // Centre and radius as drawn: the sphere's front is what the pointer touches.
    const CalVector centre = inScene(s, node);
    const double radius = double(s.scene->zoom) * s.scene->effectiveScale * node->state.size;
    const double distance = distanceBetween(s.camera, centre) - radius;
    // Strict, so of two equal distances the atom visited first stays. The distance is negative
    // when the camera is inside the sphere.
    if (distance < s.bestDistance) {
        s.best = node;
        s.bestDistance = distance;
        s.hitPoint = centre;
    }
}

// Climbs from the node, itself included, to the nearest one marked Start, whose own fusion decides
// the answer.
bool onFusedRing(const AtomNode* node) {
    const AtomNode* start = node;
    while (start && start->state.ringRole != RingRole::Start) start = start->parent;
    return fusedOntoParent(start);
}

bool collinear(const CalVector& a, const CalVector& b, const CalVector& c) {
    const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, uz = double(b.z) - a.z;
    const double vx = double(c.x) - a.x, vy = double(c.y) - a.y, vz = double(c.z) - a.z;
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    return nx == 0.0 && ny == 0.0 && nz == 0.0;
}

// Where the pick ray meets the plane holding the link and a line upright from its end.
bool linkDepth(Search& s, const AtomNode* node, CalVector& point) {
    if (s.rayState == 0) s.rayState = buildPickRay(s.x, s.y, s.ray) ? 1 : -1;
    if (s.rayState < 0) return false;
    const CalVector a = inScene(s, node->parent);
    const CalVector b = inScene(s, node);
    CalVector c = b + CalVector(0.0f, 0.0f, kPlaneRise);
    // A link rising less than 0.01 from a to b, descending ones included, has its third point
    // moved along x too: c becomes b + (10, 0, 10).
    if (b.z - a.z < kLevelLink) c.x += kPlaneRise;
    // A link standing straight up would span no plane with the upright line.
    if (collinear(a, b, c)) c.x = c.x == b.x ? b.x + kPlaneRise : b.x;
    return intersectPlane(s.ray, a, b, c, point);
}

void testLink(AtomNode* node, void* context) {
    Search& s = *static_cast<Search*>(context);
    if (node->parent == nullptr || s.renderer == nullptr) return;
    if (node->state.ringRole == RingRole::Closure && onFusedRing(node)) return;
    if (s.scene->graphics == nullptr) return;
    const int buffer = s.scene->graphics->overlayBuffer();
    void* data = nullptr;
    // A link skipped here or above keeps its old linkQuad. Once the lock is held, control must
    // reach unlock_buffer at the end, so add no early return in between.
    if (s.renderer->lock_buffer(buffer, 0, &data) == 0) return;

    const RECT& pr = node->parent->state.screenRect;
    const RECT& cr = node->state.screenRect;
    const float px = rectCentreX(pr), py = rectCentreY(pr);
    const float cx = rectCentreX(cr), cy = rectCentreY(cr);
    // Screen y grows downwards, so it is negated to get an angle with y up. The offset (sx, sy) is
    // then perpendicular to the link on screen: for one running right the angle is 0 and the
    // offset (0, h).
    const double angle = fullTurnAngle(cx - px, -(cy - py));
    const float h = s.scene->zoom * kLinkHalfWidth * static_cast<float>(s.scene->effectiveScale);
    const float sx = h * static_cast<float>(std::sin(angle));
    const float sy = h * static_cast<float>(std::cos(angle));
    std::int32_t* quad = node->state.linkQuad;
    // The corners go round the outline: parent, child, child, parent. pointInPolygon joins
    // successive corners, so another order could make the sides cross.
    quad[0] = PointerTracker::truncatePixels(px + sx);
    quad[1] = PointerTracker::truncatePixels(py + sy);
    quad[2] = PointerTracker::truncatePixels(cx + sx);
    quad[3] = PointerTracker::truncatePixels(cy + sy);
    quad[4] = PointerTracker::truncatePixels(cx - sx);
    quad[5] = PointerTracker::truncatePixels(cy - sy);
    quad[6] = PointerTracker::truncatePixels(px - sx);
    quad[7] = PointerTracker::truncatePixels(py - sy);

    CalVector point;
    // The cheaper screen test comes first; a link whose plane the ray misses is no candidate even
    // with the pointer inside its quadrilateral.
    if (pointInPolygon(s.x, s.y, quad, 4) && linkDepth(s, node, point)) {
        const double distance = distanceBetween(s.camera, point);
        if (distance < s.bestDistance) {
            s.best = node;
            s.bestDistance = distance;
            s.hitPoint = point;
        }
    }
    s.renderer->unlock_buffer(buffer);
}

void search(AtomNode* root, float x, float y, AtomNode*& best, double& bestDistance, CalVector& hitPoint,
            VisitFn visit) {
    if (root == nullptr || root->scene == nullptr) return;
    irenderer* renderer = get_irenderer();
    // Filled in member order, so a field added to Search must keep its place here; rayState and
    // ray take their defaults.
    Search s{root->scene, SceneTransform(root->scene), cameraPosition(renderer), x, y,
             best, bestDistance, hitPoint, renderer};
    walkPostOrder(root, visit, &s);
}

}  // namespace

void pickAtom(AtomNode* root, float x, float y, AtomNode*& best, double& bestDistance, CalVector& hitPoint) {
    search(root, x, y, best, bestDistance, hitPoint, testAtom);
}

void pickLink(AtomNode* root, float x, float y, AtomNode*& best, double& bestDistance, CalVector& hitPoint) {
    search(root, x, y, best, bestDistance, hitPoint, testLink);
}

PickCandidates pickCandidates(AtomNode* root, float x, float y) {
    PickCandidates found;
    // The distances have no initial value of their own, and a visitor accepts a node only below
    // the current one. They stay DBL_MAX when nothing is found.
    found.atomDistance = DBL_MAX;
    found.linkDistance = DBL_MAX;
    pickAtom(root, x, y, found.atom, found.atomDistance, found.atomHit);
    pickLink(root, x, y, found.link, found.linkDistance, found.linkHit);
    return found;
}

AtomNode* pickAt(MoleculeScene* scene, float x, float y, int& part) {
    part = 0;
    if (scene == nullptr || scene->root == nullptr) return nullptr;
    const PickCandidates found = pickCandidates(scene->root, x, y);
    // The atom's distance is to its sphere's front: with its centre 20 away and radius 2 it counts
    // as 18, so a link point at 19 loses.
    if (found.link && (!found.atom || found.linkDistance < found.atomDistance)) {
        part = 2;
        return found.link;
    }
    if (found.atom) part = 1;
    return found.atom;
}

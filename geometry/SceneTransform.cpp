/*
 * Builds the matrix that places the molecule before the camera and, from it, each atom's screen
 * rectangle and the fitted zoom. SceneTransform is not a pure query: it previews or folds the drag
 * and may recentre, leaving the results in the scene for the next call. ScreenRectUnder writes the
 * rectangles that FitCamera later unites, so a fit is only as current as the last rectangle
 * update. FitCamera changes zoom and pan for transforms built after it, not for one already
 * returned.
 */
#include "geometry/SceneTransform.h"

#include <algorithm>

#include "geometry/ManipulationModes.h"
#include "model/AtomNode.h"
#include "model/FitFlags.h"
#include "model/MoleculeScene.h"
#include "model/TreeWalk.h"
#include "model/SceneHost.h"
#include "model/PointerTracker.h"
#include "vireo/Vireo.h"

namespace {

struct Box {
    CalVector min;
    CalVector max;
};

void widenBox(AtomNode* atom, void* context) {
    Box& box = *static_cast<Box*>(context);
    const CalVector& p = atom->state.worldPosition;
    const float s = static_cast<float>(atom->state.size);
    box.min.x = std::min(box.min.x, p.x - s);
    box.min.y = std::min(box.min.y, p.y - s);
    box.min.z = std::min(box.min.z, p.z - s);
    box.max.x = std::max(box.max.x, p.x + s);
    box.max.y = std::max(box.max.y, p.y + s);
    box.max.z = std::max(box.max.z, p.z + s);
}

// An empty running rectangle is replaced, not united, so the zero start never pulls the result
// towards the screen corner.
void uniteRect(AtomNode* atom, void* context) {
    RECT& running = *static_cast<RECT*>(context);
    if (IsRectEmpty(&running)) {
        running = atom->state.screenRect;
    } else {
        UnionRect(&running, &running, &atom->state.screenRect);
    }
}

// Without a host or collision object the identity comes back, and the drag then leaves the saved
// rotation as it was.
D3DXQUATERNION dragRotation(const MoleculeScene* scene) {
    D3DXQUATERNION q{0.0f, 0.0f, 0.0f, 1.0f};
    icollisionobject* collision = scene->host ? scene->host->hostCollisionObject() : nullptr;
    if (collision) collision->get_rotation(&q);
    return q;
}

// Each preview starts from the saved state, never from the previous preview, so calling this
// several times during one drag does not compound it.
void showDrag(MoleculeScene* scene, const PointerTracker& tracker) {
    const int mode = scene->manipulationMode;
    if ((mode & ManipulationMode::Rotate) && scene->pivot == nullptr) {
        const D3DXQUATERNION q = dragRotation(scene);
        D3DXMATRIX turn;
        D3DXMatrixRotationQuaternion(&turn, &q);
        D3DXMatrixMultiply(&scene->currentRotation, &scene->savedRotation, &turn);
    } else if (mode == ManipulationMode::Scale) {
        const int d = tracker.dragPixelsY();
        // Upward drags grow by 1% a pixel, downward ones shrink by 1/700: d = -50 gives 1.5, d =
        // 350 gives 0.5, and from d = 630 on the bound of 0.1 holds.
        double step = d < 0 ? 1.0 - 0.01 * d : 1.0 - d * 0.0014285714285714286;
        // Bounded below so that a long downward drag never collapses or mirrors the picture.
        step = std::max(step, 0.1);
        scene->scaleStep = step;
        // The matrix below carries the same factor; this copy is for ScreenRectUnder, which scales
        // atom sizes without the matrix.
        scene->effectiveScale = scene->accumulatedScale * step;
        D3DXMATRIX scaling;
        const float s = static_cast<float>(step);
        D3DXMatrixScaling(&scaling, s, s, s);
        D3DXMatrixMultiply(&scene->currentRotation, &scene->savedRotation, &scaling);
    } else if (mode == ManipulationMode::Move) {
        if (scene->zoom > 0.0f) {
            // The pan is applied before the zoom, so dividing by zoom keeps the drag's pace on
            // screen: 100 pixels at zoom 2 pan by 1.25, which the zoom turns into 2.5, as at any
            // other zoom.
            const float perPixel = (1.0f / scene->zoom) * 0.025f;
            scene->panDrag.x = static_cast<float>(tracker.dragPixelsX()) * perPixel;
            scene->panDrag.y = -static_cast<float>(tracker.dragPixelsY()) * perPixel;
        }
    }
}

// Runs on every call outside a drag. After the first, the step is 1 and the pan drag zero, so
// repeats change nothing.
void foldDrag(MoleculeScene* scene) {
    scene->savedRotation = scene->currentRotation;
    scene->accumulatedScale = scene->scaleStep * scene->accumulatedScale;
    // A zero scale would survive every later multiplication.
    if (scene->accumulatedScale == 0.0) scene->accumulatedScale = 0.1;
    scene->scaleStep = 1.0;
    scene->effectiveScale = scene->accumulatedScale;
    scene->pan += scene->panDrag;
    scene->panDrag = CalVector();
}

}  // namespace

D3DXMATRIX SceneTransform(MoleculeScene* scene) {
    const PointerTracker* tracker = scene->pointer;
    if (tracker && tracker->isDragging()) {
        showDrag(scene, *tracker);
    } else {
        foldDrag(scene);
    }

    // A view that holds still keeps its centre while the molecule grows or shrinks; a fit
    // and the first atom of an empty scene centre it again.
    const bool hold = !scene->autoFit && scene->centreHeld && scene->root && !(scene->fitFlags & FitFlag::Requested);
    if (!hold) {
        Box box;
        walkPreOrder(scene->root, widenBox, &box);
        scene->centreOffset = CalVector(-(box.min.x + box.max.x) / 2.0f, -(box.min.y + box.max.y) / 2.0f,
                                        -(box.min.z + box.max.z) / 2.0f);
    }
    // Set after the decision above, so the first call with a root still centres and later ones can
    // hold.
    scene->centreHeld = scene->root != nullptr;

    D3DXMATRIX result;
    D3DXMATRIX m;
    // The left factor acts first: centring before the rotation turns the molecule about its box
    // centre, and panning after it keeps the pan along fixed axes.
    D3DXMatrixTranslation(&result, scene->centreOffset.x, scene->centreOffset.y, scene->centreOffset.z);
    D3DXMatrixMultiply(&result, &result, &scene->currentRotation);
    // The pan's y moves along z, the host's screen vertical; its z is not used.
    D3DXMatrixTranslation(&m, scene->pan.x + scene->panDrag.x, 0.0f, scene->pan.y + scene->panDrag.y);
    D3DXMatrixMultiply(&result, &result, &m);
    D3DXMatrixScaling(&m, scene->zoom, scene->zoom, scene->zoom);
    D3DXMatrixMultiply(&result, &result, &m);
    return result;
}

// Replaces the flags instead of adding to them, so flags without the request bit cancel a pending
// fit.
void RequestFit(MoleculeScene* scene, int flags) {
    scene->fitFlags = flags;
}

RECT MoleculeScreenRect(MoleculeScene* scene) {
    RECT running{0, 0, 0, 0};
    walkPreOrder(scene->root, uniteRect, &running);
    return running;
}

void FitCamera(MoleculeScene* scene) {
    if ((scene->fitFlags & FitFlag::Requested) == 0) return;
    float width = 550.0f;
    float height = 400.0f;
    if (irenderer* renderer = get_irenderer()) {
        if (icamera* camera = renderer->get_camera()) {
            if (iviewport* viewport = camera->get_viewport()) {
                width = static_cast<float>(viewport->get_width());
                height = static_cast<float>(viewport->get_height());
            }
        }
    }
    const RECT r = MoleculeScreenRect(scene);
    const float w = static_cast<float>(r.right - r.left);
    const float h = static_cast<float>(r.bottom - r.top);
    float zoom = scene->zoom;
    // A rectangle without width or height gives no scale to fit by: the zoom stays.
    if (w > 0.0f && h > 0.0f) {
        // The tighter side decides. In a 550 × 400 viewport a 275 × 100 molecule has ratio 2.75
        // against 575/425, so width rules: f = 2, and the zoom grows by 2 × 5/6, leaving a margin.
        const float f = w / h > (width + 25.0f) / (height + 25.0f) ? width / w : height / h;
        zoom = f * 0.8333333f * scene->zoom;
    }
    // Cleared even when the rectangle was empty, so such a request is dropped, not retried.
    scene->fitFlags &= ~(FitFlag::Companion | FitFlag::Requested | FitFlag::NowCompanion);
    scene->zoom = zoom;
    scene->pan = CalVector(0.0f, 0.0f, 50.0f);
}

void ScreenRectUnder(AtomNode* atom, MoleculeScene* scene, const D3DXMATRIX& transform) {
    CalVector p = atom->state.worldPosition;
    p.transform(&transform);
    // The transform moves only the centre point, so the size needs its scale separately.
    const float size = static_cast<float>(scene->zoom * scene->effectiveScale * atom->state.size);

    RECT& rect = atom->state.screenRect;
    irenderer* renderer = get_irenderer();
    icamera* camera = renderer ? renderer->get_camera() : nullptr;
    // Without a camera the rectangle keeps its earlier value.
    if (camera) {
        _box3d box;
        box.init(D3DVECTOR{p.x, p.y, p.z}, size);
        camera->project_box(&box, &rect, 0);
        if (iviewport* viewport = camera->get_viewport()) viewport->adjust_rect(&rect);
    }
    if (atom->state.ringRole == RingRole::Closure) {
        // Halves are whole pixels: left 10 and right 21 give centre 15, hence 14 to 16.
        const int cx = rect.left + (rect.right - rect.left) / 2;
        const int cy = rect.top + (rect.bottom - rect.top) / 2;
        rect = RECT{cx - 1, cy - 1, cx + 1, cy + 1};
    }
}

void UpdateScreenRect(AtomNode* atom, void* context) {
    auto* scene = static_cast<MoleculeScene*>(context);
    ScreenRectUnder(atom, scene, SceneTransform(scene));
}

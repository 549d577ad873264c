#include "render/RenderPass.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "geometry/SceneTransform.h"
#include "model/AtomNode.h"
#include "model/MoleculeScene.h"
#include "model/PointerTracker.h"
#include "model/TreeWalk.h"
#include "model/ViewStyles.h"
#include "picking/Hover.h"
#include "picking/Picking.h"
#include "render/AtomDrawing.h"
#include "render/EffectArrows.h"
#include "render/Labels.h"
#include "render/SceneResources.h"
#include "vireo/Vireo.h"

namespace {

D3DXMATRIX localMatrix(const AtomNode* atom) {
    const CalQuaternion& q = atom->state.localRotation;
    const CalVector& t = atom->state.localOffset;
    const D3DXQUATERNION rotation{q.x, q.y, q.z, q.w};
    D3DXVECTOR3 translation;
    translation.x = t.x;
    translation.y = t.y;
    translation.z = t.z;
    D3DXMATRIX m;
    D3DXMatrixAffineTransformation(&m, 1.0f, nullptr, &rotation, &translation);
    return m;
}

D3DXVECTOR3 origin() {
    D3DXVECTOR3 o;
    o.x = o.y = o.z = 0.0f;
    return o;
}

// The origin under the item's world matrix, or the middle of its link to the parent.
D3DXVECTOR3 sortPoint(const DrawItem& item) {
    const D3DXVECTOR3 zero = origin();
    D3DXVECTOR4 p;
    D3DXVec3Transform(&p, &zero, &item.world);
    D3DXVECTOR3 point;
    point.x = p.x;
    point.y = p.y;
    point.z = p.z;
    if (item.atom && item.atom->parent) {
        D3DXVECTOR4 q;
        D3DXVec3Transform(&q, &zero, &item.parentWorld);
        point.x = (p.x + q.x) / 2.0f;
        point.y = (p.y + q.y) / 2.0f;
        point.z = (p.z + q.z) / 2.0f;
    }
    return point;
}

float squaredDistance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

void drawItems(MoleculeScene* scene, const std::vector<DrawItem>& items, IDirect3DDevice8* device) {
    for (const DrawItem& item : items) DrawAtom(scene, item.atom, device, item.world);
}

void storeSceneTransform(MoleculeScene* scene) {
    const D3DXMATRIX transform = SceneTransform(scene);
    scene->transformStack->MultMatrix(&transform);
    scene->lastSceneTransform = *scene->transformStack->GetTop();
}

}  // namespace

void CollectDrawItems(AtomNode* atom, ID3DXMatrixStack* stack, std::vector<DrawItem>& items) {
    stack->Push();
    const D3DXMATRIX local = localMatrix(atom);
    stack->MultMatrixLocal(&local);
    for (std::size_t i = 0; i < atom->children.size(); ++i)
        if (AtomNode* child = atom->children[i]) CollectDrawItems(child, stack, items);
    DrawItem item;
    item.world = *stack->GetTop();
    stack->Pop();
    item.parentWorld = *stack->GetTop();
    item.atom = atom;
    items.push_back(item);
}

void SortDrawItems(IDirect3DDevice8* device, std::vector<DrawItem>& items) {
    D3DXMATRIX view;
    D3DXMatrixIdentity(&view);
    device->GetTransform(D3DTS_VIEW, &view);
    // Far to near as the viewer sees it: measured from the eye, the translation of the
    // inverse view. The view's own translation row is the eye only for some cameras; for
    // ours it is the eye's mirror image and would draw near before far.
    D3DXMATRIX inverse;
    D3DXVECTOR3 reference;
    if (D3DXMatrixInverse(&inverse, nullptr, &view)) {
        reference.x = inverse._41;
        reference.y = inverse._42;
        reference.z = inverse._43;
    } else {
        reference.x = view._41;
        reference.y = view._43;
        reference.z = view._42;
    }
    // An item's distance depends on it alone: computed once and exchanged with it, the
    // exchanges are the ones the per-comparison distances would make.
    // Small (distance, position) pairs are exchanged rather than whole items, which then move
    // once, cycle by cycle, to the places found. The pairs keep their storage between frames.
    thread_local std::vector<std::pair<float, std::size_t>> keys;
    keys.resize(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) keys[i] = {squaredDistance(sortPoint(items[i]), reference), i};
    for (std::size_t i = 0; i < keys.size(); ++i)
        for (std::size_t j = i + 1; j < keys.size(); ++j)
            if (keys[i].first < keys[j].first) std::swap(keys[i], keys[j]);
    // Place k takes the item from keys[k].second; a taken source is marked with the size.
    const std::size_t done = items.size();
    for (std::size_t start = 0; start < items.size(); ++start) {
        if (keys[start].second == done) continue;
        const DrawItem first = items[start];
        std::size_t place = start;
        while (keys[place].second != start) {
            const std::size_t from = keys[place].second;
            items[place] = items[from];
            keys[place].second = done;
            place = from;
        }
        items[place] = first;
        keys[place].second = done;
    }
}

namespace {

// Nothing changes the scene transform during the walk, and computing it again is idempotent
// (a drag in progress is shown, one that ended folded, the same way each time): computed
// once, each atom sees the matrix it would compute itself, without a walk of the whole tree.
struct ScreenRectWalk {
    MoleculeScene* scene;
    D3DXMATRIX transform;
};

void screenRectInWalk(AtomNode* atom, void* context) {
    auto* walk = static_cast<ScreenRectWalk*>(context);
    ScreenRectUnder(atom, walk->scene, walk->transform);
}

}  // namespace

void UpdateHover(MoleculeScene* scene, IDirect3DDevice8*) {
    float x = 0.0f;
    float y = 0.0f;
    if (scene->pointer) {
        x = scene->pointer->pointerPoint.x;
        y = scene->pointer->pointerPoint.y;
    }
    int kind = 0;
    AtomNode* found = pickAt(scene, x, y, kind);
    if (!scene->frozen) {
        if (found) {
            if (found != scene->hovered || (scene->hovered && scene->hovered->state.hoverPart != kind)) {
                setHover(scene->hovered, false, 1);
                setHover(found, true, kind);
                scene->hovered = found;
            }
        } else {
            setHover(scene->hovered, false, 1);
            scene->hovered = nullptr;
        }
    }
    FitCamera(scene);
}

namespace {

void drawFrame(MoleculeScene* scene, SceneResources* resources, IDirect3DDevice8* device) {
    irenderer* renderer = get_irenderer();
    if (renderer == nullptr || renderer->get_camera() == nullptr || scene->root == nullptr || device == nullptr ||
        resources == nullptr)
        return;
    ID3DXMatrixStack* stack = scene->transformStack;
    std::vector<DrawItem>& items = resources->drawItems;

    stack->Push();
    stack->LoadIdentity();
    device->SetTransform(D3DTS_WORLD, stack->GetTop());

    ScreenRectWalk walk{scene, SceneTransform(scene)};
    walkPreOrder(scene->root, screenRectInWalk, &walk);
    storeSceneTransform(scene);
    UpdateHover(scene, device);
    // The fit may have changed zoom and pan.
    stack->LoadIdentity();
    storeSceneTransform(scene);

    renderer->set_state(D3DRS_SPECULARENABLE, TRUE);
    renderer->set_state(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    renderer->set_state(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    renderer->set_state(D3DRS_ALPHABLENDENABLE, TRUE);
    renderer->save_state(D3DRS_NORMALIZENORMALS);
    renderer->set_state(D3DRS_NORMALIZENORMALS, TRUE);
    renderer->prepare_pass(0, 0);

    items.clear();
    CollectDrawItems(scene->root, stack, items);
    SortDrawItems(device, items);

    if ((scene->viewStyle & ViewStyle::CloudBits) == 0) {
        drawItems(scene, items, device);
    } else {
        // Depth first, then what lies behind the nearest surfaces, then those surfaces.
        scene->passNumber = 1;
        renderer->set_state(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        renderer->set_state(D3DRS_DESTBLEND, D3DBLEND_ONE);
        drawItems(scene, items, device);
        renderer->set_state(D3DRS_ZFUNC, D3DCMP_GREATER);
        renderer->set_state(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        renderer->set_state(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        drawItems(scene, items, device);
        renderer->set_state(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        drawItems(scene, items, device);
        scene->passNumber = 2;
        renderer->set_state(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        renderer->set_state(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        drawItems(scene, items, device);
    }

    stack->Pop();

    if (IDirect3DDevice8* host = renderer->get_device()) {
        host->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        host->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    }
    walkPreOrder(scene->root, DrawAtomLabels, scene);
    if ((scene->viewStyle & ViewStyle::Effects) == ViewStyle::Effects)
        walkPreOrder(scene->root, DrawEffectArrows, scene);
    renderer->restore_state(D3DRS_NORMALIZENORMALS);
}

}  // namespace

void RenderScene(MoleculeScene* scene, IDirect3DDevice8* device) {
    SceneResources* resources = ResourcesOf(scene);
    drawFrame(scene, resources, device);
    // What the atoms that went left behind and this frame of a molecule did not take goes
    // now. An empty molecule keeps them (they are one molecule's at most) for the one an
    // undo or redo brings back: freeing and making them all again costs that step most.
    if (resources && scene->root) resources->atoms.releaseSpares();
}

/*
 * Colours cloud meshes by writing a packed colour into each vertex according to its x.
 * ColourClouds works out a ramp from the parent's colour to the atom's over the joined x range of
 * both cloud copies, with alphas taken from polarity if the view style asks for it. ApplyCloudRamp
 * then writes the ramp into the copies; for copies still owed, it is stored with them instead.
 * Vertex access goes through LockedCloud, which holds the buffer lock for its own lifetime.
 */
#include "render/CloudColours.h"

#include <algorithm>

#include "geometry/LinkLength.h"
#include "model/AtomNode.h"
#include "model/MoleculeScene.h"
#include "model/TreeWalk.h"
#include "model/ViewStyles.h"
#include "render/CloudVertex.h"
#include "render/SceneResources.h"
#include "render/MeshBuffers.h"
#include "vireo/Vireo.h"

namespace {

constexpr int kMarker = 41;
constexpr float kCloudAlpha = 0.9f;

// The vertices of buffer B, locked for the lifetime of the view.
class LockedCloud {
public:
    // A null mesh, a missing renderer or buffer, or a failed lock leaves the view empty, so loops
    // over it do nothing and callers need no check.
    explicit LockedCloud(const MeshBuffers* mesh) : renderer_(get_irenderer()) {
        if (mesh == nullptr || renderer_ == nullptr || mesh->bufferB == -1) return;
        void* data = nullptr;
        if (!renderer_->lock_buffer(mesh->bufferB, 0, &data)) return;
        // Noted before the data is checked: a lock that succeeded without giving data must still
        // be undone by the destructor.
        handle_ = mesh->bufferB;
        if (data == nullptr) return;
        vertices_ = static_cast<CloudVertex*>(data);
        count_ = mesh->capacity;
    }
    ~LockedCloud() {
        if (handle_ != -1) renderer_->unlock_buffer(handle_);
    }
    LockedCloud(const LockedCloud&) = delete;
    LockedCloud& operator=(const LockedCloud&) = delete;

    CloudVertex* begin() const { return vertices_; }
    CloudVertex* end() const { return vertices_ + count_; }
    bool empty() const { return count_ == 0; }

private:
    irenderer* renderer_;
    int handle_ = -1;
    CloudVertex* vertices_ = nullptr;
    unsigned count_ = 0;
};

XSpan spanOf(const LockedCloud& cloud) {
    XSpan span;
    if (cloud.empty()) return span;
    span.low = span.high = cloud.begin()->x;
    for (const CloudVertex& v : cloud) {
        span.low = std::min(span.low, v.x);
        span.high = std::max(span.high, v.x);
    }
    return span;
}

// A flat mesh (every x the same) has no low and high end; it takes the colour halfway
// between instead of the NaN a division by its zero width would give.
float along(float x, float lo, float hi) {
    // The two negated tests also catch a NaN width. A negative width still divides: x 1 between lo
    // 4 and hi 0 gives -3 / -4 = 0.75.
    const float width = hi - lo;
    if (!(width > 0.0f) && !(width < 0.0f)) return 0.5f;
    return (x - lo) / width;
}

D3DCOLORVALUE blend(const D3DCOLORVALUE& a, const D3DCOLORVALUE& b, float m) {
    return D3DCOLORVALUE{a.r + m * (b.r - a.r), a.g + m * (b.g - a.g), a.b + m * (b.b - a.b), a.a + m * (b.a - a.a)};
}

struct PolarityRange {
    float lo;
    float hi;
};

void widen(AtomNode* atom, void* context) {
    // A marker's far lower value would stretch the range and squeeze the other atoms' alphas
    // together.
    if (atom->record.element == kMarker) return;
    auto* range = static_cast<PolarityRange*>(context);
    const float e = PolarityValue(atom);
    range->lo = std::min(range->lo, e);
    range->hi = std::max(range->hi, e);
}

PolarityRange polarityRange(AtomNode* root) {
    float start = PolarityValue(root);
    // A root whose charge cancels its share starts from the value without the charge:
    // electronegativity 2 and charge 1 give 0, so the range starts at 1.
    if (start == 0.0f) start = root->record.electronegativity * 0.5f;
    PolarityRange range{start, start};
    walkPreOrder(root, widen, &range);
    // Keeps 1 / (hi − lo) finite when every atom has the same value.
    if (range.lo == range.hi) range.lo -= 1.0f;
    return range;
}

AtomMeshSet* copiesOf(const AtomNode* atom) {
    const SceneResources* resources = ResourcesOf(atom->scene);
    return resources ? resources->atoms.find(atom) : nullptr;
}

AtomNode* treeRoot(MoleculeScene* scene, AtomNode* atom) {
    // The scene's root is preferred; without one, the climb ends at the atom's topmost ancestor.
    if (scene && scene->root) return scene->root;
    while (atom->parent) atom = atom->parent;
    return atom;
}

}  // namespace

float PolarityValue(const AtomNode* atom) {
    // A positive charge lowers the value and a negative one raises it: electronegativity 3 gives
    // 0.5 at charge +1 and 2.5 at charge -1.
    return atom->record.electronegativity * 0.5f - static_cast<float>(atom->record.charge);
}

D3DCOLOR PackColour(const D3DCOLORVALUE& colour) {
    // Out-of-range alphas (a marker atom's polarity lies far below the rest) saturate
    // rather than wrap round into another colour.
    const auto channel = [](float v) -> D3DCOLOR {
        // Written as a negation so that NaN becomes 0 as well, before the cast to an integer.
        if (!(v > 0.0f)) return 0;
        if (v >= 1.0f) return 255;
        return static_cast<D3DCOLOR>(v * 255.0f);
    };
    return channel(colour.a) << 24 | channel(colour.r) << 16 | channel(colour.g) << 8 | channel(colour.b);
}

XSpan XRange(const MeshBuffers* mesh) {
    const LockedCloud cloud(mesh);
    return spanOf(cloud);
}

void ColourLinear(MeshBuffers* mesh, const D3DCOLORVALUE& low, const D3DCOLORVALUE& high) {
    // One lock covers both reading the span and writing the colours.
    const LockedCloud cloud(mesh);
    const XSpan span = spanOf(cloud);
    for (CloudVertex& v : cloud) v.diffuse = PackColour(blend(low, high, along(v.x, span.low, span.high)));
}

// Gives low up to centre - halfWidth, high from centre + halfWidth on, and a straight line
// between. With centre 0.5 and halfWidth 0.2, t = 0.4 gives m = 0.1 / 0.4 = 0.25. A halfWidth of 0
// makes a hard edge and never reaches the division.
void ColourSmoothStep(MeshBuffers* mesh, float lo, float hi, float centre, float halfWidth, const D3DCOLORVALUE& low,
                      const D3DCOLORVALUE& high) {
    const LockedCloud cloud(mesh);
    for (CloudVertex& v : cloud) {
        const float t = along(v.x, lo, hi);
        float m = 1.0f;
        if (t < centre - halfWidth) {
            m = 0.0f;
        } else if (t < centre + halfWidth) {
            m = (t - (centre - halfWidth)) / (2.0f * halfWidth);
        }
        v.diffuse = PackColour(blend(low, high, m));
    }
}

void ColourClouds(MoleculeScene* scene, AtomNode* atom) {
    if (atom == nullptr || atom->parent == nullptr) return;
    AtomMeshSet* copies = copiesOf(atom);
    if (copies == nullptr) return;
    MeshBuffers* held = copies->ownCloud;
    // An index of 0 or more names the scene mesh to be copied; a copy already held takes
    // precedence over it.
    const bool owed = held == nullptr && copies->owed.own >= 0;
    if (held == nullptr && !owed) return;
    AtomNode* parent = atom->parent;
    D3DCOLORVALUE from = parent->state.material.Diffuse;
    D3DCOLORVALUE to = atom->state.material.Diffuse;
    from.a = kCloudAlpha;
    to.a = kCloudAlpha;

    const PolarityRange range = polarityRange(treeRoot(scene, atom));
    const int style = scene ? scene->viewStyle : 0;
    if ((style & ViewStyle::PolarityBit) && !(range.lo == 0.0f && range.hi == 0.0f)) {
        const float k = 1.0f / (range.hi - range.lo);
        // Alpha runs from 0.4 at the lowest polarity to 0.9 at the highest: in a range of 1 to 2,
        // a value of 1.5 gives 0.65. When all values are equal, polarityRange has lowered lo by 1,
        // so they get 0.9.
        to.a = (PolarityValue(atom) - range.lo) * k * 0.5f + 0.4f;
        from.a = (PolarityValue(parent) - range.lo) * k * 0.5f + 0.4f;
    }

    // Copies not made yet would be fresh copies of the scene's meshes: their x ranges are
    // those of the meshes themselves.
    const MeshBuffers* own = owed ? CloudEntry(atom->scene, copies->owed.own) : held;
    const MeshBuffers* parentSide = owed ? CloudEntry(atom->scene, copies->owed.parentSide) : copies->parentCloud;
    XSpan x = XRange(own);
    float d = 0.0f;
    if (parentSide) {
        d = static_cast<float>(linkLength(atom, parent));
        const XSpan y = XRange(parentSide);
        // The parent's copy has its x larger by the link length, so its range is shifted back
        // before joining. With both meshes from -1 to 1 and a link of 1.5, it becomes -2.5 to
        // -0.5, and the joined range is -2.5 to 1.
        x.high = std::max(x.high, y.high - d);
        x.low = std::min(x.low, y.low - d);
    }
    // Starts as a copy so that the chosen mesh indices survive when the ramp is written back to
    // the owed clouds.
    OwedClouds ramp = copies->owed;
    ramp.coloured = true;
    ramp.from = from;
    ramp.to = to;
    ramp.low = x.low;
    ramp.high = x.high;
    ramp.shift = d;
    if (owed) {
        copies->owed = ramp;
    } else {
        ApplyCloudRamp(atom, ramp);
    }
}

void ApplyCloudRamp(AtomNode* atom, const OwedClouds& ramp) {
    const AtomMeshSet* copies = copiesOf(atom);
    if (copies == nullptr) return;
    // Over a joined range of -2.5 to 1, the parent's colour holds up to x = -1.45 and the atom's
    // from -0.05 on. The parent's copy gets the same ramp moved by shift, so the colours agree
    // where the two clouds meet.
    ColourSmoothStep(copies->ownCloud, ramp.low, ramp.high, 0.5f, 0.2f, ramp.from, ramp.to);
    if (copies->parentCloud)
        ColourSmoothStep(copies->parentCloud, ramp.low + ramp.shift, ramp.high + ramp.shift, 0.5f, 0.2f, ramp.from,
                         ramp.to);
}

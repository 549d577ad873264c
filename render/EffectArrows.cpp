/*
 * Draws flat arrows over the links in screen pixels, bypassing the world and camera transforms.
 * DrawEffectArrows takes the atoms' screen rectangles for the link arrow and the node's
 * screenPoints for the side arrows, and sends each line to DrawArrow. UpdateEffectPoints must have
 * filled screenPoints for the current view beforehand, or the side arrows lag behind the picture.
 */
#include "render/EffectArrows.h"

#include <cmath>

#include "maths/FullTurnAngle.h"
#include "model/AtomNode.h"
#include "model/TreeWalk.h"
#include "render/CloudColours.h"
#include "vireo/Vireo.h"

namespace {

constexpr int kMarker = 41;
constexpr D3DCOLOR kLinkArrow = 0xFFFFFF00;
constexpr D3DCOLOR kSideArrow = 0xFF63D3FF;
// About 12 degrees to each side of the shaft.
constexpr double kHeadAngle = 0.20933333333333334;  // 3.14 / 15
constexpr double kHeadLength = 10.0;

// Already transformed position plus diffuse colour; rhw 1 and z 0 keep the pixels where they are
// given.
struct ScreenVertex {  // format 0x44
    float x, y, z, rhw;
    D3DCOLOR colour;
};
static_assert(sizeof(ScreenVertex) == 20);

ArrowPoint centre(const RECT& r, int originX, int originY) {
    return ArrowPoint{static_cast<float>(r.left + (r.right - r.left) / 2 + originX),
                      static_cast<float>(r.top + (r.bottom - r.top) / 2 + originY)};
}

ArrowPoint towards(ArrowPoint a, ArrowPoint b, float t) {
    return ArrowPoint{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

}  // namespace

void DrawArrow(ArrowPoint from, ArrowPoint to, D3DCOLOR colour) {
    irenderer* renderer = get_irenderer();
    if (renderer == nullptr) return;
    // Screen y points down, hence the flipped difference.
    const double a = fullTurnAngle(to.x - from.x, from.y - to.y);
    // Steps back from the tip by ten pixels; y is added because the angle was measured with y up.
    // An arrow from (0, 0) to (100, 0) has its strokes end near (90.2, 2.1) and (90.2, −2.1).
    const auto head = [&](double angle) {
        return ArrowPoint{static_cast<float>(to.x - kHeadLength * std::cos(angle)),
                          static_cast<float>(to.y + kHeadLength * std::sin(angle))};
    };
    const ArrowPoint w1 = head(a + kHeadAngle);
    const ArrowPoint w2 = head(a - kHeadAngle);
    const ScreenVertex lines[6] = {
        {from.x, from.y, 0.0f, 1.0f, colour}, {to.x, to.y, 0.0f, 1.0f, colour},
        {to.x, to.y, 0.0f, 1.0f, colour},     {w1.x, w1.y, 0.0f, 1.0f, colour},
        {to.x, to.y, 0.0f, 1.0f, colour},     {w2.x, w2.y, 0.0f, 1.0f, colour},
    };
    renderer->set_vertex_format(0x44, sizeof(ScreenVertex));
    renderer->draw_user(D3DPT_LINELIST, lines, 3, -1);
}

void DrawEffectArrows(AtomNode* node, void*) {
    if (node == nullptr || node->record.element == kMarker || node->parent == nullptr) return;
    // A ring-closing node stands for the ring's Start atom.
    AtomNode* a = node;
    // Only the link arrow's end moves to the ring's start; the parent, the effect style and the
    // screen points remain those of node.
    if (node->state.ringRole == RingRole::Closure)
        if (AtomNode* start = ringStart(node)) a = start;
    const AtomNode* b = node->parent;

    int originX = 0;
    int originY = 0;
    irenderer* renderer = get_irenderer();
    if (icamera* camera = renderer ? renderer->get_camera() : nullptr)
        if (iviewport* viewport = camera->get_viewport()) viewport->get_origin(&originX, &originY);
    const ArrowPoint ca = centre(a->state.screenRect, originX, originY);
    const ArrowPoint cb = centre(b->state.screenRect, originX, originY);
    // From the atom of lower polarity four fifths of the way to the other.
    const float ea = PolarityValue(a);
    const float eb = PolarityValue(b);
    // Equal polarities give no arrow. Over 100 pixels the arrow stops 20 short of the atom it
    // points at.
    if (ea > eb) DrawArrow(cb, towards(cb, ca, 0.8f), kLinkArrow);
    if (ea < eb) DrawArrow(ca, towards(ca, cb, 0.8f), kLinkArrow);

    // p1 and p3 lie at the atom's end, p2 and p4 at the parent's, so a rising t runs toward the
    // parent.
    const float* s = node->state.screenPoints;
    const ArrowPoint p1{s[0], s[1]};
    const ArrowPoint p2{s[2], s[3]};
    const ArrowPoint p3{s[4], s[5]};
    const ArrowPoint p4{s[6], s[7]};
    const auto upper = [&](float t) { return towards(p1, p2, t); };
    const auto lower = [&](float t) { return towards(p3, p4, t); };
    switch (node->record.effectStyle) {
    case 3:  // on each side two arrows meeting in the middle
        // The tips stop at 0.4 and 0.6, leaving a fifth of the side free between them.
        DrawArrow(p1, upper(0.4f), kSideArrow);
        DrawArrow(p2, upper(0.6f), kSideArrow);
        DrawArrow(p3, lower(0.4f), kSideArrow);
        DrawArrow(p4, lower(0.6f), kSideArrow);
        break;
    case 5:  // toward the parent's end
        DrawArrow(upper(0.2f), upper(0.8f), kSideArrow);
        DrawArrow(lower(0.2f), lower(0.8f), kSideArrow);
        break;
    case 6:  // toward the atom's end
        DrawArrow(upper(0.8f), upper(0.2f), kSideArrow);
        DrawArrow(lower(0.8f), lower(0.2f), kSideArrow);
        break;
    default:
        break;
    }
}

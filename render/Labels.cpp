/*
 * Writes up to three labels per atom: its symbol, its charge and the length of the link to its
 * parent. DrawAtomLabels, called once per node of a tree walk, combines the scene's label flags
 * with the atom's own settings and leaves early when nothing is to be shown. Symbol and charge
 * share the atom's screen rectangle, moved by the viewport origin and widened if small, while a
 * length label builds its own from the centres of both atoms. The helpers only choose text, font
 * and colour; DrawLabel does the drawing.
 */
#include "render/Labels.h"

#include <algorithm>
#include <cstdio>

#include "geometry/LinkLength.h"
#include "model/AtomNode.h"
#include "model/ElementCodes.h"
#include "model/Elements.h"
#include "model/LabelBits.h"
#include "model/LengthUnits.h"
#include "model/MoleculeScene.h"
#include "model/TreeWalk.h"
#include "render/LabelText.h"
#include "vireo/Vireo.h"

namespace {

// The alpha byte stays zero in these colours because DrawLabel forces it to 0xFF.
constexpr D3DCOLOR kWhite = 0xFFFFFF;
constexpr D3DCOLOR kNegative = 0x84D2FE;
constexpr D3DCOLOR kPositive = 0xFF9E9E;
// Sizes are in units of 0.32088 Å; the label speaks nanometres.
constexpr double kNanometresPerAngstrom = 0.1;
constexpr double kPicometresPerAngstrom = 100.0;
// "нм." in code page 1251.
constexpr char kNanometreUnit[] = "\xED\xEC\x2E";
// Code page 1251 has no Å: the host's text path reads the byte it leaves undefined as Å.
constexpr char kAngstromUnit[] = "\x98";

struct Origin {
    int x = 0;
    int y = 0;
};

// Without a renderer, camera or viewport the origin stays (0, 0), so labels are then placed by the
// screen rectangles alone.
Origin screenOrigin() {
    Origin o;
    irenderer* renderer = get_irenderer();
    if (icamera* camera = renderer ? renderer->get_camera() : nullptr)
        if (iviewport* viewport = camera->get_viewport()) viewport->get_origin(&o.x, &o.y);
    return o;
}

RECT moved(RECT r, int dx, int dy) {
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

struct Pixel {
    int x, y;
};

// Halves round towards zero: left 10, right 21 and an origin x of 100 give 10 + 5 + 100 = 115.
Pixel centre(const RECT& r, Origin o) {
    return Pixel{r.left + (r.right - r.left) / 2 + o.x, r.top + (r.bottom - r.top) / 2 + o.y};
}

// Two labels in one colour: the sign in font 3 and, lower right, the size in font 2. A charge of
// -3 gives "d -" with " 3"; zero keeps the initial values, a white "d" with " ?".
void drawCharge(MoleculeScene* scene, const AtomNode* atom, const RECT& r) {
    SelectFont(scene, 3);
    const int q = atom->record.charge;
    const char* sign = "d";  // the Symbol face shows d as δ
    D3DCOLOR colour = kWhite;
    char size[16] = " ?";
    if (q < 0) {
        sign = "d -";
        colour = kNegative;
        std::snprintf(size, sizeof size, " %i", -q);
    } else if (q > 0) {
        sign = "d +";
        colour = kPositive;
        std::snprintf(size, sizeof size, " %i", q);
    }
    DrawLabel(scene, sign, 3, r, colour, false);
    DrawLabel(scene, size, 2, moved(r, 10, 15), colour, false);
}

// As chemists write it: "+", "2+", "−" (the en dash: code page 1251 has no minus sign);
// nothing on a neutral atom.
void drawFormalCharge(MoleculeScene* scene, const AtomNode* atom, const RECT& r) {
    const int index = atom->state.index;
    // The list may be shorter than the atom indices; an atom it does not cover is treated like a
    // neutral one.
    if (index < 0 || index >= static_cast<int>(scene->formalCharges.size())) return;
    const int q = scene->formalCharges[index];
    if (q == 0) return;
    char text[16];
    const int size = q < 0 ? -q : q;
    const char* sign = q < 0 ? "\x96" : "+";
    if (size == 1) {
        std::snprintf(text, sizeof text, "%s", sign);
    } else {
        std::snprintf(text, sizeof text, "%i%s", size, sign);
    }
    DrawLabel(scene, text, 3, r, q < 0 ? kNegative : kPositive, false);
}

// Reads the parent without a test, so the caller must have made sure there is one.
double linkLabelLength(const AtomNode* atom) {
    return labelLinkLength(atom->parent->state.size, atom->state.size, atom->record.ringSize != 0,
                           atom->record.linkOrder);
}

// The number follows the unit: four decimals of a nanometre, one of a picometre, three of
// an ångström.
void lengthText(int unit, double angstrom, char* text, std::size_t size) {
    // For 1.54 Å the cases give "0.1540 nm", "154.0 pm" and "1.540" with the ångström sign; any
    // other unit value falls back to nanometres with the Cyrillic unit.
    switch (unit) {
        case LengthUnit::Nanometre: std::snprintf(text, size, "%.4f nm", angstrom * kNanometresPerAngstrom); break;
        case LengthUnit::Picometre: std::snprintf(text, size, "%.1f pm", angstrom * kPicometresPerAngstrom); break;
        case LengthUnit::Angstrom: std::snprintf(text, size, "%.3f %s", angstrom, kAngstromUnit); break;
        default: std::snprintf(text, size, "%.4f%s", angstrom * kNanometresPerAngstrom, kNanometreUnit); break;
    }
}

void drawLength(MoleculeScene* scene, const AtomNode* atom, Origin o) {
    char text[48];
    lengthText(scene->lengthUnit, linkLabelLength(atom), text, sizeof text);
    const Pixel c1 = centre(atom->state.screenRect, o);
    const Pixel c2 = centre(atom->parent->state.screenRect, o);
    // The corners are sorted because either atom may lie left of or above the other; for a link
    // straight up the screen the width is zero.
    RECT r{std::min(c1.x, c2.x), std::min(c1.y, c2.y), std::max(c1.x, c2.x), std::max(c1.y, c2.y)};
    // MeasureText works with the current font, so font 1 has to be selected before measuring.
    SelectFont(scene, 1);
    const RECT size = MeasureText(scene, text);
    // Only a rectangle smaller than the text grows.
    if (r.right - r.left < size.right) {
        // Both sides move by half the text's width, which keeps the centre on the link's middle: 4
        // pixels wide with a 40 pixel text becomes 44.
        r.left -= size.right / 2;
        r.right += size.right / 2;
    }
    if (r.bottom - r.top < size.bottom) {
        r.top -= size.bottom / 2;
        r.bottom += size.bottom / 2;
    }
    DrawLabel(scene, text, 1, r, kWhite, atom->lengthLabel == 1);
}

}  // namespace

void DrawAtomLabels(AtomNode* atom, void* context) {
    auto* scene = static_cast<MoleculeScene*>(context);
    if (atom == nullptr || scene == nullptr) return;
    if (!isIndependentAtom(atom) || atom->record.element == ElementCode::Marker) return;

    const int flags = scene->labelFlags;
    const bool name = (flags & LabelBit::Names) || atom->nameLabel == 1;
    const bool charge = (flags & LabelBit::Charges) || atom->chargeLabel == 1;
    // The root has no link, and drawLength reads the parent, so the parent test applies even when
    // the scene shows all lengths.
    const bool length = ((flags & LabelBit::Lengths) || atom->lengthLabel == 1) && atom->parent;
    if (!name && !charge && !length) return;

    const Origin o = screenOrigin();
    RECT r = moved(atom->state.screenRect, o.x, o.y);
    // Small rectangles grow evenly about their centre: a width of 49 becomes 99, while 50 stays as
    // it is.
    if (r.right - r.left < 50) {
        r.left -= 25;
        r.right += 25;
    }
    if (r.bottom - r.top < 30) {
        r.top -= 15;
        r.bottom += 15;
    }
    if (name) DrawLabel(scene, elementSymbol(atom->record.element), 1, r, kWhite, false);
    if (charge) {
        if (scene->chargeLabels == ChargeLabels::Formal) {
            drawFormalCharge(scene, atom, r);
        } else {
            drawCharge(scene, atom, r);
        }
    }
    // Takes the origin rather than r, since it starts again from the unmoved screen rectangles of
    // both atoms.
    if (length) drawLength(scene, atom, o);
}

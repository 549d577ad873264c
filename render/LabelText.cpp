/*
 * Draws a label's text in the scene's current font, with a one-pixel shadow and an optional box
 * behind it. DrawLabel sets the order: the frame, then the shadow, then the text, each over the
 * last. The font and the text colour are scene-wide state that SelectFont and DrawLabel change and
 * DrawText reads, so they keep the last label's values afterwards.
 */
#include "render/LabelText.h"

#include "model/MoleculeScene.h"
#include "render/SceneResources.h"
#include "vireo/Vireo.h"

namespace {

constexpr D3DCOLOR kBoxColour = 0x9FA98467;
constexpr D3DCOLOR kOutline = 0xFFFFFFFF;
constexpr D3DCOLOR kShadow = 0xFF000000;
constexpr DWORD kScreenFormat = 0x44;

struct ScreenVertex {  // format 0x44
    float x, y, z, rhw;
    D3DCOLOR colour;
};
static_assert(sizeof(ScreenVertex) == 20);

ScreenVertex at(int x, int y, D3DCOLOR colour) {
    return ScreenVertex{static_cast<float>(x), static_cast<float>(y), 0.0f, 1.0f, colour};
}

void drawFrame(MoleculeScene* scene, const char* text, const RECT& r) {
    irenderer* renderer = get_irenderer();
    if (renderer == nullptr) return;
    const RECT size = MeasureText(scene, text);
    // The same offset as in DrawText, so box and text line up. For a rectangle from 100 to 140 it
    // is 14: the text starts at 114, the box at 110, and a text 20 wide ends the box at 138.
    const float dx = static_cast<float>(r.right - r.left) * 0.5f - 6.0f;
    const float dy = static_cast<float>(r.bottom - r.top) * 0.5f - 6.0f;
    const int left = static_cast<int>(static_cast<float>(r.left) + dx) - 4;
    const int right = static_cast<int>(static_cast<float>(r.left + size.right) + dx) + 4;
    const int top = static_cast<int>(static_cast<float>(r.top) + dy) - 1;
    const int bottom = static_cast<int>(static_cast<float>(r.top + size.bottom) + dy) + 1;

    // Left so: the labels are the last thing drawn in a frame.
    if (IDirect3DDevice8* device = renderer->get_device()) {
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetTexture(0, nullptr);
    }
    renderer->set_vertex_format(kScreenFormat, sizeof(ScreenVertex));
    // Zigzag order for a strip: both triangles share the edge from top left to bottom right. A
    // walk round the corners would not fill the box.
    const ScreenVertex box[4] = {at(right, top, kBoxColour), at(left, top, kBoxColour), at(right, bottom, kBoxColour),
                                 at(left, bottom, kBoxColour)};
    renderer->draw_user(D3DPT_TRIANGLESTRIP, box, 2, -1);
    // Clockwise from the top-left corner; the left and top edges lie one pixel further out.
    const ScreenVertex outline[8] = {
        at(left - 1, top - 1, kOutline), at(right, top - 1, kOutline),    at(right, top - 1, kOutline),
        at(right, bottom, kOutline),     at(right, bottom, kOutline),     at(left - 1, bottom, kOutline),
        at(left - 1, bottom, kOutline),  at(left - 1, top - 1, kOutline),
    };
    renderer->draw_user(D3DPT_LINELIST, outline, 4, -1);
}

}  // namespace

namespace {

ifont* currentFont(const MoleculeScene* scene) {
    const SceneResources* resources = ResourcesOf(scene);
    return resources ? resources->currentFont : nullptr;
}

}  // namespace

void SelectFont(MoleculeScene* scene, int font) {
    SceneResources* resources = ResourcesOf(scene);
    // Fonts are numbered from 1; a number outside 1 to 3 keeps the font already chosen.
    if (resources && font >= 1 && font <= 3) resources->currentFont = resources->fonts[font - 1];
}

RECT MeasureText(MoleculeScene* scene, const char* text) {
    ifont* font = currentFont(scene);
    if (font == nullptr) return RECT{0, 0, 0, 0};
    font->set_text(text);
    return RECT{0, 0, font->text_width(), font->text_height()};
}

void DrawText(MoleculeScene* scene, const char* text, const RECT& r) {
    ifont* font = currentFont(scene);
    irenderer* renderer = get_irenderer();
    if (font == nullptr) return;
    // Starts six pixels left of and above the middle of r, whatever the length of the text.
    const float x = static_cast<float>(r.left) + (static_cast<float>(r.right - r.left) * 0.5f - 6.0f);
    const float y = static_cast<float>(r.top) + (static_cast<float>(r.bottom - r.top) * 0.5f - 6.0f);
    if (renderer) {
        renderer->set_state(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        renderer->set_state(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        renderer->set_state(D3DRS_ALPHABLENDENABLE, TRUE);
    }
    font->draw_text(x, y, static_cast<D3DCOLOR>(scene->textColour), text, 0);
}

void DrawLabel(MoleculeScene* scene, const char* text, int font, RECT r, D3DCOLOR colour, bool framed) {
    if (framed) drawFrame(scene, text, r);
    SelectFont(scene, font);
    scene->textColour = static_cast<std::int32_t>(kShadow);
    DrawText(scene, text, r);
    // r is a copy, so moving it up and left by one pixel for the coloured text leaves the caller's
    // rectangle alone. The black text stays at the original place and shows as the shadow.
    r.left -= 1;
    r.top -= 1;
    r.right -= 1;
    r.bottom -= 1;
    // Full alpha is forced, so only the colour's red, green and blue count.
    scene->textColour = static_cast<std::int32_t>(colour | 0xFF000000u);
    DrawText(scene, text, r);
}

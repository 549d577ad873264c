/*
 * Measures and draws code page 1251 text with glyphs that FreeType renders on demand.
 * GLFont::create finds a face file through fontconfig, turns the requested height into an em size
 * and applies it. Measuring and drawing both follow the shared scale and fetch glyphs through one
 * cache, which packs each new bitmap into an atlas in memory; drawing then uploads the atlas if it
 * changed and emits a quad per visible glyph. A new scale empties cache and atlas together,
 * because a cached glyph holds its place in the atlas.
 */
#include "gl/FontRenderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <strings.h>

#include "gl/Cp1251.h"
#include "gl/SymbolEncoding.h"
#include "gl/GLApi.h"

namespace vireo {
namespace {

// The result of findFace; index picks the face within a file that holds several.
struct FaceFile {
    std::string file;
    int index = 0;
    std::string family;
};

// Loading fontconfig's configuration and font list costs tens of milliseconds: the process
// loads it once, for every face it looks up, and lets it go at exit.
struct ConfigRelease {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};

FcConfig* fontConfig() {
    // The static is initialised once even when threads race for it. A null result is kept as well,
    // so later lookups fail without another attempt.
    static const std::unique_ptr<FcConfig, ConfigRelease> config(FcInitLoadConfigAndFonts());
    return config.get();
}

std::mutex lookups;  // one lookup at a time in the shared configuration

// The first installed face, in fontconfig's order of preference for these families, that
// has every needed character.
bool findFace(const std::vector<std::string>& families, const std::u32string& needed, FaceFile* out) {
    const std::lock_guard<std::mutex> hold(lookups);
    FcConfig* config = fontConfig();
    if (config == nullptr) return false;
    FcPattern* pattern = FcPatternCreate();
    for (const std::string& f : families)
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(f.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontSort expects both substitutions to be done first: they add the configured aliases and
    // fill in properties left unset.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // Trimming is off: it would drop faces that add no characters to those before them, and the
    // coverage test below needs to see such faces too.
    FcFontSet* fonts = FcFontSort(config, pattern, FcFalse, nullptr, &result);
    bool found = false;
    for (int i = 0; fonts != nullptr && i < fonts->nfont && !found; ++i) {
        FcPattern* font = fonts->fonts[i];
        FcChar8* file = nullptr;
        FcCharSet* charset = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch)
            continue;
        bool covers = true;
        for (char32_t c : needed) covers = covers && FcCharSetHasChar(charset, c);
        if (!covers) continue;
        int index = 0;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        FcChar8* family = nullptr;
        FcPatternGetString(font, FC_FAMILY, 0, &family);
        // The strings belong to the font set, so they are copied out before it is destroyed.
        out->file = reinterpret_cast<const char*>(file);
        out->index = index;
        out->family = family != nullptr ? reinterpret_cast<const char*>(family) : "";
        found = true;
    }
    if (fonts != nullptr) FcFontSetDestroy(fonts);
    FcPatternDestroy(pattern);
    return found;
}

}  // namespace

GLFont* GLFont::create(const char* face, int height, std::string* error, std::shared_ptr<const double> scale) {
    std::string scratch;
    // Gives the failure paths a string to write to when the caller wants no reason.
    if (error == nullptr) error = &scratch;
    const std::string name = face != nullptr ? face : "";
    if (height == 0) {
        *error = "font \"" + name + "\": the height must not be 0";
        return nullptr;
    }
    const bool symbol = strcasecmp(name.c_str(), "Symbol") == 0;
    std::vector<std::string> families;
    std::u32string needed;
    if (symbol) {
        families = {"DejaVu Sans", "sans-serif"};
        needed = U"\u03B1\u03B4\u03C0";
    } else {
        if (strcasecmp(name.c_str(), "Arial") == 0) families = {"Liberation Sans", "Arial", "Arimo"};
        else if (!name.empty()) families = {name};
        families.push_back("DejaVu Sans");
        families.push_back("sans-serif");
        needed = U"A\u0410";  // Latin and Cyrillic: the text is code page 1251
    }
    FaceFile chosen;
    if (!findFace(families, needed, &chosen)) {
        *error = "font \"" + name + "\": fontconfig finds no installed face with the letters it needs";
        return nullptr;
    }

    // From here on a failure goes through release(), whose destructor frees the FreeType handles
    // that were opened and skips null ones.
    GLFont* font = new GLFont;
    font->symbol_ = symbol;
    font->family_ = chosen.family;
    font->file_ = chosen.file;
    if (FT_Init_FreeType(&font->library_) != 0 ||
        FT_New_Face(font->library_, chosen.file.c_str(), chosen.index, &font->face_) != 0 ||
        FT_Select_Charmap(font->face_, FT_ENCODING_UNICODE) != 0 || !FT_IS_SCALABLE(font->face_)) {
        *error = "font \"" + name + "\": FreeType cannot open " + chosen.file;
        font->release();
        return nullptr;
    }
    // Windows scales a font so that ascent plus descent (its win metrics) fill the cell.
    FT_Face f = font->face_;
    // FreeType's descender is negative below the baseline, hence the sign change. These two values
    // stay in use only when the OS/2 table is missing or its win metrics add up to 0.
    double ascent = f->ascender, descent = -f->descender;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
        os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
    }
    const double units = f->units_per_EM;
    double em;
    // With 2048 units per em, ascent 1854 and descent 434, height 16 is the whole cell and gives
    // an em of 16 * 2048 / 2288, about 14.3 pixels. Height -16 is the em itself and gives a cell
    // of 17.875, rounded to 18.
    if (height > 0) {
        font->cellHeight_ = height;
        em = height * units / (ascent + descent);
    } else {
        em = -height;
        font->cellHeight_ = static_cast<int>(std::lround(em * (ascent + descent) / units));
    }
    font->em_ = em;
    // Kept at scale 1: applySize works from this and em_ each time, so rounding does not build up
    // over scale changes.
    font->baseCellHeight_ = font->cellHeight_;
    font->ascentShare_ = ascent / (ascent + descent);
    if (!font->applySize(1.0)) {
        *error = "font \"" + name + "\": FreeType cannot scale " + chosen.file;
        font->release();
        return nullptr;
    }
    // Attached only after the font has a working size at scale 1. The result of followScale is not
    // tested, so a shared scale that FreeType refuses does not make create fail.
    font->scale_ = std::move(scale);
    font->followScale();
    return font;
}

bool GLFont::applySize(double scale) {
    // FreeType takes 26.6 fixed point, hence the 64, and at 72 dpi a point is a pixel: em 14.32 at
    // scale 2 is sent as 1833. A failure returns before any member changes.
    if (FT_Set_Char_Size(face_, 0, static_cast<FT_F26Dot6>(std::lround(em_ * scale * 64.0)), 72, 72) != 0)
        return false;
    appliedScale_ = scale;
    cellHeight_ = static_cast<int>(std::lround(baseCellHeight_ * scale));
    ascent_ = static_cast<int>(std::lround(cellHeight_ * ascentShare_));
    // The glyphs of the old size go; the texture is filled again before it is drawn.
    glyphs_.clear();
    atlasHeight_ = 128;
    atlas_.assign(std::size_t(kAtlasWidth) * atlasHeight_, 0);
    shelfX_ = shelfY_ = shelfHeight_ = 0;
    atlasDirty_ = true;
    return true;
}

bool GLFont::followScale() {
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // scales; the size in use then stays. After a failed applySize, appliedScale_ still differs,
    // so the next use tries again.
    if (scale_ == nullptr || *scale_ == appliedScale_ || !(*scale_ > 0.0)) return true;
    return applySize(*scale_);
}

GLFont::~GLFont() {
    if (texture_ != 0) glDeleteTextures(1, &texture_);
    // FT_Done_FreeType also frees faces that are still open, so the face has to go first.
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
}

void GLFont::release() { delete this; }

void GLFont::set_text(const char* text) { text_ = text != nullptr ? text : ""; }

int GLFont::text_width() { return measure(text_.c_str()); }

int GLFont::text_height() {
    followScale();
    return cellHeight_;
}

std::u32string GLFont::decode(const char* text) const {
    std::u32string chars = decodeCp1251(text);
    // The symbol mapping takes characters already decoded from code page 1251, not the raw bytes.
    if (symbol_)
        for (char32_t& c : chars) c = symbolToUnicode(c);
    return chars;
}

bool GLFont::hasGlyph(char32_t c) const { return FT_Get_Char_Index(face_, c) != 0; }

// Advances only, no kerning: Windows text output does not kern either.
int GLFont::measure(const char* text) {
    followScale();
    int width = 0;
    // Needs no GL context: new glyphs only change the atlas in memory, and the upload waits for
    // draw_text.
    for (char32_t c : decode(text)) width += glyph(c).advance;
    return width;
}

bool GLFont::place(int width, int height, int* x, int* y) {
    if (width > kAtlasWidth) return false;
    // A glyph that does not fit the row opens a new shelf under the tallest one so far, plus a
    // blank row. With the shelf at x 500, y 0 and height 14, a glyph 20 wide goes to (0, 15).
    if (shelfX_ + width > kAtlasWidth) {
        shelfY_ += shelfHeight_ + 1;
        shelfX_ = 0;
        shelfHeight_ = 0;
    }
    // Only the height grows, so glyphs already placed keep their offsets and resize just appends
    // blank rows.
    while (shelfY_ + height > atlasHeight_) {
        if (atlasHeight_ >= 4096) return false;
        atlasHeight_ *= 2;
        atlas_.resize(std::size_t(kAtlasWidth) * atlasHeight_, 0);
    }
    *x = shelfX_;
    *y = shelfY_;
    shelfX_ += width + 1;  // a blank texel between glyphs
    shelfHeight_ = std::max(shelfHeight_, height);
    return true;
}

// Glyphs that fail to load or find no room are cached too, with width 0: they draw nothing and are
// not tried again until the size changes. The returned reference survives later insertions but not
// applySize.
const GLFont::Glyph& GLFont::glyph(char32_t c) {
    auto it = glyphs_.find(c);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    // Control characters take no room.
    if (c >= 0x20 && FT_Load_Char(face_, c, FT_LOAD_RENDER) == 0) {
        FT_GlyphSlot slot = face_->glyph;
        // The advance is in 64ths of a pixel, and adding 32 rounds it: 461 gives 7 pixels, 480
        // gives 8.
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        const FT_Bitmap& bm = slot->bitmap;
        if (bm.width > 0 && bm.rows > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY &&
            place(static_cast<int>(bm.width), static_cast<int>(bm.rows), &g.atlasX, &g.atlasY)) {
            g.width = static_cast<int>(bm.width);
            g.height = static_cast<int>(bm.rows);
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            for (int row = 0; row < g.height; ++row) {
                // With a negative pitch the bitmap's bottom row comes first in memory, so rows are
                // taken in reverse; the atlas is top row first either way.
                const int source = bm.pitch >= 0 ? row : g.height - 1 - row;
                std::memcpy(&atlas_[std::size_t(g.atlasY + row) * kAtlasWidth + g.atlasX],
                            bm.buffer + std::ptrdiff_t(source) * std::abs(bm.pitch), g.width);
            }
            atlasDirty_ = true;
        }
    }
    return glyphs_.emplace(c, g).first->second;
}

void GLFont::uploadAtlas() {
    if (texture_ == 0) {
        glGenTextures(1, &texture_);
        atlasDirty_ = true;
    }
    glBindTexture(GL_TEXTURE_2D, texture_);
    // The bind stands before this return because drawing needs the texture bound even when its
    // image is current.
    if (!atlasDirty_) return;
    // The default minifying filter wants mipmaps, and without them the texture would be incomplete
    // and not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Unpack settings left by other code would misread the tightly packed atlas; they are put back
    // after the upload.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, kAtlasWidth, atlasHeight_, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                 atlas_.data());
    glPopClientAttrib();
    textureHeight_ = atlasHeight_;
    atlasDirty_ = false;
}

void GLFont::draw_text(float x, float y, D3DCOLOR argb, const char* text, int) {
    const std::u32string chars = decode(text);
    if (chars.empty()) return;
    followScale();
    for (char32_t c : chars) glyph(c);  // fills the atlas before it is uploaded

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // This does not save matrix contents, so the three matrix stacks are pushed and popped by hand
    // below.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT |
                 GL_LIGHTING_BIT | GL_POLYGON_BIT | GL_TRANSFORM_BIT);
    glActiveTexture(GL_TEXTURE0);
    uploadAtlas();
    glEnable(GL_TEXTURE_2D);
    // The atlas holds alpha only: modulating keeps the text colour and scales its alpha by the
    // glyph's coverage.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_FOG);
    glDisable(GL_COLOR_SUM);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    // Window pixels with y down; glyph quads on whole pixels so texels land on pixels.
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Passing the viewport height as the bottom edge makes y grow downwards.
    glOrtho(0, viewport[2], viewport[3], 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glColor4ub((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, (argb >> 24) & 0xFF);
    const float u = 1.0f / kAtlasWidth, v = 1.0f / static_cast<float>(textureHeight_);
    // floor rounds negative positions to the nearest pixel as well: -1.2 becomes -1, where a plain
    // cast of -0.7 would give 0.
    int penX = static_cast<int>(std::floor(x + 0.5f));
    const int baseline = static_cast<int>(std::floor(y + 0.5f)) + ascent_;
    glBegin(GL_QUADS);
    for (char32_t c : chars) {
        // Every character is in the cache by now, since the loop before the upload fetched it at
        // this same scale.
        const Glyph& g = glyphs_[c];
        if (g.width > 0) {
            const float x0 = static_cast<float>(penX + g.left), y0 = static_cast<float>(baseline - g.top);
            const float x1 = x0 + static_cast<float>(g.width), y1 = y0 + static_cast<float>(g.height);
            const float s0 = g.atlasX * u, t0 = g.atlasY * v;
            const float s1 = (g.atlasX + g.width) * u, t1 = (g.atlasY + g.height) * v;
            glTexCoord2f(s0, t0); glVertex2f(x0, y0);
            glTexCoord2f(s0, t1); glVertex2f(x0, y1);
            glTexCoord2f(s1, t1); glVertex2f(x1, y1);
            glTexCoord2f(s1, t0); glVertex2f(x1, y0);
        }
        // Glyphs without a bitmap, such as a space, still move the pen.
        penX += g.advance;
    }
    glEnd();

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glPopAttrib();  // also the matrix mode, the texture binding and the current colour
}

}  // namespace vireo

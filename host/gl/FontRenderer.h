// Fonts of the objects library on FreeType, faces chosen with fontconfig, glyphs drawn
// from a texture atlas into the current OpenGL framebuffer.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/VireoApi.h"
#include "gl/SymbolEncoding.h"
#include "vireo/ObjectsLibrary.h"

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace vireo {

class VIREO_API GLFont final : public ifont {
public:
    // "Arial" is served by an installed metric-compatible sans face, "Symbol" by a face
    // with Greek letters, any other name by that family or the default sans face. height
    // is the cell height in pixels (ascent plus descent), as Windows fonts take it; a
    // negative height is the em size. Null, with the reason in *error, when no face is
    // found.
    // scale, when given, is read at every use: the glyphs are made again at that many times
    // the size whenever it changes.
    static GLFont* create(const char* face, int height, std::string* error = nullptr,
                          std::shared_ptr<const double> scale = nullptr);

    // Deletes the font; the GL context it drew in must be current.
    void release() override;
    void set_text(const char* text) override;
    int text_width() override;
    int text_height() override;
    // Text in code page 1251, its box's top-left corner at (x, y) in window pixels (y
    // down), blended over the picture with depth testing off; OpenGL state is left as it
    // was found. flags: only 0 (left and top aligned) is drawn; other values draw the same.
    void draw_text(float x, float y, D3DCOLOR argb, const char* text, int flags) override;

    // The characters text shows.
    std::u32string decode(const char* text) const;
    // Width in pixels of text as this font draws it.
    int measure(const char* text);
    bool hasGlyph(char32_t c) const;
    const std::string& family() const { return family_; }
    const std::string& file() const { return file_; }

private:
    struct Glyph {
        int advance = 0;       // pixels
        int left = 0, top = 0;  // bitmap offset from the pen on the baseline, top up
        int width = 0, height = 0;
        int atlasX = 0, atlasY = 0;
    };

    GLFont() = default;
    ~GLFont();
    const Glyph& glyph(char32_t c);
    bool place(int width, int height, int* x, int* y);
    void uploadAtlas();
    // Follows the shared scale; false when FreeType cannot size the face (then unchanged).
    bool followScale();
    bool applySize(double scale);

    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    bool symbol_ = false;
    int cellHeight_ = 0;
    int ascent_ = 0;
    double em_ = 0.0;            // pixels at scale 1
    int baseCellHeight_ = 0;
    double ascentShare_ = 0.0;   // of the cell
    std::shared_ptr<const double> scale_;
    double appliedScale_ = 1.0;
    std::string family_, file_;
    std::string text_;
    std::unordered_map<char32_t, Glyph> glyphs_;

    // Glyph bitmaps packed in rows (shelves); the texture follows the CPU copy.
    static constexpr int kAtlasWidth = 512;
    int atlasHeight_ = 128;
    std::vector<std::uint8_t> atlas_;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    bool atlasDirty_ = false;
    int textureHeight_ = 0;
    unsigned texture_ = 0;
};

}  // namespace vireo

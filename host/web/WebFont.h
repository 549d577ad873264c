// Fonts of the objects library in the page: text laid out and rasterised by the browser's
// Canvas 2D (the faces the native pictures use where the machine has them), put in a texture
// and drawn into the current WebGL framebuffer. Measures as the native fonts do: the cell
// height fills ascent plus descent, advances are rounded glyph by glyph, no kerning.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

#include "gl/GLApi.h"
#include "vireo/ObjectsLibrary.h"

namespace vireo {

class WebFont final : public ifont {
public:
    // height as Windows fonts take it: the cell height in pixels, or the em size when negative.
    // Null for a height of 0.
    static WebFont* create(const char* face, int height);

    void release() override;
    void set_text(const char* text) override;
    int text_width() override;
    int text_height() override { return cellHeight_; }
    // Code page 1251 text, its box's top-left corner at (x, y) in window pixels (y down),
    // blended over the picture with depth testing off; the GL state it changes is put back.
    void draw_text(float x, float y, D3DCOLOR argb, const char* text, int flags) override;

    // The text as UTF-8, for the browser: code page 1251, Symbol letters as Greek ones.
    std::string utf8(const char* text) const;

private:
    struct Texture {
        GLuint name = 0;
        int width = 0, height = 0, left = 0;
    };

    WebFont() = default;
    ~WebFont();
    const Texture& texture(const std::string& text);

    std::string css_;
    bool symbol_ = false;
    double em_ = 0.0;  // pixels
    int cellHeight_ = 0;
    int ascent_ = 0;
    std::string text_;
    std::unordered_map<std::string, Texture> textures_;
};

}  // namespace vireo

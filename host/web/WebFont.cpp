/*
 * Lays text out with the browser's Canvas 2D and draws it as one textured quad in the current
 * WebGL context. The create function settles the CSS font list, em size, cell height and ascent;
 * draw_text then asks for the picture of its string, which is rasterised on first use, kept by the
 * font, and coloured in the shader. The fonts share one shader program and one script canvas for
 * measuring, so each script helper sets the canvas font again before it measures. Drawing, and
 * freeing a font that holds textures, need the context to be current.
 */
#include "web/WebFont.h"

#include <emscripten/emscripten.h>
#include <strings.h>

#include <cmath>
#include <vector>

#include "gl/Cp1251.h"
#include "gl/SymbolEncoding.h"

namespace {

// The em size (in pixels) and ascent that make ascent plus descent `height` pixels.
EM_JS(double, orvexFontEm, (const char* css, int height, int* ascent), {
    const ctx = (Module.orvexText = Module.orvexText || new OffscreenCanvas(1, 1).getContext("2d"));
    ctx.font = "100px " + UTF8ToString(css);
    const m = ctx.measureText("Hg");
    const a = m.fontBoundingBoxAscent, d = m.fontBoundingBoxDescent;
    setValue(ascent, Math.round(height * a / (a + d)), "i32");
    return height * 100 / (a + d);
});

// The reverse of orvexFontEm: the em is given and the cell height comes back. A face with ascent
// 0.9 and descent 0.2 of its em gives, at 10 pixels, ascent 9 and height 11.
EM_JS(double, orvexFontCell, (const char* css, double em, int* ascent), {
    const ctx = (Module.orvexText = Module.orvexText || new OffscreenCanvas(1, 1).getContext("2d"));
    ctx.font = em + "px " + UTF8ToString(css);
    const m = ctx.measureText("Hg");
    setValue(ascent, Math.round(m.fontBoundingBoxAscent), "i32");
    return Math.round(m.fontBoundingBoxAscent + m.fontBoundingBoxDescent);
});

// Advances rounded one by one, as the native fonts add them.
EM_JS(int, orvexTextWidth, (const char* css, double em, const char* text), {
    const ctx = (Module.orvexText = Module.orvexText || new OffscreenCanvas(1, 1).getContext("2d"));
    ctx.font = em + "px " + UTF8ToString(css);
    ctx.fontKerning = "none";
    let width = 0;
    for (const c of UTF8ToString(text)) width += c < " " ? 0 : Math.round(ctx.measureText(c).width);
    return width;
});

// White glyphs on a transparent box of width × height, the baseline `ascent` below its top and
// the pen starting `left` pixels in; RGBA into out.
EM_JS(void, orvexTextPixels, (const char* css, double em, const char* text, int width, int height, int ascent,
                              int left, unsigned char* out), {
    const canvas = (Module.orvexTextCanvas = Module.orvexTextCanvas || new OffscreenCanvas(1, 1));
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext("2d");
    ctx.clearRect(0, 0, width, height);
    ctx.font = em + "px " + UTF8ToString(css);
    ctx.fontKerning = "none";
    ctx.textBaseline = "alphabetic";
    ctx.fillStyle = "#ffffff";
    let pen = left;
    for (const c of UTF8ToString(text)) {
        // Control characters take no room here either, as in orvexTextWidth, so the pen stays in
        // step with the measured box.
        if (c < " ") continue;
        ctx.fillText(c, pen, ascent);
        // The same rounding as in the measured width; with fractional steps the glyphs would drift
        // from the box sized for them.
        pen += Math.round(ctx.measureText(c).width);
    }
    HEAPU8.set(ctx.getImageData(0, 0, width, height).data, out);
});

// The corner runs from 0 to 1 both ways. Its y is subtracted because clip space points up while
// the picture's rows run down, so uv (0, 0) meets the first uploaded row, the top one, and the
// picture needs no flip.
const char* const kVertexShader = R"(#version 300 es
in vec2 corner;
uniform vec4 box;  // left, top, width, height in clip units
out vec2 uv;
void main() {
    uv = corner;
    gl_Position = vec4(box.x + corner.x * box.z, box.y - corner.y * box.w, 0.0, 1.0);
}
)";

// Only the texture's alpha is read, so one texture serves text of any colour. Coverage 0.5 under a
// text alpha of 0.5 gives 0.25.
const char* const kFragmentShader = R"(#version 300 es
precision mediump float;
in vec2 uv;
uniform sampler2D glyphs;
uniform vec4 colour;
out vec4 fragment;
void main() {
    fragment = vec4(colour.rgb, colour.a * texture(glyphs, uv).a);
}
)";

struct TextProgram {
    GLuint program = 0, vertexArray = 0, corners = 0;
    GLint box = -1, colour = -1, glyphs = -1;
};

GLuint shader(GLenum kind, const char* source) {
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    return s;
}

// One per page: the page has one WebGL context.
const TextProgram& textProgram() {
    // Built on the first draw and kept. Building changes the vertex array and array buffer
    // bindings, so draw_text reads the caller's bindings before it calls here.
    static TextProgram p = [] {
        TextProgram t;
        t.program = glCreateProgram();
        const GLuint vs = shader(GL_VERTEX_SHADER, kVertexShader), fs = shader(GL_FRAGMENT_SHADER, kFragmentShader);
        glAttachShader(t.program, vs);
        glAttachShader(t.program, fs);
        // Takes effect only at the next link, so it must come before it; 0 is the index given to
        // the vertex pointer below.
        glBindAttribLocation(t.program, 0, "corner");
        glLinkProgram(t.program);
        // The shaders are only marked for deletion while the program still holds them.
        glDeleteShader(vs);
        glDeleteShader(fs);
        t.box = glGetUniformLocation(t.program, "box");
        t.colour = glGetUniformLocation(t.program, "colour");
        t.glyphs = glGetUniformLocation(t.program, "glyphs");
        // Strip order: top left, bottom left, top right, bottom right.
        const float corners[8] = {0, 0, 0, 1, 1, 0, 1, 1};
        glGenVertexArrays(1, &t.vertexArray);
        glBindVertexArray(t.vertexArray);
        glGenBuffers(1, &t.corners);
        glBindBuffer(GL_ARRAY_BUFFER, t.corners);
        glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        // The vertex array remembers the buffer bound now, so a draw has to bind only the vertex
        // array.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glBindVertexArray(0);
        return t;
    }();
    return p;
}

// Room for glyphs that reach left of the pen or past their advance (italics, overhangs).
constexpr int kMargin = 2;
// Labels change with the molecule; past this many the textures are made again as needed.
constexpr std::size_t kMaxTextures = 256;

}  // namespace

namespace vireo {

// The caller gives the font back through release, since the destructor is private.
WebFont* WebFont::create(const char* face, int height) {
    if (height == 0) return nullptr;
    WebFont* font = new WebFont;
    const std::string name = face != nullptr ? face : "";
    font->symbol_ = strcasecmp(name.c_str(), "Symbol") == 0;
    // A Unicode face will do for Symbol, because utf8 turns the Symbol codes into Unicode
    // characters first.
    if (font->symbol_) font->css_ = "\"DejaVu Sans\", sans-serif";
    else if (strcasecmp(name.c_str(), "Arial") == 0) font->css_ = "\"Liberation Sans\", Arial, Arimo, sans-serif";
    else font->css_ = (name.empty() ? std::string() : "\"" + name + "\", ") + "\"DejaVu Sans\", sans-serif";
    if (height > 0) {
        font->cellHeight_ = height;
        // If ascent plus descent measure 120 at the 100-pixel probe, a height of 24 gives an em of
        // 24 * 100 / 120 = 20.
        font->em_ = orvexFontEm(font->css_.c_str(), height, &font->ascent_);
    } else {
        // A height of -12 means an em of 12 pixels; the cell height is then measured from the
        // face.
        font->em_ = -height;
        font->cellHeight_ = static_cast<int>(orvexFontCell(font->css_.c_str(), font->em_, &font->ascent_));
    }
    return font;
}

WebFont::~WebFont() {
    for (auto& [text, t] : textures_) glDeleteTextures(1, &t.name);
}

void WebFont::release() { delete this; }

// Keeps a copy for text_width alone; draw_text is handed its own text. Null counts as empty.
void WebFont::set_text(const char* text) { text_ = text != nullptr ? text : ""; }

// Writes one to three bytes a character, which reaches U+FFFF, so symbolToUnicode must stay within
// that. The Cyrillic capital A, U+0410, becomes D0 90.
std::string WebFont::utf8(const char* text) const {
    std::string out;
    for (char32_t c : decodeCp1251(text)) {
        if (symbol_) c = symbolToUnicode(c);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The bare advance width; the texture's box is wider by kMargin on both sides.
int WebFont::text_width() { return orvexTextWidth(css_.c_str(), em_, utf8(text_.c_str()).c_str()); }

// The key is the text as passed in, before conversion. The reference holds only until a later call
// empties the cache, so it must be used before the next lookup.
const WebFont::Texture& WebFont::texture(const std::string& text) {
    auto it = textures_.find(text);
    if (it != textures_.end()) return it->second;
    // The whole cache goes at once: with 256 strings held, the next new one empties it and starts
    // it again.
    if (textures_.size() >= kMaxTextures) {
        for (auto& [t, texture] : textures_) glDeleteTextures(1, &texture.name);
        textures_.clear();
    }
    const std::string shown = utf8(text.c_str());
    Texture t;
    t.left = kMargin;
    // The margins also keep the box from being zero wide when the text has only control
    // characters. Height gets its margin at the bottom alone, so the cell's top stays on row 0 and
    // ascent_ needs no shift: text 30 wide in a cell of 16 takes 34 × 18.
    t.width = orvexTextWidth(css_.c_str(), em_, shown.c_str()) + 2 * kMargin;
    t.height = cellHeight_ + kMargin;
    std::vector<unsigned char> pixels(std::size_t(t.width) * t.height * 4);
    orvexTextPixels(css_.c_str(), em_, shown.c_str(), t.width, t.height, ascent_, t.left, pixels.data());
    glGenTextures(1, &t.name);
    glBindTexture(GL_TEXTURE_2D, t.name);
    // There are no mipmaps, and the default minifying filter would need them for the texture to be
    // usable.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return textures_.emplace(text, t).first->second;
}

void WebFont::draw_text(float x, float y, D3DCOLOR argb, const char* text, int) {
    if (text == nullptr || *text == '\0') return;
    // What the device left bound and enabled comes back afterwards.
    GLint program = 0, vertexArray = 0, arrayBuffer = 0, boundTexture = 0, activeTexture = 0;
    GLint blendSrcRgb = 0, blendDstRgb = 0, blendSrcAlpha = 0, blendDstAlpha = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    // The 2D binding belongs to the active unit, so unit 0 is chosen before its binding is read,
    // and after the caller's unit was noted.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
    const GLboolean blend = glIsEnabled(GL_BLEND), depth = glIsEnabled(GL_DEPTH_TEST), cull = glIsEnabled(GL_CULL_FACE);
    GLint viewport[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, viewport);

    // Both calls may change bindings, so they come after the saving above.
    const Texture& t = texture(text);
    const TextProgram& p = textProgram();
    glUseProgram(p.program);
    glBindVertexArray(p.vertexArray);
    glBindTexture(GL_TEXTURE_2D, t.name);
    glUniform1i(p.glyphs, 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // Whole pixels, so texels land on pixels.
    const float w = static_cast<float>(viewport[2]), h = static_cast<float>(viewport[3]);
    // The box starts kMargin left of the pen: x = 10.4 rounds to 10 and the box begins at 8.
    const float left = std::floor(x + 0.5f) - t.left, top = std::floor(y + 0.5f);
    // In a viewport 800 wide, a left edge of 8 becomes 2 * 8 / 800 - 1 = -0.98; a top of 0 becomes
    // 1, the upper edge.
    glUniform4f(p.box, 2.0f * left / w - 1.0f, 1.0f - 2.0f * top / h, 2.0f * t.width / w, 2.0f * t.height / h);
    glUniform4f(p.colour, ((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                ((argb >> 24) & 0xFF) / 255.0f);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    // Goes back while unit 0 is still active; only then is the caller's unit chosen again.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
    glActiveTexture(static_cast<GLenum>(activeTexture));
    glBindVertexArray(static_cast<GLuint>(vertexArray));
    // The array buffer binding is not part of the vertex array, so it is put back separately.
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    glUseProgram(static_cast<GLuint>(program));
    glBlendFuncSeparate(blendSrcRgb, blendDstRgb, blendSrcAlpha, blendDstAlpha);
    // Blending was switched on above and the other two off, so only the opposite cases need
    // undoing.
    if (!blend) glDisable(GL_BLEND);
    if (depth) glEnable(GL_DEPTH_TEST);
    if (cull) glEnable(GL_CULL_FACE);
}

}  // namespace vireo

// Fonts: faces chosen, text measured and drawn into the headless context.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <filesystem>

#include "GLFixture.h"
#include "gl/Cp1251.h"
#include "gl/FontRenderer.h"
#include "gl/GLApi.h"

using namespace gltest;

namespace {

// Fonts go back through release(), so a unique_ptr with its default delete would bypass that.
// unique_ptr skips the deleter for a null pointer, hence no check here.
struct FontDeleter {
    void operator()(vireo::GLFont* f) const { f->release(); }
};
using FontPtr = std::unique_ptr<vireo::GLFont, FontDeleter>;

// A failed create is recorded with its reason but does not stop the test: the null pointer is
// returned, so callers assert on it before use.
FontPtr makeFont(const char* face, int height) {
    std::string error;
    FontPtr f(vireo::GLFont::create(face, height, &error));
    EXPECT_NE(f, nullptr) << error;
    return f;
}

struct Box {
    // The start values lie outside the picture on the far side, so the first inked pixel sets all
    // four: one pixel at (7, 3) gives left = right = 7 and top = bottom = 3. A box never touched
    // keeps right at -1, which is what empty() tests.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
    bool empty() const { return right < 0; }
};

// Takes in each pixel whose red, green or blue differs from the background at all, so faint
// smoothed edges count too. The picture must come from a freshly cleared frame, or earlier drawing
// widens the box.
Box ink(const Picture& p) {
    Box b;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (!p.isBackground(x, y)) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

class FontTest : public GLFixture {
protected:
    // The tests below rely on this size: text at y = 45 and a quad reaching (160, 80) must fit.
    FontTest() : GLFixture(160, 80) {}
};

TEST(FontFaceTest, ArialIsServedByLiberationSansWhenInstalled) {
    FontPtr liberation = makeFont("Liberation Sans", 14);
    FontPtr arial = makeFont("Arial", 14);
    ASSERT_TRUE(liberation && arial);
    EXPECT_TRUE(std::filesystem::exists(arial->file())) << arial->file();
    // Another family may stand in where Liberation Sans is not installed; the two names are
    // compared only when it was really found.
    if (liberation->family() == "Liberation Sans") {
        EXPECT_EQ(arial->family(), "Liberation Sans");
    }
    EXPECT_TRUE(arial->hasGlyph(U'A') && arial->hasGlyph(U'\u0410'));
    FontPtr symbol = makeFont("Symbol", 22);
    ASSERT_TRUE(symbol);
    EXPECT_TRUE(symbol->hasGlyph(U'\u03B4'));
}

TEST(FontFaceTest, HeightIsTheCellInPixels) {
    for (int h : {12, 14, 22}) {
        FontPtr f = makeFont("Arial", h);
        ASSERT_TRUE(f);
        f->set_text("Hg");
        EXPECT_EQ(f->text_height(), h);
    }
    std::string error;
    // A height of zero gives no font, and the reason is filled in.
    EXPECT_EQ(vireo::GLFont::create("Arial", 0, &error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST(FontFaceTest, WidthsFollowTheLetters) {
    FontPtr f = makeFont("Arial", 14);
    ASSERT_TRUE(f);
    // Measuring goes through the text held by the font, so each call replaces the text of the one
    // before.
    auto width = [&](const char* t) {
        f->set_text(t);
        return f->text_width();
    };
    EXPECT_GT(width("WWW"), width("iii"));
    EXPECT_GT(width("iii"), 0);
    EXPECT_EQ(width(""), 0);
    // "AV" is a pair that kerning would pull together, so equality shows that the plain advances
    // are added up.
    EXPECT_EQ(width("AV"), width("A") + width("V"));  // no kerning
    // Liberation Sans matches Arial's advances: "W" is 1933/2048 em, the em here 12.5 px.
    if (f->family() == "Liberation Sans") {
        // 1933 / 2048 × 12.5 is about 11.8 px, so three letters come to 35.4; the 3 px leave room
        // for rounding each advance.
        EXPECT_NEAR(width("WWW"), 3 * 11.8, 3);
    }
}

TEST(FontFaceTest, SymbolLettersAreGreek) {
    FontPtr symbol = makeFont("Symbol", 22);
    FontPtr arial = makeFont("Arial", 22);
    ASSERT_TRUE(symbol && arial);
    EXPECT_EQ(symbol->decode("d -"), U"\u03B4 -");
    EXPECT_EQ(symbol->decode("abgpqwDW"), U"\u03B1\u03B2\u03B3\u03C0\u03B8\u03C9\u0394\u03A9");
    EXPECT_EQ(symbol->decode("1+?"), U"1+?");
    // The same byte stays Latin in Arial: the Greek mapping belongs to the Symbol face, not to
    // decoding in general.
    EXPECT_EQ(arial->decode("d"), U"d");
    for (char32_t c = U'a'; c <= U'z'; ++c) {
        const char32_t g = vireo::symbolToUnicode(c);
        // The range runs past small omega (U+03C9) to take in the variant forms of theta, phi and
        // pi, which end at U+03D6.
        EXPECT_TRUE(g >= 0x03B1 && g <= 0x03D6) << char(c);
        EXPECT_TRUE(symbol->hasGlyph(g)) << char(c);
    }
}

TEST(Cp1251Test, DecodesLikeTheSystemCodec) {
    iconv_t cd = iconv_open("UTF-32LE", "CP1251");
    ASSERT_NE(cd, (iconv_t)-1) << "the C library has no CP1251 codec";
    for (int b = 0x80; b <= 0xFF; ++b) {
        if (b == 0x98) continue;  // undefined in the code page
        char in[1] = {static_cast<char>(b)};
        // UTF-32LE output has no byte-order mark, so the letter itself lands in out[0]. Reading it
        // as a char32_t needs a little-endian machine.
        char32_t out[2] = {};
        char* ip = in;
        char* op = reinterpret_cast<char*>(out);
        // iconv moves the pointers and lowers the counts as it goes, so all four are set up anew
        // for each byte.
        std::size_t il = 1, ol = sizeof out;
        ASSERT_NE(iconv(cd, &ip, &il, &op, &ol), std::size_t(-1)) << std::hex << b;
        EXPECT_EQ(vireo::cp1251ToUnicode(static_cast<unsigned char>(b)), out[0]) << std::hex << b;
    }
    iconv_close(cd);
    EXPECT_EQ(vireo::decodeCp1251("\xC0\xFF\xA8\xB8\xED\xEC."), U"\u0410\u044F\u0401\u0451\u043D\u043C.");
    EXPECT_EQ(vireo::cp1251ToUnicode('A'), U'A');
    // The byte left out of the loop has a fixed result here: 0x98 becomes U+00C5, the A with a
    // ring used for ångström.
    EXPECT_EQ(vireo::decodeCp1251("1.54 \x98"), U"1.54 \u00C5");
}

TEST_F(FontTest, TextIsDrawnWithItsBoxTopLeftAtTheGivenPoint) {
    FontPtr f = makeFont("Arial", 14);
    ASSERT_TRUE(f);
    f->set_text("WHW");
    const int w = f->text_width(), h = f->text_height();
    Box boxes[2];
    const int ys[2] = {5, 45};
    for (int i = 0; i < 2; ++i) {
        // Without a cleared frame the second box would also take in the text drawn at y = 5.
        frame();
        f->draw_text(20, float(ys[i]), 0xFFFFFFFF, "WHW", 0);
        boxes[i] = ink(read());
        ASSERT_FALSE(boxes[i].empty());
        EXPECT_GE(boxes[i].left, 20);
        EXPECT_LE(boxes[i].right, 20 + w);
        EXPECT_GE(boxes[i].top, ys[i]);
        // The box is inclusive, so its last row must lie strictly below ys[i] + h: for y = 5 and a
        // height of 14, row 18 at most.
        EXPECT_LT(boxes[i].bottom, ys[i] + h);
        // Capitals reach close to the top of the cell.
        EXPECT_LE(boxes[i].top, ys[i] + 4);
    }
    EXPECT_EQ(boxes[1].top - boxes[0].top, 40) << "y grows downward";
}

TEST_F(FontTest, TextTakesTheColourBlendedOverThePicture) {
    FontPtr f = makeFont("Arial", 22);
    ASSERT_TRUE(f);
    f->draw_text(10, 10, 0xFFFF0000, "HH", 0);
    Picture p = read();
    int best = 0;
    Rgba strongest{};
    // Looks for the reddest pixel, since edge pixels are only partly covered; one inside a stem
    // should carry the full text colour. With no red anywhere, strongest stays zero and the
    // comparison fails.
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.at(x, y).r > best) best = (strongest = p.at(x, y)).r;
    EXPECT_TRUE(near(strongest, {255, 0, 0, 255}, 8));
    // Half transparent: never fully red.
    frame();
    f->draw_text(10, 10, 0x80FF0000, "HH", 0);
    p = read();
    // Alpha 0x80 is about half: 255 × 0.5 plus half of the background's red, 0x20, is about 144,
    // just under the limit.
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) ASSERT_LT(p.at(x, y).r, 150);
}

TEST_F(FontTest, SymbolDeltaAndCyrillicLettersDrawInk) {
    FontPtr symbol = makeFont("Symbol", 22);
    // The fallback name only avoids reading through a null pointer; the assertion below then ends
    // the test.
    FontPtr plain = makeFont(symbol ? symbol->family().c_str() : "DejaVu Sans", 22);
    FontPtr arial = makeFont("Arial", 14);
    ASSERT_TRUE(symbol && plain && arial);
    // Both fonts must come from one file, or the pictures could differ because of the typeface
    // instead of the letter drawn.
    ASSERT_EQ(plain->file(), symbol->file());
    auto picture = [&](vireo::GLFont& f, const char* text) {
        frame();
        f.draw_text(10, 10, 0xFFFFFFFF, text, 0);
        return read();
    };
    const Picture delta = picture(*symbol, "d");
    const Picture latinD = picture(*plain, "d");
    EXPECT_FALSE(ink(delta).empty());
    EXPECT_NE(delta.rgba, latinD.rgba) << "the Symbol face drew a Latin d";
    EXPECT_GT(symbol->measure("d"), 0);

    EXPECT_FALSE(ink(picture(*arial, "\xC0")).empty());
    EXPECT_GT(arial->measure("\xC0"), 0);
    // Ink alone proves little, as a missing-glyph box leaves ink too, so the glyph itself is
    // looked up.
    EXPECT_TRUE(arial->hasGlyph(arial->decode("\xC0")[0]));
}

TEST_F(FontTest, DrawingLeavesTheDeviceStateAsItWas) {
    FontPtr f = makeFont("Arial", 14);
    ASSERT_TRUE(f);
    // States the device sets, then what the text must not disturb.
    set(D3DRS_ZFUNC, D3DCMP_NOTEQUAL);
    set(D3DRS_CULLMODE, D3DCULL_CCW);
    set(D3DRS_ALPHABLENDENABLE, TRUE);
    set(D3DRS_SRCBLEND, D3DBLEND_ONE);
    set(D3DRS_DESTBLEND, D3DBLEND_ONE);
    // One pixel is drawn so that the states above are in force in OpenGL, whether the device
    // applies them at once or on drawing. Black added to the picture leaves its colour alone.
    screenQuad(0, 0, 1, 1, 0, 0xFF000000);
    auto snapshot = [] {
        std::vector<GLint> s;
        for (GLenum cap : {GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE, GL_LIGHTING, GL_TEXTURE_2D})
            s.push_back(glIsEnabled(cap));
        for (GLenum q : {GL_DEPTH_FUNC, GL_BLEND_SRC, GL_BLEND_DST, GL_CULL_FACE_MODE, GL_TEXTURE_BINDING_2D,
                         GL_MATRIX_MODE, GL_UNPACK_ALIGNMENT, GL_ACTIVE_TEXTURE}) {
            GLint v = 0;
            glGetIntegerv(q, &v);
            s.push_back(v);
        }
        GLint env = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
        s.push_back(env);
        GLfloat m[16];
        glGetFloatv(GL_PROJECTION_MATRIX, m);
        // Scaled by 1000 and cut to whole numbers so the matrix fits the same vector; a change
        // below a thousandth may go unnoticed.
        for (float v : m) s.push_back(static_cast<GLint>(v * 1000));
        return s;
    };
    const auto before = snapshot();
    f->draw_text(5, 5, 0xFFFFFFFF, "Text", 0);
    EXPECT_EQ(snapshot(), before);
    // And the device goes on drawing as it was told: added to the picture.
    screenQuad(0, 40, 160, 80, 0, 0xFF101010);
    // Additive blending is still on: 0x20 of background red plus 0x10 gives 0x30. A blend function
    // left behind by the text would give another sum.
    EXPECT_TRUE(near(read().at(80, 60), {0x30, 0x32, 0x36, 255}));
}

}  // namespace

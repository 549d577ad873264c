// Pictures end to end: orvex-run with the plug-in on Mesa's software renderer, the PNG
// files it writes read back with libpng and looked at where the plug-in says the atoms are.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunOrvex.h"

namespace fs = std::filesystem;

namespace {

struct Rgb {
    int r, g, b;
};

using ColourTest = std::function<bool(const Rgb&)>;

// The host's background, 0x202226.
bool isBackground(const Rgb& c) {
    return std::abs(c.r - 0x20) <= 3 && std::abs(c.g - 0x22) <= 3 && std::abs(c.b - 0x26) <= 3;
}

bool isNeutral(const Rgb& c) {
    return std::abs(c.r - c.g) <= 10 && std::abs(c.g - c.b) <= 10 && std::abs(c.r - c.b) <= 10;
}

// Carbon is (140, 140, 140): at the middle of its sphere, lit, a mid grey, well away from
// the background and from the white of hydrogen.
bool isCarbonGrey(const Rgb& c) {
    const int mean = (c.r + c.g + c.b) / 3;
    return isNeutral(c) && mean >= 100 && mean <= 175;
}

bool isRed(const Rgb& c) { return c.r > c.g + 60 && c.r > c.b + 60; }
bool isGreen(const Rgb& c) { return c.g > c.r + 60 && c.g > c.b + 60; }
bool isBlue(const Rgb& c) { return c.b > c.r + 40 && c.b > c.g + 40; }
bool isCyan(const Rgb& c) { return c.g > c.r + 20 && c.b > c.r + 20 && std::abs(c.g - c.b) <= 20; }

struct Point {
    double x = 0, y = 0;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;

    Rgb at(int x, int y) const {
        const std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }
    int count(const ColourTest& test) const {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) n += test(at(x, y));
        return n;
    }
    int drawn() const {
        return count([](const Rgb& c) { return !isBackground(c); });
    }
    // The share of the pixels within r of (cx, cy), in a square, that pass the test.
    double share(Point centre, int r, const ColourTest& test) const {
        int n = 0, total = 0;
        const int cx = int(std::lround(centre.x)), cy = int(std::lround(centre.y));
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x) {
                if (x < 0 || y < 0 || x >= width || y >= height) continue;
                ++total;
                n += test(at(x, y));
            }
        return total == 0 ? 0.0 : double(n) / total;
    }
    // The mean colour of the 3 × 3 pixels about a point.
    Rgb around(Point p) const {
        Rgb sum{0, 0, 0};
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const Rgb c = at(int(std::lround(p.x)) + dx, int(std::lround(p.y)) + dy);
                sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
            }
        return {sum.r / 9, sum.g / 9, sum.b / 9};
    }
    Point centroid(const ColourTest& test) const {
        double sx = 0, sy = 0;
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (test(at(x, y))) {
                    sx += x;
                    sy += y;
                    ++n;
                }
        return n == 0 ? Point{-1, -1} : Point{sx / n, sy / n};
    }
};

// Decoded with libpng's simplified interface; width 0 when the file cannot be read.
Picture readPng(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture p;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return p;
    }
    p.width = int(image.width);
    p.height = int(image.height);
    p.rgba = std::move(pixels);
    return p;
}

using runorvex::quote;
using runorvex::slurp;

struct RunResult {
    int status = -1;
    std::string err;
    std::vector<Point> coords;  // every "returnAtomCoords X Y", in order
};

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Carbon root with oxygen, nitrogen, chlorine and fluorine, in the order of the root's
// tetrahedron of links: the first along +x, the second toward +y (away from the camera) and
// down, the third toward −y and down, the fourth up (+z). Indices 0 to 4 in that order.
const char* const kTriad =
    "cmd addatom -1:5\n"
    "cmd addatom 0:7\n"
    "cmd addatom 0:6\n"
    "cmd addatom 0:16\n"
    "cmd addatom 0:9\n";

enum Triad { Root, Oxygen, Nitrogen, Chlorine, Fluorine };

const char* const kShowTriad =
    "cmd fit\n"
    "frame\n"
    "png triad.png\n"
    "cmd getatomkoords 0\ncmd getatomkoords 1\ncmd getatomkoords 2\ncmd getatomkoords 3\ncmd getatomkoords 4\n";

class Pictures : public runorvex::ScratchTest {
protected:
    Pictures() : ScratchTest("orvex-pictures") {}

    // Runs a script with the folder of the test as the current one, so pictures land there.
    RunResult run(const std::string& text, const std::string& name = "script.orvex") {
        const fs::path path = dir / name;
        std::ofstream(path, std::ios::binary) << text;
        const runorvex::Output output = runorvex::runShell(
            "cd " + quote(dir.string()) + " && " + quote(ORVEX_RUN_PATH) + " " + quote(path.string()), dir);
        RunResult r;
        r.status = output.status;
        r.err = output.err;
        for (const std::string& line : output.lines) {
            std::istringstream words(line);
            std::string event;
            Point p;
            if (words >> event >> p.x >> p.y && event == "returnAtomCoords") r.coords.push_back(p);
        }
        return r;
    }

    Picture picture(const std::string& name) { return readPng(dir / name); }
};

struct Example {
    const char* name;
    std::vector<int> carbons;  // atoms whose grey must show at their centres
    std::vector<int> nitrogens;  // drawn with a name label on their middle
    friend void PrintTo(const Example& e, std::ostream* os) { *os << e.name; }
};

class ExamplePicture : public Pictures, public ::testing::WithParamInterface<Example> {};

}  // namespace

TEST_P(ExamplePicture, RendersTheMoleculeWithItsAtomsWhereTheyAre) {
    const Example& e = GetParam();
    const fs::path source = fs::path(ORVEX_EXAMPLES) / (std::string(e.name) + ".orvex");
    std::string text = slurp(source);
    ASSERT_FALSE(text.empty()) << source;
    std::vector<int> atoms = e.carbons;
    atoms.insert(atoms.end(), e.nitrogens.begin(), e.nitrogens.end());
    for (int index : atoms) text += "cmd getatomkoords " + std::to_string(index) + "\n";

    const RunResult r = run(text);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Picture p = picture(std::string(e.name) + ".png");
    ASSERT_EQ(p.width, 574) << "no readable " << e.name << ".png";
    ASSERT_EQ(p.height, 423);
    // A molecule fitted to five sixths of the picture covers much of it.
    EXPECT_GT(p.drawn(), p.width * p.height / 12) << e.name;

    ASSERT_GE(r.coords.size(), atoms.size());
    const std::vector<Point> where(r.coords.end() - atoms.size(), r.coords.end());
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        const bool carbon = i < e.carbons.size();
        const Point c = where[i];
        ASSERT_GT(c.x, 0);
        ASSERT_LT(c.x, p.width);
        ASSERT_GT(c.y, 0);
        ASSERT_LT(c.y, p.height);
        // The element's colour, lit, at the middle of its sphere; beside the label where
        // there is one, on the side below and left of it.
        const Rgb colour = carbon ? p.around(c) : p.around({c.x - 12, c.y + 12});
        EXPECT_TRUE(carbon ? isCarbonGrey(colour) : isBlue(colour))
            << e.name << " atom " << atoms[i] << " at " << c.x << "," << c.y << ": " << colour.r << ","
            << colour.g << "," << colour.b;
        // The sphere around it: shades of one colour, nothing of the background.
        EXPECT_EQ(p.share(c, 6, isBackground), 0.0) << e.name << " atom " << atoms[i];
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_GT(distance(c, where[j]), 10.0) << e.name << ": atoms " << atoms[i] << " and " << atoms[j];
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExamplePicture,
                         ::testing::Values(Example{"methane", {0}, {}}, Example{"ethanol", {0, 1}, {}},
                                           Example{"propene", {0, 1, 2}, {}},
                                           Example{"cyclohexane", {0, 1, 2, 3, 4, 5}, {}},
                                           Example{"benzene", {0, 1, 2, 3, 4, 5}, {}},
                                           Example{"ammonium", {}, {0}},
                                           Example{"pyridine", {0, 1, 2, 4, 5}, {}}, Example{"undo", {0, 1}, {}}),
                         [](const ::testing::TestParamInfo<Example>& info) { return std::string(info.param.name); });

// The mistake undone is the picture before it, to the pixel.
TEST_F(Pictures, UndoExampleBringsBackThePictureBeforeTheMistake) {
    const RunResult r = run(slurp(fs::path(ORVEX_EXAMPLES) / "undo.orvex"));
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture before = picture("undo-before.png");
    const Picture mistake = picture("undo-mistake.png");
    const Picture after = picture("undo.png");
    ASSERT_EQ(before.width, 574);
    ASSERT_EQ(mistake.width, 574);
    ASSERT_EQ(after.width, 574);
    EXPECT_NE(mistake.rgba, before.rgba);
    EXPECT_TRUE(after.rgba == before.rgba);
}

TEST_F(Pictures, SpheresAreShadedFromTheUpperLeftAndLinksHaveTwoColours) {
    const RunResult r = run(std::string(kTriad) + kShowTriad);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.coords.size(), 5u);
    const Picture p = picture("triad.png");
    ASSERT_GT(p.width, 0);
    const Point c = r.coords[Root];

    // Across the carbon sphere the grey darkens from the upper left to the lower right.
    const auto brightness = [&](double dx, double dy) {
        const Rgb v = p.at(int(c.x + dx), int(c.y + dy));
        return (v.r + v.g + v.b) / 3;
    };
    EXPECT_GT(brightness(-12, -12), brightness(0, 0) + 10);
    EXPECT_GT(brightness(0, 0), brightness(12, 12) + 10);
    // The side turned from the light keeps the ambient level: dark, yet not the background.
    EXPECT_GE(brightness(18, 18), 36);
    EXPECT_FALSE(isBackground(p.at(int(c.x + 18), int(c.y + 18))));

    // The stick from the carbon to the oxygen: grey on the carbon's half, red on the oxygen's.
    const Point o = r.coords[Oxygen];
    const auto along = [&](double t) { return Point{c.x + t * (o.x - c.x), c.y + t * (o.y - c.y)}; };
    EXPECT_GT(p.share(along(0.38), 1, isCarbonGrey), 0.5);
    EXPECT_GT(p.share(along(0.62), 1, isRed), 0.5);
    EXPECT_TRUE(isRed(p.at(int(o.x), int(o.y))));
}

TEST_F(Pictures, TheMoleculeIsNotMirrored) {
    const RunResult r = run(std::string(kTriad) + kShowTriad);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.coords.size(), 5u);
    const Picture p = picture("triad.png");
    ASSERT_GT(p.width, 0);
    const std::vector<Point>& at = r.coords;

    // Where the plug-in puts the atoms: +x to the right of the root, +z above it; the two
    // links that differ only in y meet the picture on the same side, the one on −y
    // (toward the camera) further out.
    EXPECT_GT(at[Oxygen].x, at[Root].x + 40);
    EXPECT_NEAR(at[Oxygen].y, at[Root].y, 3);
    EXPECT_LT(at[Fluorine].y, at[Root].y - 40);
    EXPECT_GT(distance(at[Chlorine], at[Root]), distance(at[Nitrogen], at[Root]) + 5);

    // And the picture shows them there, and not at the mirrored places.
    const auto mirrored = [&](Point q) { return Point{2 * at[Root].x - q.x, q.y}; };
    EXPECT_TRUE(isRed(p.around(at[Oxygen])));
    EXPECT_FALSE(isRed(p.around(mirrored(at[Oxygen]))));
    EXPECT_GT(p.centroid(isRed).x, at[Root].x + 40);
    EXPECT_TRUE(isCyan(p.around(at[Fluorine])));
    EXPECT_LT(p.centroid(isCyan).y, at[Root].y - 40);
    EXPECT_TRUE(isGreen(p.around(at[Chlorine])));
    // The nitrogen, behind the chlorine, is hidden by it; drawn the other way round in
    // depth it would cover the chlorine's middle.
    EXPECT_GT(p.count(isGreen), 10 * p.count(isBlue) + 100);
}

TEST_F(Pictures, WireFrameBallsAndSticksAndFullModelDiffer) {
    struct Style {
        const char* command;
        Picture picture;
        Point carbon;
    };
    Style styles[] = {{"wireframe", {}, {}}, {"ballandstics", {}, {}}, {"fullmodel", {}, {}}};
    for (Style& s : styles) {
        const RunResult r = run(std::string(kTriad) + "cmd " + s.command +
                          "\ncmd fit\nframe\npng style.png\ncmd getatomkoords 0\n");
        ASSERT_EQ(r.status, 0) << s.command << ": " << r.err;
        ASSERT_EQ(r.coords.size(), 1u) << s.command;
        s.picture = picture("style.png");
        ASSERT_GT(s.picture.width, 0) << s.command;
        s.carbon = r.coords[0];
    }
    const Picture& wire = styles[0].picture;
    const Picture& sticks = styles[1].picture;
    const Picture& full = styles[2].picture;

    // Lines only: a small share of what the spheres and sticks cover, and no sphere on the
    // carbon, just the lines that meet there.
    EXPECT_LT(wire.drawn() * 8, sticks.drawn());
    EXPECT_GT(wire.drawn(), 200);
    EXPECT_LT(wire.share(styles[0].carbon, 7, [](const Rgb& c) { return !isBackground(c); }), 0.4);
    EXPECT_EQ(sticks.share(styles[1].carbon, 7, isBackground), 0.0);
    EXPECT_TRUE(isCarbonGrey(sticks.around(styles[1].carbon)));
    // The lines are unlit, in the elements' own colours (none of them white here); the lit
    // spheres have white highlights.
    EXPECT_EQ(wire.count([](const Rgb& c) { return c.r > 250 && c.g > 250 && c.b > 250; }), 0);
    EXPECT_GT(sticks.count([](const Rgb& c) { return c.r > 250 && c.g > 250 && c.b > 250; }), 10);

    // The full model's spheres fill the space the sticks leave: it covers more.
    EXPECT_GT(full.drawn(), sticks.drawn() * 5 / 4);
    EXPECT_GT(full.count(isGreen), sticks.count(isGreen));
}

TEST_F(Pictures, DraggingTurnsTheMoleculeTheWayThePointerMoves) {
    const RunResult still = run(std::string(kTriad) + kShowTriad);
    ASSERT_EQ(still.status, 0) << still.err;
    const Picture before = picture("triad.png");
    ASSERT_GT(before.width, 0);

    // The pointer is pressed on empty space in rotate mode and moved by 60 pixels; the
    // picture is taken while the button is still down.
    const auto dragged = [&](int dx, int dy) {
        const RunResult r = run(std::string(kTriad) + "cmd fit\nframe\ncmd rtnmode\ndown 20 20\nmove 21 20\nmove " +
                          std::to_string(20 + dx) + " " + std::to_string(20 + dy) + "\nframe\npng drag.png\n");
        EXPECT_EQ(r.status, 0) << r.err;
        return picture("drag.png");
    };

    // Right: about the screen's vertical axis. The chlorine in front swings right, the
    // nitrogen behind it comes out on the left, the oxygen on +x turns away.
    const Picture right = dragged(60, 0);
    ASSERT_GT(right.width, 0);
    const Point green = before.centroid(isGreen), greenRight = right.centroid(isGreen);
    EXPECT_GT(greenRight.x, green.x + 40);
    EXPECT_NEAR(greenRight.y, green.y, 15);
    EXPECT_GT(right.count(isBlue), 5 * before.count(isBlue) + 500);
    EXPECT_LT(right.centroid(isBlue).x, green.x);
    EXPECT_LT(right.count(isRed), before.count(isRed));

    // Down: about the screen's horizontal axis. The front swings down, the back comes up
    // from behind the chlorine (and the top toward the viewer).
    const Picture down = dragged(0, 60);
    ASSERT_GT(down.width, 0);
    const Point greenDown = down.centroid(isGreen);
    EXPECT_GT(greenDown.y, green.y + 30);
    EXPECT_NEAR(greenDown.x, green.x, 15);
    EXPECT_GT(down.count(isBlue), 5 * before.count(isBlue) + 500);
    EXPECT_LT(down.centroid(isBlue).y, greenDown.y - 60);
}

TEST_F(Pictures, LabelsAreDrawnWithRealFonts) {
    const std::string build = std::string(kTriad) + "cmd fit\nframe\n";
    RunResult r = run(build + "png plain.png\ncmd getatomkoords 1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.coords.size(), 1u);
    const Point oxygen = r.coords[0];
    r = run(build + "cmd drawnames\nframe\npng names.png\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture plain = picture("plain.png"), names = picture("names.png");
    ASSERT_GT(plain.width, 0);
    ASSERT_EQ(names.width, plain.width);
    // The name is drawn at the atom in white over a black shadow: pixels change there and
    // nowhere far from an atom.
    int changedNear = 0, changedFar = 0;
    for (int y = 0; y < plain.height; ++y)
        for (int x = 0; x < plain.width; ++x) {
            const Rgb a = plain.at(x, y), b = names.at(x, y);
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 60) continue;
            if (distance({double(x), double(y)}, oxygen) < 25) ++changedNear;
            if (x < 20 || y < 20 || x >= plain.width - 20 || y >= plain.height - 20) ++changedFar;
        }
    EXPECT_GT(changedNear, 15);
    EXPECT_EQ(changedFar, 0);
}

namespace {

// Kept for people to look at: the scratch folder goes when the test ends.
void keep(const fs::path& from, const std::string& name) {
    std::error_code error;
    fs::create_directories(ORVEX_PICTURES, error);
    fs::copy_file(from, fs::path(ORVEX_PICTURES) / name, fs::copy_options::overwrite_existing, error);
}

// Pixels within r of a point where two pictures differ clearly.
int changedNear(const Picture& a, const Picture& b, Point at, int r) {
    int n = 0;
    for (int y = int(at.y) - r; y <= int(at.y) + r; ++y)
        for (int x = int(at.x) - r; x <= int(at.x) + r; ++x) {
            if (x < 0 || y < 0 || x >= a.width || y >= a.height) continue;
            const Rgb p = a.at(x, y), q = b.at(x, y);
            n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) >= 60;
        }
    return n;
}

// The label colours: rose for a positive charge, pale blue for a negative one.
bool isRose(const Rgb& c) { return c.r > 220 && c.g > 120 && c.g < 190 && c.b > 120 && c.b < 190; }
bool isPaleBlue(const Rgb& c) { return c.r > 100 && c.r < 170 && c.g > 180 && c.b > 225; }

}  // namespace

TEST_F(Pictures, FormalChargeLabelsMarkOnlyTheChargedAtoms) {
    // Nitromethane from the codes: C, N (code 42, four links: +1), =O, O- (code 8: -1).
    const std::string build =
        "cmd addatom -1:5\ncmd addatom 0:42\ncmd addatom 1:7\ncmd changelink 2:2\ncmd addatom 1:8\n"
        "cmd addatom 0:0\ncmd addatom 0:0\ncmd addatom 0:0\ncmd fit\nframe\n";
    RunResult r = run(build + "png plain.png\ncmd getatomkoords 0\ncmd getatomkoords 1\ncmd getatomkoords 3\n"
                              "cmd drawcharges\nframe\npng delta.png\n"
                              "cmd chargelabels formal\nframe\npng formal.png\n"
                              "cmd chargelabels delta\nframe\npng delta-again.png\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.coords.size(), 3u);
    const Point carbon = r.coords[0], nitrogen = r.coords[1], oxide = r.coords[2];
    const Picture plain = picture("plain.png"), delta = picture("delta.png"), formal = picture("formal.png");
    ASSERT_GT(plain.width, 0);
    ASSERT_EQ(formal.width, plain.width);
    keep(dir / "formal.png", "formal-charges-nitromethane.png");
    keep(dir / "delta.png", "delta-charges-nitromethane.png");
    // "+" on the nitrogen, "−" on the oxide, in their colours.
    EXPECT_GT(formal.share(nitrogen, 18, isRose), plain.share(nitrogen, 18, isRose) + 0.01);
    EXPECT_GT(formal.share(oxide, 18, isPaleBlue), plain.share(oxide, 18, isPaleBlue) + 0.005);
    // The neutral carbon gets no label, where the δ labels put one on every atom.
    EXPECT_LT(changedNear(plain, formal, carbon, 8), changedNear(plain, delta, carbon, 8));
    // Back to the δ labels, the picture is the δ picture again.
    EXPECT_EQ(picture("delta-again.png").rgba, delta.rgba);
}

TEST_F(Pictures, LengthLabelsSpeakTheChosenUnit) {
    const std::string build = "cmd addatom -1:5\ncmd addatom 0:7\ncmd fit\nframe\ncmd drawlength\n";
    RunResult r = run(build + "frame\npng default.png\ncmd lengthunit a\nframe\npng angstrom.png\n"
                              "cmd lengthunit pm\nframe\npng pm.png\ncmd lengthunit default\nframe\npng again.png\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture base = picture("default.png"), angstrom = picture("angstrom.png"), pm = picture("pm.png");
    ASSERT_GT(base.width, 0);
    keep(dir / "angstrom.png", "length-label-angstrom.png");
    keep(dir / "pm.png", "length-label-pm.png");
    keep(dir / "default.png", "length-label-default.png");
    EXPECT_NE(angstrom.rgba, base.rgba);
    EXPECT_NE(pm.rgba, base.rgba);
    EXPECT_NE(pm.rgba, angstrom.rgba);
    EXPECT_EQ(picture("again.png").rgba, base.rgba);
}

TEST_F(Pictures, WithoutAutofitAnAdditionLeavesTheViewWhereItWas) {
    std::vector<Point> fitted;
    for (const char* fit : {"1", "0"}) {
        SCOPED_TRACE(fit);
        RunResult r = run(std::string("cmd autofit ") + fit +
                          "\ncmd addatom -1:5\nframe\ncmd addatom 0:5\nframe\ncmd getatomkoords 0\n"
                          "cmd getatomkoords 1\nframe\ncmd getatomkoords 0\ncmd getatomkoords 1\n"
                          "cmd addatom 1:7\ncmd addatom 1:9\nframe\nframe\ncmd getatomkoords 0\ncmd getatomkoords 1\n"
                          "cmd fit\nframe\nframe\ncmd getatomkoords 0\n");
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(r.coords.size(), 7u);
        const double moved = std::max(distance(r.coords[2], r.coords[4]), distance(r.coords[3], r.coords[5]));
        if (std::string(fit) == "0") {
            EXPECT_LT(moved, 1.5);
            // "fit" still fits.
            EXPECT_GT(distance(r.coords[4], r.coords[6]), 5.0);
        } else {
            EXPECT_GT(moved, 5.0);
        }
        fitted.push_back(r.coords[6]);
    }
    // Fitted, both views are the same.
    ASSERT_EQ(fitted.size(), 2u);
    EXPECT_LT(distance(fitted[0], fitted[1]), 1.5);
}

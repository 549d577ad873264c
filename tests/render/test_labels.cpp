// Labels: names, charges and link lengths drawn with the scene's fonts.
#include <gtest/gtest.h>

#include "CloudsFixture.h"

namespace {

// ---- labels ----------------------------------------------------------------------------

class LabelsTest : public CloudsTest {
protected:
    void SetUp() override {
        CloudsTest::SetUp();
        fakeFonts(scene);
    }
    // The coloured (not shadow) texts, in order.
    std::vector<TextDraw> coloured() const {
        std::vector<TextDraw> out;
        for (const TextDraw& t : texts)
            if (t.colour != 0xFF000000) out.push_back(t);
        return out;
    }
};

TEST_F(LabelsTest, NothingWithTheConstructionFlags) {
    AtomNode* c = add(nullptr, element::C);
    AtomNode* o = add(c, element::O);
    o->record.charge = -1;
    frame();
    EXPECT_TRUE(texts.empty());
    EXPECT_EQ(scene->labelFlags, 1);
}

TEST_F(LabelsTest, ChargeLabelsShowTheSignAndTheSize) {
    AtomNode* atom = add(nullptr, element::C);
    scene->labelFlags |= 4;
    struct Case {
        int charge;
        const char* sign;
        const char* size;
        D3DCOLOR colour;
    };
    const Case cases[] = {
        {-2, "d -", " 2", 0xFF84D2FE},
        {0, "d", " ?", 0xFFFFFFFF},
        {1, "d +", " 1", 0xFFFF9E9E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charge);
        atom->record.charge = c.charge;
        frame();
        ASSERT_EQ(texts.size(), 4u);
        // Shadow, then text one pixel up and left, for the sign in the Symbol font...
        EXPECT_EQ(texts[0].text, c.sign);
        EXPECT_EQ(texts[0].font, 3);
        EXPECT_EQ(texts[0].colour, 0xFF000000u);
        EXPECT_EQ(texts[1].text, c.sign);
        EXPECT_EQ(texts[1].font, 3);
        EXPECT_EQ(texts[1].colour, c.colour);
        EXPECT_FLOAT_EQ(texts[1].x, texts[0].x - 1.0f);
        EXPECT_FLOAT_EQ(texts[1].y, texts[0].y - 1.0f);
        // ...and the size in the small font, 10 right and 15 down.
        EXPECT_EQ(texts[2].text, c.size);
        EXPECT_EQ(texts[2].font, 2);
        EXPECT_EQ(texts[3].text, c.size);
        EXPECT_EQ(texts[3].font, 2);
        EXPECT_EQ(texts[3].colour, c.colour);
        EXPECT_FLOAT_EQ(texts[3].x, texts[1].x + 10.0f);
        EXPECT_FLOAT_EQ(texts[3].y, texts[1].y + 15.0f);
    }
}

TEST_F(LabelsTest, NameLabelsByFlagOrByTheAtomsSetting) {
    AtomNode* c = add(nullptr, element::C);
    AtomNode* o = add(c, element::O);
    add(o, element::H);
    scene->labelFlags |= 2;
    frame();
    std::vector<std::string> names;
    for (const TextDraw& t : coloured()) {
        EXPECT_EQ(t.font, 1);
        EXPECT_EQ(t.colour, 0xFFFFFFFFu);
        names.push_back(t.text);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"C", "O", "H"}));

    // The text sits 6 pixels above and left of the centre of the atom's (widened) rectangle.
    const RECT& r = c->state.screenRect;
    const TextDraw first = coloured().at(0);
    EXPECT_NEAR(first.x + 6.0f + 1.0f, (r.left + r.right) / 2.0f, 0.51f);
    EXPECT_NEAR(first.y + 6.0f + 1.0f, (r.top + r.bottom) / 2.0f, 0.51f);

    scene->labelFlags = 1;
    o->nameLabel = 1;
    c->nameLabel = 2;  // set to false: follows the flags
    frame();
    ASSERT_EQ(coloured().size(), 1u);
    EXPECT_EQ(coloured()[0].text, "O");
}

TEST_F(LabelsTest, LengthLabelsInNanometres) {
    const std::string unit = "\xED\xEC.";
    struct Case {
        int order;
        const char* carbonCarbon;
    };
    // (2.4 + 2.4) × 0.32088 Å × 0.1 nm/Å, shortened for double and triple links.
    const Case cases[] = {{1, "0.1540"}, {2, "0.1340"}, {3, "0.1201"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        clearMolecule();
        AtomNode* c1 = add(nullptr, element::C);
        AtomNode* c2 = add(c1, element::C);
        add(c1, element::H);
        if (c.order > 1) setLinkOrder(scene, c2, c.order);
        ASSERT_EQ(c2->record.linkOrder, c.order);
        scene->labelFlags |= 8;
        frame();
        std::vector<std::string> lengths;
        for (const TextDraw& t : coloured()) {
            EXPECT_EQ(t.font, 1);
            EXPECT_EQ(t.colour, 0xFFFFFFFFu);
            lengths.push_back(t.text);
        }
        // None for the root, which has no link.
        EXPECT_EQ(lengths, (std::vector<std::string>{c.carbonCarbon + unit, "0.1091" + unit}));
        // Between the two atoms' centres.
        const RECT& a = c1->state.screenRect;
        const RECT& b = c2->state.screenRect;
        const float mx = ((a.left + a.right) / 2 + (b.left + b.right) / 2) / 2.0f;
        EXPECT_NEAR(coloured().at(0).x + 7.0f, mx, 1.01f);
        // No frame without the atom's own setting.
        EXPECT_TRUE(userDraws(device).empty());
    }
}

TEST_F(LabelsTest, RingLinksAreShortened) {
    ASSERT_NE(buildRing(scene, nullptr, 6), nullptr);
    scene->labelFlags |= 8;
    frame();
    const std::vector<TextDraw> lengths = coloured();
    ASSERT_FALSE(lengths.empty());
    for (const TextDraw& t : lengths) EXPECT_EQ(t.text, "0.1440\xED\xEC.");  // × 0.935
}

TEST_F(LabelsTest, AtomsOwnLengthSettingFramesTheLabel) {
    AtomNode* c1 = add(nullptr, element::C);
    AtomNode* c2 = add(c1, element::C);
    setLinkOrder(scene, c2, 2);
    c1->lengthLabel = 1;  // the root: no link, no label
    c2->lengthLabel = 1;
    frame();
    ASSERT_EQ(texts.size(), 2u);
    const TextDraw shadow = texts[0];
    EXPECT_EQ(shadow.text, "0.1340\xED\xEC.");
    const int w = 8 * 9;
    const int h = 14;

    const std::vector<UserDraw> draws = userDraws(device);
    ASSERT_EQ(draws.size(), 2u);
    // The box: a strip of two triangles round the text, 4 pixels each side, 1 above and below.
    const UserDraw& box = draws[0];
    EXPECT_EQ(box.type, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(box.count, 2u);
    const int left = int(shadow.x) - 4;
    const int right = int(shadow.x + float(w)) + 4;
    const int top = int(shadow.y) - 1;
    const int bottom = int(shadow.y + float(h)) + 1;
    const float corners[4][2] = {{float(right), float(top)}, {float(left), float(top)},
                                 {float(right), float(bottom)}, {float(left), float(bottom)}};
    ASSERT_EQ(box.vertices.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(box.vertices[i].x, corners[i][0]) << i;
        EXPECT_EQ(box.vertices[i].y, corners[i][1]) << i;
        EXPECT_EQ(box.vertices[i].z, 0.0f);
        EXPECT_EQ(box.vertices[i].rhw, 1.0f);
        EXPECT_EQ(box.vertices[i].colour, 0x9FA98467u);
    }
    // The outline: four white lines, its left and top edges one pixel further out.
    const UserDraw& outline = draws[1];
    EXPECT_EQ(outline.type, D3DPT_LINELIST);
    EXPECT_EQ(outline.count, 4u);
    ASSERT_EQ(outline.vertices.size(), 8u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const ScreenVertex& v : outline.vertices) {
        EXPECT_EQ(v.colour, 0xFFFFFFFFu);
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    EXPECT_EQ(minX, float(left - 1));
    EXPECT_EQ(maxX, float(right));
    EXPECT_EQ(minY, float(top - 1));
    EXPECT_EQ(maxY, float(bottom));
    // Every line runs along one edge.
    for (int i = 0; i < 4; ++i) {
        const ScreenVertex& s = outline.vertices[2 * i];
        const ScreenVertex& e = outline.vertices[2 * i + 1];
        EXPECT_TRUE(s.x == e.x || s.y == e.y) << i;
    }
    EXPECT_EQ(device.renderState(D3DRS_ZENABLE), 0u);
    EXPECT_EQ(device.renderState(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
    EXPECT_EQ(device.texture(0), nullptr);
}

}  // namespace

#include <gtest/gtest.h>

#include <string>

#include "RenderFixture.h"
#include "plugin/EntryPoints.h"
#include "plugin/PluginObject.h"
#include "render/SceneResources.h"
#include "render/ViewStyle.h"

namespace {

using ViewStyleTest = RenderTest;

TEST_F(ViewStyleTest, FullModelShortensTheLinksAndBack) {
    AtomNode* root = add(nullptr, element::C);
    AtomNode* h = add(root, element::H);
    AtomNode* o = add(root, element::O);
    struct Case {
        int style;
        float hydrogen, oxygen;
    };
    const Case cases[] = {
        {4, 2.4f, 2.4f}, {2, 6.0f, 9.2f}, {4, 2.4f, 2.4f}, {1, 6.0f, 9.2f}, {9, 6.0f, 9.2f}, {0x11, 6.0f, 9.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        SetViewStyle(scene, c.style);
        EXPECT_EQ(scene->viewStyle, c.style);
        EXPECT_NEAR(h->state.localOffset.length(), c.hydrogen, 1e-4);
        EXPECT_NEAR(o->state.localOffset.length(), c.oxygen, 1e-4);
        // The world positions follow at once.
        EXPECT_NEAR((h->state.worldPosition - root->state.worldPosition).length(), c.hydrogen, 1e-3);
        EXPECT_NEAR((o->state.worldPosition - root->state.worldPosition).length(), c.oxygen, 1e-3);
    }
}

TEST_F(ViewStyleTest, ViewStyleCommands) {
    iplugininstance* instance = nullptr;
    ASSERT_TRUE(CreateInstance("zarvoOrvexPlugin", 78, &instance));
    MoleculeScene* s = static_cast<PluginObject*>(instance)->scene;
    ASSERT_NE(s, nullptr);
    ASSERT_NE(ResourcesOf(s), nullptr);
    EXPECT_NE(ResourcesOf(s)->unitCylinder, nullptr);
    EXPECT_EQ(s->viewStyle, 2);
    const auto command = [&](const std::u16string& name) {
        const std::u16string argument;
        CommandRecord record{name.c_str(), argument.c_str()};
        instance->command(0, &record);
    };
    struct Case {
        std::u16string name;
        int style;
    };
    const Case cases[] = {{u"wireframe", 1},    {u"fullmodel", 4},     {u"ballandstics", 2}, {u"showclouds", 9},
                          {u"hideclouds", 1},   {u"showcloudsne", 0x21}, {u"showeffects", 0x11}};
    for (const Case& c : cases) {
        command(c.name);
        EXPECT_EQ(s->viewStyle, c.style);
    }
    // Without atoms the frame returns early, so the requested fit stays pending.
    command(u"fit");
    EXPECT_EQ(s->fitFlags, 6);
    command(u"fitnow");
    EXPECT_EQ(s->fitFlags, 0xE);
    DestroyInstance(78);
}

TEST_F(ViewStyleTest, InMultipleLink) {
    AtomNode* root = add(nullptr, element::C);
    AtomNode* a = add(root, element::C);
    AtomNode* b = add(a, element::C);
    EXPECT_FALSE(inMultipleLink(a));
    b->record.linkOrder = 2;
    EXPECT_TRUE(inMultipleLink(a));  // through a child
    EXPECT_TRUE(inMultipleLink(b));  // its own link
    EXPECT_FALSE(inMultipleLink(root));
    b->record.linkOrder = 1;

    // A ring Start whose closing link is double.
    AtomNode* c = add(b, element::C);
    a->state.ringRole = RingRole::Start;
    c->state.ringRole = RingRole::Closure;
    a->record.ringSize = b->record.ringSize = c->record.ringSize = 3;
    c->record.linkOrder = 2;
    EXPECT_TRUE(inMultipleLink(a));
    EXPECT_TRUE(inMultipleLink(b));  // c is its child
    c->record.linkOrder = 1;
    EXPECT_FALSE(inMultipleLink(a));
}

class EffectKindTest : public RenderTest {
protected:
    AtomNode* chain(AtomNode* parent, int code, int order) {
        AtomNode* atom = add(parent, code);
        atom->record.linkOrder = order;
        return atom;
    }
};

TEST_F(EffectKindTest, SingleLinks) {
    // Two saturated carbons.
    AtomNode* c1 = add(nullptr, element::C);
    AtomNode* c2 = chain(c1, element::C, 1);
    EXPECT_EQ(EffectKind(c2), 0);
    EXPECT_EQ(EffectKind(c1), 0);  // the root has no link

    // Butadiene: the middle link joins two double links.
    AtomNode* c3 = chain(c2, element::C, 1);
    AtomNode* c4 = chain(c3, element::C, 2);
    c2->record.linkOrder = 2;
    EXPECT_EQ(EffectKind(c3), 3);

    // From a double-linked carbon to an oxygen, whose lone pairs conjugate.
    c3->record.linkOrder = 1;
    c4->record.linkOrder = 1;
    AtomNode* o = chain(c2, element::O, 1);
    EXPECT_EQ(EffectKind(o), 3);
    EXPECT_EQ(EffectKind(c3), 0);  // a saturated carbon beside the double link
}

TEST_F(EffectKindTest, DoubleLinkBetweenTwoBareAtomsHasNoEffect) {
    AtomNode* c1 = add(nullptr, element::C);
    AtomNode* c2 = chain(c1, element::C, 2);
    EXPECT_EQ(EffectKind(c2), 0);
}

TEST_F(EffectKindTest, DoubleLinkShiftsTowardTheSideWithoutBranches) {
    // Branch on the atom's side: electrons shift toward the parent.
    {
        AtomNode* b = add(nullptr, element::C);
        AtomNode* a = chain(b, element::C, 2);
        chain(a, element::C, 1);
        EXPECT_EQ(EffectKind(a), 5);
        delete scene->root;
        scene->root = nullptr;
    }
    // Branch on the parent's side: toward the atom.
    {
        AtomNode* b = add(nullptr, element::C);
        AtomNode* a = chain(b, element::C, 2);
        chain(b, element::C, 1);
        EXPECT_EQ(EffectKind(a), 6);
        delete scene->root;
        scene->root = nullptr;
    }
    // The parent's own single link counts as a branch of the grandparent's side.
    {
        AtomNode* g = add(nullptr, element::C);
        AtomNode* b = chain(g, element::C, 1);
        AtomNode* a = chain(b, element::C, 2);
        EXPECT_EQ(EffectKind(a), 6);
        chain(a, element::C, 1);
        EXPECT_EQ(EffectKind(a), 0);  // one branch of height 0 on each side
        delete scene->root;
        scene->root = nullptr;
    }
}

TEST_F(EffectKindTest, BranchesOnBothSidesAreCompared) {
    struct Case {
        int ownDepth, otherDepth;  // length of the single-link chain on each side
        int kind;
    };
    const Case cases[] = {{2, 1, 5}, {1, 2, 6}, {1, 1, 0}, {3, 2, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ownDepth << " vs " << c.otherDepth);
        AtomNode* b = add(nullptr, element::C);
        AtomNode* a = chain(b, element::C, 2);
        AtomNode* end = a;
        for (int i = 0; i < c.ownDepth; ++i) end = chain(end, element::C, 1);
        end = b;
        for (int i = 0; i < c.otherDepth; ++i) end = chain(end, element::C, 1);
        EXPECT_EQ(EffectKind(a), c.kind);
        EXPECT_EQ(EffectKind(a), c.kind);  // recomputing the heights changes nothing
        delete scene->root;
        scene->root = nullptr;
    }
}

TEST_F(EffectKindTest, OnlyCloudStylesStoreTheKinds) {
    AtomNode* c1 = add(nullptr, element::C);
    AtomNode* c2 = chain(c1, element::C, 2);
    AtomNode* c3 = chain(c2, element::C, 1);
    chain(c3, element::C, 2);

    SetViewStyle(scene, 2);
    EXPECT_EQ(c3->record.effectStyle, 0);
    for (int style : {9, 0x11, 0x21}) {
        SCOPED_TRACE(style);
        c3->record.effectStyle = 42;
        c2->record.effectStyle = 42;
        SetViewStyle(scene, style);
        EXPECT_EQ(c3->record.effectStyle, 3);
        EXPECT_EQ(c2->record.effectStyle, EffectKind(c2));
        EXPECT_EQ(c1->record.effectStyle, 0);
    }
    // Leaving the cloud styles keeps the kinds until the next cloud style.
    c3->record.effectStyle = 42;
    for (int style : {1, 2, 4}) SetViewStyle(scene, style);
    EXPECT_EQ(c3->record.effectStyle, 42);
}

}  // namespace

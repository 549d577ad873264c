/*
 * Runs whole frames and checks what they leave behind: the order of device calls, the list of draw
 * items, the scene transform, screen rectangles, the fit request and the hover state. Atoms are
 * added through the fixture, frame() is called, and the log then holds the calls of that frame
 * alone. CollectDrawItems and SortDrawItems, which build the list and order it from far to near,
 * are also run on their own with small trees or hand-made lists. The sort reads the eye from the
 * device's view transform, so that has to be set before it is called.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RenderFixture.h"
#include "geometry/SceneTransform.h"
#include "model/NodeFlags.h"
#include "picking/Hover.h"

namespace {

using RenderPassTest = RenderTest;

// The state calls of a frame, with every SetMaterial shown as "M" (one per drawn item in
// a style whose drawer sets no state) and world, shader and draw calls left out.
std::vector<std::string> stateTranscript(const vireo::RecordingDevice& device) {
    std::vector<std::string> out;
    for (const vireo::DeviceCall& call : device.calls()) {
        if (call.name == "SetMaterial") {
            // The values of a material are dropped, so the expected lists show only where an item
            // is drawn between the state changes.
            out.push_back("M");
        } else if (call.name == "SetRenderState" || call.name == "GetRenderState" ||
                   call.name == "SetTextureStageState" || call.name == "SetTexture") {
            out.push_back(call.line());
        }
    }
    return out;
}

TEST_F(RenderPassTest, WithoutCameraOrRootNothingIsTouched) {
    // A recognisable matrix on top of the stack shows whether a frame that should do nothing has
    // loaded or pushed anything.
    D3DXMATRIX marker;
    D3DXMatrixTranslation(&marker, 1.0f, 2.0f, 3.0f);
    scene->transformStack->LoadMatrix(&marker);

    frame();  // empty molecule
    EXPECT_TRUE(device.calls().empty()) << device.text();
    EXPECT_TRUE(matrixNear(*scene->transformStack->GetTop(), marker));

    // Now there is a root, so the disabled camera alone has to stop the frame.
    add(nullptr, element::C);
    scene->fitFlags = 6;
    engine().setCameraEnabled(false);
    frame();
    EXPECT_TRUE(device.calls().empty()) << device.text();
    EXPECT_TRUE(matrixNear(*scene->transformStack->GetTop(), marker));
    EXPECT_EQ(scene->fitFlags, 6);  // the fit waits for a frame that gets past the checks
    EXPECT_TRUE(resources->drawItems.empty());
}

TEST_F(RenderPassTest, BallsAndSticksFrameOfOneAtom) {
    add(nullptr, element::C);
    frame();
    // The frame sets up its states first, then gives the one item its material, world matrix and
    // mesh draw, and finally resets the texture stage and the saved render state.
    const std::vector<std::string> expected = {
        "SetTransform",     "SetRenderState",  "SetRenderState",         "SetRenderState",
        "SetRenderState",   "GetRenderState",  "SetRenderState",         "SetTexture",
        "GetTransform",     "SetMaterial",     "SetTransform",           "SetVertexShader",
        "DrawIndexedPrimitiveUP", "SetTextureStageState", "SetTextureStageState", "SetRenderState",
    };
    EXPECT_EQ(callNames(device), expected) << device.text();

    const vireo::DeviceCall& first = device.calls().front();
    EXPECT_EQ(first.args.at(0), double(D3DTS_WORLD));
    EXPECT_TRUE(matrixNear(loggedMatrix(first), identity()));

    // State 143 is D3DRS_NORMALIZENORMALS: it is read, set to 1 for the frame and written back at
    // the end, here as 0.
    const std::vector<std::string> states = {
        "SetRenderState 29 1", "SetRenderState 19 5", "SetRenderState 20 6", "SetRenderState 27 1",
        "GetRenderState 143",  "SetRenderState 143 1", "SetTexture 0 0",      "M",
        "SetTextureStageState 0 1 4", "SetTextureStageState 0 4 4",
        "SetRenderState 143 0",  // the value in force before the frame
    };
    EXPECT_EQ(stateTranscript(device), states);
    EXPECT_EQ(device.renderState(D3DRS_NORMALIZENORMALS), 0u);
}

TEST_F(RenderPassTest, CloudStylesDrawFourPassesOverTheList) {
    AtomNode* root = add(nullptr, element::C);
    add(root, element::H);
    for (int style : {9, 0x11, 0x21}) {
        SCOPED_TRACE(style);
        scene->viewStyle = style;
        frame();
        // Two atoms make two items, so each sweep over the list logs "M" twice and the four sweeps
        // give eight. The state changes between the pairs are what tells the sweeps apart.
        const std::vector<std::string> expected = {
            "SetRenderState 29 1", "SetRenderState 19 5", "SetRenderState 20 6", "SetRenderState 27 1",
            "GetRenderState 143",  "SetRenderState 143 1", "SetTexture 0 0",
            "SetRenderState 19 1", "SetRenderState 20 2", "M", "M",
            "SetRenderState 23 5", "SetRenderState 19 5", "SetRenderState 20 6", "M", "M",
            "SetRenderState 23 4", "M", "M",
            "SetRenderState 19 5", "SetRenderState 20 6", "M", "M",
            "SetTextureStageState 0 1 4", "SetTextureStageState 0 4 4", "SetRenderState 143 0",
        };
        EXPECT_EQ(stateTranscript(device), expected);
        // The first three sweeps run under pass number 1 and only the last one under 2, with two
        // items each.
        EXPECT_EQ(device.passAtMaterial, (std::vector<int>{1, 1, 1, 1, 1, 1, 2, 2}));
        // State 23 is the depth comparison. It is changed to 5 for the second sweep and set back
        // to 4 before the third; left changed, it would spoil the depth test of later draws.
        EXPECT_EQ(device.renderState(D3DRS_ZFUNC), static_cast<DWORD>(D3DCMP_LESSEQUAL));
    }
}

TEST_F(RenderPassTest, OtherStylesDrawOnePass) {
    AtomNode* root = add(nullptr, element::C);
    add(root, element::H);
    for (int style : {1, 2, 4, 0}) {
        SCOPED_TRACE(style);
        scene->viewStyle = style;
        frame();
        // Each atom sets its material once, and in style 2 the child's link adds one for each
        // half: 2 + 2 = 4. The root has no parent and so no link.
        EXPECT_EQ(device.callsNamed("SetMaterial").size(), style == 2 ? 4u : 2u);  // two halves per stick
        for (const vireo::DeviceCall& call : device.callsNamed("SetRenderState"))
            EXPECT_NE(call.args.at(0), double(D3DRS_ZFUNC));
    }
}

// Items whose sort points lie at the given distances along x from the reference point.
std::vector<DrawItem> itemsAt(const std::vector<float>& distances, std::vector<AtomNode>& atoms) {
    std::vector<DrawItem> items;
    for (std::size_t i = 0; i < distances.size(); ++i) {
        DrawItem item;
        // The eye of the sort test sits at (10, 30, 20), so an item's distance from it is exactly
        // the given number.
        D3DXMatrixTranslation(&item.world, 10.0f + distances[i], 30.0f, 20.0f);
        D3DXMatrixIdentity(&item.parentWorld);
        // The item only points into the caller's vector, which must hold at least as many atoms as
        // there are distances and must not be resized or destroyed while the items are in use.
        item.atom = &atoms[i];
        items.push_back(item);
    }
    return items;
}

TEST_F(RenderPassTest, SortIsTheExchangeSortFarToNear) {
    D3DXMATRIX view;
    D3DXMatrixIdentity(&view);
    view._41 = -10.0f;  // the eye, the inverse view's translation, at (10, 30, 20)
    view._42 = -30.0f;
    view._43 = -20.0f;
    device.SetTransform(D3DTS_VIEW, &view);

    // These atoms have no parent, so their items sort by their own position and not by the middle
    // of a link.
    std::vector<AtomNode> atoms(4);
    struct Case {
        std::vector<float> distances;
        std::vector<int> order;  // original positions after sorting
    };
    // For 2, 2, 5 the first pair ties and stays, then the 5 changes places with the first 2. The
    // list is now 5, second 2, first 2, and the remaining tie is left alone, giving 2, 1, 0. A
    // stable sort would give 2, 0, 1.
    const Case cases[] = {
        {{1, 3, 2}, {1, 2, 0}},
        {{2, 2}, {0, 1}},          // equal distances are never exchanged
        {{5, 2, 2}, {0, 1, 2}},
        {{2, 2, 5}, {2, 1, 0}},    // an exchange with a farther item reorders the equal pair
        {{1, 2, 3, 4}, {3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        std::vector<DrawItem> items = itemsAt(c.distances, atoms);
        SortDrawItems(&device, items);
        std::vector<int> order;
        // Subtracting the start of the vector turns the atom pointer back into its original
        // position.
        for (const DrawItem& item : items) order.push_back(static_cast<int>(item.atom - atoms.data()));
        EXPECT_EQ(order, c.order);
    }
}

// The exchange sort with every distance computed inside the comparison, as the order is
// defined; the sort's keys computed once must give the same order, ties and links included.
TEST_F(RenderPassTest, SortMatchesTheExchangeSortWithDistancesPerComparison) {
    D3DXMATRIX view;
    // The squares add up to 0.04 + 0.09 + 0.01 + 0.86 = 1, as a rotation quaternion needs.
    const D3DXQUATERNION turn{0.2f, -0.3f, 0.1f, 0.92736185f};
    D3DXMatrixRotationQuaternion(&view, &turn);
    view._41 = 1.5f;
    view._42 = -2.0f;
    view._43 = 9.0f;
    device.SetTransform(D3DTS_VIEW, &view);
    // Since this view also turns, the eye is no longer just the negated translation, as it was in
    // the test above; the full inverse is needed.
    D3DXMATRIX inverse;
    ASSERT_NE(D3DXMatrixInverse(&inverse, nullptr, &view), nullptr);
    D3DXVECTOR3 eye;
    eye.x = inverse._41;
    eye.y = inverse._42;
    eye.z = inverse._43;
    const auto point = [](const DrawItem& item) {
        D3DXVECTOR3 p;
        p.x = item.world._41;
        p.y = item.world._42;
        p.z = item.world._43;
        // A linked item is placed halfway between its own origin and its parent's, both in world
        // space.
        if (item.atom->parent) {
            p.x = (p.x + item.parentWorld._41) / 2.0f;
            p.y = (p.y + item.parentWorld._42) / 2.0f;
            p.z = (p.z + item.parentWorld._43) / 2.0f;
        }
        return p;
    };
    const auto distance = [&](const DrawItem& item) {
        const D3DXVECTOR3 p = point(item);
        // The squared distance gives the same order as the distance, so no root is taken.
        return (p.x - eye.x) * (p.x - eye.x) + (p.y - eye.y) * (p.y - eye.y) + (p.z - eye.z) * (p.z - eye.z);
    };

    std::vector<AtomNode> atoms(60);
    unsigned seed = 12345;
    // A generator with a fixed seed gives the same lists on every run. Unsigned arithmetic makes
    // the overflow well defined, and the upper bits are used because the lowest bits of such a
    // generator repeat quickly.
    const auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % unsigned(range));
    };
    for (int round = 0; round < 20; ++round) {
        std::vector<DrawItem> items;
        // The parent pointer only decides whether an item counts as linked. Its parent matrix is
        // drawn independently and need not match the item of the atom pointed to.
        for (std::size_t i = 0; i < atoms.size(); ++i) {
            // Few distinct positions, so that many items tie.
            atoms[i].parent = next(3) == 0 ? nullptr : &atoms[(i + 1) % atoms.size()];
            DrawItem item;
            // The item's own position can take 4 × 3 × 4 = 48 values, fewer than the 60 items, so
            // some positions must repeat in every round.
            D3DXMatrixTranslation(&item.world, float(next(4)), float(next(3)), float(next(4)) * 0.5f);
            D3DXMatrixTranslation(&item.parentWorld, float(next(3)), float(next(2)), float(next(3)));
            item.atom = &atoms[i];
            items.push_back(item);
        }
        std::vector<DrawItem> expected = items;
        // Each position is compared with all later ones and exchanged as soon as a farther item
        // turns up. The final order of ties therefore depends on the exchanges along the way,
        // which is why a library sort cannot serve as the reference.
        for (std::size_t i = 0; i < expected.size(); ++i)
            for (std::size_t j = i + 1; j < expected.size(); ++j)
                if (distance(expected[i]) < distance(expected[j])) std::swap(expected[i], expected[j]);
        SortDrawItems(&device, items);
        ASSERT_EQ(items.size(), expected.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            ASSERT_EQ(items[i].atom, expected[i].atom) << "round " << round << ", position " << i;
            // The matrices are compared byte for byte, because an item has to move as a whole, its
            // world along with its atom.
            ASSERT_EQ(std::memcmp(&items[i].world, &expected[i].world, sizeof(D3DXMATRIX)), 0);
        }
    }
    // The parents are made-up links within the vector, so they are cleared before the atoms are
    // destroyed.
    for (AtomNode& atom : atoms) atom.parent = nullptr;
}

TEST_F(RenderPassTest, LinkedItemsSortByTheMiddleOfTheirLink) {
    D3DXMATRIX view = identity();
    device.SetTransform(D3DTS_VIEW, &view);  // reference point at the origin
    std::vector<AtomNode> atoms(2);
    atoms[0].parent = &atoms[1];  // only read, never owned

    std::vector<DrawItem> items(2);
    D3DXMatrixTranslation(&items[0].world, 8.0f, 0.0f, 0.0f);  // link middle at x = 4
    D3DXMatrixTranslation(&items[0].parentWorld, 0.0f, 0.0f, 0.0f);
    items[0].atom = &atoms[0];
    D3DXMatrixTranslation(&items[1].world, 6.0f, 0.0f, 0.0f);  // no parent: itself at x = 6
    D3DXMatrixIdentity(&items[1].parentWorld);
    items[1].atom = &atoms[1];

    SortDrawItems(&device, items);
    // The squared distances are 16 for the middle of the link and 36 for the lone atom, so the
    // lone atom is drawn first. Sorted by its own position at x = 8, the linked item would have
    // stayed in front.
    EXPECT_EQ(items[0].atom, &atoms[1]);
    atoms[0].parent = nullptr;
}

TEST_F(RenderPassTest, FrameItemsAreSortedAndChainTheWorldMatrices) {
    AtomNode* root = add(nullptr, element::C);
    for (int i = 0; i < 3; ++i) add(root, element::H);
    frame();
    ASSERT_EQ(resources->drawItems.size(), 4u);

    D3DXMATRIX view;
    static_cast<D3DMATRIX&>(view) = device.transform(D3DTS_VIEW);
    D3DXMATRIX eye;
    ASSERT_NE(D3DXMatrixInverse(&eye, nullptr, &view), nullptr);
    // The host's camera sits on -y: the eye must be there, so far to near is as seen.
    EXPECT_LT(eye._42, 0.0f);
    const auto distance = [&](const DrawItem& item) {
        D3DXVECTOR3 zero{};
        D3DXVECTOR4 p, q;
        // Transforming the zero point by a matrix yields its translation, so p and q are the world
        // origins of the item and of its parent.
        D3DXVec3Transform(&p, &zero, &item.world);
        D3DXVec3Transform(&q, &zero, &item.parentWorld);
        if (item.atom->parent) p = D3DXVECTOR4{(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2, 1};
        const float dx = p.x - eye._41, dy = p.y - eye._42, dz = p.z - eye._43;
        return dx * dx + dy * dy + dz * dz;
    };
    // Equal distances are allowed, so only a step from nearer to farther counts as an error.
    for (std::size_t i = 1; i < resources->drawItems.size(); ++i)
        EXPECT_GE(distance(resources->drawItems[i - 1]), distance(resources->drawItems[i]));

    // Every item's world is its local matrix under its parent's world.
    for (const DrawItem& item : resources->drawItems) {
        // The stored position does not include the scene transform. Applying it must lead to the
        // same point as the chain of local matrices.
        CalVector p = item.atom->state.worldPosition;
        p.transform(&scene->lastSceneTransform);
        EXPECT_NEAR(item.world._41, p.x, 1e-3);
        EXPECT_NEAR(item.world._42, p.y, 1e-3);
        EXPECT_NEAR(item.world._43, p.z, 1e-3);
        if (item.atom == root) {
            EXPECT_TRUE(matrixNear(item.parentWorld, scene->lastSceneTransform));
        } else {
            const DrawItem* parentItem = nullptr;
            // The list has been sorted, so the root's item can be anywhere and has to be searched
            // for.
            for (const DrawItem& other : resources->drawItems)
                if (other.atom == root) parentItem = &other;
            ASSERT_NE(parentItem, nullptr);
            EXPECT_TRUE(matrixNear(item.parentWorld, parentItem->world));
        }
    }
}

TEST_F(RenderPassTest, SingleAtomItemHasTheSceneTransformAsParentWorld) {
    add(nullptr, element::O);
    scene->zoom = 2.0f;
    scene->pan = CalVector(3.0f, -4.0f, 50.0f);
    frame();
    ASSERT_EQ(resources->drawItems.size(), 1u);
    const DrawItem& item = resources->drawItems[0];
    EXPECT_EQ(item.atom, scene->root);
    EXPECT_TRUE(matrixNear(item.parentWorld, scene->lastSceneTransform));
    EXPECT_TRUE(matrixNear(item.world, scene->lastSceneTransform));  // the root stays at its origin
    EXPECT_TRUE(matrixNear(scene->lastSceneTransform, SceneTransform(scene)));
    // The pan moves along x and z, scaled by the zoom.
    EXPECT_NEAR(item.world._41, 6.0f, 1e-4);
    // The second pan component lands on the world's z axis, −4 × 2 = −8, while the third one, 50,
    // has no effect and leaves y at 0.
    EXPECT_NEAR(item.world._42, 0.0f, 1e-4);
    EXPECT_NEAR(item.world._43, -8.0f, 1e-4);
}

TEST_F(RenderPassTest, ScreenRectIsTheProjectedBoxOfTheScaledAtom) {
    AtomNode* root = add(nullptr, element::C);
    scene->zoom = 2.0f;
    scene->accumulatedScale = 1.5;
    frame();
    // The root stays at the origin: the initial pan (0, 0, 50) moves nothing, its z is unused.
    _box3d box;
    // Zoom and accumulated scale both multiply the atom's 2.4, which gives a box size of 7.2.
    box.init(D3DVECTOR{0.0f, 0.0f, 0.0f}, 2.0f * 1.5f * 2.4f);
    RECT expected;
    engine().camera().project_box(&box, &expected, 0);
    const RECT& r = root->state.screenRect;
    EXPECT_EQ(r.left, expected.left);
    EXPECT_EQ(r.top, expected.top);
    EXPECT_EQ(r.right, expected.right);
    EXPECT_EQ(r.bottom, expected.bottom);
    // Without this, two empty rectangles would agree and the test would pass.
    EXPECT_GT(r.right - r.left, 10);
}

TEST_F(RenderPassTest, RingClosingNodeGetsATwoPixelSquare) {
    AtomNode* root = add(nullptr, element::C);
    AtomNode* child = add(root, element::C);
    frame();
    // A copy, because the next frame overwrites the rectangle in the node.
    const RECT before = child->state.screenRect;
    ASSERT_GT(before.right - before.left, 4);
    child->state.ringRole = RingRole::Closure;
    frame();
    // The halves are whole-number divisions: a rectangle from 100 to 125 has its centre at 112,
    // and the square then runs from 111 to 113.
    const int cx = before.left + (before.right - before.left) / 2;
    const int cy = before.top + (before.bottom - before.top) / 2;
    const RECT& r = child->state.screenRect;
    EXPECT_EQ(r.left, cx - 1);
    EXPECT_EQ(r.right, cx + 1);
    EXPECT_EQ(r.top, cy - 1);
    EXPECT_EQ(r.bottom, cy + 1);
}

TEST_F(RenderPassTest, RequestedFitRunsInTheFrameAndDrawsWithTheNewZoom) {
    AtomNode* root = add(nullptr, element::C);
    add(root, element::C);
    RequestFit(scene, 0xE);
    frame();
    // The request is used up by the frame that carries it out, which is why the second frame below
    // keeps the zoom.
    EXPECT_EQ(scene->fitFlags & 0xE, 0);
    EXPECT_NE(scene->zoom, 1.0f);
    EXPECT_EQ(scene->pan.x, 0.0f);
    EXPECT_EQ(scene->pan.y, 0.0f);
    // The fit has to run before the scene transform is computed, or this frame would still be
    // drawn with the old zoom.
    EXPECT_TRUE(matrixNear(scene->lastSceneTransform, SceneTransform(scene)));
    ASSERT_FALSE(resources->drawItems.empty());
    // This holds whichever item sorts last: the root has the scene transform as its parent world,
    // and the child has the root's world, which equals it because the root sits at the origin.
    EXPECT_TRUE(matrixNear(resources->drawItems.back().parentWorld, scene->lastSceneTransform));

    const float zoom = scene->zoom;
    frame();  // no new request: the zoom stays
    EXPECT_EQ(scene->zoom, zoom);
}

TEST_F(RenderPassTest, HoverWithNothingUnderThePointerSwitchesTheOldHighlightOff) {
    AtomNode* root = add(nullptr, element::C);
    setHover(root, true, 1);
    scene->hovered = root;

    // While frozen is set, the frame leaves the hover alone even though nothing is under the
    // pointer. Once it is cleared, the next frame drops both the scene's pointer and the atom's
    // highlight.
    scene->frozen = 1;
    frame();
    EXPECT_EQ(scene->hovered, root);
    EXPECT_EQ(root->state.hoverPart, 1);

    scene->frozen = 0;
    frame();
    EXPECT_EQ(scene->hovered, nullptr);
    EXPECT_EQ(root->state.hoverPart, 0);
    EXPECT_EQ(root->state.atomFlags & NodeFlag::Current, 0);
}

TEST_F(RenderPassTest, HoverHighlightColours) {
    AtomNode* root = add(nullptr, element::C);
    AtomNode* child = add(root, element::C);
    AtomNode* grandchild = add(child, element::H);
    const float grey = 127.0f / 255.0f;

    // Part 1 stands for the atom and part 2 for its link. Each sets the Current flag in its own
    // flag word, and only part 1 changes the tint.
    setHover(child, true, 1);
    EXPECT_EQ(child->state.hoverPart, 1);
    EXPECT_TRUE(child->state.atomFlags & NodeFlag::Current);
    EXPECT_EQ(child->state.linkFlags & NodeFlag::Current, 0);
    EXPECT_FLOAT_EQ(child->state.material.Emissive.r, grey);
    EXPECT_FLOAT_EQ(child->state.material.Emissive.g, grey);
    EXPECT_FLOAT_EQ(child->state.material.Emissive.b, grey);
    EXPECT_FLOAT_EQ(child->state.material.Emissive.a, 1.0f);
    EXPECT_EQ(grandchild->state.atomFlags & NodeFlag::DeleteMark, 0);  // not in delete mode

    // When the pointer leaves a selected atom, the tint falls back to the selection colour, not to
    // black.
    child->state.atomFlags |= NodeFlag::Selected;
    setHover(child, false, 1);
    EXPECT_EQ(child->state.hoverPart, 0);
    EXPECT_EQ(child->state.atomFlags & NodeFlag::Current, 0);
    EXPECT_FLOAT_EQ(child->state.material.Emissive.r, grey);
    EXPECT_FLOAT_EQ(child->state.material.Emissive.g, 0.4f);
    EXPECT_FLOAT_EQ(child->state.material.Emissive.b, 0.0f);

    child->state.atomFlags &= ~NodeFlag::Selected;
    // The green of 0.4 is left over from the step before, which shows that hovering the link does
    // not touch the atom's material.
    setHover(child, true, 2);  // the link: flags only
    EXPECT_EQ(child->state.hoverPart, 2);
    EXPECT_TRUE(child->state.linkFlags & NodeFlag::Current);
    EXPECT_FLOAT_EQ(child->state.material.Emissive.g, 0.4f);
    // Switching off with part 1 also clears the flag of the link that was highlighted as part 2.
    // The atom is no longer selected, so its tint goes to black with alpha 1.
    setHover(child, false, 1);
    EXPECT_EQ(child->state.linkFlags & NodeFlag::Current, 0);
    EXPECT_FLOAT_EQ(child->state.material.Emissive.r, 0.0f);
    EXPECT_FLOAT_EQ(child->state.material.Emissive.a, 1.0f);

    // In edit mode 2, hovering an atom marks it and the atom below it for deletion but not its
    // parent, and leaving clears both marks again.
    scene->editMode = 2;
    setHover(child, true, 1);
    EXPECT_TRUE(child->state.atomFlags & NodeFlag::DeleteMark);
    EXPECT_TRUE(grandchild->state.atomFlags & NodeFlag::DeleteMark);
    EXPECT_EQ(root->state.atomFlags & NodeFlag::DeleteMark, 0);
    setHover(child, false, 1);
    EXPECT_EQ(child->state.atomFlags & NodeFlag::DeleteMark, 0);
    EXPECT_EQ(grandchild->state.atomFlags & NodeFlag::DeleteMark, 0);
}

}  // namespace

namespace {

TEST_F(RenderPassTest, CollectListsChildrenBeforeTheirParentAndTheRootLast) {
    AtomNode* root = add(nullptr, element::C);
    AtomNode* a = add(root, element::C);
    AtomNode* b = add(root, element::H);
    AtomNode* a1 = add(a, element::H);
    std::vector<DrawItem> items;
    // Whatever is on top of the stack becomes the root's parent world, so an earlier matrix there
    // would carry over into the items.
    scene->transformStack->LoadIdentity();
    CollectDrawItems(root, scene->transformStack, items);
    ASSERT_EQ(items.size(), 4u);
    // The walk finishes a branch before its parent and takes siblings in the order they were
    // added: a1, then a, then b, then the root.
    EXPECT_EQ(items[0].atom, a1);
    EXPECT_EQ(items[1].atom, a);
    EXPECT_EQ(items[2].atom, b);
    EXPECT_EQ(items[3].atom, root);
    EXPECT_TRUE(matrixNear(*scene->transformStack->GetTop(), identity()));  // balanced pushes and pops
    // Item 0 is a1 and item 1 is its parent a, so the child's parent matrix must be the world
    // stored for a.
    EXPECT_TRUE(matrixNear(items[0].parentWorld, items[1].world));
}

}  // namespace

/*
 * Checks how pointer drags, pan, zoom and fit requests become the matrix that places the molecule,
 * and how its rectangle on the screen is measured. The drag tests share one round: drag() leaves a
 * tracker in mid-drag, SceneTransform applies the unfinished movement, and another SceneTransform
 * after the release folds it into the saved values. The fit tests write the atoms' screen
 * rectangles by hand, so no frame has to be drawn, and call RequestFit before FitCamera. Scene and
 * tracker keep their state between the cases of a loop, so the loops set back what the next case
 * depends on.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "RenderFixture.h"
#include "plugin/EntryPoints.h"
#include "plugin/PluginObject.h"
#include "geometry/SceneTransform.h"

namespace {

using SceneTransformTest = RenderTest;

// A drag in progress with the pointer (dx, dy) from the press point.
void drag(PointerTracker& tracker, int dx, int dy) {
    // The drag is started by a one-pixel move before the pointer goes to its target. A call with
    // (0, 0) therefore still leaves a drag in progress, with the pointer back on the press point.
    tracker.press(100, 100);
    tracker.move(101, 100);  // starts the drag
    tracker.move(100 + dx, 100 + dy);
}

// The expected steps gain 0.01 per pixel upward and lose 1/700 per pixel downward: -50 gives 1 +
// 0.5 = 1.5, and 70 gives 1 - 0.1 = 0.9. At 630 the step reaches 0.1 by itself; 700 would give 0
// and 1400 would give -1, so both stay at the bound.
TEST_F(SceneTransformTest, ScaleDragSteps) {
    add(nullptr, element::C);
    scene->manipulationMode = 4;
    struct Case {
        int dy;
        double step;
    };
    // The step is bounded below at 0.1 where the drag would collapse or mirror the picture.
    const Case cases[] = {{-10, 1.1}, {70, 0.9}, {0, 1.0}, {-50, 1.5}, {630, 0.1}, {700, 0.1}, {1400, 0.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dy);
        drag(tracker, 0, c.dy);
        const D3DXMATRIX m = SceneTransform(scene);
        EXPECT_NEAR(scene->scaleStep, c.step, 1e-9);
        EXPECT_NEAR(scene->effectiveScale, c.step, 1e-9);
        EXPECT_NEAR(scene->currentRotation._11, c.step, 1e-6);
        EXPECT_NEAR(scene->currentRotation._33, c.step, 1e-6);
        EXPECT_NEAR(m._22, c.step, 1e-6);  // zoom 1
        tracker.release();
        scene->manipulationMode = 1;  // let the fold run without a drag
        SceneTransform(scene);
        scene->manipulationMode = 4;
        EXPECT_NEAR(scene->accumulatedScale, c.step, 1e-9);
        // Start the next case from an unscaled molecule.
        scene->accumulatedScale = 1.0;
        // The scale also sits in the diagonals of both matrices, so resetting accumulatedScale is
        // not enough: a leftover 1.1 here would multiply the next case's step.
        scene->savedRotation = identity();
        scene->currentRotation = identity();
    }
}

TEST_F(SceneTransformTest, FinishedScaleDragsMultiply) {
    add(nullptr, element::C);
    scene->manipulationMode = 4;
    drag(tracker, 0, -10);
    SceneTransform(scene);
    tracker.release();
    // Called after the release, this folds the finished drag: the step goes into accumulatedScale
    // and savedRotation, and scaleStep returns to exactly 1, so it cannot count twice.
    SceneTransform(scene);
    EXPECT_NEAR(scene->accumulatedScale, 1.1, 1e-9);
    EXPECT_EQ(scene->scaleStep, 1.0);
    EXPECT_NEAR(scene->savedRotation._11, 1.1, 1e-6);

    drag(tracker, 0, 70);
    SceneTransform(scene);
    EXPECT_NEAR(scene->effectiveScale, 1.1 * 0.9, 1e-9);
    EXPECT_NEAR(scene->currentRotation._11, 1.1 * 0.9, 1e-6);  // saved × this drag's step
    tracker.release();
    SceneTransform(scene);
    EXPECT_NEAR(scene->accumulatedScale, 0.99, 1e-9);
    EXPECT_NEAR(scene->effectiveScale, 0.99, 1e-9);
}

TEST_F(SceneTransformTest, TranslateDragFollowsThePointerUnlessZoomIsNotPositive) {
    add(nullptr, element::C);
    scene->manipulationMode = 2;
    for (float zoom : {0.0f, -1.0f}) {
        scene->zoom = zoom;
        drag(tracker, 40, 10);
        SceneTransform(scene);
        EXPECT_EQ(scene->panDrag.x, 0.0f);
        EXPECT_EQ(scene->panDrag.y, 0.0f);
        tracker.release();
    }

    scene->zoom = 2.0f;
    drag(tracker, 40, 10);
    const D3DXMATRIX m = SceneTransform(scene);
    // 40 pixels, divided by the zoom of 2 and multiplied by 0.025, give 0.5. The 10 pixels down
    // give -0.125, since pan y runs against screen y, which grows downward.
    EXPECT_FLOAT_EQ(scene->panDrag.x, 40 * 0.5f * 0.025f);
    EXPECT_FLOAT_EQ(scene->panDrag.y, -10 * 0.5f * 0.025f);
    EXPECT_FLOAT_EQ(m._41, 2.0f * 0.5f);  // pan x along x, pan y along z, both zoomed
    EXPECT_FLOAT_EQ(m._42, 0.0f);
    EXPECT_FLOAT_EQ(m._43, 2.0f * -0.125f);

    tracker.release();
    // The fold moves panDrag into pan and clears it; if both kept the value, the next matrix would
    // apply the movement twice.
    SceneTransform(scene);
    EXPECT_FLOAT_EQ(scene->pan.x, 0.5f);
    EXPECT_FLOAT_EQ(scene->pan.y, -0.125f);
    EXPECT_FLOAT_EQ(scene->pan.z, 50.0f);
    EXPECT_EQ(scene->panDrag.x, 0.0f);
    EXPECT_EQ(scene->panDrag.y, 0.0f);
}

TEST_F(SceneTransformTest, RotationDragWithoutAHostObjectIsTheIdentity) {
    add(nullptr, element::C);
    drag(tracker, 30, 0);
    SceneTransform(scene);
    EXPECT_TRUE(matrixNear(scene->currentRotation, identity()));
}

TEST_F(SceneTransformTest, RotationDragComesFromTheHostObject) {
    iplugininstance* instance = nullptr;
    ASSERT_TRUE(CreateInstance("zarvoOrvexPlugin", 77, &instance));
    auto* plugin = static_cast<PluginObject*>(instance);
    vireo::HostObject& host = engine().hostObject();
    plugin->attach_object(&host);
    MoleculeScene* s = plugin->scene;
    ASSERT_NE(s, nullptr);
    addAtom(s, nullptr, element::C, false);

    host.pointerDown(100, 100);
    host.pointerMove(130, 100);  // 0.3 rad about the screen vertical (z)
    // Host and tracker are fed separately: the turn comes from the host object, while the tracker
    // says that a drag is running.
    drag(plugin->tracker, 30, 0);
    SceneTransform(s);
    const D3DXMATRIX& r = s->currentRotation;
    EXPECT_NEAR(r._11, std::cos(0.3f), 1e-5);
    EXPECT_NEAR(std::abs(r._12), std::sin(0.3f), 1e-5);
    EXPECT_NEAR(r._13, 0.0f, 1e-6);
    EXPECT_NEAR(r._33, 1.0f, 1e-6);

    // With a pivot atom the drag turns a link, not the molecule.
    s->pivot = s->root;
    // The matrix still holds the 0.3 rad turn from the call above. Clearing it first shows that
    // the call with a pivot adds no turn.
    s->currentRotation = identity();
    SceneTransform(s);
    EXPECT_TRUE(matrixNear(s->currentRotation, identity()));
    s->pivot = nullptr;

    // The same drag is still running, so without the pivot the turn comes back. It is copied
    // before the release to be compared with the folded matrix.
    SceneTransform(s);
    const D3DXMATRIX turned = s->currentRotation;
    plugin->tracker.release();
    host.pointerUp();
    SceneTransform(s);  // folds the drag
    EXPECT_TRUE(matrixNear(s->savedRotation, turned));
    drag(plugin->tracker, 0, 0);
    SceneTransform(s);  // the host reports the identity again: the turn stays
    EXPECT_TRUE(matrixNear(s->currentRotation, turned));
    DestroyInstance(77);
}

TEST_F(SceneTransformTest, BoxCentreIsTakenOutAndThePanAndZoomApplied) {
    AtomNode* root = add(nullptr, element::C);
    AtomNode* child = add(root, element::C);
    const CalVector p = child->state.worldPosition;
    ASSERT_NEAR(p.length(), 9.6f, 1e-4);
    // Each atom counts as a cube reaching 2.4 to either side of its centre, with the root at the
    // origin. For a child at x = 9.6 the box would run from -2.4 to 12, and the offset in x would
    // be -4.8.
    const float s = 2.4f;
    const CalVector min(std::min(-s, p.x - s), std::min(-s, p.y - s), std::min(-s, p.z - s));
    const CalVector max(std::max(s, p.x + s), std::max(s, p.y + s), std::max(s, p.z + s));

    // The odd z of 99 would show up in the results if the pan's z were used.
    scene->pan = CalVector(1.0f, 2.0f, 99.0f);
    scene->zoom = 3.0f;
    D3DXMATRIX m = SceneTransform(scene);
    EXPECT_NEAR(scene->centreOffset.x, -(min.x + max.x) / 2, 1e-4);
    EXPECT_NEAR(scene->centreOffset.y, -(min.y + max.y) / 2, 1e-4);
    EXPECT_NEAR(scene->centreOffset.z, -(min.z + max.z) / 2, 1e-4);

    // The box centre goes to the pan (x, 0, y), zoomed; the pan's z is not used.
    CalVector centre = (min + max) / 2.0f;
    centre.transform(&m);
    EXPECT_NEAR(centre.x, 3.0f, 1e-4);
    EXPECT_NEAR(centre.y, 0.0f, 1e-4);
    EXPECT_NEAR(centre.z, 6.0f, 1e-4);

    // The rotation turns about the box centre, before the pan.
    const D3DXQUATERNION q{0.0f, 0.0f, std::sin(0.5f), std::cos(0.5f)};
    // The quaternion holds the sine and cosine of half the angle, so 0.5 stands for a turn of 1
    // rad about z.
    D3DXMatrixRotationQuaternion(&scene->currentRotation, &q);
    m = SceneTransform(scene);
    CalVector c2 = (min + max) / 2.0f;
    c2.transform(&m);
    EXPECT_NEAR(c2.x, 3.0f, 1e-4);
    EXPECT_NEAR(c2.z, 6.0f, 1e-4);
    // A point on the box centre cannot show a turn, so this one lies one unit beside it. Zoomed by
    // 3, it lands at x = 3 + 3 cos 1, about 4.62, and about 2.52 away from zero in y.
    CalVector offCentre = (min + max) / 2.0f + CalVector(1.0f, 0.0f, 0.0f);
    offCentre.transform(&m);
    CalVector turned(1.0f, 0.0f, 0.0f);
    turned.transform(&scene->currentRotation);
    EXPECT_NEAR(offCentre.x, 3.0f + 3.0f * turned.x, 1e-4);
    EXPECT_NEAR(offCentre.y, 3.0f * turned.y, 1e-4);
    EXPECT_NEAR(std::abs(turned.y), std::sin(1.0f), 1e-5);
}

// Two atoms whose screen rectangles span w × h pixels from (100, 100).
void spanRects(AtomNode* a, AtomNode* b, int w, int h) {
    // Only the outer corners matter: for 200 × 100 the second rectangle is (290, 190) to (300,
    // 200), so the union runs from (100, 100) to (300, 200).
    a->state.screenRect = RECT{100, 100, 110, 110};
    b->state.screenRect = RECT{100 + w - 10, 100 + h - 10, 100 + w, 100 + h};
}

TEST_F(SceneTransformTest, FitByWidthOrHeight) {
    AtomNode* root = add(nullptr, element::C);
    AtomNode* child = add(root, element::C);
    struct Case {
        bool camera;  // with the host's viewport set to 550 × 400, or the defaults without a camera
        int w, h;
        float f;
    };
    // The shape is compared with 575 / 425, about 1.353, but the factor is taken from 550 or 400.
    // So 1.35 still fits by height, with a factor of 4, and 1.36 by width, with about 4.04.
    const Case cases[] = {
        {false, 200, 100, 550.0f / 200.0f},  // twice as wide as high: by width
        {true, 200, 100, 550.0f / 200.0f},
        {false, 100, 200, 400.0f / 200.0f},  // by height
        {false, 135, 100, 400.0f / 100.0f},  // 1.35 is not above 575 / 425
        {false, 136, 100, 550.0f / 136.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.camera << " " << c.w << "x" << c.h);
        engine().setCameraEnabled(c.camera);
        engine().setViewportSize(550, 400);
        spanRects(root, child, c.w, c.h);
        scene->zoom = 1.5f;
        scene->pan = CalVector(7.0f, 8.0f, 9.0f);
        // Bit 1 is not part of the request and has to survive: the fit uses up 0xE of the 0xF set
        // here and leaves 1.
        RequestFit(scene, 0xE | 1);
        FitCamera(scene);
        // The fit multiplies the zoom already set instead of replacing it. For 200 × 100 that is
        // 2.75 × 0.8333333 × 1.5, about 3.44.
        EXPECT_FLOAT_EQ(scene->zoom, c.f * 0.8333333f * 1.5f);
        EXPECT_EQ(scene->fitFlags, 1);
        EXPECT_EQ(scene->pan.x, 0.0f);
        EXPECT_EQ(scene->pan.y, 0.0f);
        EXPECT_EQ(scene->pan.z, 50.0f);
    }
}

TEST_F(SceneTransformTest, FitUsesTheHostViewportSize) {
    AtomNode* root = add(nullptr, element::C);
    AtomNode* child = add(root, element::C);
    spanRects(root, child, 200, 100);
    RequestFit(scene, 6);
    FitCamera(scene);  // default viewport 574 × 423
    EXPECT_FLOAT_EQ(scene->zoom, 574.0f / 200.0f * 0.8333333f);
}

TEST_F(SceneTransformTest, NoFitWithoutTheRequestBit) {
    AtomNode* root = add(nullptr, element::C);
    AtomNode* child = add(root, element::C);
    spanRects(root, child, 200, 100);
    scene->pan = CalVector(7.0f, 8.0f, 9.0f);
    // The request bit is 4: the fits above use 6 and 0xF, which contain it, while 0xB has the
    // other three low bits and still does nothing.
    for (int flags : {0, 1, 2, 8, 0xB}) {
        RequestFit(scene, flags);
        FitCamera(scene);
        EXPECT_EQ(scene->fitFlags, flags);
        EXPECT_EQ(scene->zoom, 1.0f);
        EXPECT_EQ(scene->pan.x, 7.0f);
    }
}

TEST_F(SceneTransformTest, FitKeepsTheZoomForARectangleWithoutExtent) {
    AtomNode* root = add(nullptr, element::C);
    AtomNode* child = add(root, element::H);
    struct Case {
        RECT a, b;
    };
    const Case cases[] = {
        {{100, 100, 100, 200}, {150, 120, 150, 180}},  // no width
        {{100, 100, 200, 100}, {120, 150, 180, 150}},  // no height
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        root->state.screenRect = c.a;
        child->state.screenRect = c.b;
        // A scale worked out from a width or height of zero would be a division by zero, so the
        // zoom must come through unchanged.
        scene->zoom = 1.25f;
        scene->pan = CalVector(7.0f, 8.0f, 9.0f);
        RequestFit(scene, 6);
        FitCamera(scene);
        EXPECT_EQ(scene->zoom, 1.25f);
        EXPECT_EQ(scene->fitFlags, 0);  // the request is still used up and the pan reset
        EXPECT_EQ(scene->pan.x, 0.0f);
        EXPECT_EQ(scene->pan.y, 0.0f);
    }
}

TEST_F(SceneTransformTest, MoleculeScreenRectIsTheUnionOfTheAtomRects) {
    AtomNode* root = add(nullptr, element::C);
    AtomNode* a = add(root, element::H);
    AtomNode* b = add(root, element::H);
    root->state.screenRect = RECT{50, 60, 50, 70};  // empty: the next rectangle replaces it
    a->state.screenRect = RECT{10, 20, 30, 40};
    b->state.screenRect = RECT{25, 5, 90, 35};
    // If the root's empty rectangle were counted, the bottom would be 70 instead of 40.
    const RECT r = MoleculeScreenRect(scene);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.right, 90);
    EXPECT_EQ(r.bottom, 40);

    // A scene without atoms has nothing to unite and must give an empty rectangle.
    MoleculeScene empty(&tracker);
    const RECT none = MoleculeScreenRect(&empty);
    EXPECT_TRUE(IsRectEmpty(&none));
}

}  // namespace

// Drag frames: coarser spheres and links while the pointer drags, once the host asks for
// them; every other frame exactly as before.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "RenderFixture.h"
#include "edit/ElementChange.h"
#include "edit/LinkOrder.h"

namespace {

constexpr double kFullSphere = 2 * 36 * 35;   // triangles of 36 slices, 36 stacks
constexpr double kDraftSphere = 2 * 16 * 11;  // 16 slices, 12 stacks
constexpr double kDraftLink = 24;

bool isDraw(const vireo::DeviceCall& call) {
    return call.name == "DrawIndexedPrimitiveUP" || call.name == "DrawPrimitiveUP";
}

// Triangles of the draw: spheres are indexed lists, links strips.
double triangles(const vireo::DeviceCall& call) {
    return call.name == "DrawIndexedPrimitiveUP" ? call.args.at(3) : call.args.at(1);
}

class DragDraftTest : public RenderTest {
protected:
    // Ethene's carbons with a hydrogen: spheres, a double link and single links.
    void build() {
        AtomNode* c1 = add(nullptr, element::C);
        AtomNode* c2 = add(c1, element::C);
        setLinkOrder(scene, c2, 2);
        hydrogen = add(c2, element::H);
        frame();  // the first frame fits the camera
    }
    std::vector<vireo::DeviceCall> frameWith(int drafts) {
        scene->dragDrafts = static_cast<std::uint8_t>(drafts);
        frame();
        return device.calls();
    }
    AtomNode* hydrogen = nullptr;
};

TEST_F(DragDraftTest, OnlyDragFramesAreCoarserAndOnlyWhenAsked) {
    build();
    struct Step {
        const char* name;
        void (*pointer)(PointerTracker&);
        bool dragging;
    };
    const Step steps[] = {
        {"resting", [](PointerTracker&) {}, false},
        {"pressed", [](PointerTracker& t) { t.press(100, 100); }, false},
        {"dragging", [](PointerTracker& t) { t.move(110, 104); }, true},
        {"dragged on", [](PointerTracker& t) { t.move(140, 90); }, true},
        {"released", [](PointerTracker& t) { t.release(); }, false},
    };
    for (int style : {2, 4}) {
        SCOPED_TRACE(style == 2 ? "balls and sticks" : "full model");
        scene->viewStyle = style;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            step.pointer(tracker);
            const std::vector<vireo::DeviceCall> full = frameWith(0);
            const std::vector<vireo::DeviceCall> draft = frameWith(1);
            // A draft frame leaves nothing behind that changes the next full one.
            const std::vector<vireo::DeviceCall> fullAgain = frameWith(0);
            ASSERT_EQ(full.size(), fullAgain.size());
            for (std::size_t i = 0; i < full.size(); ++i) {
                EXPECT_EQ(full[i].line(), fullAgain[i].line()) << i;
                EXPECT_EQ(full[i].vertices, fullAgain[i].vertices) << i;
            }

            ASSERT_EQ(draft.size(), full.size());
            int spheres = 0;
            int links = 0;
            for (std::size_t i = 0; i < full.size(); ++i) {
                const vireo::DeviceCall& a = full[i];
                const vireo::DeviceCall& b = draft[i];
                ASSERT_EQ(a.name, b.name) << i;
                if (!isDraw(a) || !step.dragging) {
                    // Every state, transform and material, and outside a drag every draw.
                    EXPECT_EQ(a.line(), b.line()) << i;
                    EXPECT_EQ(a.vertices, b.vertices) << i;
                    continue;
                }
                if (a.name == "DrawIndexedPrimitiveUP") {
                    ++spheres;
                    EXPECT_EQ(triangles(a), kFullSphere);
                    EXPECT_EQ(triangles(b), kDraftSphere);
                    EXPECT_NEAR(radiusOf(b), radiusOf(a), 1e-4f);
                } else {
                    ++links;
                    EXPECT_EQ(triangles(a), 72);
                    EXPECT_EQ(triangles(b), kDraftLink);
                }
            }
            if (step.dragging) {
                EXPECT_EQ(spheres, 3);
                EXPECT_EQ(links, style == 2 ? 2 * 2 + 2 : 0);  // the double link in two pairs
            }
        }
    }
}

TEST_F(DragDraftTest, ADraftSphereFollowsTheAtomsSize) {
    build();
    scene->dragDrafts = 1;
    tracker.press(100, 100);
    tracker.move(120, 100);
    auto hydrogenRadius = [this] {
        frame();
        float radius = 0.0f;
        const std::vector<vireo::DeviceCall> spheres = device.callsNamed("DrawIndexedPrimitiveUP");
        for (const vireo::DeviceCall& call : spheres) {
            EXPECT_EQ(triangles(call), kDraftSphere);
            radius = std::max(radius, radiusOf(call));
        }
        return radius;
    };
    const float before = hydrogenRadius();
    changeElementOf(scene, hydrogen, 16);  // chlorine, larger than carbon
    ASSERT_GT(hydrogen->state.size, before);
    EXPECT_NEAR(hydrogenRadius(), static_cast<float>(hydrogen->state.size), 1e-4f);
}

}  // namespace

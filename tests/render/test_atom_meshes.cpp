// An atom's meshes as the frame makes them from the molecule: an edit makes none, the next
// frame draws every atom's sphere at the atom's size, and what the drawing keeps follows the
// atoms that are there, also across an undo.
#include <gtest/gtest.h>

#include <vector>

#include "RenderFixture.h"
#include "edit/EditHistory.h"
#include "edit/ElementChange.h"
#include "model/TreeWalk.h"

namespace {

class AtomMeshesTest : public RenderTest {
protected:
    // Propane's carbons with a hydrogen on the middle one.
    void build() {
        AtomNode* c1 = add(nullptr, element::C);
        middle = add(c1, element::C);
        add(middle, element::C);
        hydrogen = add(middle, element::H);
    }
    // The radii of this frame's sphere draws, largest first.
    std::vector<float> sphereRadii() {
        frame();
        std::vector<float> radii;
        for (const vireo::DeviceCall& call : device.callsNamed("DrawIndexedPrimitiveUP")) radii.push_back(radiusOf(call));
        std::sort(radii.rbegin(), radii.rend());
        return radii;
    }
    int atomCount() {
        int count = 0;
        walkPreOrder(scene->root, [](AtomNode*, void* n) { ++*static_cast<int*>(n); }, &count);
        return count;
    }
    AtomNode* middle = nullptr;
    AtomNode* hydrogen = nullptr;
};

TEST_F(AtomMeshesTest, TheFrameDrawsEverySphereAtItsAtomsSize) {
    build();
    EXPECT_EQ(meshesOf(hydrogen), nullptr) << "an edit makes no mesh";
    const std::vector<float> radii = sphereRadii();
    ASSERT_EQ(radii.size(), 4u);
    EXPECT_NEAR(radii.back(), static_cast<float>(hydrogen->state.size), 1e-4f);
    EXPECT_NEAR(radii.front(), static_cast<float>(middle->state.size), 1e-4f);

    changeElementOf(scene, hydrogen, 16);  // chlorine, larger than carbon
    ASSERT_GT(hydrogen->state.size, middle->state.size);
    EXPECT_NEAR(sphereRadii().front(), static_cast<float>(hydrogen->state.size), 1e-4f)
        << "the next frame draws the sphere at the new size";
}

TEST_F(AtomMeshesTest, AnUndoneMoleculeIsDrawnWholeAndKeepsNothingOfTheOneThatWent) {
    build();
    const std::vector<float> before = sphereRadii();
    EditHistory history;
    history.beginEdit(*scene);
    changeElementOf(scene, hydrogen, 16);
    history.endEdit(*scene);
    sphereRadii();
    const std::size_t kept = resources->atoms.size();
    ASSERT_TRUE(history.undo(*scene));
    EXPECT_EQ(sphereRadii(), before) << "every atom that came back has its sphere, at its size";
    EXPECT_EQ(static_cast<int>(resources->atoms.size()), atomCount()) << "the atoms that went took their meshes";
    EXPECT_EQ(resources->atoms.size(), kept);
}

}  // namespace

/*
 * Pins down the state a newly built scene starts in, both with a pointer tracker and with none,
 * and checks that its matrix stack can be pushed, multiplied and popped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ModelFixtures.h"
#include "model/MoleculeScene.h"
#include "model/PointerTracker.h"

namespace {

// Compares exactly, without a tolerance, so it suits matrices that were set to identity or
// restored from a copy, not ones that reached identity through rounded arithmetic.
bool isIdentity(const D3DXMATRIX& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m.m[r][c] != (r == c ? 1.0f : 0.0f)) return false;
    return true;
}

}  // namespace

TEST(MoleculeScene, StartsEmptyWithItsInitialSettings) {
    // Declared before the scene so that it is destroyed after it: the scene keeps the tracker's
    // address and that of the settings inside it.
    PointerTracker tracker;
    MoleculeScene scene(&tracker);
    EXPECT_NE(scene.transformStack, nullptr);
    EXPECT_EQ(scene.pivot, nullptr);
    EXPECT_EQ(scene.passNumber, 0);
    EXPECT_EQ(scene.root, nullptr);
    EXPECT_EQ(scene.hovered, nullptr);
    EXPECT_EQ(scene.pointer, &tracker);
    EXPECT_EQ(scene.settings, &tracker.settings);
    EXPECT_EQ(scene.loading, 0);
    EXPECT_EQ(scene.frozen, 0);
    EXPECT_TRUE(isIdentity(scene.lastSceneTransform));
    EXPECT_EQ(scene.editMode, 1);
    EXPECT_TRUE(isIdentity(scene.savedRotation));
    EXPECT_TRUE(isIdentity(scene.currentRotation));
    EXPECT_EQ(scene.viewStyle, 2);
    EXPECT_EQ(scene.manipulationMode, 1);
    EXPECT_EQ(scene.crossClouds, 0);
    EXPECT_DOUBLE_EQ(scene.accumulatedScale, 1.0);
    EXPECT_DOUBLE_EQ(scene.scaleStep, 1.0);
    EXPECT_DOUBLE_EQ(scene.effectiveScale, 1.0);
    EXPECT_FLOAT_EQ(scene.pan.x, 0.0f);
    EXPECT_FLOAT_EQ(scene.pan.y, 0.0f);
    EXPECT_FLOAT_EQ(scene.pan.z, 50.0f);
    EXPECT_FLOAT_EQ(scene.panDrag.z, 0.0f);
    EXPECT_FLOAT_EQ(scene.zoom, 1.0f);
    EXPECT_EQ(scene.fitFlags, 1);
    EXPECT_EQ(scene.textColour, 0);
    EXPECT_EQ(scene.labelFlags, 1);
    EXPECT_EQ(scene.selectedCount, 0);
    EXPECT_EQ(scene.host, nullptr);
    EXPECT_FLOAT_EQ(scene.centreOffset.z, 0.0f);
}

TEST(MoleculeScene, TransformStackStartsAtIdentityAndIsUsable) {
    MoleculeScene scene(nullptr);
    ID3DXMatrixStack* stack = scene.transformStack;
    ASSERT_NE(stack, nullptr);
    EXPECT_TRUE(isIdentity(*stack->GetTop()));
    D3DXMATRIX shift;
    D3DXMatrixTranslation(&shift, 1.0f, 2.0f, 3.0f);
    // Push duplicates the top matrix, so the multiplication changes only the copy and Pop brings
    // the untouched identity back. With row vectors the translation sits in the fourth row, so _42
    // holds the y shift, 2.
    stack->Push();
    stack->MultMatrixLocal(&shift);
    EXPECT_FLOAT_EQ(stack->GetTop()->_42, 2.0f);
    stack->Pop();
    EXPECT_TRUE(isIdentity(*stack->GetTop()));
}


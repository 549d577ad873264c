/*
 * Connects the scene to the drawing code: each SceneGraphics call is forwarded unchanged to a free
 * function, and RenderGraphics hands out the one object that does so.
 */
#include "render/Graphics.h"

#include "model/SceneGraphics.h"
#include "render/AtomSphere.h"
#include "render/CloudColours.h"
#include "render/CloudMeshes.h"
#include "render/ViewStyle.h"

namespace {

class Graphics final : public SceneGraphics {
public:
    void makeSphere(IDirect3DDevice8* device, AtomNode* atom) override { CreateAtomSphere(device, atom); }
    void selectClouds(AtomNode* atom, IDirect3DDevice8* device) override { SelectCloudMeshes(atom, device); }
    void setViewStyle(MoleculeScene* scene, int style) override { SetViewStyle(scene, style); }
    CloudChoice chooseClouds(int ownBlock, int parentBlock, int crossClouds) override {
        return ChooseCloudMeshes(ownBlock, parentBlock, crossClouds);
    }
    void colourClouds(MoleculeScene* scene, AtomNode* atom) override { ColourClouds(scene, atom); }
};

}  // namespace

SceneGraphics* RenderGraphics() {
    // Constructed on the first call and kept until the process ends; callers share it and must not
    // delete it.
    static Graphics graphics;
    return &graphics;
}

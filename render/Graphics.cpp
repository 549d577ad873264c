#include "render/AtomMeshes.h"

#include "model/AtomGraphics.h"
#include "render/AtomSphere.h"
#include "render/CloudMeshes.h"

namespace {

class Meshes final : public AtomGraphics {
public:
    void makeSphere(IDirect3DDevice8* device, AtomNode* atom) override { CreateAtomSphere(device, atom); }
    void selectClouds(AtomNode* atom, IDirect3DDevice8* device) override { SelectCloudMeshes(atom, device); }
};

}  // namespace

AtomGraphics* AtomMeshes() {
    static Meshes meshes;
    return &meshes;
}

#include "render/AtomSphere.h"

#include "d3d8/d3dx8.h"
#include "model/AtomNode.h"

void CreateAtomSphere(IDirect3DDevice8* device, AtomNode* atom) {
    if (!atom) return;
    ID3DXMesh*& sphere = atom->state.sphere;
    if (sphere) sphere->Release();
    sphere = nullptr;
    D3DXCreateSphere(device, static_cast<float>(atom->state.size), 36, 36, &sphere, nullptr);
}

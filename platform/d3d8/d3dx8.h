// The utility library: its maths and matrix stack (d3dx8math.h) and sphere meshes.
#pragma once
#include "d3d8/d3d8.h"
#include "d3d8/d3dx8math.h"

class ID3DXMesh {
public:
    virtual unsigned long Release() = 0;
    virtual HRESULT DrawSubset(DWORD attribute) = 0;
    virtual DWORD GetNumVertices() = 0;
    virtual DWORD GetNumFaces() = 0;
};

// Sphere about the origin; vertices are position and normal (format 0x12).
HRESULT D3DXCreateSphere(IDirect3DDevice8* device, float radius, UINT slices, UINT stacks, ID3DXMesh** mesh,
                         void* adjacency);

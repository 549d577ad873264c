// The utility library: its maths, the matrix stack and sphere meshes.
#pragma once
#include "d3d8/d3d8.h"
#include "d3d8/d3dx8math.h"

class ID3DXMatrixStack {
public:
    virtual unsigned long Release() = 0;
    virtual HRESULT Push() = 0;
    virtual HRESULT Pop() = 0;
    virtual HRESULT LoadIdentity() = 0;
    virtual HRESULT LoadMatrix(const D3DXMATRIX* m) = 0;
    // top = top × m
    virtual HRESULT MultMatrix(const D3DXMATRIX* m) = 0;
    // top = m × top
    virtual HRESULT MultMatrixLocal(const D3DXMATRIX* m) = 0;
    virtual D3DXMATRIX* GetTop() = 0;
};

HRESULT D3DXCreateMatrixStack(DWORD flags, ID3DXMatrixStack** stack);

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

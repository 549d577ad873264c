// The utility library's maths: matrices, vectors and quaternions, plain values and
// functions, and the matrix stack, with no device behind them.
#pragma once
#include "d3d8/d3d8types.h"

struct D3DXMATRIX : D3DMATRIX {};

struct D3DXVECTOR3 : D3DVECTOR {};

struct D3DXVECTOR4 {
    float x, y, z, w;
};

struct D3DXQUATERNION {
    float x, y, z, w;
};

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out);
// out = m1 × m2 (row vectors: first m1, then m2). out may alias either input.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2);
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz);
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z);
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q);
// Scaling, then rotation about the centre, then translation. Null centre, rotation or
// translation mean none.
D3DXMATRIX* D3DXMatrixAffineTransformation(D3DXMATRIX* out, float scaling, const D3DXVECTOR3* rotationCentre,
                                           const D3DXQUATERNION* rotation, const D3DXVECTOR3* translation);
// Null when the matrix is singular; the determinant goes to *determinant when given.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m);
// (v, 1) × m, all four components kept.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);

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

// A stack of matrices for walking the molecule tree: each level multiplies its own local
// matrix onto its parent's. A plain value of the model, in the operations and order of the
// utility library's matrix stack, so the matrices come out with the same bits.
#pragma once
#include <vector>

#include "d3d8/d3dx8math.h"

class MatrixStack {
public:
    MatrixStack();

    void Push();
    // The bottom entry is never removed: popping it leaves the identity.
    void Pop();
    void LoadIdentity();
    void LoadMatrix(const D3DXMATRIX* m);
    // top = top × m
    void MultMatrix(const D3DXMATRIX* m);
    // top = m × top
    void MultMatrixLocal(const D3DXMATRIX* m);
    D3DXMATRIX* GetTop() { return &entries_.back(); }

private:
    std::vector<D3DXMATRIX> entries_;
};

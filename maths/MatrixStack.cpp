#include "maths/MatrixStack.h"

MatrixStack::MatrixStack() {
    // Deep enough for ordinary molecules; a deeper tree grows it once and it stays grown.
    entries_.reserve(64);
    entries_.emplace_back();
    D3DXMatrixIdentity(&entries_.back());
}

void MatrixStack::Push() {
    const D3DXMATRIX top = entries_.back();  // copied: push_back may move the storage
    entries_.push_back(top);
}

void MatrixStack::Pop() {
    if (entries_.size() > 1) {
        entries_.pop_back();
    } else {
        D3DXMatrixIdentity(&entries_.back());
    }
}

void MatrixStack::LoadIdentity() { D3DXMatrixIdentity(&entries_.back()); }

void MatrixStack::LoadMatrix(const D3DXMATRIX* m) {
    if (m) entries_.back() = *m;
}

void MatrixStack::MultMatrix(const D3DXMATRIX* m) {
    if (m) D3DXMatrixMultiply(&entries_.back(), &entries_.back(), m);
}

void MatrixStack::MultMatrixLocal(const D3DXMATRIX* m) {
    if (m) D3DXMatrixMultiply(&entries_.back(), m, &entries_.back());
}

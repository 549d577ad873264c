/*
 * Keeps a stack of transforms in a vector whose last element is the top. Loads and multiplications
 * change only that element, so Push saves the current transform by duplicating it and a matching
 * Pop brings it back. One entry exists from construction on, which is why back() is used without a
 * check.
 */
#include <vector>

#include "d3d8/d3dx8.h"

namespace {

class MatrixStack final : public ID3DXMatrixStack {
public:
    MatrixStack() {
        // Deep enough for ordinary molecules; a deeper tree grows it once and it stays grown.
        entries_.reserve(64);
        entries_.emplace_back();
        D3DXMatrixIdentity(&entries_.back());
    }

    unsigned long Release() override {
        const unsigned long left = --references_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT Push() override {
        const D3DXMATRIX top = entries_.back();  // copied: push_back may move the storage
        entries_.push_back(top);
        return D3D_OK;
    }

    // The bottom entry is never removed: popping it leaves the identity.
    HRESULT Pop() override {
        if (entries_.size() > 1) {
            entries_.pop_back();
        } else {
            D3DXMatrixIdentity(&entries_.back());
        }
        return D3D_OK;
    }

    HRESULT LoadIdentity() override {
        D3DXMatrixIdentity(&entries_.back());
        return D3D_OK;
    }

    HRESULT LoadMatrix(const D3DXMATRIX* m) override {
        if (m == nullptr) return D3DERR_INVALIDCALL;
        entries_.back() = *m;
        return D3D_OK;
    }

    HRESULT MultMatrix(const D3DXMATRIX* m) override {
        if (m == nullptr) return D3DERR_INVALIDCALL;
        D3DXMatrixMultiply(&entries_.back(), &entries_.back(), m);
        return D3D_OK;
    }

    // With row vectors m acts before the top here, but after it in MultMatrix. With a top that
    // moves x by 5 and an m that doubles, x = 1 becomes 7 here and 12 there.
    HRESULT MultMatrixLocal(const D3DXMATRIX* m) override {
        if (m == nullptr) return D3DERR_INVALIDCALL;
        D3DXMatrixMultiply(&entries_.back(), m, &entries_.back());
        return D3D_OK;
    }

    // Points into the vector: a Push that grows the storage or a Pop of this entry leaves the
    // pointer dangling, so fetch it again after either.
    D3DXMATRIX* GetTop() override { return &entries_.back(); }

private:
    ~MatrixStack() = default;

    unsigned long references_ = 1;
    std::vector<D3DXMATRIX> entries_;
};

}  // namespace

HRESULT D3DXCreateMatrixStack(DWORD, ID3DXMatrixStack** stack) {
    if (stack == nullptr) return D3DERR_INVALIDCALL;
    *stack = new MatrixStack;
    return D3D_OK;
}

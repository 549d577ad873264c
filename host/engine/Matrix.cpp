/*
 * Builds, multiplies and applies 4×4 matrices for row vectors.
 */
#include "engine/Matrix.h"

namespace vireo {

D3DMATRIX identityMatrix() {
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX out{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[r][k] * b.m[k][c];
            out.m[r][c] = sum;
        }
    }
    return out;
}

// With w taken as 1, the fourth row is added as it stands: an identity with _41 = 5 takes (1, 2,
// 3) to (6, 2, 3, 1).
Vec4 transformPoint(const D3DVECTOR& p, const D3DMATRIX& m) {
    return Vec4{p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41, p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42,
                p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43, p.x * m._14 + p.y * m._24 + p.z * m._34 + m._44};
}

}  // namespace vireo

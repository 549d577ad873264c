/*
 * Supplies the D3DX matrix and vector functions the program uses, in the row-vector convention: a
 * point is multiplied from the left and the translation sits in the fourth row. In a product the
 * left matrix therefore acts first. The builders start from the identity and overwrite the
 * elements that differ, and the affine transformation is composed from them. Null for a required
 * pointer makes a function return null, which callers can pass on or test.
 */
#include <cmath>

#include "d3d8/d3dx8.h"

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    if (out == nullptr) return nullptr;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) out->m[r][c] = r == c ? 1.0f : 0.0f;
    }
    return out;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2) {
    if (out == nullptr || m1 == nullptr || m2 == nullptr) return nullptr;
    // Collected in a local because out may be m1 or m2, as in the affine transformation below;
    // writing in place would spoil elements still to be read.
    D3DXMATRIX product;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            product.m[r][c] = m1->m[r][0] * m2->m[0][c] + m1->m[r][1] * m2->m[1][c] + m1->m[r][2] * m2->m[2][c] +
                              m1->m[r][3] * m2->m[3][c];
        }
    }
    *out = product;
    return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
    // The identity call doubles as the null check on out and sets the elements not assigned here.
    if (D3DXMatrixIdentity(out) == nullptr) return nullptr;
    out->_11 = sx;
    out->_22 = sy;
    out->_33 = sz;
    return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
    if (D3DXMatrixIdentity(out) == nullptr) return nullptr;
    out->_41 = x;
    out->_42 = y;
    out->_43 = z;
    return out;
}

// Taken as given, not normalised: callers hand over unit quaternions.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
    if (q == nullptr || D3DXMatrixIdentity(out) == nullptr) return nullptr;
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    // Example: a quarter turn about z has z = w = √0.5, so _11 becomes 0 and _12 becomes 1, and
    // the x axis turns onto the y axis.
    out->_11 = 1.0f - 2.0f * (y * y + z * z);
    out->_12 = 2.0f * (x * y + z * w);
    out->_13 = 2.0f * (x * z - y * w);
    out->_21 = 2.0f * (x * y - z * w);
    out->_22 = 1.0f - 2.0f * (x * x + z * z);
    out->_23 = 2.0f * (y * z + x * w);
    out->_31 = 2.0f * (x * z + y * w);
    out->_32 = 2.0f * (y * z - x * w);
    out->_33 = 1.0f - 2.0f * (x * x + y * y);
    return out;
}

// Order of effect: scale about the origin, rotate about the centre, translate. Scale 2, centre (1,
// 0, 0), a quarter turn about z and translation (0, 0, 5) take (1, 0, 0) to (2, 0, 0), then (1, 1,
// 0), then (1, 1, 5).
D3DXMATRIX* D3DXMatrixAffineTransformation(D3DXMATRIX* out, float scaling, const D3DXVECTOR3* rotationCentre,
                                           const D3DXQUATERNION* rotation, const D3DXVECTOR3* translation) {
    if (D3DXMatrixScaling(out, scaling, scaling, scaling) == nullptr) return nullptr;
    // Without a rotation the centre has no effect, since the scaling does not use it.
    if (rotation != nullptr) {
        D3DXMATRIX step;
        if (rotationCentre != nullptr) {
            D3DXMatrixMultiply(out, out,
                               D3DXMatrixTranslation(&step, -rotationCentre->x, -rotationCentre->y, -rotationCentre->z));
        }
        D3DXMatrixMultiply(out, out, D3DXMatrixRotationQuaternion(&step, rotation));
        if (rotationCentre != nullptr) {
            D3DXMatrixMultiply(out, out,
                               D3DXMatrixTranslation(&step, rotationCentre->x, rotationCentre->y, rotationCentre->z));
        }
    }
    // Adding to the fourth row equals multiplying by a translation matrix, because the fourth
    // column is still (0, 0, 0, 1).
    if (translation != nullptr) {
        out->_41 += translation->x;
        out->_42 += translation->y;
        out->_43 += translation->z;
    }
    return out;
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) {
    if (out == nullptr || m == nullptr) return nullptr;
    // Worked in double through the 2×2 minors of the upper and lower row pairs.
    double a[4][4];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) a[r][c] = m->m[r][c];
    }
    // s0 to s5 are the minors of rows 0 and 1 for the column pairs 01, 02, 03, 12, 13, 23; c0 to
    // c5 are those of rows 2 and 3 in the same order.
    const double s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
    const double s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
    const double s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
    const double s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
    const double s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
    const double s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
    const double c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
    const double c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
    const double c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
    const double c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
    const double c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
    const double c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
    // Each upper minor meets the lower minor of the two other columns, with alternating sign by
    // column pair. For the diagonal 2, 4, 5, 1 only s0 = 8 and c5 = 5 count, giving 40.
    const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // Reported before the singularity test, so the caller receives the determinant even when no
    // inverse is returned.
    if (determinant != nullptr) *determinant = static_cast<float>(det);
    // Only an exact zero counts as singular. Products of four finite floats stay within double
    // range, so a non-finite value comes from infinite or NaN elements. On refusal out is left
    // unchanged.
    if (det == 0.0 || !std::isfinite(det)) return nullptr;
    const double k = 1.0 / det;
    // The transposed cofactors divided by the determinant. In the diagonal example the first
    // element is 4 × 5 / 40 = 0.5, the reciprocal of 2.
    const double inv[4][4] = {
        {(a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * k, (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * k,
         (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * k, (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * k},
        {(-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * k, (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * k,
         (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * k, (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * k},
        {(a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * k, (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * k,
         (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * k, (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * k},
        {(-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * k, (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * k,
         (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * k, (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * k},
    };
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) out->m[r][c] = static_cast<float>(inv[r][c]);
    }
    return out;
}

// Treats v as a point with w = 1, so the translation applies. The resulting w is returned
// undivided; a projecting caller has to divide by it.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    if (out == nullptr || v == nullptr || m == nullptr) return nullptr;
    const float x = v->x, y = v->y, z = v->z;
    const D3DXVECTOR4 r{x * m->_11 + y * m->_21 + z * m->_31 + m->_41, x * m->_12 + y * m->_22 + z * m->_32 + m->_42,
                        x * m->_13 + y * m->_23 + z * m->_33 + m->_43, x * m->_14 + y * m->_24 + z * m->_34 + m->_44};
    *out = r;
    return out;
}

#include "geometry/ScanFrame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "geometry/LinkRotation.h"
#include "model/AtomNode.h"
#include "model/MoleculeScene.h"

namespace {

// |a - b| with exactly the arithmetic of the double sum: float difference, squares summed
// in double, the root rounded to float. |a - b| and |b - a| are the same bits, since the
// differences differ only in sign.
inline float distance(float ax, float ay, float az, const CalVector& b) {
    const double dx = ax - b.x, dy = ay - b.y, dz = az - b.z;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

inline float distance(const CalVector& a, const CalVector& b) { return distance(a.x, a.y, a.z, b); }

// The same from one atom to a run of atoms given axis by axis: the loop the scan spends its
// time in.
__attribute__((always_inline)) inline void distanceRun(float px, float py, float pz, const float* __restrict x,
                                                       const float* __restrict y, const float* __restrict z,
                                                       float* __restrict out, int count) {
    for (int c = 0; c < count; ++c) {
        const double dx = px - x[c], dy = py - y[c], dz = pz - z[c];
        out[c] = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
    }
}

void distancesNarrow(float px, float py, float pz, const float* x, const float* y, const float* z, float* out,
                     int count) {
    distanceRun(px, py, pz, x, y, z, out, count);
}

#if defined(__x86_64__)
// The same loop in 256-bit vectors where the processor has them. Only the vector width is
// chosen, no fused operations, so both give the same bits. Chosen at the call rather than by
// the loader, which sanitizers do not follow.
__attribute__((target("avx2"))) void distancesWide(float px, float py, float pz, const float* x, const float* y,
                                                   const float* z, float* out, int count) {
    distanceRun(px, py, pz, x, y, z, out, count);
}

const bool wideVectors = __builtin_cpu_supports("avx2");

void distancesFrom(float px, float py, float pz, const float* x, const float* y, const float* z, float* out,
                   int count) {
    if (wideVectors) {
        distancesWide(px, py, pz, x, y, z, out, count);
    } else {
        distancesNarrow(px, py, pz, x, y, z, out, count);
    }
}
#else
void distancesFrom(float px, float py, float pz, const float* x, const float* y, const float* z, float* out,
                   int count) {
    distancesNarrow(px, py, pz, x, y, z, out, count);
}
#endif

// From one atom to a run of turned atoms given as [atom][x, y, z][lane], out as [atom][lane]:
// the same arithmetic as distanceRun, lane by lane.
template <int Lanes>
__attribute__((always_inline)) inline void crossRun(float px, float py, float pz, const float* __restrict s,
                                                    float* __restrict out, int count) {
    for (int i = 0; i < count; ++i) {
        const float* q = s + i * 3 * Lanes;
        for (int k = 0; k < Lanes; ++k) {
            const double dx = px - q[k], dy = py - q[Lanes + k], dz = pz - q[2 * Lanes + k];
            out[i * Lanes + k] = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
        }
    }
}

template <int Lanes>
void crossNarrow(float px, float py, float pz, const float* s, float* out, int count) {
    crossRun<Lanes>(px, py, pz, s, out, count);
}

#if defined(__x86_64__)
template <int Lanes>
__attribute__((target("avx2"))) void crossWide(float px, float py, float pz, const float* s, float* out, int count) {
    crossRun<Lanes>(px, py, pz, s, out, count);
}
#endif

// From one turned atom to the turned atoms after it, lane against lane; both given as
// [atom][x, y, z][lane], out as [atom][lane].
template <int Lanes>
__attribute__((always_inline)) inline void pairRun(const float* __restrict p, const float* __restrict s,
                                                   float* __restrict out, int count) {
    for (int j = 0; j < count; ++j) {
        const float* q = s + j * 3 * Lanes;
        for (int k = 0; k < Lanes; ++k) {
            const double dx = p[k] - q[k], dy = p[Lanes + k] - q[Lanes + k], dz = p[2 * Lanes + k] - q[2 * Lanes + k];
            out[j * Lanes + k] = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
        }
    }
}

template <int Lanes>
void pairNarrow(const float* p, const float* s, float* out, int count) {
    pairRun<Lanes>(p, s, out, count);
}

#if defined(__x86_64__)
template <int Lanes>
__attribute__((target("avx2"))) void pairWide(const float* p, const float* s, float* out, int count) {
    pairRun<Lanes>(p, s, out, count);
}
#endif

template <int Lanes>
void pairFrom(const float* p, const float* s, float* out, int count) {
#if defined(__x86_64__)
    if (wideVectors) {
        pairWide<Lanes>(p, s, out, count);
        return;
    }
#endif
    pairNarrow<Lanes>(p, s, out, count);
}

template <int Lanes>
void crossFrom(float px, float py, float pz, const float* s, float* out, int count) {
#if defined(__x86_64__)
    if (wideVectors) {
        crossWide<Lanes>(px, py, pz, s, out, count);
        return;
    }
#endif
    crossNarrow<Lanes>(px, py, pz, s, out, count);
}

bool sameBits(const CalQuaternion& a, const CalQuaternion& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

const D3DXMATRIX& identity() {
    static const D3DXMATRIX m = [] {
        D3DXMATRIX i;
        D3DXMatrixIdentity(&i);
        return i;
    }();
    return m;
}

}  // namespace

void ScanFrame::clear() {
    scene_ = nullptr;
    nodes_.clear();
    parent_.clear();
    end_.clear();
    column_.clear();
    columnNodes_.clear();
    index_.clear();
    rotation_.clear();
    local_.clear();
    top_.clear();
    position_.clear();
    distance_.clear();
}

int ScanFrame::indexOf(const AtomNode* node) const {
    const auto found = index_.find(node);
    return found == index_.end() ? -1 : found->second;
}

void ScanFrame::computeLocal(int i) {
    const NodeState& state = nodes_[i]->state;
    rotation_[i] = state.localRotation;
    const D3DXQUATERNION rotation{state.localRotation.x, state.localRotation.y, state.localRotation.z,
                                  state.localRotation.w};
    D3DXVECTOR3 offset;
    offset.x = state.localOffset.x;
    offset.y = state.localOffset.y;
    offset.z = state.localOffset.z;
    D3DXVECTOR3 centre;
    centre.x = centre.y = centre.z = 0.0f;
    D3DXMatrixAffineTransformation(&local_[i], 1.0f, &centre, &rotation, &offset);
}

void ScanFrame::computeTop(int i, const D3DXMATRIX& parentTop, D3DXMATRIX& top, CalVector& position) const {
    D3DXMatrixMultiply(&top, &local_[i], &parentTop);
    position.set(top._41 / top._44, top._42 / top._44, top._43 / top._44);
}

void ScanFrame::build(MoleculeScene* scene) {
    clear();
    if (!scene || !scene->root) return;
    scene_ = scene;
    moving_ = scene->transformStack != nullptr;

    // Pre-order with null child slots skipped, as walkPreOrder visits.
    std::vector<std::pair<AtomNode*, int>> pending{{scene->root, -1}};
    while (!pending.empty()) {
        auto [node, parent] = pending.back();
        pending.pop_back();
        const int i = static_cast<int>(nodes_.size());
        nodes_.push_back(node);
        parent_.push_back(parent);
        index_.emplace(node, i);
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
            if (*child) pending.emplace_back(*child, i);
    }
    const int n = static_cast<int>(nodes_.size());
    end_.assign(n, 0);
    for (int i = n - 1; i >= 0; --i) {
        if (end_[i] == 0) end_[i] = i + 1;
        if (parent_[i] >= 0) end_[parent_[i]] = std::max(end_[parent_[i]], end_[i]);
    }
    column_.assign(n, -1);
    columnBefore_.assign(n + 1, 0);
    for (int i = 0; i < n; ++i) {
        columnBefore_[i] = static_cast<int>(columnNodes_.size());
        if (nodes_[i]->state.ringRole == RingRole::Closure) continue;
        column_[i] = static_cast<int>(columnNodes_.size());
        columnNodes_.push_back(i);
    }
    columnBefore_[n] = static_cast<int>(columnNodes_.size());

    rotation_.resize(n);
    local_.resize(n);
    top_.resize(n);
    position_.resize(n);
    for (int i = 0; i < n; ++i) {
        computeLocal(i);
        if (moving_) {
            computeTop(i, parent_[i] < 0 ? identity() : top_[parent_[i]], top_[i], position_[i]);
        } else {
            // Without a matrix stack nothing refreshes the positions: the scores see the
            // positions the atoms already hold.
            position_[i] = nodes_[i]->state.worldPosition;
        }
    }
    const std::size_t m = columnNodes_.size();
    columnX_.resize(m);
    columnY_.resize(m);
    columnZ_.resize(m);
    for (std::size_t c = 0; c < m; ++c) setColumn(c);
    distance_.resize(std::size_t(n) * m);
    for (int i = 0; i < n; ++i) {
        const CalVector& p = position_[i];
        distancesFrom(p.x, p.y, p.z, columnX_.data(), columnY_.data(), columnZ_.data(), &distance_[i * m], int(m));
    }
}

void ScanFrame::setColumn(std::size_t c) {
    const CalVector& p = position_[columnNodes_[c]];
    columnX_[c] = p.x;
    columnY_[c] = p.y;
    columnZ_[c] = p.z;
}

void ScanFrame::refreshDistances(int first, int end) {
    const std::size_t m = columnNodes_.size();
    const int n = static_cast<int>(nodes_.size());
    for (int c = columnBefore_[first]; c < columnBefore_[end]; ++c) setColumn(c);
    for (int i = first; i < end; ++i) {
        const CalVector& p = position_[i];
        distancesFrom(p.x, p.y, p.z, columnX_.data(), columnY_.data(), columnZ_.data(), &distance_[i * m], int(m));
    }
    // The moved atoms' columns in the other rows, mirrored where the row has a column too.
    for (int c = columnBefore_[first]; c < columnBefore_[end]; ++c) {
        const int moved = columnNodes_[c];
        for (int r = 0; r < n; ++r) {
            if (r >= first && r < end) continue;
            distance_[r * m + c] = column_[r] >= 0 ? distance_[moved * m + column_[r]]
                                                   : distance(position_[r], position_[moved]);
        }
    }
}

void ScanFrame::settle() {
    const int n = static_cast<int>(nodes_.size());
    for (int i = 0; i < n;) {
        if (sameBits(nodes_[i]->state.localRotation, rotation_[i])) {
            ++i;
            continue;
        }
        const int end = end_[i];
        for (int j = i; j < end; ++j) {
            if (!sameBits(nodes_[j]->state.localRotation, rotation_[j])) computeLocal(j);
            if (moving_) computeTop(j, parent_[j] < 0 ? identity() : top_[parent_[j]], top_[j], position_[j]);
        }
        if (moving_) refreshDistances(i, end);
        i = end;
    }
}

void ScanFrame::scoreTurns(AtomNode* atom, int steps, float angle, AtomNode* anchor, float* scores,
                           CalQuaternion* rotations) {
    settle();
    const int t = indexOf(atom);
    const int a = indexOf(anchor);
    if (t < 0 || a < 0) return;
    const int size = end_[t] - t;
    stepTop_.resize(size);
    stepPosition_.resize(std::size_t(size) * 3 * Lanes);
    for (int first = 0; first < steps; first += Lanes) {
        const int count = std::min(Lanes, steps - first);
        for (int k = 0; k < Lanes; ++k) {
            if (k >= count) {
                // Unused lanes repeat the first, so that they hold ordinary numbers.
                for (int j = 0; j < size; ++j)
                    for (int axis = 0; axis < 3; ++axis)
                        stepPosition_[(std::size_t(j) * 3 + axis) * Lanes + k] =
                            stepPosition_[(std::size_t(j) * 3 + axis) * Lanes];
                continue;
            }
            rotateAboutLink(atom, angle, false);
            rotations[first + k] = atom->state.localRotation;
            if (moving_) {
                // The turned atom's own matrix from its new rotation, then its subtree below it.
                const D3DXMATRIX kept = local_[t];
                const CalQuaternion keptRotation = rotation_[t];
                CalVector p;
                computeLocal(t);
                computeTop(t, parent_[t] < 0 ? identity() : top_[parent_[t]], stepTop_[0], p);
                local_[t] = kept;
                rotation_[t] = keptRotation;
                setStepPosition(0, k, p);
                for (int j = t + 1; j < t + size; ++j) {
                    computeTop(j, stepTop_[parent_[j] - t], stepTop_[j - t], p);
                    setStepPosition(j - t, k, p);
                }
            } else {
                for (int j = 0; j < size; ++j) setStepPosition(j, k, position_[t + j]);
            }
        }
        scoreChunk(t, count, a, scores + first);
    }
}

void ScanFrame::setStepPosition(int j, int lane, const CalVector& p) {
    float* at = &stepPosition_[std::size_t(j) * 3 * Lanes + lane];
    at[0] = p.x;
    at[Lanes] = p.y;
    at[2 * Lanes] = p.z;
}

void ScanFrame::scoreChunk(int t, int count, int a, float* scores) {
    static_assert(Lanes == 8);
    const int e = end_[t];
    const int ea = end_[a];
    const std::size_t m = columnNodes_.size();
    const int c0 = columnBefore_[t];
    const int c1 = columnBefore_[e];
    const int turned = c1 - c0;
    const int outside = int(m) - turned;

    // The turned atoms that are measured against, lane by lane, axis by axis, and atom by
    // atom with the lanes innermost.
    stepColumns_.resize(std::size_t(Lanes) * 3 * turned);
    turnedLanes_.resize(std::size_t(turned) * 3 * Lanes);
    const auto stepColumn = [&](int lane, int axis) { return &stepColumns_[(std::size_t(lane) * 3 + axis) * turned]; };
    for (int i = 0; i < turned; ++i) {
        const float* from = &stepPosition_[std::size_t(columnNodes_[c0 + i] - t) * 3 * Lanes];
        std::copy(from, from + 3 * Lanes, &turnedLanes_[std::size_t(i) * 3 * Lanes]);
        for (int k = 0; k < count; ++k)
            for (int axis = 0; axis < 3; ++axis) stepColumn(k, axis)[i] = from[axis * Lanes + k];
    }

    // A distance between a turned atom and one that stays is the same bits either way round,
    // so each is computed once: [outside column][turned column][lane].
    cross_.resize(std::size_t(outside) * turned * Lanes);
    const auto crossRow = [&](int c) {
        const int o = c < c0 ? c : c - turned;
        return &cross_[std::size_t(o) * turned * Lanes];
    };
    for (int o = 0; o < outside; ++o) {
        const int c = o < c0 ? o : o + turned;
        crossFrom<Lanes>(columnX_[c], columnY_[c], columnZ_[c], turnedLanes_.data(), crossRow(c), turned);
    }

    // Among the turned atoms likewise: the pair (i, j) with i <= j only, at [i][j][lane].
    inner_.resize(std::size_t(turned) * turned * Lanes);
    const auto innerAt = [&](int i, int j) {
        return &inner_[(std::size_t(std::min(i, j)) * turned + std::max(i, j)) * Lanes];
    };
    for (int i = 0; i < turned; ++i)
        pairFrom<Lanes>(&turnedLanes_[std::size_t(i) * 3 * Lanes], &turnedLanes_[std::size_t(i) * 3 * Lanes],
                        innerAt(i, i), turned - i);

    // Lanes past count are summed too and never read back: they only need to be numbers.
    if (laneRows_.size() < Lanes * m) laneRows_.assign(Lanes * m, 0.0f);
    const float* lane[Lanes];
    for (int k = 0; k < Lanes; ++k) lane[k] = &laneRows_[k * m];

    // Each lane is one step's sum, taken term by term in the order of the double sum.
    float sum[Lanes] = {};
    for (int r = a; r < ea; ++r) {
        if (r >= t && r < e) {
            const float* p = &stepPosition_[std::size_t(r - t) * 3 * Lanes];
            if (column_[r] < 0) {
                for (int k = 0; k < count; ++k) {
                    float* out = &laneRows_[k * m];
                    const float px = p[k], py = p[Lanes + k], pz = p[2 * Lanes + k];
                    distancesFrom(px, py, pz, columnX_.data(), columnY_.data(), columnZ_.data(), out, c0);
                    distancesFrom(px, py, pz, stepColumn(k, 0), stepColumn(k, 1), stepColumn(k, 2), out + c0,
                                  turned);
                    distancesFrom(px, py, pz, columnX_.data() + c1, columnY_.data() + c1, columnZ_.data() + c1,
                                  out + c1, int(m) - c1);
                }
                for (std::size_t c = 0; c < m; ++c)
                    for (int k = 0; k < Lanes; ++k) sum[k] += lane[k][c];
                continue;
            }
            const int i = column_[r] - c0;
            for (int c = 0; c < c0; ++c) {
                const float* d = crossRow(c) + std::size_t(i) * Lanes;
                for (int k = 0; k < Lanes; ++k) sum[k] += d[k];
            }
            for (int j = 0; j < turned; ++j) {
                const float* d = innerAt(i, j);
                for (int k = 0; k < Lanes; ++k) sum[k] += d[k];
            }
            for (int c = c1; c < int(m); ++c) {
                const float* d = crossRow(c) + std::size_t(i) * Lanes;
                for (int k = 0; k < Lanes; ++k) sum[k] += d[k];
            }
            continue;
        }
        const float* kept = &distance_[std::size_t(r) * m];
        for (int c = 0; c < c0; ++c)
            for (int k = 0; k < Lanes; ++k) sum[k] += kept[c];
        if (column_[r] >= 0) {
            const float* d = crossRow(column_[r]);
            for (int c = 0; c < turned; ++c)
                for (int k = 0; k < Lanes; ++k) sum[k] += d[c * Lanes + k];
        } else {
            const CalVector& p = position_[r];
            for (int k = 0; k < count; ++k)
                distancesFrom(p.x, p.y, p.z, stepColumn(k, 0), stepColumn(k, 1), stepColumn(k, 2), &laneRows_[k * m],
                              turned);
            for (int c = 0; c < turned; ++c)
                for (int k = 0; k < Lanes; ++k) sum[k] += lane[k][c];
        }
        for (std::size_t c = c1; c < m; ++c)
            for (int k = 0; k < Lanes; ++k) sum[k] += kept[c];
    }
    for (int k = 0; k < count; ++k) scores[k] = sum[k];
}

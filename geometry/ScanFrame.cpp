#include "geometry/ScanFrame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "geometry/LinkRotation.h"
#include "maths/UnitSum.h"
#include "model/AtomNode.h"
#include "model/MoleculeScene.h"

namespace {

// Compares bits, not values: 0.0 against -0.0 merely costs a recomputation, and an unchanged NaN
// does not count as a change each time.
bool sameBits(const CalQuaternion& a, const CalQuaternion& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool sharingAllowed = true;
bool skippingAllowed = true;

// The fewest pairs across a turn worth a ceiling: setting one up costs a pass over the
// groups' pairs.
constexpr double MinimumBounded = 256.0;

// The fewest turned columns counted once for all lanes.
constexpr int MinimumShared = 64;

const D3DXMATRIX& identity() {
    static const D3DXMATRIX m = [] {
        D3DXMATRIX i;
        D3DXMatrixIdentity(&i);
        return i;
    }();
    return m;
}

}  // namespace

bool ScanFrame::shareTurnedColumns(bool allowed) {
    sharingAllowed = allowed;
    return sharingAllowed;
}

bool ScanFrame::skipUnreachable(bool allowed) {
    skippingAllowed = allowed;
    return skippingAllowed;
}

void ScanFrame::forget() {
    scene_ = nullptr;
    nodes_.clear();
    parent_.clear();
    end_.clear();
    column_.clear();
    columnNodes_.clear();
    index_.clear();
    rotation_.clear();
    moves_.clear();
    kept_.clear();
    local_.clear();
    top_.clear();
    position_.clear();
}

int ScanFrame::rowOf(const AtomNode* node) const {
    const auto found = index_.find(node);
    return found == index_.end() ? -1 : found->second;
}

// Stores the rotation together with the matrix made from it. The two must stay a pair, since
// settle compares the stored rotation to decide whether the matrix still holds.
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

// The parent's matrix must be ready first. The result goes where the caller says, so scoreTurns
// can work out turned positions without touching the kept ones.
void ScanFrame::computeTop(int i, const D3DXMATRIX& parentTop, D3DXMATRIX& top, CalVector& position) const {
    D3DXMatrixMultiply(&top, &local_[i], &parentTop);
    position.set(top._41 / top._44, top._42 / top._44, top._43 / top._44);
}

void ScanFrame::build(MoleculeScene* scene) {
    forget();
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
    moves_.clear();
    kept_.assign(n, KeptCount{});
    bound_.build(parent_, end_);
    tried_ = ruledOut_ = spared_ = 0;
}

void ScanFrame::setColumn(std::size_t c) {
    const CalVector& p = position_[columnNodes_[c]];
    columnX_[c] = p.x;
    columnY_[c] = p.y;
    columnZ_[c] = p.z;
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
        if (moving_) {
            for (int c = columnBefore_[i]; c < columnBefore_[end]; ++c) setColumn(c);
            moves_.push_back({i, end});
        }
        i = end;
    }
}

void ScanFrame::scoreTurns(AtomNode* atom, int steps, float angle, AtomNode* anchor, float* scores,
                           CalQuaternion* rotations, float floor) {
    settle();
    boundFor_ = -1;
    const int t = rowOf(atom);
    const int a = rowOf(anchor);
    if (t < 0 || a < 0) return;
    const int size = end_[t] - t;
    stepTop_.resize(size);
    stepPosition_.resize(std::size_t(size) * 3 * Lanes);
    for (int first = 0; first < steps; first += Lanes) {
        const int count = std::min(Lanes, steps - first);
        straysMeasured_ = false;
        for (int k = 0; k < count; ++k) {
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
                laneTop_[k] = stepTop_[0];
            } else {
                for (int j = 0; j < size; ++j) setStepPosition(j, k, position_[t + j]);
            }
        }
        // Only the steps that might reach the floor are summed, gathered into the first lanes.
        int lanes[Lanes];
        const int live = reachable(t, count, a, floor, lanes);
        for (int q = 0; q < live; ++q)
            if (lanes[q] != q) moveLane(lanes[q], q);
        float summed[Lanes];
        if (live > 0) scoreChunk(t, live, a, summed);
        std::fill(scores + first, scores + first + count, -INFINITY);
        for (int q = 0; q < live; ++q) scores[first + lanes[q]] = summed[q];
    }
}

int ScanFrame::reachable(int t, int count, int a, float floor, int* lanes) {
    for (int k = 0; k < count; ++k) lanes[k] = k;
    const double columns = double(columnNodes_.size());
    const double turned = columnBefore_[end_[t]] - columnBefore_[t];
    if (!skippingAllowed || !(floor > 0.0f) || turned * (columns - turned) < MinimumBounded) return count;
    // Ceilings pay only where they rule steps out, as they seldom do in a pass that is still
    // unfolding a molecule: while few of late have, most scans go without, the rest keep
    // watch.
    if (boundFor_ == -1 && tried_ >= 96 && ruledOut_ * 16 < tried_ && ++spared_ % 8 != 0) boundFor_ = -2;
    if (boundFor_ == -1) boundFor_ = bound_.begin(t, end_[t], a, end_[a], position_.data(), moves_) ? t : -2;
    if (boundFor_ != t) return count;
    // Each turned pair strays from its settled distance by the lanes' stretch and strays.
    turnedAtom_ = t;
    if (!straysMeasured_) measureStrays(count);
    const double same = bound_.sameSide(stretch_, 2 * maxStray_);
    const double terms = double(end_[a] - a) * columns;
    int live = 0;
    for (int k = 0; k < count; ++k) {
        // A rough ceiling first: most steps lie far enough below for it.
        const float* p = &stepPosition_[k];
        const auto below = [&](bool rough) {
            const double real = same + bound_.across(p, p + Lanes, p + 2 * Lanes, 3 * Lanes, rough);
            return SpreadBound::ceiling(real, terms) < double(floor);
        };
        if (!below(true) && !below(false)) lanes[live++] = k;
    }
    tried_ += count;
    ruledOut_ += count - live;
    if (tried_ > 512) {
        tried_ /= 2;
        ruledOut_ /= 2;
    }
    return live;
}

void ScanFrame::moveLane(int from, int to) {
    const int size = end_[turnedAtom_] - turnedAtom_;
    for (std::size_t i = 0; i < std::size_t(size) * 3; ++i)
        stepPosition_[i * Lanes + to] = stepPosition_[i * Lanes + from];
    laneTop_[to] = laneTop_[from];
}

void ScanFrame::measureStrays(int count) {
    // Only once a turned row's sums are counted by blocks: smaller ones never ask.
    const int t = turnedAtom_;
    const int size = end_[t] - t;
    stray_.assign(size, 0.0);
    reach_ = 0.0;
    stretch_ = 0.0;
    if (moving_)
        for (int k = 0; k < count; ++k) measureLane(t, size, k);
    finishStrays(t, size);
    straysMeasured_ = true;
}

void ScanFrame::measureLane(int t, int size, int lane) {
    // The motion that takes the settled turned atom's frame to this lane's, p -> p A + b, in
    // double. Any A and b would serve: the bounds are measured, not assumed.
    const D3DXMATRIX& from = top_[t];
    const D3DXMATRIX& to = laneTop_[lane];
    const double f[3][3] = {
        {from._11, from._12, from._13}, {from._21, from._22, from._23}, {from._31, from._32, from._33}};
    const double g[3][3] = {{to._11, to._12, to._13}, {to._21, to._22, to._23}, {to._31, to._32, to._33}};
    const double minor[3][3] = {{f[1][1] * f[2][2] - f[1][2] * f[2][1], f[0][2] * f[2][1] - f[0][1] * f[2][2],
                                 f[0][1] * f[1][2] - f[0][2] * f[1][1]},
                                {f[1][2] * f[2][0] - f[1][0] * f[2][2], f[0][0] * f[2][2] - f[0][2] * f[2][0],
                                 f[0][2] * f[1][0] - f[0][0] * f[1][2]},
                                {f[1][0] * f[2][1] - f[1][1] * f[2][0], f[0][1] * f[2][0] - f[0][0] * f[2][1],
                                 f[0][0] * f[1][1] - f[0][1] * f[1][0]}};
    const double det = f[0][0] * minor[0][0] + f[0][1] * minor[1][0] + f[0][2] * minor[2][0];
    double a[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a[i][j] = (minor[i][0] * g[0][j] + minor[i][1] * g[1][j] + minor[i][2] * g[2][j]) / det;
    const double origin[3] = {from._41, from._42, from._43};
    const double target[3] = {to._41, to._42, to._43};
    double b[3];
    for (int j = 0; j < 3; ++j) b[j] = target[j] - (origin[0] * a[0][j] + origin[1] * a[1][j] + origin[2] * a[2][j]);

    // |v A|^2 = |v|^2 (1 + e), |e| at most the norm of A A^T - I: |v A| is within that of |v|.
    // The margins are far above the double arithmetic's own error and far below a float's.
    double deviation = 0.0;
    double largest = 0.0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double gram = a[i][0] * a[j][0] + a[i][1] * a[j][1] + a[i][2] * a[j][2] - (i == j ? 1.0 : 0.0);
            deviation += gram * gram;
            largest = std::max(largest, std::fabs(a[i][j]));
        }
    }
    const double stretch = std::sqrt(deviation) + 0x1p-40;
    stretch_ = stretch < 0x1p-12 && largest < 2.0 ? std::max(stretch_, stretch) : INFINITY;

    reach_ = std::max({reach_, std::fabs(b[0]), std::fabs(b[1]), std::fabs(b[2])});
    for (int j = 0; j < size; ++j) {
        const CalVector& settled = position_[t + j];
        const float* turned = &stepPosition_[std::size_t(j) * 3 * Lanes + lane];
        const double moved[3] = {settled.x * a[0][0] + settled.y * a[1][0] + settled.z * a[2][0] + b[0],
                                 settled.x * a[0][1] + settled.y * a[1][1] + settled.z * a[2][1] + b[1],
                                 settled.x * a[0][2] + settled.y * a[1][2] + settled.z * a[2][2] + b[2]};
        const double dx = turned[0] - moved[0], dy = turned[Lanes] - moved[1], dz = turned[2 * Lanes] - moved[2];
        // Not a number is kept as infinite, which no bound passes, whatever the other lanes.
        const double apart = dx * dx + dy * dy + dz * dz;
        if (!(apart <= stray_[j])) stray_[j] = std::isnan(apart) ? INFINITY : apart;
    }
}

void ScanFrame::finishStrays(int t, int size) {
    // Roots and margins once per atom: the lanes kept the squares. The double arithmetic's
    // error is within 2^-48 of the coordinates and shifts involved, a lane's coordinates
    // within the stray of its A (entries below 2) applied to the settled ones, plus b.
    double settledReach = 0.0;
    for (int j = 0; j < size; ++j) {
        const CalVector& settled = position_[t + j];
        settledReach = std::max({settledReach, std::fabs(double(settled.x)), std::fabs(double(settled.y)),
                                 std::fabs(double(settled.z))});
    }
    const double reach = 6.0 * settledReach + reach_;
    maxStray_ = 0.0;
    for (int j = 0; j < size; ++j) {
        const double stray = std::sqrt(stray_[j]) * (1.0 + 0x1p-40) + reach * 0x1p-40;
        stray_[j] = std::isnan(stray) ? INFINITY : stray;
        maxStray_ = std::max(maxStray_, stray_[j]);
    }
}

// Each node owns three groups of Lanes floats, first the x of all lanes, then y, then z. Lane 2's
// y of node j lies at j * 3 * Lanes + Lanes + 2.
void ScanFrame::setStepPosition(int j, int lane, const CalVector& p) {
    float* at = &stepPosition_[std::size_t(j) * 3 * Lanes + lane];
    at[0] = p.x;
    at[Lanes] = p.y;
    at[2 * Lanes] = p.z;
}

void ScanFrame::scoreChunk(int t, int count, int a, float* scores) {
    const int e = end_[t];
    const int ea = end_[a];
    const int m = static_cast<int>(columnNodes_.size());
    Rows rows;
    rows.count = count;
    rows.c0 = columnBefore_[t];
    rows.c1 = columnBefore_[e];

    // Every lane's columns, axis by axis: the kept positions with the turned atoms' in between.
    laneColumns_.resize(std::size_t(Lanes) * 3 * m);
    turnedAtom_ = t;
    sharedUnits_.resize(std::size_t(Lanes) * (std::size_t(m) / unitsum::BlockColumns + 1));
    doubtful_.resize(std::size_t(Lanes) * m);
    const std::size_t rowBlocks = std::size_t(m) / unitsum::BlockColumns + 1;
    rowUnits_.resize(rowBlocks);
    if (keptUnits_.size() < 2 * Lanes * rowBlocks) keptUnits_.resize(2 * Lanes * rowBlocks);
    rowBlocks_ = static_cast<int>(rowBlocks);
    for (int k = 0; k < count; ++k) {
        for (int axis = 0; axis < 3; ++axis) {
            float* column = laneColumn(k, axis);
            const std::vector<float>& kept = axis == 0 ? columnX_ : axis == 1 ? columnY_ : columnZ_;
            std::copy(kept.begin(), kept.begin() + rows.c0, column);
            std::copy(kept.begin() + rows.c1, kept.end(), column + rows.c1);
            for (int c = rows.c0; c < rows.c1; ++c)
                column[c] = stepPosition_[(std::size_t(columnNodes_[c] - t) * 3 + axis) * Lanes + k];
        }
    }

    // Each lane is one step's sum, taken in the order of the double sum.
    float sum[Lanes] = {};
    for (int r = a; r < ea; ++r) {
        rows.turned = r >= t && r < e;
        rows.atom = r;
        for (int k = 0; k < count; ++k) {
            if (rows.turned) {
                const float* p = &stepPosition_[std::size_t(r - t) * 3 * Lanes];
                rows.point[k][0] = p[k];
                rows.point[k][1] = p[Lanes + k];
                rows.point[k][2] = p[2 * Lanes + k];
            } else {
                rows.point[k][0] = position_[r].x;
                rows.point[k][1] = position_[r].y;
                rows.point[k][2] = position_[r].z;
            }
        }
        addRow(rows, sum);
    }
    for (int k = 0; k < count; ++k) scores[k] = sum[k];
}

void ScanFrame::addRow(const Rows& row, float* sum) {
    const int m = static_cast<int>(columnNodes_.size());
    bool small = true;
    for (int k = 0; k < row.count && small; ++k) small = unitsum::unitScale(sum[k]) == 0.0f;
    if (small) {
        addRowOneByOne(row, sum);
        return;
    }
    if (row.turned) {
        addTurnedRow(row, sum);
        return;
    }
    // A row that stays put has the same kept columns in every lane: their units are counted
    // once for each unit in use.
    const float* p = row.point[0];
    const int c0 = row.c0, c1 = row.c1;
    float scales[Lanes];
    double kept[Lanes];
    bool blocksCounted[Lanes];
    int scaleCount = 0;
    for (int k = 0; k < row.count; ++k) {
        const float scale = unitsum::unitScale(sum[k]);
        int i = 0;
        while (i < scaleCount && scales[i] != scale) ++i;
        if (i == scaleCount) {
            scales[scaleCount++] = scale;
            blocksCounted[i] = false;
            if (scale != 0.0f) {
                // The first unit in use goes on from what this row counted in an earlier scan.
                kept[i] = i == 0 ? keptFromBefore(row.atom, scale, c0, c1) : -1.0;
                if (kept[i] < 0.0) {
                    const double before = unitsum::countAll(scale, p[0], p[1], p[2], columnX_.data(),
                                                            columnY_.data(), columnZ_.data(), c0,
                                                            &keptUnits_[(2 * i) * rowBlocks_]);
                    const double after = unitsum::countAll(scale, p[0], p[1], p[2], columnX_.data() + c1,
                                                           columnY_.data() + c1, columnZ_.data() + c1, m - c1,
                                                           &keptUnits_[(2 * i + 1) * rowBlocks_]);
                    blocksCounted[i] = true;
                    kept[i] = before >= 0.0 && after >= 0.0 ? before + after : -1.0;
                    if (i == 0) remember(row.atom, scale, c0, c1, kept[i]);
                }
            }
        }
        const float* x = laneColumn(k, 0) + c0;
        const float* y = laneColumn(k, 1) + c0;
        const float* z = laneColumn(k, 2) + c0;
        double* own = rowUnits_.data();
        const bool counted = scale != 0.0f;
        if (counted) {
            const double turned = unitsum::countAll(scale, p[0], p[1], p[2], x, y, z, c1 - c0, own);
            if (kept[i] >= 0.0 && turned >= 0.0 && unitsum::addUnits(sum[k], scale, kept[i] + turned)) continue;
        }
        const bool blocks = counted && blocksCounted[i];
        unitsum::addDistances(sum[k], p[0], p[1], p[2], columnX_.data(), columnY_.data(), columnZ_.data(), c0,
                              blocks ? &keptUnits_[(2 * i) * rowBlocks_] : nullptr, scale);
        unitsum::addDistances(sum[k], p[0], p[1], p[2], x, y, z, c1 - c0, counted ? own : nullptr, scale);
        unitsum::addDistances(sum[k], p[0], p[1], p[2], columnX_.data() + c1, columnY_.data() + c1,
                              columnZ_.data() + c1, m - c1, blocks ? &keptUnits_[(2 * i + 1) * rowBlocks_] : nullptr,
                              scale);
    }
}

double ScanFrame::keptFromBefore(int r, float scale, int c0, int c1) {
    const KeptCount& cache = kept_[r];
    if (cache.scale != scale || c0 < cache.c0 || c1 > cache.c1) return -1.0;
    // Nothing counted may have moved since: not the row's atom, nor a column outside the
    // turned ones of then.
    for (std::size_t e = cache.moves; e < moves_.size(); ++e) {
        const auto [first, end] = moves_[e];
        if (r >= first && r < end) return -1.0;
        const int m0 = columnBefore_[first], m1 = columnBefore_[end];
        if (m0 < m1 && (m0 < cache.c0 || m1 > cache.c1)) return -1.0;
    }
    // Then only the columns that were turned then and are kept now are counted.
    const CalVector& p = position_[r];
    double units = cache.units;
    double* blocks = rowUnits_.data();
    for (const auto& [from, to] : {std::pair{cache.c0, c0}, std::pair{c1, cache.c1}}) {
        if (from >= to) continue;
        const double more = unitsum::countAll(scale, p.x, p.y, p.z, columnX_.data() + from, columnY_.data() + from,
                                              columnZ_.data() + from, to - from, blocks);
        if (more < 0.0) return -1.0;
        units += more;
    }
    remember(r, scale, c0, c1, units);
    return units;
}

void ScanFrame::remember(int r, float scale, int c0, int c1, double units) {
    kept_[r] = units >= 0.0 ? KeptCount{scale, c0, c1, moves_.size(), units} : KeptCount{};
}

void ScanFrame::addTurnedRow(const Rows& row, float* sum) {
    const int m = static_cast<int>(columnNodes_.size());
    const int c0 = row.c0, c1 = row.c1, turned = c1 - c0;
    const std::size_t blocks = std::size_t(rowBlocks_);
    turnedUnits_.resize(3 * blocks);
    double* before = turnedUnits_.data();
    double* inner = before + blocks;
    double* after = inner + blocks;

    // The turned columns of this row, counted once for each unit in use from the settled
    // positions, where the lanes' strays leave every unit but the listed ones certain.
    // Measuring the strays costs about what counting 30 columns in every lane does: fewer turned
    // columns than MinimumShared are counted lane by lane.
    bool shareable = sharingAllowed && turned >= MinimumShared;
    if (shareable && !straysMeasured_) measureStrays(row.count);
    const float apart =
        shareable ? static_cast<float>((stray_[row.atom - turnedAtom_] + maxStray_) * (1.0 + 0x1p-30)) : INFINITY;
    const float relative = static_cast<float>(stretch_ * (1.0 + 0x1p-30));
    shareable = shareable && stretch_ < 0x1p-12 && apart < 1.0f;
    float scales[Lanes];
    int listed[Lanes];
    double shared[Lanes];
    int scaleCount = 0;
    const CalVector& settled = position_[row.atom];
    for (int k = 0; k < row.count; ++k) {
        const float scale = unitsum::unitScale(sum[k]);
        int i = 0;
        while (i < scaleCount && scales[i] != scale) ++i;
        if (i < scaleCount) continue;
        scales[i] = scale;
        listed[i] = -1;
        // Strays of an eighth of a unit would leave too many terms in doubt.
        if (scale != 0.0f && shareable && apart * scale <= 0.125f)
            shared[i] = unitsum::countShared(scale, relative, apart, settled.x, settled.y, settled.z,
                                             columnX_.data() + c0, columnY_.data() + c0, columnZ_.data() + c0, turned,
                                             &sharedUnits_[i * blocks], &doubtful_[std::size_t(i) * m], &listed[i]);
        ++scaleCount;
    }

    // A lane whose whole row fits its sum's binade takes the row's units at once; any other
    // goes block by block in column order, with what was counted.
    for (int k = 0; k < row.count; ++k) {
        const float* x = laneColumn(k, 0);
        const float* y = laneColumn(k, 1);
        const float* z = laneColumn(k, 2);
        const float* p = row.point[k];
        const float scale = unitsum::unitScale(sum[k]);
        int i = 0;
        while (scales[i] != scale) ++i;
        if (scale == 0.0f) {
            unitsum::addDistances(sum[k], p[0], p[1], p[2], x, y, z, m);
            continue;
        }
        if (listed[i] < 0) {
            if (unitsum::addUnits(sum[k], scale, unitsum::countAll(scale, p[0], p[1], p[2], x, y, z, m, before)))
                continue;
            unitsum::addDistances(sum[k], p[0], p[1], p[2], x, y, z, m, before, scale);
            continue;
        }
        const double first = unitsum::countAll(scale, p[0], p[1], p[2], x, y, z, c0, before);
        const double last = unitsum::countAll(scale, p[0], p[1], p[2], x + c1, y + c1, z + c1, m - c1, after);
        const double* middle = &sharedUnits_[i * blocks];
        const int* doubtful = &doubtful_[std::size_t(i) * m];
        double count = shared[i];
        if (listed[i] > 0) {
            const double extra = unitsum::doubtfulUnits(scale, p[0], p[1], p[2], x + c0, y + c0, z + c0, doubtful,
                                                        listed[i]);
            count = count >= 0.0 && extra >= 0.0 ? count + extra : -1.0;
        }
        if (first >= 0.0 && count >= 0.0 && last >= 0.0 && unitsum::addUnits(sum[k], scale, first + count + last))
            continue;
        if (listed[i] > 0) {
            std::copy_n(middle, blocks, inner);
            unitsum::addDoubtful(scale, p[0], p[1], p[2], x + c0, y + c0, z + c0, doubtful, listed[i], inner);
            middle = inner;
        }
        unitsum::addDistances(sum[k], p[0], p[1], p[2], x, y, z, c0, before, scale);
        unitsum::addDistances(sum[k], p[0], p[1], p[2], x + c0, y + c0, z + c0, turned, middle, scale);
        unitsum::addDistances(sum[k], p[0], p[1], p[2], x + c1, y + c1, z + c1, m - c1, after, scale);
    }
}

void ScanFrame::addRowOneByOne(const Rows& row, float* sum) {
    // While every sum is small, term by term for all lanes at once; the kept columns of a row
    // that stays put are the same in every lane.
    const std::size_t m = columnNodes_.size();
    // One row of distances per lane, and a spare one for the distances that lanes share when the
    // row stays put.
    laneRows_.resize((Lanes + 1) * m);
    float* kept = &laneRows_[Lanes * m];
    if (!row.turned)
        unitsum::exactDistances(row.point[0][0], row.point[0][1], row.point[0][2], columnX_.data(), columnY_.data(),
                                columnZ_.data(), kept, int(m));
    for (int k = 0; k < row.count; ++k) {
        float* out = &laneRows_[k * m];
        if (row.turned) {
            unitsum::exactDistances(row.point[k][0], row.point[k][1], row.point[k][2], laneColumn(k, 0),
                                    laneColumn(k, 1), laneColumn(k, 2), out, int(m));
            continue;
        }
        // Just the columns from c0 to c1 differ between lanes; the rest is copied from the shared
        // row.
        std::copy(kept, kept + row.c0, out);
        unitsum::exactDistances(row.point[k][0], row.point[k][1], row.point[k][2], laneColumn(k, 0) + row.c0,
                                laneColumn(k, 1) + row.c0, laneColumn(k, 2) + row.c0, out + row.c0, row.c1 - row.c0);
        std::copy(kept + row.c1, kept + m, out + row.c1);
    }
    // Lanes past count add whatever their rows hold and are never read back.
    float lanes[Lanes];
    std::copy(sum, sum + Lanes, lanes);
    const float* terms[Lanes];
    // Lanes past count borrow row 0, so the fixed-width loop below reads nothing unwritten.
    for (int k = 0; k < Lanes; ++k) terms[k] = &laneRows_[(k < row.count ? k : 0) * m];
    // Columns outside, lanes inside: each lane still adds its terms in column order, as a plain
    // loop over one lane would.
    for (std::size_t c = 0; c < m; ++c)
        for (int k = 0; k < Lanes; ++k) lanes[k] += terms[k][c];
    std::copy(lanes, lanes + row.count, sum);
}

/*
 * Scores a run of equal turns of one atom about its link by summing distances between atoms. build
 * flattens the tree into pre-order arrays, so that a subtree is the index range from i to end_[i];
 * settle brings these up to date with rotations changed since; scoreTurns computes the turned
 * subtree for up to Lanes steps and has scoreChunk sum them side by side. Rows are the nodes of
 * the anchor's subtree, columns all nodes but the Closure ones. Changed offsets alone, or a
 * changed tree, need a new build.
 */
#include "geometry/ScanFrame.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "geometry/LinkRotation.h"
#include "geometry/UnitSum.h"
#include "model/AtomNode.h"
#include "model/MoleculeScene.h"

namespace {

// Compares bits, not values: 0.0 against -0.0 merely costs a recomputation, and an unchanged NaN
// does not count as a change each time.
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
}

// Gives -1 for a node build did not reach, null included.
int ScanFrame::indexOf(const AtomNode* node) const {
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
    clear();
    // Without a root the frame stays empty: indexOf then finds nothing and scoreTurns writes no
    // scores.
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
        // Pushed last to first, so the first child is popped next and its whole subtree is
        // numbered before its sibling.
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
            if (*child) pending.emplace_back(*child, i);
    }
    const int n = static_cast<int>(nodes_.size());
    end_.assign(n, 0);
    // Runs backwards so that a node's descendants have reported their ends before it passes its
    // own on. Root 0 with children 1 and 3, and node 2 under 1, gives ends 4, 3, 3, 4.
    for (int i = n - 1; i >= 0; --i) {
        if (end_[i] == 0) end_[i] = i + 1;
        if (parent_[i] >= 0) end_[parent_[i]] = std::max(end_[parent_[i]], end_[i]);
    }
    column_.assign(n, -1);
    // Entry i counts the columns before node i, so a subtree's columns run from columnBefore_[i]
    // to columnBefore_[end_[i]]. The extra entry at n serves subtrees that reach the end of the
    // arrays.
    columnBefore_.assign(n + 1, 0);
    for (int i = 0; i < n; ++i) {
        columnBefore_[i] = static_cast<int>(columnNodes_.size());
        // A Closure node gets no column, yet it keeps its index and still counts as a row.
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
}

void ScanFrame::setColumn(std::size_t c) {
    const CalVector& p = position_[columnNodes_[c]];
    columnX_[c] = p.x;
    columnY_[c] = p.y;
    columnZ_[c] = p.z;
}

// Finds the topmost changed nodes in pre-order and recomputes each one's whole subtree, since a
// turn moves everything below it. Changes deeper in that subtree are picked up on the way, so the
// scan can go on at its end.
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
        if (moving_)
            for (int c = columnBefore_[i]; c < columnBefore_[end]; ++c) setColumn(c);
        i = end;
    }
}

// Entry s of scores and rotations belongs to the state after s + 1 turns, not to the starting
// position. The turns build on each other and are not undone here, so the caller has to set the
// rotation it wants. If atom or anchor is unknown, both arrays stay unwritten.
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
                // Puts the kept pair back so it again fits top_ and position_. If the turned
                // rotation stayed in rotation_, the next settle would see no change and leave the
                // subtree's positions stale.
                local_[t] = kept;
                rotation_[t] = keptRotation;
                setStepPosition(0, k, p);
                // A parent precedes its children and lies inside the subtree, so its matrix for
                // this step is already in stepTop_.
                for (int j = t + 1; j < t + size; ++j) {
                    computeTop(j, stepTop_[parent_[j] - t], stepTop_[j - t], p);
                    setStepPosition(j - t, k, p);
                }
            } else {
                // Without a matrix stack the turn moves no position, so the steps all see the same
                // atoms.
                for (int j = 0; j < size; ++j) setStepPosition(j, k, position_[t + j]);
            }
        }
        scoreChunk(t, count, a, scores + first);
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

// Expects the step buffer to hold count lanes for the subtree at t. The anchor's subtree may
// contain, overlap or miss that subtree, so each row is checked for whether it turns.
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
    // The extra block takes the columns left over after the last full one.
    const std::size_t rowBlocks = std::size_t(m) / unitsum::BlockColumns + 1;
    rowUnits_.resize(rowBlocks);
    // Room for two runs of blocks, before and after the turned columns, for each of up to Lanes
    // different scales.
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

// Adds one row's distances to each lane's sum. While all sums are too small for a unit scale, the
// terms are added one by one. Later a lane tries to add the row as one count of units, and falls
// back to addDistances when that does not fit. The sums carry over from row to row, so rows must
// come in order.
void ScanFrame::addRow(const Rows& row, float* sum) {
    const int m = static_cast<int>(columnNodes_.size());
    bool small = true;
    for (int k = 0; k < row.count && small; ++k) small = unitsum::unitScale(sum[k]) == 0.0f;
    if (small) {
        addRowOneByOne(row, sum);
        return;
    }
    // A lane whose whole row fits its sum's binade takes the row's units at once; any other
    // goes block by block in column order, with what was counted.
    if (row.turned) {
        for (int k = 0; k < row.count; ++k) {
            const float* x = laneColumn(k, 0);
            const float* y = laneColumn(k, 1);
            const float* z = laneColumn(k, 2);
            const float* p = row.point[k];
            const float scale = unitsum::unitScale(sum[k]);
            double* units = rowUnits_.data();
            if (scale != 0.0f &&
                unitsum::addUnits(sum[k], scale, unitsum::countAll(scale, p[0], p[1], p[2], x, y, z, m, units)))
                continue;
            unitsum::addDistances(sum[k], p[0], p[1], p[2], x, y, z, m, scale != 0.0f ? units : nullptr, scale);
        }
        return;
    }
    // A row that stays put has the same kept columns in every lane: their units are counted
    // once for each unit in use.
    const float* p = row.point[0];
    const int c0 = row.c0, c1 = row.c1;
    float scales[Lanes];
    double before[Lanes], after[Lanes];
    int scaleCount = 0;
    for (int k = 0; k < row.count; ++k) {
        const float scale = unitsum::unitScale(sum[k]);
        // Lanes with equal scales share one count of the kept columns: scales s, s and 2s need two
        // counts, not three. Scale 0 takes an entry too, but its before and after stay unset and
        // are not read.
        int i = 0;
        while (i < scaleCount && scales[i] != scale) ++i;
        if (i == scaleCount) {
            scales[scaleCount++] = scale;
            if (scale != 0.0f) {
                before[i] = unitsum::countAll(scale, p[0], p[1], p[2], columnX_.data(), columnY_.data(),
                                              columnZ_.data(), c0, &keptUnits_[(2 * i) * rowBlocks_]);
                after[i] = unitsum::countAll(scale, p[0], p[1], p[2], columnX_.data() + c1, columnY_.data() + c1,
                                             columnZ_.data() + c1, m - c1, &keptUnits_[(2 * i + 1) * rowBlocks_]);
            }
        }
        const float* x = laneColumn(k, 0) + c0;
        const float* y = laneColumn(k, 1) + c0;
        const float* z = laneColumn(k, 2) + c0;
        double* own = rowUnits_.data();
        const bool counted = scale != 0.0f;
        if (counted) {
            const double turned = unitsum::countAll(scale, p[0], p[1], p[2], x, y, z, c1 - c0, own);
            // Each part is tested before adding, because a negative count, which rules the
            // shortcut out, could vanish in the total.
            if (before[i] >= 0.0 && turned >= 0.0 && after[i] >= 0.0 &&
                unitsum::addUnits(sum[k], scale, before[i] + turned + after[i]))
                continue;
        }
        // The three parts follow column order, since float sums depend on the order of their
        // terms. The turned part's units sit in a buffer the next lane overwrites, so they are
        // used up here.
        unitsum::addDistances(sum[k], p[0], p[1], p[2], columnX_.data(), columnY_.data(), columnZ_.data(), c0,
                              counted ? &keptUnits_[(2 * i) * rowBlocks_] : nullptr, scale);
        unitsum::addDistances(sum[k], p[0], p[1], p[2], x, y, z, c1 - c0, counted ? own : nullptr, scale);
        unitsum::addDistances(sum[k], p[0], p[1], p[2], columnX_.data() + c1, columnY_.data() + c1,
                              columnZ_.data() + c1, m - c1, counted ? &keptUnits_[(2 * i + 1) * rowBlocks_] : nullptr,
                              scale);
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

#include "geometry/SpreadBound.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "maths/VectorWidth.h"

namespace {

// Groups nearer than this past their reaches take the triangle's bound: the convexity term
// grows as the gap closes.
constexpr float NearGap = 0.5f;

// The farthest a group's members may drift before its bounds are made again.
constexpr double MaxDrift = 0.02;

// About how many atoms a piece of the rough ceiling takes.
constexpr int PieceMembers = 12;

// The loop's float arithmetic is off by 2^-24 at most, relative, in each operation: these
// margins cover the few of them with room, and the sums are widened once more at the end.
constexpr float Wider = 1.0f + 0x1p-18f;
constexpr float Narrower = 1.0f - 0x1p-18f;

// x rounded up to a float.
float upward(double x) {
    const float f = static_cast<float>(x);
    return double(f) >= x ? f : std::nextafter(f, INFINITY);
}

// One group's bound against each of count groups (a whole number of vectors) into out, and
// the sum of those weighted by both groups' rows.
struct One {
    float x, y, z, reach, spread, lean, count, rows;
};

__attribute__((always_inline)) inline float boundRun(const One& a, const SpreadBound::Columns& b,
                                                     float* __restrict out, int count) {
    float sum = 0.0f;
    for (int h = 0; h < count; ++h) {
        const float dx = a.x - b.x[h], dy = a.y - b.y[h], dz = a.z - b.z[h];
        const float apart = std::sqrt(dx * dx + dy * dy + dz * dz) * Wider;
        const float reaches = (a.reach + b.reach[h]) * Wider;
        const float gap = apart * Narrower * Narrower - reaches;
        const float pairs = a.count * b.count[h];
        const float bound =
            gap > NearGap ? pairs * apart + b.count[h] * a.lean + a.count * b.lean[h] +
                                (a.count * b.spread[h] + b.count[h] * a.spread) / (2.0f * gap)
                          : pairs * (apart + reaches);
        out[h] = bound;
        sum += (a.rows + b.rows[h]) * bound;
    }
    return sum;
}

float boundNarrow(const One& a, const SpreadBound::Columns& b, float* out, int count) {
    return boundRun(a, b, out, count);
}

// The width of the loop in use: 0 (the plain one) wherever there are no vector ones.
int vectorBits = vectorBitsUpTo(512);

#if defined(__x86_64__)
__attribute__((target("avx2"))) float boundWide(const One& a, const SpreadBound::Columns& b, float* out, int count) {
    const __m256 px = _mm256_set1_ps(a.x), py = _mm256_set1_ps(a.y), pz = _mm256_set1_ps(a.z);
    const __m256 na = _mm256_set1_ps(a.count), leanA = _mm256_set1_ps(a.lean), spreadA = _mm256_set1_ps(a.spread);
    const __m256 reachA = _mm256_set1_ps(a.reach), rowsA = _mm256_set1_ps(a.rows);
    const __m256 wider = _mm256_set1_ps(Wider), narrower = _mm256_set1_ps(Narrower * Narrower);
    const __m256 near = _mm256_set1_ps(NearGap), two = _mm256_set1_ps(2.0f);
    __m256 sum = _mm256_setzero_ps();
    for (int h = 0; h < count; h += 8) {
        const __m256 dx = _mm256_sub_ps(px, _mm256_loadu_ps(&b.x[h]));
        const __m256 dy = _mm256_sub_ps(py, _mm256_loadu_ps(&b.y[h]));
        const __m256 dz = _mm256_sub_ps(pz, _mm256_loadu_ps(&b.z[h]));
        const __m256 squares =
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)), _mm256_mul_ps(dz, dz));
        const __m256 apart = _mm256_mul_ps(_mm256_sqrt_ps(squares), wider);
        const __m256 reaches = _mm256_mul_ps(_mm256_add_ps(reachA, _mm256_loadu_ps(&b.reach[h])), wider);
        const __m256 gap = _mm256_sub_ps(_mm256_mul_ps(apart, narrower), reaches);
        const __m256 nb = _mm256_loadu_ps(&b.count[h]);
        const __m256 pairs = _mm256_mul_ps(na, nb);
        const __m256 first = _mm256_add_ps(
            _mm256_mul_ps(pairs, apart),
            _mm256_add_ps(_mm256_mul_ps(nb, leanA), _mm256_mul_ps(na, _mm256_loadu_ps(&b.lean[h]))));
        const __m256 second = _mm256_div_ps(
            _mm256_add_ps(_mm256_mul_ps(na, _mm256_loadu_ps(&b.spread[h])), _mm256_mul_ps(nb, spreadA)),
            _mm256_mul_ps(two, gap));
        const __m256 close = _mm256_mul_ps(pairs, _mm256_add_ps(apart, reaches));
        const __m256 bound = _mm256_blendv_ps(close, _mm256_add_ps(first, second), _mm256_cmp_ps(gap, near, _CMP_GT_OQ));
        _mm256_storeu_ps(out + h, bound);
        sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_add_ps(rowsA, _mm256_loadu_ps(&b.rows[h])), bound));
    }
    alignas(32) float parts[8];
    _mm256_store_ps(parts, sum);
    float all = 0.0f;
    for (const float part : parts) all += part;
    return all;
}

// boundWide on 512-bit vectors.
__attribute__((target("avx512f"))) float boundWidest(const One& a, const SpreadBound::Columns& b, float* out,
                                                     int count) {
    const __m512 px = _mm512_set1_ps(a.x), py = _mm512_set1_ps(a.y), pz = _mm512_set1_ps(a.z);
    const __m512 na = _mm512_set1_ps(a.count), leanA = _mm512_set1_ps(a.lean), spreadA = _mm512_set1_ps(a.spread);
    const __m512 reachA = _mm512_set1_ps(a.reach), rowsA = _mm512_set1_ps(a.rows);
    const __m512 wider = _mm512_set1_ps(Wider), narrower = _mm512_set1_ps(Narrower * Narrower);
    const __m512 near = _mm512_set1_ps(NearGap), two = _mm512_set1_ps(2.0f);
    __m512 sum = _mm512_setzero_ps();
    for (int h = 0; h < count; h += 16) {
        const __m512 dx = _mm512_sub_ps(px, _mm512_loadu_ps(&b.x[h]));
        const __m512 dy = _mm512_sub_ps(py, _mm512_loadu_ps(&b.y[h]));
        const __m512 dz = _mm512_sub_ps(pz, _mm512_loadu_ps(&b.z[h]));
        const __m512 squares =
            _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(dx, dx), _mm512_mul_ps(dy, dy)), _mm512_mul_ps(dz, dz));
        // The masked root names every lane's source, which keeps the compiler from warning.
        const __m512 apart = _mm512_mul_ps(_mm512_maskz_sqrt_ps(0xffff, squares), wider);
        const __m512 reaches = _mm512_mul_ps(_mm512_add_ps(reachA, _mm512_loadu_ps(&b.reach[h])), wider);
        const __m512 gap = _mm512_sub_ps(_mm512_mul_ps(apart, narrower), reaches);
        const __m512 nb = _mm512_loadu_ps(&b.count[h]);
        const __m512 pairs = _mm512_mul_ps(na, nb);
        const __m512 first = _mm512_add_ps(
            _mm512_mul_ps(pairs, apart),
            _mm512_add_ps(_mm512_mul_ps(nb, leanA), _mm512_mul_ps(na, _mm512_loadu_ps(&b.lean[h]))));
        const __m512 second = _mm512_div_ps(
            _mm512_add_ps(_mm512_mul_ps(na, _mm512_loadu_ps(&b.spread[h])), _mm512_mul_ps(nb, spreadA)),
            _mm512_mul_ps(two, gap));
        const __m512 close = _mm512_mul_ps(pairs, _mm512_add_ps(apart, reaches));
        const __mmask16 far = _mm512_cmp_ps_mask(gap, near, _CMP_GT_OQ);
        const __m512 bound = _mm512_mask_blend_ps(far, close, _mm512_add_ps(first, second));
        _mm512_storeu_ps(out + h, bound);
        sum = _mm512_add_ps(sum, _mm512_mul_ps(_mm512_add_ps(rowsA, _mm512_loadu_ps(&b.rows[h])), bound));
    }
    alignas(64) float parts[16];
    _mm512_store_ps(parts, sum);
    float all = 0.0f;
    for (const float part : parts) all += part;
    return all;
}
#endif

float bounds(const One& a, const SpreadBound::Columns& b, float* out) {
    const int count = static_cast<int>(b.x.size());
#if defined(__x86_64__)
    if (vectorBits == 512) return boundWidest(a, b, out, count);
    if (vectorBits == 256) return boundWide(a, b, out, count);
#endif
    return boundNarrow(a, b, out, count);
}

// Four sums side by side, so that the loop vectorises.
double rangeSum(const double* row, int from, int to) {
    double parts[4] = {};
    int h = from;
    for (; h + 4 <= to; h += 4)
        for (int j = 0; j < 4; ++j) parts[j] += row[h + j];
    for (; h < to; ++h) parts[0] += row[h];
    return (parts[0] + parts[1]) + (parts[2] + parts[3]);
}

// The float loop's own rounding: every bound was widened, but its sums of a few hundred terms
// each were not.
constexpr double LoopMargin = 1.0 + 0x1p-14;

}  // namespace

int SpreadBound::useVectorBits(int bits) { return vectorBits = vectorBitsUpTo(bits); }

void SpreadBound::Columns::resize(std::size_t groups) {
    const std::size_t padded = (groups + 15) / 16 * 16;
    for (std::vector<float>* column : {&x, &y, &z, &reach, &spread, &lean, &count, &rows}) column->assign(padded, 0.0f);
    std::fill(x.begin() + groups, x.end(), 1e18f);
}

void SpreadBound::put(Columns& columns, std::size_t c, const Group& group, float rows) {
    columns.x[c] = group.x;
    columns.y[c] = group.y;
    columns.z[c] = group.z;
    columns.reach[c] = group.reach;
    columns.spread[c] = group.spread;
    columns.lean[c] = group.lean;
    columns.count[c] = group.count;
    columns.rows[c] = rows;
}

void SpreadBound::build(const std::vector<int>& parent, const std::vector<int>& end) {
    const int n = static_cast<int>(parent.size());
    group_.assign(n, -1);
    head_.clear();
    // A parent comes before its children, and a node with a child heads a group.
    for (int i = 0; i < n; ++i) {
        if (end[i] == i + 1 && parent[i] >= 0) {
            group_[i] = group_[parent[i]];
        } else {
            group_[i] = static_cast<int>(head_.size());
            head_.push_back(i);
        }
    }
    const int groups = static_cast<int>(head_.size());
    parentGroup_.assign(groups, -1);
    for (int g = 0; g < groups; ++g)
        if (parent[head_[g]] >= 0) parentGroup_[g] = group_[parent[head_[g]]];
    firstMember_.assign(groups + 1, 0);
    for (int i = 0; i < n; ++i) ++firstMember_[group_[i] + 1];
    for (int g = 0; g < groups; ++g) firstMember_[g + 1] += firstMember_[g];
    memberAt_.assign(n, 0);
    std::vector<int> next(firstMember_.begin(), firstMember_.end() - 1);
    for (int i = 0; i < n; ++i) memberAt_[next[group_[i]]++] = i;
    at_.assign(std::size_t(n) * 3, 0.0);
    nowAt_.assign(std::size_t(n) * 3, 0.0);
    settled_.resize(groups);
    pairs_.assign(std::size_t(groups) * groups, 0.0);
    row_.assign(settled_.x.size(), 0.0f);
    moved_.assign(groups, 0);
    drift_.assign(groups, 0.0);
    inRows_.assign(groups, 0);
    ready_ = false;
    movesSeen_ = 0;
}

SpreadBound::Group SpreadBound::measure(int g, const double* at) const {
    return measure(&memberAt_[firstMember_[g]], firstMember_[g + 1] - firstMember_[g], at);
}

SpreadBound::Group SpreadBound::measure(const int* nodes, int members, const double* at) const {
    const int from = 0, to = members;
    double cx = 0, cy = 0, cz = 0;
    for (int m = from; m < to; ++m) {
        const double* p = &at[std::size_t(nodes[m]) * 3];
        cx += p[0];
        cy += p[1];
        cz += p[2];
    }
    const double count = to - from;
    Group s;
    s.count = float(count);
    s.x = static_cast<float>(cx / count);
    s.y = static_cast<float>(cy / count);
    s.z = static_cast<float>(cz / count);
    // Measured about the centre as rounded, so nothing depends on how near the centroid it is.
    double reach = 0, spread = 0, lx = 0, ly = 0, lz = 0;
    for (int m = from; m < to; ++m) {
        const double* p = &at[std::size_t(nodes[m]) * 3];
        const double dx = p[0] - s.x, dy = p[1] - s.y, dz = p[2] - s.z;
        const double squared = dx * dx + dy * dy + dz * dz;
        spread += squared;
        reach = std::max(reach, std::sqrt(squared));
        lx += dx;
        ly += dy;
        lz += dz;
    }
    // Margins for the double arithmetic, far below anything that matters.
    s.reach = upward(reach * (1 + 0x1p-40) + 0x1p-40);
    s.spread = upward(spread * (1 + 0x1p-40));
    s.lean = upward(std::sqrt(lx * lx + ly * ly + lz * lz) * (1 + 0x1p-40) + count * 0x1p-40);
    return s;
}

bool SpreadBound::begin(int first, int end, int rowFirst, int rowEnd, const CalVector* settled,
                        const std::vector<std::pair<int, int>>& moves) {
    first_ = first;
    end_ = end;
    const int groups = static_cast<int>(head_.size());
    const int n = static_cast<int>(group_.size());
    // The groups that moved since the last scan, all of them at first.
    std::fill(moved_.begin(), moved_.end(), char(!ready_));
    if (ready_)
        for (std::size_t e = movesSeen_; e < moves.size(); ++e)
            for (int i = moves[e].first; i < moves[e].second; ++i) moved_[group_[i]] = 1;
    movesSeen_ = moves.size();
    // A group that moved by a sliver keeps its bounds, widened by how far it drifted: scans
    // that keep a full turn move their subtree by a rounding.
    for (int g = 0; g < groups && ready_; ++g) {
        if (!moved_[g]) continue;
        double drift = 0;
        for (int m = firstMember_[g]; m < firstMember_[g + 1]; ++m) {
            const int i = memberAt_[m];
            const double* p = &at_[3 * std::size_t(i)];
            const double dx = settled[i].x - p[0], dy = settled[i].y - p[1], dz = settled[i].z - p[2];
            drift = std::max(drift, std::sqrt(dx * dx + dy * dy + dz * dz));
        }
        if (drift <= MaxDrift) {
            drift_[g] = drift * (1 + 0x1p-40) + 0x1p-40;
            moved_[g] = 0;
        }
    }
    ready_ = true;
    for (int i = 0; i < n; ++i) {
        if (!moved_[group_[i]]) continue;
        drift_[group_[i]] = 0;
        at_[3 * std::size_t(i)] = settled[i].x;
        at_[3 * std::size_t(i) + 1] = settled[i].y;
        at_[3 * std::size_t(i) + 2] = settled[i].z;
    }
    // Every moved group measured first: a pair of two moved groups needs both.
    for (int g = 0; g < groups; ++g)
        if (moved_[g]) put(settled_, g, measure(g, at_.data()), 0.0f);
    // Each moved group's row, then its column from the rows, row by row: the matrix is read
    // and written along its rows.
    movedGroups_.clear();
    for (int g = 0; g < groups; ++g) {
        if (!moved_[g]) continue;
        movedGroups_.push_back(g);
        const std::size_t c = g;
        const One a{settled_.x[c],      settled_.y[c],    settled_.z[c],     settled_.reach[c],
                    settled_.spread[c], settled_.lean[c], settled_.count[c], 0.0f};
        bounds(a, settled_, row_.data());
        std::copy(row_.begin(), row_.begin() + groups, &pairs_[std::size_t(g) * groups]);
    }
    if (!movedGroups_.empty())
        for (int h = 0; h < groups; ++h) {
            double* row = &pairs_[std::size_t(h) * groups];
            for (const int g : movedGroups_) row[g] = pairs_[std::size_t(g) * groups + h];
        }

    turnedGroups_.clear();
    keptGroups_.clear();
    for (int g = 0; g < groups; ++g) {
        const bool turned = head_[g] >= first && head_[g] < end;
        bool rows = false;
        for (int m = firstMember_[g]; m < firstMember_[g + 1]; ++m) {
            const int i = memberAt_[m];
            if ((i >= first && i < end) != turned) return false;
            rows = rows || (i >= rowFirst && i < rowEnd);
        }
        inRows_[g] = rows;
        (turned ? turnedGroups_ : keptGroups_).push_back(g);
    }
    // Rows against every node of their side: terms whose row lies outside the score only add
    // to a ceiling.
    keptSum_ = turnedSum_ = turnedPairs_ = 0;
    // With drifts d, each pair of members is at most d_g + d_h farther apart than bounded.
    double counts[2] = {}, drifts[2] = {}, rowDrifts[2] = {};
    for (int g = 0; g < groups; ++g) {
        const int side = head_[g] >= first && head_[g] < end;
        counts[side] += settled_.count[g];
        drifts[side] += settled_.count[g] * drift_[g];
        rowDrifts[side] += inRows_[g] * settled_.count[g] * drift_[g];
    }
    // The turned groups are those from the turned atom's on, as their heads are in pre-order.
    const int turnedFrom = turnedGroups_.empty() ? 0 : turnedGroups_.front();
    const int turnedTo = turnedFrom + static_cast<int>(turnedGroups_.size());
    for (int g = 0; g < groups; ++g) {
        if (!inRows_[g]) continue;
        const double* row = &pairs_[std::size_t(g) * groups];
        const bool turned = g >= turnedFrom && g < turnedTo;
        const double sum = turned ? rangeSum(row, turnedFrom, turnedTo)
                                  : rangeSum(row, 0, turnedFrom) + rangeSum(row, turnedTo, groups);
        (turned ? turnedSum_ : keptSum_) += sum + settled_.count[g] * (drift_[g] * counts[turned] + drifts[turned]);
        if (turned) turnedPairs_ += double(settled_.count[g]) * double(end - first);
    }
    // And the kept groups' drifts across, against the turned groups' members, both ways.
    acrossDrift_ = 0;
    for (const int g : turnedGroups_)
        acrossDrift_ += settled_.count[g] * (inRows_[g] * drifts[0] + rowDrifts[0]);
    keptSum_ *= LoopMargin;
    turnedSum_ *= LoopMargin;
    kept_.resize(keptGroups_.size());
    for (std::size_t c = 0; c < keptGroups_.size(); ++c) {
        const std::size_t g = keptGroups_[c];
        const Group b{settled_.x[g],      settled_.y[g],    settled_.z[g],     settled_.reach[g],
                      settled_.spread[g], settled_.lean[g], settled_.count[g]};
        put(kept_, c, b, inRows_[g]);
    }

    // Larger groups across the turn for a first, rougher ceiling, from the positions as they
    // are now.
    for (int i = 0; i < n; ++i) {
        nowAt_[3 * std::size_t(i)] = settled[i].x;
        nowAt_[3 * std::size_t(i) + 1] = settled[i].y;
        nowAt_[3 * std::size_t(i) + 2] = settled[i].z;
    }
    coarsen(keptGroups_, keptPieces_);
    coarsen(turnedGroups_, turnedPieces_);
    const std::size_t pieces = keptPieces_.starts.size() - 1;
    keptCoarse_.resize(pieces);
    for (std::size_t c = 0; c < pieces; ++c) {
        const int* nodes = &keptPieces_.nodes[keptPieces_.starts[c]];
        const int members = keptPieces_.starts[c + 1] - keptPieces_.starts[c];
        put(keptCoarse_, c, measure(nodes, members, nowAt_.data()), anyRow(nodes, members, rowFirst, rowEnd));
    }
    turnedRows_.resize(turnedPieces_.starts.size() - 1);
    for (std::size_t c = 0; c + 1 < turnedPieces_.starts.size(); ++c)
        turnedRows_[c] = anyRow(&turnedPieces_.nodes[turnedPieces_.starts[c]],
                                turnedPieces_.starts[c + 1] - turnedPieces_.starts[c], rowFirst, rowEnd);
    row_.resize(std::max(row_.size(), kept_.x.size()));
    stepAt_ = at_;
    return true;
}

float SpreadBound::anyRow(const int* nodes, int members, int rowFirst, int rowEnd) {
    for (int m = 0; m < members; ++m)
        if (nodes[m] >= rowFirst && nodes[m] < rowEnd) return 1.0f;
    return 0.0f;
}

void SpreadBound::coarsen(const std::vector<int>& groups, Pieces& pieces) const {
    // Groups in pre-order of their heads, each joining the piece before while that holds its
    // head's parent and is still small: pieces of connected atoms.
    pieces.nodes.clear();
    pieces.starts.assign(1, 0);
    int first = -1;  // the first group of the piece under way
    for (const int g : groups) {
        const int up = parentGroup_[g];
        const bool joins = first >= 0 && up >= first && up < g &&
                           int(pieces.nodes.size()) - pieces.starts.back() < PieceMembers;
        if (!joins && first >= 0) pieces.starts.push_back(int(pieces.nodes.size()));
        if (!joins) first = g;
        pieces.nodes.insert(pieces.nodes.end(), memberAt_.begin() + firstMember_[g],
                            memberAt_.begin() + firstMember_[g + 1]);
    }
    if (first >= 0) pieces.starts.push_back(int(pieces.nodes.size()));
}

double SpreadBound::sameSide(double stretch, double apart) const {
    return keptSum_ + (1 + stretch) * turnedSum_ + turnedPairs_ * apart;
}

double SpreadBound::across(const float* x, const float* y, const float* z, int stride, bool rough) {
    for (int i = first_; i < end_; ++i) {
        const std::size_t j = std::size_t(i - first_) * stride;
        stepAt_[3 * std::size_t(i)] = x[j];
        stepAt_[3 * std::size_t(i) + 1] = y[j];
        stepAt_[3 * std::size_t(i) + 2] = z[j];
    }
    double sum = 0;
    if (rough) {
        // The kept pieces are measured where the nodes are now: no drift.
        for (std::size_t c = 0; c + 1 < turnedPieces_.starts.size(); ++c) {
            const Group s = measure(&turnedPieces_.nodes[turnedPieces_.starts[c]],
                                    turnedPieces_.starts[c + 1] - turnedPieces_.starts[c], stepAt_.data());
            const One a{s.x, s.y, s.z, s.reach, s.spread, s.lean, s.count, turnedRows_[c]};
            sum += bounds(a, keptCoarse_, row_.data());
        }
        return sum * LoopMargin;
    }
    for (const int g : turnedGroups_) {
        const Group s = measure(g, stepAt_.data());
        const One a{s.x, s.y, s.z, s.reach, s.spread, s.lean, s.count, float(inRows_[g])};
        sum += bounds(a, kept_, row_.data());
    }
    return sum * LoopMargin + acrossDrift_;
}

double SpreadBound::ceiling(double real, double terms) {
    // Each term is within 2^-22 of its real distance (float differences, the root rounded),
    // and the double arithmetic of the bounds is far inside the rest of this margin.
    const double sum = real * (1 + 0x1p-21);
    // Every partial float sum is at most the final one, F, so each addition is off by half a
    // unit in the last place of F at most: F <= sum + terms * F * 2^-24, a first ceiling;
    // then half a unit of that ceiling's binade for each term.
    if (!(terms < 0x1p23) || !std::isfinite(sum)) return INFINITY;
    const double first = sum / (1 - terms * 0x1p-24);
    int exponent = 0;
    std::frexp(first, &exponent);
    const double unit = std::max(std::ldexp(1.0, exponent - 24), 0x1p-149);
    return sum + terms * unit / 2;
}

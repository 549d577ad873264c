// The ceiling on a scan step's score must lie at or above the float sum the score takes, for
// any molecule, any turn and any run of terms, on every loop.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "geometry/SpreadBound.h"
#include "maths/ExactDistance.h"

namespace {

struct Tree {
    std::vector<int> parent, end;
    std::vector<CalVector> at;
};

// A random tree in pre-order: chains and branches a link apart, a childless atom on most of
// them, laid out by a random walk.
Tree randomTree(std::mt19937_64& random, int nodes) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<std::vector<int>> children(1);
    std::vector<CalVector> place{CalVector(0, 0, 0)};
    for (int i = 1; i < nodes; ++i) {
        const int parent = random() % 4 == 0 ? int(random() % i) : i - 1;
        CalVector step(unit(random), unit(random), unit(random));
        step.normalize();
        const float length = random() % 3 == 0 ? 1.1f : 1.54f;
        place.push_back(CalVector(place[parent].x + step.x * length, place[parent].y + step.y * length,
                                  place[parent].z + step.z * length));
        children[parent].push_back(i);
        children.emplace_back();
    }
    Tree tree;
    std::vector<int> order, pending{0}, parentOf(nodes, -1);
    for (int i = 0; i < nodes; ++i)
        for (int c : children[i]) parentOf[c] = i;
    std::vector<int> index(nodes);
    while (!pending.empty()) {
        const int node = pending.back();
        pending.pop_back();
        index[node] = int(order.size());
        order.push_back(node);
        for (auto c = children[node].rbegin(); c != children[node].rend(); ++c) pending.push_back(*c);
    }
    tree.parent.resize(nodes);
    tree.end.assign(nodes, 0);
    for (int i = 0; i < nodes; ++i) {
        tree.parent[i] = parentOf[order[i]] < 0 ? -1 : index[parentOf[order[i]]];
        tree.at.push_back(place[order[i]]);
    }
    for (int i = nodes - 1; i >= 0; --i) {
        if (tree.end[i] == 0) tree.end[i] = i + 1;
        if (tree.parent[i] >= 0) tree.end[tree.parent[i]] = std::max(tree.end[tree.parent[i]], tree.end[i]);
    }
    return tree;
}

// The turned subtree's positions after a turn by angle about its incoming link, computed in
// double and rounded to float, and how far the rounding moved any of them.
std::vector<CalVector> turned(const Tree& tree, int first, double angle, double& moved) {
    const CalVector& o = tree.at[tree.parent[first]];
    const CalVector& t = tree.at[first];
    double ax = t.x - o.x, ay = t.y - o.y, az = t.z - o.z;
    const double length = std::sqrt(ax * ax + ay * ay + az * az);
    ax /= length;
    ay /= length;
    az /= length;
    const double c = std::cos(angle), s = std::sin(angle);
    std::vector<CalVector> out(tree.at);
    moved = 0;
    for (int i = first; i < tree.end[first]; ++i) {
        const double px = tree.at[i].x - o.x, py = tree.at[i].y - o.y, pz = tree.at[i].z - o.z;
        const double dot = ax * px + ay * py + az * pz;
        // Rodrigues' rotation.
        const double rx = px * c + (ay * pz - az * py) * s + ax * dot * (1 - c) + o.x;
        const double ry = py * c + (az * px - ax * pz) * s + ay * dot * (1 - c) + o.y;
        const double rz = pz * c + (ax * py - ay * px) * s + az * dot * (1 - c) + o.z;
        out[i] = CalVector(float(rx), float(ry), float(rz));
        moved = std::max(moved, std::sqrt((out[i].x - rx) * (out[i].x - rx) + (out[i].y - ry) * (out[i].y - ry) +
                                          (out[i].z - rz) * (out[i].z - rz)));
    }
    return out;
}

class SpreadBoundTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (SpreadBound::useVectorBits(GetParam()) != GetParam()) GTEST_SKIP() << "no such vectors here";
    }
    void TearDown() override { SpreadBound::useVectorBits(512); }
};

// Random molecules and turns: the float score, summed row by row as the spread score sums it,
// never exceeds the ceiling, and the ceiling stays close enough to be of use.
TEST_P(SpreadBoundTest, CeilingHoldsTheStepsScore) {
    std::mt19937_64 random(41);
    int checked = 0;
    for (int m = 0; m < 60; ++m) {
        const int nodes = 20 + int(random() % 400);
        const Tree tree = randomTree(random, nodes);
        SpreadBound bound;
        bound.build(tree.parent, tree.end);
        std::vector<std::pair<int, int>> moves;
        for (int scan = 0; scan < 4; ++scan) {
            const int first = 1 + int(random() % (nodes - 1));
            if (tree.end[first] == first + 1) {
                // A childless atom belongs to its parent's group: no ceiling for its turn.
                EXPECT_FALSE(bound.begin(first, first + 1, 0, nodes, tree.at.data(), moves));
                continue;
            }
            const int rows = random() % 2 ? 0 : tree.parent[first];
            ASSERT_TRUE(bound.begin(first, tree.end[first], rows, tree.end[rows], tree.at.data(), moves));
            double moved = 0;
            const std::vector<CalVector> step = turned(tree, first, double(random() % 360) * 0.0174533, moved);
            const double same = bound.sameSide(1e-12, 2 * moved + 1e-9);
            const double across =
                bound.across(&step[first].x, &step[first].y, &step[first].z, sizeof(CalVector) / sizeof(float));
            float score = 0.0f;
            double real = 0.0;
            for (int r = rows; r < tree.end[rows]; ++r)
                for (int c = 0; c < nodes; ++c) {
                    score += exactDistance(step[r].x, step[r].y, step[r].z, step[c].x, step[c].y, step[c].z);
                    const double dx = double(step[r].x) - step[c].x, dy = double(step[r].y) - step[c].y,
                                 dz = double(step[r].z) - step[c].z;
                    real += std::sqrt(dx * dx + dy * dy + dz * dz);
                }
            // The groups' bound on its own, without the float sum's margin, and the rough one.
            EXPECT_LE(real, same + across) << "molecule " << m << ", scan " << scan;
            const double rough = bound.across(&step[first].x, &step[first].y, &step[first].z,
                                              sizeof(CalVector) / sizeof(float), true);
            EXPECT_LE(real, same + rough) << "molecule " << m << ", scan " << scan << ", rough";
            const double ceiling = SpreadBound::ceiling(same + across, double(tree.end[rows] - rows) * nodes);
            EXPECT_LE(double(score), ceiling) << "molecule " << m << ", scan " << scan;
            EXPECT_LT(ceiling, 1.05 * score + 100.0) << "molecule " << m << ", scan " << scan;
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);
}

// A settled molecule turned and turned back is bounded from what moved only: the pairs of
// unmoved groups are kept from before.
TEST_P(SpreadBoundTest, MovedSubtreesAreTakenUp) {
    std::mt19937_64 random(42);
    Tree tree = randomTree(random, 300);
    SpreadBound bound;
    bound.build(tree.parent, tree.end);
    std::vector<std::pair<int, int>> moves;
    for (int scan = 0; scan < 40; ++scan) {
        int first = 1 + int(random() % 299);
        while (tree.end[first] == first + 1) first = tree.parent[first];
        if (first == 0) continue;
        // Settle a turn of some other subtree, as a chosen step does, and log it.
        int other = 1 + int(random() % 299);
        while (tree.end[other] == other + 1) other = tree.parent[other];
        if (other != 0) {
            double moved = 0;
            tree.at = turned(tree, other, 1.0, moved);
            moves.push_back({other, tree.end[other]});
        }
        ASSERT_TRUE(bound.begin(first, tree.end[first], 0, 300, tree.at.data(), moves));
        const double ceiling =
            SpreadBound::ceiling(bound.sameSide(0, 0) + bound.across(&tree.at[first].x, &tree.at[first].y,
                                                                     &tree.at[first].z, 3),
                                 300.0 * 300.0);
        float score = 0.0f;
        for (int r = 0; r < 300; ++r)
            for (int c = 0; c < 300; ++c)
                score += exactDistance(tree.at[r].x, tree.at[r].y, tree.at[r].z, tree.at[c].x, tree.at[c].y,
                                       tree.at[c].z);
        EXPECT_LE(double(score), ceiling) << "scan " << scan;
    }
}

// Two members either side of a link, at rho across it, seen from an atom at distance apart:
// their distances exceed apart by a second-order amount that the bound must carry, and close
// up the triangle's bound takes over.
TEST_P(SpreadBoundTest, PairsOffTheLineAreCovered) {
    struct Case {
        float apart, rho;
    };
    for (const Case& c : {Case{10.0f, 1.0f}, Case{3.0f, 1.0f}, Case{40.0f, 3.0f}, Case{1.2f, 1.0f}, Case{0.5f, 1.5f}}) {
        // 0 is the root, 1 the turned atom with two childless atoms beside it.
        const std::vector<int> parent{-1, 0, 1, 1}, end{4, 4, 3, 4};
        const std::vector<CalVector> at{CalVector(0, 0, 0), CalVector(c.apart, 0, 0), CalVector(c.apart, c.rho, 0),
                                        CalVector(c.apart, -c.rho, 0)};
        SpreadBound bound;
        bound.build(parent, end);
        ASSERT_TRUE(bound.begin(1, 4, 0, 4, at.data(), {}));
        const double side = std::sqrt(double(c.apart) * c.apart + double(c.rho) * c.rho);
        const double real = 2 * (c.apart + 2 * side);
        for (const bool rough : {false, true})
            EXPECT_LE(real, bound.across(&at[1].x, &at[1].y, &at[1].z, 3, rough))
                << c.apart << ", " << c.rho << (rough ? ", rough" : "");
    }
}

INSTANTIATE_TEST_SUITE_P(Loops, SpreadBoundTest, ::testing::Values(512, 256, 0), [](const auto& info) {
    return info.param == 512 ? "widest" : info.param == 256 ? "wide" : "plain";
});

// Runs of terms that round the float sum up by all but a sliver of half a unit each time,
// the worst a sum can drift, and runs of ordinary terms: the ceiling holds them all.
TEST(SpreadBoundCeiling, HoldsTheWorstRounding) {
    struct Case {
        float start;  // the first term
        int terms;
        bool worst;
    };
    std::mt19937_64 random(43);
    for (const Case& c : {Case{1.0f, 1000, true}, Case{300.0f, 262144, true}, Case{0.001f, 50000, true},
                          Case{1e6f, 100000, true}, Case{300.0f, 262144, false}, Case{2.5f, 7000, false}}) {
        float sum = 0.0f;
        double real = 0.0;
        std::uniform_real_distribution<float> spread(0.0f, 2.0f * c.start);
        for (int i = 0; i < c.terms; ++i) {
            float term = c.worst ? c.start : spread(random);
            if (c.worst && sum > 0.0f) {
                // Just over half a unit of the sum past a whole number of units.
                const float unit = std::nextafter(sum, INFINITY) - sum;
                term = std::floor(c.start / unit) * unit + unit * 0.5f * (1.0f + 0x1p-10f);
            }
            sum += term;
            real += term;
        }
        EXPECT_LE(double(sum), SpreadBound::ceiling(real, c.terms)) << c.start << ", " << c.terms;
    }
}

}  // namespace

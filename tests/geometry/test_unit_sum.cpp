// Sums of distances taken a block at a time must be the bits of adding the exact terms one by
// one, wherever the sum starts, whatever the terms, on every kernel.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "maths/ExactDistance.h"
#include "maths/UnitSum.h"

namespace {

struct Columns {
    std::vector<float> x, y, z;
    void add(float px, float py, float pz) {
        x.push_back(px);
        y.push_back(py);
        z.push_back(pz);
    }
    int size() const { return static_cast<int>(x.size()); }
};

float oneByOne(float sum, const float* p, const Columns& c) {
    for (int i = 0; i < c.size(); ++i) sum += exactDistance(p[0], p[1], p[2], c.x[i], c.y[i], c.z[i]);
    return sum;
}

bool sameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// Every kernel the processor has: 512-bit, 256-bit and plain.
class UnitSum : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (unitsum::useVectorBits(GetParam()) != GetParam()) GTEST_SKIP() << "no such vectors here";
    }
    void TearDown() override { unitsum::useVectorBits(512); }

    // Adds the columns both ways, also through units counted beforehand as a shared row does.
    void expectSame(float start, const float* p, const Columns& c, const char* what) {
        const float expected = oneByOne(start, p, c);
        float sum = start;
        unitsum::addDistances(sum, p[0], p[1], p[2], c.x.data(), c.y.data(), c.z.data(), c.size());
        EXPECT_TRUE(sameBits(sum, expected)) << what << ": start " << start << ", " << c.size() << " columns: " << sum
                                             << " instead of " << expected;
        const float scale = unitsum::unitScale(start);
        if (scale == 0.0f) return;
        double counted[unitsum::MaxBlocks];
        unitsum::countBlocks(scale, p[0], p[1], p[2], c.x.data(), c.y.data(), c.z.data(),
                             std::min(c.size(), unitsum::MaxBlocks * unitsum::BlockColumns), counted);
        float shared = start;
        unitsum::addDistances(shared, p[0], p[1], p[2], c.x.data(), c.y.data(), c.z.data(), c.size(), counted, scale);
        EXPECT_TRUE(sameBits(shared, expected)) << what << " (counted): start " << start << ": " << shared
                                                << " instead of " << expected;
    }
};

TEST_P(UnitSum, RandomMoleculesFromAnyStart) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int trial = 0; trial < 400; ++trial) {
        // Molecules from a few ångström to a few hundred across, runs across several spans.
        const float size = 2.0f + 400.0f * unit(random) * unit(random);
        Columns c;
        const int count = 1 + static_cast<int>(unit(random) * 700.0f);
        for (int i = 0; i < count; ++i) c.add(size * unit(random), size * unit(random), size * unit(random));
        const float p[3] = {size * unit(random), size * unit(random), size * unit(random)};
        // From nothing, from small sums, from anywhere, and just below a binade's end.
        const float starts[] = {0.0f, 100.0f * unit(random), std::ldexp(1.0f + unit(random), 13 + trial % 12),
                                std::nextafter(std::ldexp(1.0f, 14 + trial % 10), 0.0f) - 3.0f * size};
        for (float start : starts) expectSame(start, p, c, "random");
    }
}

TEST_P(UnitSum, TiesFollowTheLastBitOfTheSum) {
    // At 2^23 the unit is 1 and distances of n + 1/2 along an axis are exact: every term is a
    // tie, and which way it goes depends on the sum's last bit.
    Columns c;
    for (int i = 0; i < 150; ++i) c.add(0.5f + float(i % 9) + (i % 3 == 0 ? 0.0f : 0.25f), 0.0f, 0.0f);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    for (float start : {0x1p23f, 0x1p23f + 1.0f, 0x1p23f + 2.0f, 0x1p20f, 0x1p20f + 0.125f, 0x1p21f + 0.25f})
        expectSame(start, origin, c, "ties");
}

TEST_P(UnitSum, SumsThatLeaveTheirBinade) {
    // Long runs of long distances from just below 2^k cross it, some several times.
    Columns c;
    for (int i = 0; i < 512; ++i) c.add(float(i) * 3.7f, 40.0f, float(i % 17));
    const float p[3] = {-50.0f, 0.0f, 0.0f};
    for (int e = 13; e <= 24; ++e)
        for (float below : {0.0f, 1.0f, 1000.0f, 100000.0f})
            expectSame(std::max(8192.0f, std::ldexp(1.0f, e) - below), p, c, "binade");
}

TEST_P(UnitSum, TermsThatAreNotOrdinaryNumbers) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float p[3] = {1.0f, 2.0f, 3.0f};
    struct Case {
        const char* what;
        float x, y, z;
    };
    const Case cases[] = {{"the same point", 1.0f, 2.0f, 3.0f},   {"a tiny distance", 1.0f, 2.0f, 3.0000002f},
                          {"far away", 3e18f, 0.0f, 0.0f},         {"beyond float squares", 1e30f, 1e30f, 0.0f},
                          {"an infinite coordinate", inf, 0.0f, 0.0f}, {"not a number", nan, 0.0f, 0.0f}};
    for (const Case& k : cases) {
        Columns c;
        for (int i = 0; i < 70; ++i) c.add(5.0f + float(i), 6.0f, 7.0f);
        c.x[33] = k.x;
        c.y[33] = k.y;
        c.z[33] = k.z;
        for (float start : {0.0f, 9000.0f, 3e6f}) {
            const float expected = oneByOne(start, p, c);
            float sum = start;
            unitsum::addDistances(sum, p[0], p[1], p[2], c.x.data(), c.y.data(), c.z.data(), c.size());
            if (std::isnan(expected)) {
                EXPECT_TRUE(std::isnan(sum)) << k.what;
            } else {
                EXPECT_TRUE(sameBits(sum, expected)) << k.what << ": " << sum << " instead of " << expected;
            }
        }
    }
}

TEST_P(UnitSum, ShortRowsOfEveryKind) {
    // Rows of one vector or a little more take a shorter way through the kernels: every kind
    // of term, at every place, in rows of 1 to 17 columns.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    struct Case {
        const char* what;
        float x, y, z;
        bool counted;  // whether a count of the row at unit 1 can stand
    };
    const Case cases[] = {{"ordinary", 7.3f, 2.0f, 1.0f, true},
                          {"a tie", 6.5f, 0.0f, 0.0f, false},
                          {"far away", 3e18f, 0.0f, 0.0f, false},
                          {"not a number", nan, 0.0f, 0.0f, false}};
    for (const Case& k : cases) {
        for (int count = 1; count <= 17; ++count) {
            for (int at = 0; at < count; at += std::max(1, count / 3)) {
                Columns c;
                for (int i = 0; i < count; ++i) c.add(3.0f + 1.7f * float(i), 0.6f * float(i % 5), 1.0f);
                c.x[at] = k.x;
                c.y[at] = k.y;
                c.z[at] = k.z;
                double units[1];
                const double all = unitsum::countAll(1.0f, origin[0], origin[1], origin[2], c.x.data(), c.y.data(),
                                                     c.z.data(), count, units);
                if (!k.counted) {
                    EXPECT_EQ(all, -1.0) << k.what << " at " << at << " of " << count;
                }
                for (float start : {0x1p23f, 0x1p23f + 1.0f, 3e6f}) {
                    const float expected = oneByOne(start, origin, c);
                    float sum = start;
                    unitsum::addDistances(sum, 0.0f, 0.0f, 0.0f, c.x.data(), c.y.data(), c.z.data(), count);
                    if (std::isnan(expected)) {
                        EXPECT_TRUE(std::isnan(sum)) << k.what;
                        continue;
                    }
                    EXPECT_TRUE(sameBits(sum, expected)) << k.what << " at " << at << " of " << count << ", start "
                                                         << start << ": " << sum << " instead of " << expected;
                }
            }
        }
    }
}

TEST_P(UnitSum, SharedCountsServeNearbyPositions) {
    // Sums whose positions are the given ones stretched and jittered, as turned copies of a
    // molecule are: counted once from the given positions within the bounds, then completed
    // from each sum's own, they must be the bits of the sums' own one-by-one adding.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int listedTrials = 0, countedTrials = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const float size = 5.0f + 200.0f * unit(random);
        const int count = 1 + static_cast<int>(unit(random) * 600.0f);
        const double stretch = trial % 3 == 0 ? 0.0 : 1e-6 * unit(random);
        const double jitter = trial % 4 == 0 ? 0.0 : 1e-3 * unit(random) * unit(random);
        Columns given, own;
        double stray = 0.0;
        auto place = [&](Columns& g, Columns& o) {
            const float p[3] = {size * unit(random), size * unit(random), size * unit(random)};
            float q[3];
            double off = 0.0;
            for (int axis = 0; axis < 3; ++axis) {
                q[axis] = static_cast<float>(p[axis] * (1.0 + stretch) + jitter * (2.0 * unit(random) - 1.0));
                const double d = q[axis] - p[axis] * (1.0 + stretch);
                off += d * d;
            }
            g.add(p[0], p[1], p[2]);
            o.add(q[0], q[1], q[2]);
            return std::sqrt(off);
        };
        Columns point, ownPoint;
        const double pointStray = place(point, ownPoint);
        for (int i = 0; i < count; ++i) stray = std::max(stray, place(given, own));
        const float absolute = static_cast<float>((pointStray + stray) * (1.0 + 1e-9));
        const float relative = static_cast<float>(stretch * (1.0 + 1e-9));
        const float p[3] = {point.x[0], point.y[0], point.z[0]};
        const float q[3] = {ownPoint.x[0], ownPoint.y[0], ownPoint.z[0]};
        for (float start : {std::ldexp(1.0f + unit(random), 17 + trial % 7), std::ldexp(1.0f, 18 + trial % 6) - 1.0f}) {
            const float scale = unitsum::unitScale(start);
            ASSERT_NE(scale, 0.0f) << "a sum too small to be counted: " << start;
            std::vector<double> units(count / unitsum::BlockColumns + 1);
            std::vector<int> doubtful(count);
            int listed = 0;
            const double shared = unitsum::countShared(scale, relative, absolute, p[0], p[1], p[2], given.x.data(),
                                                       given.y.data(), given.z.data(), count, units.data(),
                                                       doubtful.data(), &listed);
            const double extra = unitsum::doubtfulUnits(scale, q[0], q[1], q[2], own.x.data(), own.y.data(),
                                                        own.z.data(), doubtful.data(), listed);
            unitsum::addDoubtful(scale, q[0], q[1], q[2], own.x.data(), own.y.data(), own.z.data(), doubtful.data(),
                                 listed, units.data());
            listedTrials += listed > 0;
            const float expected = oneByOne(start, q, own);
            // The whole count, where it keeps the sum in its binade, and block by block.
            float whole = start;
            if (shared >= 0.0 && extra >= 0.0 && unitsum::addUnits(whole, scale, shared + extra)) {
                ++countedTrials;
                EXPECT_TRUE(sameBits(whole, expected)) << "trial " << trial << ": " << whole << " instead of "
                                                       << expected;
            }
            float blocks = start;
            unitsum::addDistances(blocks, q[0], q[1], q[2], own.x.data(), own.y.data(), own.z.data(), count,
                                  units.data(), scale);
            EXPECT_TRUE(sameBits(blocks, expected)) << "trial " << trial << " by blocks: " << blocks
                                                    << " instead of " << expected;
        }
    }
    // Both ways of completing a count ran.
    EXPECT_GT(listedTrials, 50);
    EXPECT_GT(countedTrials, 50);
}

INSTANTIATE_TEST_SUITE_P(Kernels, UnitSum, ::testing::Values(512, 256, 0), [](const ::testing::TestParamInfo<int>& info) {
    return info.param == 512 ? "Widest" : info.param == 256 ? "Wide" : "Plain";
});

}  // namespace

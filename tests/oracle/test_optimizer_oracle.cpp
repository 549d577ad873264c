// The fast optimiser pass against the reference on random edit sequences: every pass of
// every edit must leave every atom's rotation and position exactly as the reference does.
#include <gtest/gtest.h>

#include <cstdio>

#include "geometry/UnitSum.h"
#include "tests/oracle/EditCorpus.h"

TEST(OptimizerOracle, RandomEditSequencesMatchBitForBit) {
    const CorpusResult result = runEditCorpus(18, 150, 50, 50);
    EXPECT_EQ(result.mismatches, 0) << result.firstMismatch;
    // The wrap must have seen the edits' passes, or nothing was compared.
    EXPECT_GT(result.passes, result.molecules * 10);
    EXPECT_GT(result.longScans, 0) << "no scan in 180 steps was compared";
    RecordProperty("passes", static_cast<int>(result.passes));
    std::printf("%ld molecules, %ld edits, %ld passes compared over %ld atoms, %ld scans in 180 steps\n",
                result.molecules, result.edits, result.passes, result.atomsCompared, result.longScans);
}

// Molecules large enough that the spread sums are taken a block of terms at a time, on the
// wide kernels and on the plain ones.
TEST(OptimizerOracle, LargeMoleculesMatchBitForBitOnEitherKernel) {
    for (const bool wide : {true, false}) {
        unitsum::useWideVectors(wide);
        const CorpusResult result = runGrownCorpus(wide ? 19 : 20, 1, 120, 20);
        unitsum::useWideVectors(true);
        EXPECT_EQ(result.mismatches, 0) << (wide ? "wide: " : "plain: ") << result.firstMismatch;
        EXPECT_GT(result.atomsCompared, result.passes * 100) << "the molecules did not grow";
        std::printf("%s: %ld passes compared over %ld atoms\n", wide ? "wide" : "plain", result.passes,
                    result.atomsCompared);
    }
}

// The fast optimiser pass against the reference on random edit sequences: every pass of
// every edit must leave every atom's rotation and position exactly as the reference does.
#include <gtest/gtest.h>

#include <cstdio>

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

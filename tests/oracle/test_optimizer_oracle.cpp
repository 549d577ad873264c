// The fast optimiser pass against the reference on random edit sequences: every pass of
// every edit must leave every atom's rotation and position exactly as the reference does.
#include <gtest/gtest.h>

#include <cstdio>

#include "geometry/ScanFrame.h"
#include "maths/UnitSum.h"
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
// kernels of every width the processor has, with the turned columns counted once for all lanes and
// lane by lane.
TEST(OptimizerOracle, LargeMoleculesMatchBitForBitOnEitherKernel) {
    struct Way {
        const char* name;
        int bits;
        bool shared;
        unsigned seed;
    };
    for (const Way& way : {Way{"widest", 512, true, 22}, Way{"wide", 256, true, 19}, Way{"plain", 0, true, 20},
                           Way{"wide, lane by lane", 256, false, 21}}) {
        if (unitsum::useVectorBits(way.bits) != way.bits) continue;
        ScanFrame::shareTurnedColumns(way.shared);
        const CorpusResult result = runGrownCorpus(way.seed, 1, 120, 20);
        unitsum::useVectorBits(512);
        ScanFrame::shareTurnedColumns(true);
        EXPECT_EQ(result.mismatches, 0) << way.name << ": " << result.firstMismatch;
        EXPECT_GT(result.atomsCompared, result.passes * 100) << "the molecules did not grow";
        std::printf("%s: %ld passes compared over %ld atoms\n", way.name, result.passes, result.atomsCompared);
    }
}

// Every step's score of a scan, not only the turn it chooses: a count off by one unit in any
// lane shows here even where it would not change a turn.
TEST(OptimizerOracle, ScanScoresAreTheStepByStepScores) {
    for (const bool chain : {false, true}) {
        const ScanScoreResult result = runScanScores(chain ? 24 : 23, chain ? 1 : 4, chain ? 420 : 150, 40, chain);
        EXPECT_EQ(result.mismatches, 0) << (chain ? "chain: " : "random: ") << result.firstMismatch;
        EXPECT_GE(result.scans, 40);
        // Large enough that the turned rows are counted a block at a time.
        EXPECT_GT(result.largest, 65536.0f);
        std::printf("%s: %ld molecules, %ld scans, %ld step scores compared, largest %g\n",
                    chain ? "chain" : "random", result.molecules, result.scans, result.scores, result.largest);
    }
}

// Scans given a floor, as a pass gives its best score so far: the steps left unsummed must lie
// below it, and every other score is still the step-by-step bits.
TEST(OptimizerOracle, StepsAreSkippedOnlyBelowTheFloor) {
    for (const bool chain : {false, true}) {
        const ScanScoreResult result =
            runScanScores(chain ? 26 : 25, chain ? 1 : 3, chain ? 420 : 260, 40, chain, true);
        EXPECT_EQ(result.mismatches, 0) << (chain ? "chain: " : "random: ") << result.firstMismatch;
        EXPECT_GT(result.skipped, 0) << "no step was shown to lie below its floor";
        std::printf("%s: %ld scans, %ld step scores, %ld left unsummed below the floor\n", chain ? "chain" : "random",
                    result.scans, result.scores, result.skipped);
    }
}

// Passes over molecules large enough that steps are skipped, against the reference, with and
// without skipping.
TEST(OptimizerOracle, PassesThatSkipStepsMatchBitForBit) {
    for (const bool skip : {true, false}) {
        ScanFrame::skipUnreachable(skip);
        const CorpusResult result = runGrownCorpus(skip ? 27 : 28, 1, 220, 6);
        ScanFrame::skipUnreachable(true);
        EXPECT_EQ(result.mismatches, 0) << (skip ? "skipping: " : "summing all: ") << result.firstMismatch;
        EXPECT_GT(result.atomsCompared, result.passes * 200) << "the molecules did not grow";
        std::printf("%s: %ld passes compared over %ld atoms\n", skip ? "skipping" : "summing all", result.passes,
                    result.atomsCompared);
    }
}

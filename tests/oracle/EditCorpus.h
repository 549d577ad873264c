// Random edit sequences checked pass by pass against the reference optimiser.
//
// The test binaries are linked with optimizeStructure wrapped (-Wl,--wrap): every pass any
// edit starts is run twice on the same molecule, first by the reference from a snapshot of
// the tree, then by the fast pass, and the two results are compared bit for bit.
#pragma once

#include <cstdint>
#include <string>

struct CorpusResult {
    long molecules = 0;
    long edits = 0;
    long passes = 0;       // passes compared
    long atomsCompared = 0;
    long longScans = 0;    // atoms that a compared pass turns in 180 steps
    long mismatches = 0;   // passes whose results differ in any bit
    std::string firstMismatch;
};

// Builds `molecules` molecules of up to maxAtoms atoms from `seed`, each by `edits` random
// edits: chains and branches of H, C, N, O, F, P, S, Fe and Cu, rings of 3 to 6 on chains and on rings
// (fused), link orders, charges, hand-turned links, "optimize", deletions.
CorpusResult runEditCorpus(std::uint64_t seed, int molecules, int edits, int maxAtoms);

// Grows `molecules` molecules to about `atoms` atoms without comparing, then compares the
// passes of `edits` random edits on each: sums far larger than the small corpus reaches.
CorpusResult runGrownCorpus(std::uint64_t seed, int molecules, int atoms, int edits);

struct ScanScoreResult {
    long molecules = 0;
    long scans = 0;
    long scores = 0;      // step scores compared
    float largest = 0.0f;  // the largest score seen
    long mismatches = 0;  // step scores or rotations that differ in any bit
    long skipped = 0;     // steps rightly left unsummed below their floor
    std::string firstMismatch;
};

// Grows `molecules` molecules to about `atoms` atoms (at random, or as an alkane chain), then
// scores `scans` random scans on each with the pass's frame and step by step with the
// reference's world refresh and score: every step's score must be the same bits. Floored,
// each scan is given one of its own scores as floor: a step below it may be left unsummed,
// every other must still be the same bits.
ScanScoreResult runScanScores(std::uint64_t seed, int molecules, int atoms, int scans, bool chain,
                              bool floored = false);

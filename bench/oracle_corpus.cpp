// The oracle comparison at length: oracle_corpus [MOLECULES [EDITS [MAX_ATOMS [SEED]]]]
// (default 3000 molecules of 80 edits, up to 120 atoms, seed 1). Exit status 1 when any
// pass of the fast optimiser differs from the reference in any bit.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "tests/oracle/EditCorpus.h"

int main(int argc, char** argv) {
    const auto number = [&](int i, long fallback) { return argc > i ? std::strtol(argv[i], nullptr, 10) : fallback; };
    const int molecules = static_cast<int>(number(1, 3000));
    const int edits = static_cast<int>(number(2, 80));
    const int maxAtoms = static_cast<int>(number(3, 120));
    const auto seed = static_cast<std::uint64_t>(number(4, 1));
    const auto start = std::chrono::steady_clock::now();
    const CorpusResult result = runEditCorpus(seed, molecules, edits, maxAtoms);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%ld molecules, %ld edits, %ld passes compared over %ld atoms (%ld scans in 180 steps), %ld differing, "
                "%.1f s\n",
                result.molecules, result.edits, result.passes, result.atomsCompared, result.longScans,
                result.mismatches, seconds);
    if (result.mismatches) std::printf("first difference: %s\n", result.firstMismatch.c_str());
    return result.mismatches ? 1 : 0;
}

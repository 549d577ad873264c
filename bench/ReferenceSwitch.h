// Chooses which optimiser pass the edits run: bench_optimizer is linked with
// optimizeStructure wrapped, so that the same additions and loads can be timed with the
// reference pass and with the fast one in the same run.
#pragma once

extern bool useReferenceOptimizer;

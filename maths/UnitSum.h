// A float sum of distances taken a block of terms at a time, with the bits of adding them one
// by one. While a growing sum stays within one binade [2^e, 2^(e+1)), adding d gives
// sum + round(d / u) * u, u being the sum's unit in the last place: the terms of a block add
// whole units, which can be counted in any order. Only a tie (d / u exactly half way) hangs on
// the sum itself, and a block that leaves the binade changes u; such a block is added term by
// term.
//
// The distances are estimated in single precision, whose error is bounded; a term is
// computed exactly (|a - b| with float differences, squares summed in double, the root
// rounded to float) only when the bound leaves its unit in doubt.
#pragma once

namespace unitsum {

constexpr int BlockColumns = 64;
// The blocks of one count: columns beyond are counted in further calls.
constexpr int MaxBlocks = 8;

// The unit count scale 1/u of sum, a power of two; 0 where blocks are not counted (the sum
// still so small that many estimates would be in doubt, or not a number).
float unitScale(float sum);

// Counts, at scale, the units of the distances from (px, py, pz) to (x[c], y[c], z[c]) for
// c in [0, count): units[b] for the block of columns from b * BlockColumns, or -1 for a block
// to be added term by term.
void countBlocks(float scale, float px, float py, float pz, const float* x, const float* y, const float* z,
                 int count, double* units);

// Counts as countBlocks does, all of count (any length) when units holds a block each, and
// returns the whole count, or -1 if some block is to be added term by term.
double countAll(float scale, float px, float py, float pz, const float* x, const float* y, const float* z, int count,
                double* units);

// Counts as countAll does, for a row whose every sum takes these columns from positions of
// its own that are known only nearly: the real distance between a sum's own positions lies
// within relative (a fraction) and absolute (a length) of the real distance between the
// positions given.
// A term whose units are then in doubt is left out of units and listed in doubtful (its
// column; room for count of them), how many in listed. Returns the count of the terms not
// listed, or -1 if some block is to be added term by term.
double countShared(float scale, float relative, float absolute, float px, float py, float pz, const float* x,
                   const float* y, const float* z, int count, double* units, int* doubtful, int* listed);

// The exact units of the listed columns from one sum's own positions, -1 if one is a tie.
double doubtfulUnits(float scale, float px, float py, float pz, const float* x, const float* y, const float* z,
                     const int* doubtful, int listed);

// Adds those to units (a copy of countShared's), block by block; a tie makes its block -1.
void addDoubtful(float scale, float px, float py, float pz, const float* x, const float* y, const float* z,
                 const int* doubtful, int listed, double* units);

// Adds units at scale (the sum's own) to sum, if that keeps sum within its binade; false,
// sum untouched, if not.
bool addUnits(float& sum, float scale, double units);

// Adds the distances from (px, py, pz) to the columns [0, count) to sum, as adding them one by
// one in column order would. counted, if not null, holds countBlocks' units at countedScale
// for the first MaxBlocks * BlockColumns of these columns (shared by sums that start alike);
// otherwise the blocks are counted here.
void addDistances(float& sum, float px, float py, float pz, const float* x, const float* y, const float* z, int count,
                  const double* counted = nullptr, float countedScale = 0.0f);

// The exact distances from (px, py, pz) to the columns [0, count), for sums taken term by term.
void exactDistances(float px, float py, float pz, const float* x, const float* y, const float* z, float* out,
                    int count);

// The kernels on vectors of at most bits (512, 256, or 0 for the plain ones) that the
// processor has serve; the widest by default (the tests take each). Returns the width in use.
int useVectorBits(int bits);

}  // namespace unitsum

// The vector width the kernels of the spread sums and their ceilings run at, chosen once for
// both from what the processor has.
#pragma once

// The widest vectors of at most bits that this processor runs the kernels on: 512 with
// AVX-512F, 256 with AVX2 and FMA, else 0 (the plain loops).
int vectorBitsUpTo(int bits);

#include "maths/VectorWidth.h"

int vectorBitsUpTo(int bits) {
#if defined(__x86_64__)
    // Asked for by the kernels' own start-up values too, hence the explicit set-up.
    static const int widest = [] {
        __builtin_cpu_init();
        if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return 0;
        return __builtin_cpu_supports("avx512f") ? 512 : 256;
    }();
    return bits >= 512 ? widest : bits >= 256 ? (widest >= 256 ? 256 : 0) : 0;
#else
    (void)bits;
    return 0;
#endif
}

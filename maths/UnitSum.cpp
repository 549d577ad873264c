#include "maths/UnitSum.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "maths/ExactDistance.h"
#include "maths/VectorWidth.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace unitsum {
namespace {

// Below this, rows are added term by term, all lanes in step: measured faster than counting
// them (at such fine units many terms are in doubt, and a count's fixed cost tells on short
// rows).
constexpr float MinimumSum = 131072.0f;

// The estimate (squares summed in float, the root rounded) is within 3.5 * 2^-24 of the
// exact term, relative. Its units are taken at scale * (1 -+ Slope), which brackets the
// exact term's units with room for the rounding of that product; a term whose two roundings
// differ is in doubt.
constexpr float Slope = 0x1p-21f;

// Past this many units a term is left to the term by term sum: no block with it fits a binade.
constexpr float MaxTermUnits = 0x1p22f;

// x rounded to a whole number, half way to even, as the processor rounds; from 2^23 on every
// float is whole already.
inline float whole(float x) { return x < 0x1p23f ? (x + 0x1p23f) - 0x1p23f : x; }

// The exact term's units, or -1 for a tie (or anything not a number): then the sum's last bit
// decides.
inline double exactUnits(float scale, float px, float py, float pz, float x, float y, float z) {
    // A power-of-two scale keeps the product exact.
    const float units = exactDistance(px, py, pz, x, y, z) * scale;
    const float rounded = whole(units);
    return std::fabs(units - rounded) < 0.5f ? rounded : -1.0;
}

// The bracket of one count: an estimate d's units lie within [d * low - apart, d * high + apart].
struct Bracket {
    float scale, low, high, apart;
};

Bracket bracketOf(float scale, float relative, float absolute) {
    return {scale, scale * (1.0f - relative), scale * (1.0f + relative), absolute * scale};
}

// A doubtful term is computed exactly, or, where the exact term must come from each sum's own
// positions, listed for them.
enum class Doubt { Exact, Listed };

// One term in plain scalar arithmetic: its units, -1 for the term by term sum, or -2 for a
// listed doubtful term.
template <Doubt Mode>
inline double termUnits(const Bracket& k, float px, float py, float pz, float x, float y, float z) {
    const float dx = px - x, dy = py - y, dz = pz - z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(d * k.high + k.apart < MaxTermUnits)) return -1.0;
    const float below = whole(d * k.low - k.apart);
    if (below == whole(d * k.high + k.apart)) return below;
    if constexpr (Mode == Doubt::Listed) return -2.0;
    return exactUnits(k.scale, px, py, pz, x, y, z);
}

// The kernels fill units, a block each, list the doubtful columns in Listed mode, and return
// the whole count, or -1 if some block is to be added term by term.
template <Doubt Mode>
double countNarrow(const Bracket& k, float px, float py, float pz, const float* x, const float* y, const float* z,
                   int count, double* units, int* doubtful, int* listedOut) {
    int listed = 0;
    double all = 0.0;
    for (int b = 0; b * BlockColumns < count; ++b) {
        const int from = b * BlockColumns, to = std::min(count, from + BlockColumns);
        double sum = 0.0;
        for (int c = from; c < to && sum >= 0.0; ++c) {
            const double term = termUnits<Mode>(k, px, py, pz, x[c], y[c], z[c]);
            if (term == -2.0) {
                doubtful[listed++] = c;
                continue;
            }
            sum = term < 0.0 ? -1.0 : sum + term;
        }
        units[b] = sum;
        all = sum < 0.0 || all < 0.0 ? -1.0 : all + sum;
    }
    if constexpr (Mode == Doubt::Listed) *listedOut = listed;
    return all;
}

// The doubtful terms of the vector from column c (the bits of doubt; lo their lower
// roundings, already in the count): computed exactly, the count corrected in sum, or listed.
// False on a tie.
template <Doubt Mode>
inline bool settleDoubts(const Bracket& k, float px, float py, float pz, const float* x, const float* y,
                         const float* z, int c, unsigned doubt, const std::int32_t* lo, double& sum, int* doubtful,
                         int& listed) {
    for (; doubt != 0; doubt &= doubt - 1) {
        const int j = __builtin_ctz(doubt);
        if constexpr (Mode == Doubt::Listed) {
            doubtful[listed++] = c + j;
            sum -= lo[j];
            continue;
        }
        const double term = exactUnits(k.scale, px, py, pz, x[c + j], y[c + j], z[c + j]);
        if (term < 0.0) return false;
        sum += term - lo[j];
    }
    return true;
}

// The width of the kernels in use: 0 (the plain ones) wherever there are no vector ones.
int vectorBits = vectorBitsUpTo(512);

#if defined(__x86_64__)
struct Wide {
    __m256 x, y, z, low, high, below, above;
    __m256i lane;
};

// Eight columns from c (count - c of them if fewer): the estimate's units rounded at both
// ends of the bracket, zero past count. Converted with the processor's rounding, half way to
// even; a term past 2^31 units or not a number converts to 0x80000000.
template <bool Tail>
__attribute__((target("avx2,fma"), always_inline)) inline void estimate8(const Wide& w, const float* x,
                                                                         const float* y, const float* z, int c,
                                                                         int count, __m256i& below, __m256i& above) {
    __m256 dx, dy, dz;
    __m256i mask;
    if constexpr (Tail) {
        mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - c), w.lane);
        dx = _mm256_sub_ps(w.x, _mm256_maskload_ps(x + c, mask));
        dy = _mm256_sub_ps(w.y, _mm256_maskload_ps(y + c, mask));
        dz = _mm256_sub_ps(w.z, _mm256_maskload_ps(z + c, mask));
    } else {
        dx = _mm256_sub_ps(w.x, _mm256_loadu_ps(x + c));
        dy = _mm256_sub_ps(w.y, _mm256_loadu_ps(y + c));
        dz = _mm256_sub_ps(w.z, _mm256_loadu_ps(z + c));
    }
    const __m256 squares = _mm256_fmadd_ps(dz, dz, _mm256_fmadd_ps(dy, dy, _mm256_mul_ps(dx, dx)));
    __m256 d = _mm256_sqrt_ps(squares);
    below = _mm256_cvtps_epi32(_mm256_fmadd_ps(d, w.low, w.below));
    above = _mm256_cvtps_epi32(_mm256_fmadd_ps(d, w.high, w.above));
    if constexpr (Tail) {
        below = _mm256_and_si256(below, mask);
        above = _mm256_and_si256(above, mask);
    }
}

__attribute__((target("avx2"), always_inline)) inline std::int32_t laneSum(__m256i v) {
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4e));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xb1));
    return _mm_cvtsi128_si32(s);
}

template <Doubt Mode>
__attribute__((target("avx2,fma"))) double countWide(const Bracket& k, float px, float py, float pz, const float* x,
                                                     const float* y, const float* z, int count, double* units,
                                                     int* doubtful, int* listedOut) {
    Wide w;
    w.x = _mm256_set1_ps(px);
    w.y = _mm256_set1_ps(py);
    w.z = _mm256_set1_ps(pz);
    w.low = _mm256_set1_ps(k.low);
    w.high = _mm256_set1_ps(k.high);
    // A zero apart adds +0 or -0, which changes no product.
    w.below = _mm256_set1_ps(-k.apart);
    w.above = _mm256_set1_ps(k.apart);
    int listed = 0;
    // Whole blocks' counts, below 2^28 each: exact in a 64-bit sum; negative once one is not.
    std::int64_t all = 0;
    w.lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // Every term below 2^22 units (no bit above in any of them): 64 of them cannot overflow.
    const __m256i tooLarge = _mm256_set1_epi32(~(std::int32_t(MaxTermUnits) - 1));
    // A row of one vector, as many are, without the blocks' bookkeeping; one with a doubtful
    // or too large term goes the long way.
    if (count <= 8) {
        __m256i below, above;
        estimate8<true>(w, x, y, z, 0, count, below, above);
        const __m256i differ = _mm256_xor_si256(below, above);
        if (_mm256_testz_si256(differ, differ) && _mm256_testz_si256(above, tooLarge)) {
            if constexpr (Mode == Doubt::Listed) *listedOut = 0;
            units[0] = laneSum(below);
            return units[0];
        }
    }
    for (int b = 0; b * BlockColumns < count; ++b) {
        const int from = b * BlockColumns, to = std::min(count, from + BlockColumns);
        __m256i sumBelow = _mm256_setzero_si256(), sumAbove = _mm256_setzero_si256();
        __m256i bits = _mm256_setzero_si256();
        int c = from;
        for (; c + 8 <= to; c += 8) {
            __m256i below, above;
            estimate8<false>(w, x, y, z, c, to, below, above);
            sumBelow = _mm256_add_epi32(sumBelow, below);
            sumAbove = _mm256_add_epi32(sumAbove, above);
            bits = _mm256_or_si256(bits, above);
        }
        if (c < to) {
            __m256i below, above;
            estimate8<true>(w, x, y, z, c, to, below, above);
            sumBelow = _mm256_add_epi32(sumBelow, below);
            sumAbove = _mm256_add_epi32(sumAbove, above);
            bits = _mm256_or_si256(bits, above);
        }
        if (!_mm256_testz_si256(bits, tooLarge)) {
            units[b] = -1.0;
            all = INT64_MIN / 2;
            continue;
        }
        const __m256i differ = _mm256_xor_si256(sumBelow, sumAbove);
        if (_mm256_testz_si256(differ, differ)) {
            const std::int32_t block = laneSum(sumBelow);
            units[b] = block;
            all += block;
            continue;
        }
        // Some term's two roundings differ: again, the doubtful ones exactly.
        sumBelow = _mm256_setzero_si256();
        double sum = 0.0;
        bool tied = false;
        for (c = from; c < to && !tied; c += 8) {
            __m256i below, above;
            estimate8<true>(w, x, y, z, c, to, below, above);
            sumBelow = _mm256_add_epi32(sumBelow, below);
            int doubt = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(below, above))) ^ 0xff;
            if (doubt == 0) continue;
            alignas(32) std::int32_t lo[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(lo), below);
            tied = !settleDoubts<Mode>(k, px, py, pz, x, y, z, c, unsigned(doubt), lo, sum, doubtful, listed);
        }
        units[b] = tied ? -1.0 : sum + laneSum(sumBelow);
        all = tied ? INT64_MIN / 2 : all + std::int64_t(units[b]);
    }
    if constexpr (Mode == Doubt::Listed) *listedOut = listed;
    return all < 0 ? -1.0 : double(all);
}

// Sixteen columns from c, as estimate8 takes eight: only the columns before count are loaded,
// the others give zero units.
__attribute__((target("avx512f"), always_inline)) inline void estimate16(const __m512& px, const __m512& py,
                                                                         const __m512& pz, const __m512& low,
                                                                         const __m512& high, const __m512& apart,
                                                                         const float* x, const float* y,
                                                                         const float* z, __mmask16 mask,
                                                                         __m512i& below, __m512i& above) {
    const __m512 dx = _mm512_sub_ps(px, _mm512_maskz_loadu_ps(mask, x));
    const __m512 dy = _mm512_sub_ps(py, _mm512_maskz_loadu_ps(mask, y));
    const __m512 dz = _mm512_sub_ps(pz, _mm512_maskz_loadu_ps(mask, z));
    const __m512 squares = _mm512_fmadd_ps(dz, dz, _mm512_fmadd_ps(dy, dy, _mm512_mul_ps(dx, dx)));
    // The masked forms name every lane's source, which keeps the compiler from warning of
    // undefined ones.
    const __m512 d = _mm512_maskz_sqrt_ps(0xffff, squares);
    below = _mm512_maskz_cvtps_epi32(mask, _mm512_fmsub_ps(d, low, apart));
    above = _mm512_maskz_cvtps_epi32(mask, _mm512_fmadd_ps(d, high, apart));
}

__attribute__((target("avx512f"), always_inline)) inline std::int32_t laneSum16(__m512i v) {
    return laneSum(_mm256_add_epi32(_mm512_maskz_extracti64x4_epi64(0xff, v, 0), _mm512_maskz_extracti64x4_epi64(0xff, v, 1)));
}

inline __mmask16 firstColumns(int count) { return count >= 16 ? __mmask16(0xffff) : __mmask16((1u << count) - 1); }

// countWide on 512-bit vectors: the same bracket, so the very same counts.
template <Doubt Mode>
__attribute__((target("avx512f"))) double countWidest(const Bracket& k, float px, float py, float pz, const float* x,
                                                      const float* y, const float* z, int count, double* units,
                                                      int* doubtful, int* listedOut) {
    const __m512 wx = _mm512_set1_ps(px), wy = _mm512_set1_ps(py), wz = _mm512_set1_ps(pz);
    const __m512 low = _mm512_set1_ps(k.low), high = _mm512_set1_ps(k.high), apart = _mm512_set1_ps(k.apart);
    const __m512i tooLarge = _mm512_set1_epi32(~(std::int32_t(MaxTermUnits) - 1));
    // A row of one vector, as many are, without the blocks' bookkeeping; one with a doubtful
    // or too large term goes the long way.
    if (count <= 16) {
        __m512i below, above;
        estimate16(wx, wy, wz, low, high, apart, x, y, z, firstColumns(count), below, above);
        if (_mm512_cmpneq_epi32_mask(below, above) == 0 && _mm512_test_epi32_mask(above, tooLarge) == 0) {
            if constexpr (Mode == Doubt::Listed) *listedOut = 0;
            units[0] = laneSum16(below);
            return units[0];
        }
    }
    int listed = 0;
    std::int64_t all = 0;
    for (int b = 0; b * BlockColumns < count; ++b) {
        const int from = b * BlockColumns, to = std::min(count, from + BlockColumns);
        __m512i sumBelow = _mm512_setzero_si512(), sumAbove = _mm512_setzero_si512();
        __m512i bits = _mm512_setzero_si512();
        for (int c = from; c < to; c += 16) {
            __m512i below, above;
            estimate16(wx, wy, wz, low, high, apart, x + c, y + c, z + c, firstColumns(to - c), below, above);
            sumBelow = _mm512_add_epi32(sumBelow, below);
            sumAbove = _mm512_add_epi32(sumAbove, above);
            bits = _mm512_or_si512(bits, above);
        }
        if (_mm512_test_epi32_mask(bits, tooLarge) != 0) {
            units[b] = -1.0;
            all = INT64_MIN / 2;
            continue;
        }
        if (_mm512_cmpneq_epi32_mask(sumBelow, sumAbove) == 0) {
            const std::int32_t block = laneSum16(sumBelow);
            units[b] = block;
            all += block;
            continue;
        }
        // Some term's two roundings differ: again, the doubtful ones exactly.
        sumBelow = _mm512_setzero_si512();
        double sum = 0.0;
        bool tied = false;
        for (int c = from; c < to && !tied; c += 16) {
            __m512i below, above;
            estimate16(wx, wy, wz, low, high, apart, x + c, y + c, z + c, firstColumns(to - c), below, above);
            sumBelow = _mm512_add_epi32(sumBelow, below);
            unsigned doubt = _mm512_cmpneq_epi32_mask(below, above);
            if (doubt == 0) continue;
            alignas(64) std::int32_t lo[16];
            _mm512_store_si512(lo, below);
            tied = !settleDoubts<Mode>(k, px, py, pz, x, y, z, c, unsigned(doubt), lo, sum, doubtful, listed);
        }
        units[b] = tied ? -1.0 : sum + laneSum16(sumBelow);
        all = tied ? INT64_MIN / 2 : all + std::int64_t(units[b]);
    }
    if constexpr (Mode == Doubt::Listed) *listedOut = listed;
    return all < 0 ? -1.0 : double(all);
}
#endif

// The exact distances of a block, computed together so that they vectorise.
__attribute__((always_inline)) inline void exactRun(float px, float py, float pz, const float* __restrict x,
                                                    const float* __restrict y, const float* __restrict z,
                                                    float* __restrict out, int count) {
    for (int c = 0; c < count; ++c) out[c] = exactDistance(px, py, pz, x[c], y[c], z[c]);
}

void exactNarrow(float px, float py, float pz, const float* x, const float* y, const float* z, float* out, int count) {
    exactRun(px, py, pz, x, y, z, out, count);
}

#if defined(__x86_64__)
// Only the vector width is chosen, no fused operations: the same bits either way.
__attribute__((target("avx2"))) void exactWide(float px, float py, float pz, const float* x, const float* y,
                                               const float* z, float* out, int count) {
    exactRun(px, py, pz, x, y, z, out, count);
}
#endif

void addOneByOne(float& sum, float px, float py, float pz, const float* x, const float* y, const float* z, int count) {
    float terms[BlockColumns];
    exactDistances(px, py, pz, x, y, z, terms, count);
    for (int c = 0; c < count; ++c) sum += terms[c];
}

}  // namespace

void exactDistances(float px, float py, float pz, const float* x, const float* y, const float* z, float* out,
                    int count) {
#if defined(__x86_64__)
    if (vectorBits >= 256) {
        exactWide(px, py, pz, x, y, z, out, count);
        return;
    }
#endif
    exactNarrow(px, py, pz, x, y, z, out, count);
}

int useVectorBits(int bits) { return vectorBits = vectorBitsUpTo(bits); }

float unitScale(float sum) {
    if (!(sum >= MinimumSum) || !std::isfinite(sum)) return 0.0f;
    // sum = 1.f * 2^(exponent - 127): its unit is 2^(exponent - 150).
    const std::uint32_t exponent = (std::bit_cast<std::uint32_t>(sum) >> 23) & 0xff;
    return std::bit_cast<float>((277u - exponent) << 23);
}

namespace {

template <Doubt Mode>
double countWith(const Bracket& k, float px, float py, float pz, const float* x, const float* y, const float* z,
                 int count, double* units, int* doubtful, int* listed) {
    // The vector kernels' short way takes at least one column.
    if (count <= 0) {
        if constexpr (Mode == Doubt::Listed) *listed = 0;
        return 0.0;
    }
#if defined(__x86_64__)
    if (vectorBits == 512) return countWidest<Mode>(k, px, py, pz, x, y, z, count, units, doubtful, listed);
    if (vectorBits == 256) return countWide<Mode>(k, px, py, pz, x, y, z, count, units, doubtful, listed);
#endif
    return countNarrow<Mode>(k, px, py, pz, x, y, z, count, units, doubtful, listed);
}

}  // namespace

void countBlocks(float scale, float px, float py, float pz, const float* x, const float* y, const float* z,
                 int count, double* units) {
    countAll(scale, px, py, pz, x, y, z, count, units);
}

double countAll(float scale, float px, float py, float pz, const float* x, const float* y, const float* z, int count,
                double* units) {
    return countWith<Doubt::Exact>(bracketOf(scale, Slope, 0.0f), px, py, pz, x, y, z, count, units, nullptr, nullptr);
}

double countShared(float scale, float relative, float absolute, float px, float py, float pz, const float* x,
                   const float* y, const float* z, int count, double* units, int* doubtful, int* listed) {
    // The lane's own rounding (differences and root) is within the estimate's margin; a
    // quarter of it again covers the rounding of the bounds themselves.
    return countWith<Doubt::Listed>(bracketOf(scale, Slope * 1.25f + relative, absolute * (1.0f + 0x1p-20f)), px, py,
                                    pz, x, y, z, count, units, doubtful, listed);
}

double doubtfulUnits(float scale, float px, float py, float pz, const float* x, const float* y, const float* z,
                     const int* doubtful, int listed) {
    double all = 0.0;
    for (int i = 0; i < listed; ++i) {
        const int c = doubtful[i];
        const double term = exactUnits(scale, px, py, pz, x[c], y[c], z[c]);
        if (term < 0.0) return -1.0;
        all += term;
    }
    return all;
}

void addDoubtful(float scale, float px, float py, float pz, const float* x, const float* y, const float* z,
                 const int* doubtful, int listed, double* units) {
    for (int i = 0; i < listed; ++i) {
        const int c = doubtful[i];
        double& block = units[c / BlockColumns];
        if (block < 0.0) continue;
        const double term = exactUnits(scale, px, py, pz, x[c], y[c], z[c]);
        block = term < 0.0 ? -1.0 : block + term;
    }
}

bool addUnits(float& sum, float scale, double units) {
    // sum * scale is a whole number in [2^23, 2^24); the units must keep it below 2^24.
    const double end = double(sum) * scale + units;
    if (!(units >= 0.0 && end < 0x1p24)) return false;
    sum = static_cast<float>(end * (1.0 / scale));
    return true;
}

void addDistances(float& sum, float px, float py, float pz, const float* x, const float* y, const float* z, int count,
                  const double* counted, float countedScale) {
    constexpr int Span = MaxBlocks * BlockColumns;
    double own[MaxBlocks];
    int c = 0;
    while (c < count) {
        const float scale = unitScale(sum);
        if (scale == 0.0f) {
            const int length = std::min(count - c, BlockColumns);
            addOneByOne(sum, px, py, pz, x + c, y + c, z + c, length);
            c += length;
            continue;
        }
        const double* units;
        int end;
        if (counted && scale == countedScale && c < Span) {
            units = counted + c / BlockColumns;
            end = std::min(count, Span);
        } else {
            end = c + std::min(count - c, Span);
            countBlocks(scale, px, py, pz, x + c, y + c, z + c, end - c, own);
            units = own;
        }
        // The sum in units, a whole number in [2^23, 2^24) while it stays in its binade; a
        // block that would leave it, or cannot be counted, goes term by term, after which the
        // unit may have changed.
        const double unit = 1.0 / scale;
        double at = double(sum) * scale;
        bool unitKept = true;
        for (int b = 0; c < end && unitKept; ++b) {
            const int length = std::min(end - c, BlockColumns);
            if (units[b] >= 0.0 && at + units[b] < 0x1p24) {
                at += units[b];
            } else {
                sum = static_cast<float>(at * unit);
                addOneByOne(sum, px, py, pz, x + c, y + c, z + c, length);
                unitKept = unitScale(sum) == scale;
                at = double(sum) * scale;
            }
            c += length;
        }
        if (unitKept) sum = static_cast<float>(at * unit);
    }
}

}  // namespace unitsum

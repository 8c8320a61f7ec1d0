#pragma once
// Vector-unit results in 256-bit registers, two blocks of eight lanes at a
// time, for the AVX2 builds: include between FENNIK_BEGIN_AVX2 and
// FENNIK_END_AVX2 (vector_paths.h). Internal linkage throughout.
#include <immintrin.h>

namespace game::ucode {

namespace {

inline __m256i pair_of(__m128i low, __m128i high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

inline __m128i high_half(__m256i v) { return _mm256_extracti128_si256(v, 1); }

// VMULF's result: PMULHRSW rounds 2st + 0x8000 the same way, but leaves
// -32768 * -32768 at -32768 where VMULF saturates (no other product rounds
// to -32768). Narrow: that product cannot occur.
template <bool Narrow = false>
inline __m256i mulf_results(__m256i s, __m256i t) {
    const __m256i rounded = _mm256_mulhrs_epi16(s, t);
    if constexpr (Narrow) {
        return rounded;
    } else {
        return _mm256_xor_si256(rounded, _mm256_cmpeq_epi16(rounded, _mm256_set1_epi16(-0x8000)));
    }
}

// VMULF of a by b then VMACF of c by d, the result alone, for c and d
// VMULF results: those are never -32768, so ab + cd stays below
// 2^31 - 2^14 and the result is (ab + cd + 0x4000) >> 15 saturated.
inline __m256i rounded_pair_sums(__m256i ac, __m256i bd) {
    return _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(ac, bd), _mm256_set1_epi32(0x4000)), 15);
}

inline __m256i mulf_macf_results(__m256i a, __m256i b, __m256i c, __m256i d) {
    return _mm256_packs_epi32(rounded_pair_sums(_mm256_unpacklo_epi16(a, c), _mm256_unpacklo_epi16(b, d)),
                              rounded_pair_sums(_mm256_unpackhi_epi16(a, c), _mm256_unpackhi_epi16(b, d)));
}

} // namespace

} // namespace game::ucode

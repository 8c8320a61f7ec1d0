// The resampler's blocks for CPUs with AVX2: a block's sums from one 32-byte
// window of samples and the taps' rows gathered, where the block allows.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "sample_blocks.h"
#include "vector_paths.h"

FENNIK_BEGIN_AVX2

#include "resample_blocks.h"
#include "vector_unit_avx2.h"

namespace game::ucode {

namespace {

// The saturated sum of each dword's two halfwords, in its low halfword.
inline __m256i pair_sums(__m256i products) { return _mm256_adds_epi16(products, _mm256_srli_epi32(products, 16)); }

// VMADN's result for 64-bit values, in the low dword of each quadword
// sign-extended: the low half while the value fits in 32 bits, else 0xFFFF
// above and 0 below.
inline __m256i as_vmadn_quads(__m256i v) {
    const __m256i above = _mm256_cmpgt_epi64(v, _mm256_set1_epi64x(INT32_MAX));
    const __m256i below = _mm256_cmpgt_epi64(_mm256_set1_epi64x(INT32_MIN), v);
    const __m256i low = _mm256_srai_epi32(_mm256_slli_epi32(v, 16), 16);
    return _mm256_andnot_si256(below, _mm256_or_si256(low, above));
}

// Eight halfwords in lane order from the sign-extended low dwords of the
// quadwords of lanes 0-3 and 4-7.
inline __m128i halfwords_of_quads(__m256i lanes_0123, __m256i lanes_4567) {
    const __m256i low_dwords = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    return _mm_packs_epi32(_mm256_castsi256_si128(_mm256_permutevar8x32_epi32(lanes_0123, low_dwords)),
                           _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(lanes_4567, low_dwords)));
}

// A block's sums when its sample rows lie in the 32 bytes from the word of
// output 0's row (even addresses, output 0's word at most 0xFE0) and its
// taps at whole words inside DMEM. Outputs n keep their values as dword n
// of two registers, rows 0-3 in the low half: (value 1, value 0) and
// (value 3, value 2), the order in which a word's halfwords sit in DMEM.
struct Avx2Sums {
    [[gnu::always_inline]] static bool sums(__m128i sample_lanes, __m128i tap_lanes, bool taps_in_words,
                                            __m128i& result) {
        const uint32_t word = (uint32_t)_mm_cvtsi128_si32(sample_lanes) & 0xFFFC;
        const __m128i offsets = _mm_sub_epi16(sample_lanes, _mm_set1_epi16((short)word));
        const __m128i outside = _mm_or_si128(_mm_subs_epu16(offsets, _mm_set1_epi16(24)), _mm_slli_epi16(offsets, 15));
        if ((word & dmem_mask) > 0xFE0 || !_mm_testz_si128(outside, outside) ||
            (!taps_in_words && !words_inside(tap_lanes))) {
            return false;
        }
        // The window with halfword i the one at word + 2i, both halves in
        // each lane for the byte shuffles.
        const __m256i pairs_swapped = _mm256_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13, 2, 3, 0,
                                                       1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13);
        const __m256i window = _mm256_shuffle_epi8(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&rsp_dmem[word & dmem_mask])), pairs_swapped);
        const __m256i low = _mm256_permute4x64_epi64(window, 0x44), high = _mm256_permute4x64_epi64(window, 0xEE);
        // Byte indices: output n's offset in every byte of dword n, plus the
        // bytes of (value 1, value 0) or (value 3, value 2).
        const __m256i spread = _mm256_shuffle_epi8(
            _mm256_cvtepu16_epi32(offsets),
            _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12,
                             12, 12, 12));
        const __m256i first_pair = _mm256_add_epi8(spread, _mm256_set1_epi32(0x01000302));
        const __m256i second_pair = _mm256_add_epi8(spread, _mm256_set1_epi32(0x05040706));
        // Bytes 16-31 from the window's upper half: bit 4 of the index.
        const auto samples = [&](__m256i indices) {
            return _mm256_blendv_epi8(_mm256_shuffle_epi8(low, indices), _mm256_shuffle_epi8(high, indices),
                                      _mm256_slli_epi16(indices, 3));
        };
        // Tap rows (dwords at the row and 4 past it) by plain loads: rows 0,
        // 1, 4, 5 and 2, 3, 6, 7 in two registers, their dwords then sorted.
        // Each row's address is a halfword of its own, taken out one by one.
        alignas(16) uint16_t tap_at[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(tap_at), tap_lanes);
        const auto row_pair = [&](int n) {
            const auto row = [&](int m) {
                return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&rsp_dmem[tap_at[m]]));
            };
            return _mm_unpacklo_epi64(row(n), row(n + 1));
        };
        const __m256i rows_0145 = _mm256_inserti128_si256(_mm256_castsi128_si256(row_pair(0)), row_pair(4), 1);
        const __m256i rows_2367 = _mm256_inserti128_si256(_mm256_castsi128_si256(row_pair(2)), row_pair(6), 1);
        const auto taps = [&](int byte) {
            const __m256 a = _mm256_castsi256_ps(rows_0145), b = _mm256_castsi256_ps(rows_2367);
            return _mm256_castps_si256(byte == 0 ? _mm256_shuffle_ps(a, b, 0x88) : _mm256_shuffle_ps(a, b, 0xDD));
        };
        const __m256i sums = _mm256_adds_epi16(pair_sums(mulf_results(samples(first_pair), taps(0))),
                                               pair_sums(mulf_results(samples(second_pair), taps(4))));
        // The low halfword of each dword, in lane order.
        const __m256i low_halfwords = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1,
                                                       4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
        const __m256i packed = _mm256_shuffle_epi8(sums, low_halfwords);
        result = _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08));
        return true;
    }

    // The position's formulas in 64-bit lanes, four at a time. The position
    // (hi7 * 2^16 + lo7) and every product below fit the signed 32 bits the
    // quadword multiplies take; their sums are kept in 64.
    [[gnu::always_inline]] static bool long_positions(const LongTerms& t, int64_t position, __m128i& high,
                                                      __m128i& low, __m128i& sample_lanes, __m128i& tap_lanes) {
        const __m256i at = _mm256_set1_epi64x(position), halfword = _mm256_set1_epi64x(0xFFFF);
        __m256i highs[2], lows[2], samples[2], taps[2];
        for (int half = 0; half < 2; half++) {
            const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.c_signed + 4 * half));
            const __m256i c_unsigned = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.c_unsigned + 4 * half));
            const __m256i a = _mm256_add_epi64(
                _mm256_mul_epi32(c, at),
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.steps_times_pitch + 4 * half)));
            // A >> 16 saturated: outside 32 bits it is the nearer limit.
            const __m256i above = _mm256_cmpgt_epi64(a, _mm256_set1_epi64x(INT32_MAX));
            const __m256i below = _mm256_cmpgt_epi64(_mm256_set1_epi64x(INT32_MIN), a);
            const __m256i shifted = _mm256_srai_epi32(a, 16);
            highs[half] = _mm256_blendv_epi8(_mm256_blendv_epi8(shifted, _mm256_set1_epi64x(0x7FFF), above),
                                             _mm256_set1_epi64x(-0x8000), below);
            lows[half] = as_vmadn_quads(_mm256_add_epi64(a, _mm256_mul_epi32(c_unsigned, _mm256_set1_epi64x(t.w0))));
            samples[half] = as_vmadn_quads(
                _mm256_add_epi64(_mm256_mul_epi32(c_unsigned, _mm256_set1_epi64x(t.history)),
                                 _mm256_mul_epi32(_mm256_and_si256(highs[half], halfword), _mm256_set1_epi64x(t.w2))));
            const __m256i index = _mm256_srli_epi64(
                _mm256_mul_epu32(_mm256_and_si256(lows[half], halfword), _mm256_set1_epi64x(t.f5)), 16);
            taps[half] = as_vmadn_quads(_mm256_add_epi64(_mm256_mul_epi32(index, _mm256_set1_epi64x(t.w4)),
                                                         _mm256_mul_epi32(c_unsigned, _mm256_set1_epi64x(t.f3))));
        }
        high = halfwords_of_quads(highs[0], highs[1]);
        low = halfwords_of_quads(lows[0], lows[1]);
        sample_lanes = halfwords_of_quads(samples[0], samples[1]);
        tap_lanes = halfwords_of_quads(taps[0], taps[1]);
        return true;
    }
};

} // namespace

ResampleBlocks* const resample_blocks_avx2[2][2] = {
    {blocks_by_outputs<Avx2Sums, false, false>, blocks_by_outputs<Avx2Sums, false, true>},
    {blocks_by_outputs<Avx2Sums, true, false>, blocks_by_outputs<Avx2Sums, true, true>}};

} // namespace game::ucode

FENNIK_END_AVX2

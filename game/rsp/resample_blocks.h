#pragma once
// The resampler's blocks, built once per instruction set: resample.cpp
// instantiates them for the x86-64 baseline and resample_avx2.cpp for AVX2,
// each in its own translation unit. Everything here has internal linkage, so
// the two builds never meet at link time; a file building them for a wider
// set includes what this header includes before it switches the target.
#include <algorithm>
#include <cstdlib>

#include "sample_blocks.h"

namespace game::ucode {

// A form of the blocks: (registers, output address, block count) -> the
// first sample address of the next block, lane 0.
using ResampleBlocks = uint32_t(rsp_vector_state&, uint32_t, uint32_t);

// The AVX2 forms by [C50 all ones][the selectors a transposition].
extern ResampleBlocks* const resample_blocks_avx2[2][2];

namespace {

// Vector registers (C40-C80 are the constant vectors at DMEM 0x040-0x080).
enum : int {
    assembled = 7,
    product3 = 8, product2 = 9, product1 = 10, product0 = 11,
    taps3 = 12, samples3 = 13, taps2 = 14, samples2 = 15, taps1 = 16, samples1 = 17, taps0 = 18, samples0 = 19,
    tap_address = 20,
    fields = 21, // lane 2 history address, 3 table base 0xC0, 4 pitch, 5 table index scale 0x40
    sample_address = 22,
    position_hi = 23,
    position_lo = 24,
    steps = 25, // C40
    select3 = 26, select2 = 27, select1 = 28, select0 = 29,
    resample_weights = 30, // C60
    ones = 31,    // C50
};

constexpr uint32_t dmem_sample_addresses = 0xFB0, dmem_tap_addresses = 0xFC0;
constexpr uint32_t resample_state_bytes = 16;

// Lane order to register order.
inline __m128i register_order(__m128i lanes) {
    return _mm_shuffle_epi32(_mm_shufflehi_epi16(_mm_shufflelo_epi16(lanes, 0x1B), 0x1B), 0x4E);
}

// Eight halfwords in lane order (lane n in halfword n) stored as a DMEM line:
// an aligned line holds its halfwords in pairs swapped.
[[gnu::always_inline]] inline void put_lanes(uint32_t address, __m128i lanes) {
    if ((address & 15) == 0) {
        _mm_store_si128(reinterpret_cast<__m128i*>(&rsp_dmem[address & dmem_mask]),
                        _mm_shufflehi_epi16(_mm_shufflelo_epi16(lanes, 0xB1), 0xB1));
        return;
    }
    put_block(address, register_order(lanes));
}

// Lane n of a vector in lane order.
[[gnu::always_inline]] inline uint32_t extract_lane(__m128i lanes, int n) {
    switch (n) {
    case 0: return (uint32_t)_mm_extract_epi16(lanes, 0);
    case 1: return (uint32_t)_mm_extract_epi16(lanes, 1);
    case 2: return (uint32_t)_mm_extract_epi16(lanes, 2);
    case 3: return (uint32_t)_mm_extract_epi16(lanes, 3);
    case 4: return (uint32_t)_mm_extract_epi16(lanes, 4);
    case 5: return (uint32_t)_mm_extract_epi16(lanes, 5);
    case 6: return (uint32_t)_mm_extract_epi16(lanes, 6);
    default: return (uint32_t)_mm_extract_epi16(lanes, 7);
    }
}

// Elsewhere (odd addresses, the end of DMEM) from four_halfwords.
[[gnu::noinline]] __m128i row_by_halfwords(uint32_t a) {
    return _mm_shufflelo_epi16(_mm_cvtsi64_si128((long long)four_halfwords(a)), 0x1B);
}

// The four halfwords at a in lane order in the low half: at even addresses
// from the line at the word before, its halfwords put in order and moved
// down to the address.
[[gnu::always_inline]] inline __m128i row_at(uint32_t a) {
    if ((a & 1) == 0 && (a & dmem_mask) <= 0xFF0) [[likely]] {
        const __m128i line = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&rsp_dmem[a & 0xFFC]));
        const __m128i ordered = _mm_shufflehi_epi16(_mm_shufflelo_epi16(line, 0xB1), 0xB1);
        const int down = 8 * (int)(a & 2);
        return _mm_or_si128(_mm_srl_epi64(ordered, _mm_cvtsi32_si128(down)),
                            _mm_sll_epi64(_mm_srli_si128(ordered, 8), _mm_cvtsi32_si128(64 - down)));
    }
    return row_by_halfwords(a);
}

// The sample or tap registers of a block as load_two_fours fills them (k
// holding the rows of outputs k and k + 4), from its columns.
void registers_of_columns(const __m128i* columns, __m128i* registers) {
    const __m128i low01 = _mm_unpacklo_epi16(columns[0], columns[1]), low23 = _mm_unpacklo_epi16(columns[2], columns[3]);
    const __m128i high01 = _mm_unpackhi_epi16(columns[0], columns[1]), high23 = _mm_unpackhi_epi16(columns[2], columns[3]);
    const __m128i rows01 = _mm_unpacklo_epi32(low01, low23), rows23 = _mm_unpackhi_epi32(low01, low23);
    const __m128i rows45 = _mm_unpacklo_epi32(high01, high23), rows67 = _mm_unpackhi_epi32(high01, high23);
    registers[0] = register_order(_mm_unpacklo_epi64(rows01, rows45));
    registers[1] = register_order(_mm_unpackhi_epi64(rows01, rows45));
    registers[2] = register_order(_mm_unpacklo_epi64(rows23, rows67));
    registers[3] = register_order(_mm_unpackhi_epi64(rows23, rows67));
}

// The rows at the 8 addresses (lane order), row n holding output n's four
// values, transposed: column k holds value k of every row.
template <typename Row>
[[gnu::always_inline]] inline void gather_columns(__m128i addresses, __m128i* columns, Row row) {
    const auto pair = [&](int n) __attribute__((always_inline)) {
        return _mm_unpacklo_epi16(row(extract_lane(addresses, n)), row(extract_lane(addresses, n + 1)));
    };
    const __m128i r01 = pair(0), r23 = pair(2), r45 = pair(4), r67 = pair(6);
    const __m128i lo_first = _mm_unpacklo_epi32(r01, r23), hi_first = _mm_unpackhi_epi32(r01, r23);
    const __m128i lo_second = _mm_unpacklo_epi32(r45, r67), hi_second = _mm_unpackhi_epi32(r45, r67);
    columns[0] = _mm_unpacklo_epi64(lo_first, lo_second);
    columns[1] = _mm_unpackhi_epi64(lo_first, lo_second);
    columns[2] = _mm_unpacklo_epi64(hi_first, hi_second);
    columns[3] = _mm_unpackhi_epi64(hi_first, hi_second);
}

// Whether every address (lane order) is even and a 16-byte line from the
// word it lies in stays inside DMEM.
inline bool even_and_inside(__m128i addresses) {
    const __m128i beyond = _mm_cmpgt_epi16(_mm_and_si128(addresses, _mm_set1_epi16(0xFFF)), _mm_set1_epi16(0xFF0));
    const __m128i odd = _mm_slli_epi16(addresses, 15);
    return _mm_movemask_epi8(_mm_or_si128(beyond, odd)) == 0;
}

// Whether every address (lane order) is a whole word with its 8 bytes
// inside DMEM.
inline bool words_inside(__m128i addresses) {
    const __m128i beyond = _mm_subs_epu16(addresses, _mm_set1_epi16(0xFF8));
    const __m128i off_word = _mm_and_si128(addresses, _mm_set1_epi16(3));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(beyond, off_word), _mm_setzero_si128())) == 0xFFFF;
}

// gather_columns for even sample addresses inside DMEM. Each row is the line
// from the word the address lies in, as DMEM keeps it: BE halfwords h0..h7
// of the line in host order h1 h0 h3 h2 h5 h4 h7 h6. Transposed, those
// columns give every output its four values from h0 when its address is
// at a word and from h1 when it is 2 past one.
inline void gather_even_samples(__m128i addresses, __m128i* columns) {
    const auto line = [&](int n) __attribute__((always_inline)) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(&rsp_dmem[extract_lane(addresses, n) & 0xFFC]));
    };
    const __m128i r0 = line(0), r1 = line(1), r2 = line(2), r3 = line(3);
    const __m128i r4 = line(4), r5 = line(5), r6 = line(6), r7 = line(7);
    const __m128i a01 = _mm_unpacklo_epi16(r0, r1), a23 = _mm_unpacklo_epi16(r2, r3);
    const __m128i a45 = _mm_unpacklo_epi16(r4, r5), a67 = _mm_unpacklo_epi16(r6, r7);
    const __m128i b01 = _mm_unpackhi_epi16(r0, r1), b23 = _mm_unpackhi_epi16(r2, r3);
    const __m128i b45 = _mm_unpackhi_epi16(r4, r5), b67 = _mm_unpackhi_epi16(r6, r7);
    const __m128i c0 = _mm_unpacklo_epi32(a01, a23), c1 = _mm_unpackhi_epi32(a01, a23);
    const __m128i d0 = _mm_unpacklo_epi32(a45, a67), d1 = _mm_unpackhi_epi32(a45, a67);
    const __m128i e0 = _mm_unpacklo_epi32(b01, b23), f0 = _mm_unpacklo_epi32(b45, b67);
    const __m128i h1 = _mm_unpacklo_epi64(c0, d0), h0 = _mm_unpackhi_epi64(c0, d0);
    const __m128i h3 = _mm_unpacklo_epi64(c1, d1), h2 = _mm_unpackhi_epi64(c1, d1);
    const __m128i h4 = _mm_unpackhi_epi64(e0, f0);
    const __m128i mid_word = _mm_cmpeq_epi16(_mm_and_si128(addresses, _mm_set1_epi16(2)), _mm_set1_epi16(2));
    const auto pick = [&](__m128i later, __m128i at) {
        return _mm_or_si128(_mm_and_si128(mid_word, later), _mm_andnot_si128(mid_word, at));
    };
    columns[0] = pick(h1, h0);
    columns[1] = pick(h2, h1);
    columns[2] = pick(h3, h2);
    columns[3] = pick(h4, h3);
}

// gather_columns for tap addresses known to be whole words inside DMEM: each
// row one 8-byte load, in DMEM's order t1 t0 t3 t2.
inline void gather_word_taps(__m128i addresses, __m128i* columns) {
    __m128i swapped[4];
    gather_columns(addresses, swapped, [](uint32_t a) __attribute__((always_inline)) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&rsp_dmem[a]));
    });
    columns[0] = swapped[1], columns[1] = swapped[0], columns[2] = swapped[3], columns[3] = swapped[2];
}

// Whether none of the 8-byte rows at the addresses (lane order, wrapping
// inside DMEM) meets the 16-byte block at `out`. A row at a meets the block
// when (a - out + 7) mod 4096 < 23.
inline bool rows_clear_of(__m128i addresses, uint32_t out) {
    const __m128i apart =
        _mm_and_si128(_mm_add_epi16(addresses, _mm_set1_epi16((short)(7 - (out & dmem_mask)))), _mm_set1_epi16(0xFFF));
    return _mm_movemask_epi8(_mm_cmplt_epi16(apart, _mm_set1_epi16(23))) == 0;
}

// Of the 16-byte blocks from `next` on, the index of the first that meets
// one of the 8-byte rows at the addresses (lane order), all wrapping inside
// DMEM: block k meets the row at a when (a - next - 16k + 7) mod 4096 < 23,
// first for k = max(0, ((a - next + 7) mod 4096 - 7) / 16).
inline uint32_t first_block_meeting(__m128i sample_addresses, __m128i tap_addresses, uint32_t next) {
    const __m128i ahead = _mm_set1_epi16((short)(7 - (next & dmem_mask)));
    const auto first = [&](__m128i addresses) {
        const __m128i apart = _mm_and_si128(_mm_add_epi16(addresses, ahead), _mm_set1_epi16(0xFFF));
        return _mm_srli_epi16(_mm_subs_epu16(apart, _mm_set1_epi16(7)), 4);
    };
    __m128i k = _mm_min_epi16(first(sample_addresses), first(tap_addresses));
    k = _mm_min_epi16(k, _mm_shuffle_epi32(k, 0x4E));
    k = _mm_min_epi16(k, _mm_shufflelo_epi16(k, 0x4E));
    k = _mm_min_epi16(k, _mm_shufflelo_epi16(k, 0xB1));
    return (uint32_t)_mm_cvtsi128_si32(k) & 0xFFFF;
}

// The same for the two lines the block addresses go through (32 bytes).
inline uint32_t first_block_meeting_address_lines(uint32_t next) {
    const uint32_t apart = (dmem_sample_addresses + 31 - next) & dmem_mask;
    return apart < 31 ? 0 : (apart - 31) >> 4;
}

// What the position's formulas take lane by lane in 64 bits (lanes in
// order), for a form that works them in vectors.
struct LongTerms {
    const int64_t *c_signed, *c_unsigned, *steps_times_pitch;
    int64_t w0, history, w2, f3, f5, w4;
};

// Lanes k and k + 4 (lane order), each spread over its half.
template <int k>
inline __m128i spread_pair(__m128i lanes) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(lanes, k * 0x55), k * 0x55);
}

// `count` blocks of 8 outputs, leaving the registers and DMEM as the
// microcode would. The carry is clear throughout (the set-up's subtractions
// clear it and the adds keep it so). Each block's multiplies that move the
// position on and form the next addresses come to the formulas given below
// (w: lanes of C60, f: lanes of the fields register). Every output n has a
// sum: the saturated sum of the saturated pair sums of its four rounded
// products. The selector constants make the assembly a transposition, the
// block being those sums; with other selects lane j of the block is the
// sum over k of select k's lane j times the sum of output k (j < 4) or
// k + 4, clamped as VMADN does. Each output's four samples and taps come as
// a row each, transposed into a register per tap; Wide::sums may form a
// block's sums in its own way, or decline it. UnitOnes: C50 is all ones;
// Transposition: the selectors pick lanes 0-3 in turn.
template <typename Wide, bool UnitOnes, bool Transposition>
uint32_t blocks_by_outputs(rsp_vector_state& vu, uint32_t out, uint32_t count) {
    static constexpr int select_registers[4] = {select0, select1, select2, select3};
    __m128i picks[4];
    for (int k = 0; k < 4; k++) {
        picks[k] = register_order(vu.vpr[select_registers[k]].v);
    }
    // With each lane's four selects adding up to at most 0xFFFF the
    // assembly's sum stays inside 32 bits and VMADN returns its low half.
    const __m128i pick_total =
        _mm_adds_epu16(_mm_adds_epu16(picks[0], picks[1]), _mm_adds_epu16(picks[2], picks[3]));
    const bool narrow_picks = _mm_movemask_epi8(_mm_cmpeq_epi16(pick_total, vu_detail::ones())) == 0;
    const auto assemble = [&](__m128i sums) {
        if (narrow_picks) {
            const auto part = [&](int k, __m128i by) { return _mm_mullo_epi16(picks[k], by); };
            return _mm_add_epi16(_mm_add_epi16(part(0, spread_pair<0>(sums)), part(1, spread_pair<1>(sums))),
                                 _mm_add_epi16(part(2, spread_pair<2>(sums)), part(3, spread_pair<3>(sums))));
        }
        vu_accumulator acc;
        vu_math::mudn(acc, picks[0], spread_pair<0>(sums));
        vu_math::madn(acc, picks[1], spread_pair<1>(sums));
        vu_math::madn(acc, picks[2], spread_pair<2>(sums));
        return vu_math::madn(acc, picks[3], spread_pair<3>(sums));
    };
    const rsp_vreg field = vu.vpr[fields], weight = vu.vpr[resample_weights], step = vu.vpr[steps];
    const int64_t pitch = vu_lane(field, 4), history = (int16_t)vu_lane(field, 2);
    const int64_t f3 = (int16_t)vu_lane(field, 3), f5 = vu_lane(field, 5);
    const int64_t w0 = (int16_t)vu_lane(weight, 0), w2 = (int16_t)vu_lane(weight, 2), w4 = (int16_t)vu_lane(weight, 4);
    int64_t steps_times_pitch[8];
    for (int n = 0; n < 8; n++) {
        steps_times_pitch[n] = (int16_t)vu_lane(step, n) * pitch;
    }
    bool narrow_steps = true;
    for (int n = 0; n < 8; n++) {
        narrow_steps = narrow_steps && std::abs(steps_times_pitch[n]) < (INT64_C(1) << 29);
    }
    const auto advance_of = [&](int n) { return (int)steps_times_pitch[n]; };
    const __m128i steps_lo = _mm_set_epi32(advance_of(3), advance_of(2), advance_of(1), advance_of(0));
    const __m128i steps_hi = _mm_set_epi32(advance_of(7), advance_of(6), advance_of(5), advance_of(4));
    const __m128i w0_lanes = _mm_set1_epi32((int)w0), history_lanes = _mm_set1_epi16((short)history);
    const __m128i w2_lanes = _mm_set1_epi16((short)w2), w4_lanes = _mm_set1_epi16((short)w4);
    const __m128i f3_lanes = _mm_set1_epi16((short)f3), f5_lanes = _mm_set1_epi16((short)f5);
    __m128i last_high = _mm_setzero_si128(), last_low = last_high;
    int64_t hi7 = (int16_t)vu_lane(vu.vpr[position_hi], 7), lo7 = vu_lane(vu.vpr[position_lo], 7);
    // With C50 lane c (ones: UnitOnes), for output n the microcode's nine
    // multiplies come to, with A in the 48-bit accumulator (it never wraps):
    //   A      = c * (hi7 * 2^16 + lo7) + step(n) * pitch
    //   high   = A >> 16, saturated
    //   low    = A + c (unsigned) * w0, as VMADN returns it
    //   sample = c (unsigned) * history + high (unsigned) * w2, as VMADN
    //   tap    = ((low * f5) >> 16) * w4 + c (unsigned) * f3, as VMADN
    // The results depend on hi7 and lo7 alone. Where A, A + c * w0 and the
    // sample and tap sums stay inside 32 bits they are their low halves.
    const __m128i c_lanes = register_order(vu.vpr[ones].v);
    int64_t c_signed[8], c_unsigned[8], c_magnitude = 0, c_largest = 0, step_magnitude = 0;
    for (int n = 0; n < 8; n++) {
        c_signed[n] = UnitOnes ? 1 : (int16_t)vu_lane(vu.vpr[ones], n);
        c_unsigned[n] = UnitOnes ? 1 : vu_lane(vu.vpr[ones], n);
        c_magnitude = std::max(c_magnitude, std::abs(c_signed[n]));
        c_largest = std::max(c_largest, c_unsigned[n]);
        step_magnitude = std::max(step_magnitude, std::abs(steps_times_pitch[n]));
    }
    // VMADN's result: the low half while bits 47-16 fit in 16 bits, else
    // 0xFFFF above and 0 below.
    const auto as_vmadn = [](int64_t v) -> uint16_t {
        return v >= -(INT64_C(1) << 31) && v < (INT64_C(1) << 31) ? (uint16_t)v : v < 0 ? 0 : 0xFFFF;
    };
    constexpr int64_t inside = INT64_C(1) << 31;
    const bool narrow_chain = c_largest * std::abs(history) + 0xFFFF * std::abs(w2) < inside &&
                              c_largest * std::abs(f3) + 0xFFFF * std::abs(w4) < inside;
    const int64_t narrow_position =
        (inside - 1 - step_magnitude - c_largest * std::abs(w0)) / std::max<int64_t>(c_magnitude, 1);
    const __m128i c_times_w0 = _mm_mullo_epi16(c_lanes, _mm_set1_epi16((short)w0));
    const __m128i c_times_history = _mm_mullo_epi16(c_lanes, history_lanes);
    const __m128i c_times_f3 = _mm_mullo_epi16(c_lanes, f3_lanes);
    const LongTerms long_terms{c_signed, c_unsigned, steps_times_pitch, w0, history, w2, f3, f5, w4};
    int64_t chained_hi7 = 0, chained_lo7 = 0;
    // The addresses in lane order: loads take them lane by lane.
    __m128i sample_lanes = register_order(vu.vpr[sample_address].v), tap_lanes = register_order(vu.vpr[tap_address].v);
    // Taps at whole words inside DMEM take one 8-byte load a row. With ones
    // of 1 tap addresses are f3 + j * w4 for j < 64 (f5 is 0x40), and
    // when all of those are such words no block needs checking.
    const int64_t last_tap = f3 + 63 * w4;
    const bool taps_in_words = UnitOnes && f5 == 0x40 && (w4 & 3) == 0 && (f3 & 3) == 0 &&
                               std::min(f3, last_tap) >= 0 && std::max(f3, last_tap) <= 0xFF8;
    __m128i last_columns[2][4], last_sums = _mm_setzero_si128();
    // Whether this block reads the rows the last one read and the last
    // block's stores left them as they were: then its sums are the same.
    // After a repeated position the block addresses it stores are those
    // already there, so only its output can change a row.
    bool rows_kept = false;
    for (uint32_t block = 0; block < count; block++, out += 16) {
        // The last block keeps its columns for the registers it leaves.
        __m128i sums;
        if (!UnitOnes && rows_kept && block + 1 != count) {
            sums = last_sums;
        } else if (block + 1 == count || !Wide::sums(sample_lanes, tap_lanes, taps_in_words, sums)) {
            __m128i samples_by_tap[4], taps_by_tap[4];
            if (even_and_inside(sample_lanes)) {
                gather_even_samples(sample_lanes, samples_by_tap);
            } else {
                gather_columns(sample_lanes, samples_by_tap, row_at);
            }
            if (taps_in_words || words_inside(tap_lanes)) {
                gather_word_taps(tap_lanes, taps_by_tap);
            } else {
                gather_columns(tap_lanes, taps_by_tap, row_at);
            }
            if (block + 1 == count) {
                for (int k = 0; k < 4; k++) {
                    last_columns[0][k] = samples_by_tap[k];
                    last_columns[1][k] = taps_by_tap[k];
                }
            }
            const auto product = [&](int k) { return vu_math::mulf_result(samples_by_tap[k], taps_by_tap[k]); };
            sums = _mm_adds_epi16(_mm_adds_epi16(product(0), product(1)), _mm_adds_epi16(product(2), product(3)));
        }

        __m128i high, low;
        const int64_t position = hi7 * 65536 + lo7;
        bool repeated = false;
        if (!UnitOnes && block > 0 && hi7 == chained_hi7 && lo7 == chained_lo7) {
            // The same position as the last block's: the same results.
            high = last_high, low = last_low;
            repeated = true;
        } else if (UnitOnes && narrow_steps && hi7 > -0x4000 && hi7 < 0x4000) {
            // |hi7| < 2^14 and |step * pitch| < 2^29 keep every position and
            // moved position in 32 bits, far from saturation and the fit limits.
            const __m128i base = _mm_set1_epi32((int)position);
            const __m128i position_lo = _mm_add_epi32(base, steps_lo), position_hi = _mm_add_epi32(base, steps_hi);
            high = _mm_packs_epi32(_mm_srai_epi32(position_lo, 16), _mm_srai_epi32(position_hi, 16));
            const __m128i moved_lo = _mm_add_epi32(position_lo, w0_lanes);
            const __m128i moved_hi = _mm_add_epi32(position_hi, w0_lanes);
            low = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(moved_lo, 16), 16),
                                  _mm_srai_epi32(_mm_slli_epi32(moved_hi, 16), 16));
            sample_lanes = _mm_add_epi16(history_lanes, _mm_mullo_epi16(high, w2_lanes));
            tap_lanes = _mm_add_epi16(_mm_mullo_epi16(_mm_mulhi_epu16(low, f5_lanes), w4_lanes), f3_lanes);
        } else if (!UnitOnes && narrow_chain && std::abs(position) <= narrow_position) {
            // Every lane's A and A + c * w0 lie inside 32 bits: high is
            // A >> 16 and low the low half of A + c * w0, unsaturated.
            const __m128i position_lo = _mm_set1_epi16((short)lo7);
            const __m128i product_lo = _mm_mullo_epi16(c_lanes, position_lo);
            const __m128i product_hi = _mm_add_epi16(vu_detail::mulhi_signed_unsigned(c_lanes, position_lo),
                                                     _mm_mullo_epi16(c_lanes, _mm_set1_epi16((short)hi7)));
            const __m128i a_lo = _mm_add_epi32(_mm_unpacklo_epi16(product_lo, product_hi), steps_lo);
            const __m128i a_hi = _mm_add_epi32(_mm_unpackhi_epi16(product_lo, product_hi), steps_hi);
            high = _mm_packs_epi32(_mm_srai_epi32(a_lo, 16), _mm_srai_epi32(a_hi, 16));
            low = _mm_add_epi16(_mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a_lo, 16), 16),
                                                _mm_srai_epi32(_mm_slli_epi32(a_hi, 16), 16)),
                                c_times_w0);
            sample_lanes = _mm_add_epi16(c_times_history, _mm_mullo_epi16(high, w2_lanes));
            tap_lanes = _mm_add_epi16(_mm_mullo_epi16(_mm_mulhi_epu16(low, f5_lanes), w4_lanes), c_times_f3);
        } else if (!Wide::long_positions(long_terms, position, high, low, sample_lanes, tap_lanes)) {
            // The formulas lane by lane, in 64 bits.
            alignas(16) uint16_t values[4][8];
            for (int n = 0; n < 8; n++) {
                const int64_t a = c_signed[n] * position + steps_times_pitch[n];
                values[0][n] = (uint16_t)std::clamp<int64_t>(a >> 16, -32768, 32767);
                values[1][n] = as_vmadn(a + c_unsigned[n] * w0);
                values[2][n] = as_vmadn(c_unsigned[n] * history + values[0][n] * w2);
                values[3][n] = as_vmadn(((values[1][n] * f5) >> 16) * w4 + c_unsigned[n] * f3);
            }
            high = _mm_load_si128(reinterpret_cast<const __m128i*>(values[0]));
            low = _mm_load_si128(reinterpret_cast<const __m128i*>(values[1]));
            sample_lanes = _mm_load_si128(reinterpret_cast<const __m128i*>(values[2]));
            tap_lanes = _mm_load_si128(reinterpret_cast<const __m128i*>(values[3]));
        }
        chained_hi7 = hi7, chained_lo7 = lo7;
        hi7 = (int16_t)_mm_extract_epi16(high, 7);
        lo7 = _mm_extract_epi16(low, 7);
        last_high = high, last_low = low;
        put_lanes(dmem_sample_addresses, sample_lanes);
        put_lanes(dmem_tap_addresses, tap_lanes);

        last_sums = sums;
        __m128i assembled_lanes = sums;
        if constexpr (!Transposition) {
            assembled_lanes = assemble(sums);
        }
        put_lanes(out, assembled_lanes);
        rows_kept = repeated && rows_clear_of(sample_lanes, out) && rows_clear_of(tap_lanes, out);
        if (!UnitOnes && rows_kept) {
            // The blocks after it repeat this one (the same position, rows
            // and sums) and store the addresses already stored: only their
            // line remains, up to the first block whose line meets a row
            // (the blocks after it read what it wrote) and short of any
            // that meets the addresses' lines. The last block keeps the
            // general way.
            const uint32_t next = out + 16, meeting = first_block_meeting(sample_lanes, tap_lanes, next);
            const uint32_t repeats = std::min(
                {meeting + 1, first_block_meeting_address_lines(next), block + 2 < count ? count - block - 2 : 0});
            for (uint32_t i = 0; i < repeats; i++) {
                out += 16;
                put_lanes(out, assembled_lanes);
            }
            block += repeats;
            // The last of them meets a row when it is the first to.
            rows_kept = repeats != meeting + 1;
        }
    }
    if (count > 0) {
        vu.vpr[position_hi].v = register_order(last_high);
        vu.vpr[position_lo].v = register_order(last_low);
        vu.vpr[sample_address].v = register_order(sample_lanes);
        vu.vpr[tap_address].v = register_order(tap_lanes);
        // The rest of what the last block leaves: its products after the
        // pair sums, the assembly and its accumulator, and the carry the
        // adds clear.
        static constexpr int sample_registers[4] = {samples0, samples1, samples2, samples3};
        static constexpr int tap_registers[4] = {taps0, taps1, taps2, taps3};
        static constexpr int product_registers[4] = {product0, product1, product2, product3};
        __m128i last_samples[4], last_taps[4];
        registers_of_columns(last_columns[0], last_samples);
        registers_of_columns(last_columns[1], last_taps);
        for (int k = 0; k < 4; k++) {
            __m128i product = vu_math::mulf_result(last_samples[k], last_taps[k]);
            product = _mm_adds_epi16(product, vu_detail::element<3>(product));
            vu.vpr[sample_registers[k]].v = last_samples[k];
            vu.vpr[tap_registers[k]].v = last_taps[k];
            vu.vpr[product_registers[k]].v = _mm_adds_epi16(product, vu_detail::element<6>(product));
        }
        if constexpr (Transposition) {
            // The accumulator holds the one selected sum, sign-extended.
            const __m128i result = register_order(last_sums);
            vu.vpr[assembled].v = vu.acc_lo.v = result;
            vu.acc_mid.v = vu.acc_hi.v = _mm_srai_epi16(result, 15);
        } else {
            vu_accumulator acc;
            vu_math::mudn(acc, vu.vpr[select0].v, vu_detail::element<4>(vu.vpr[product0].v));
            vu_math::madn(acc, vu.vpr[select1].v, vu_detail::element<4>(vu.vpr[product1].v));
            vu_math::madn(acc, vu.vpr[select2].v, vu_detail::element<4>(vu.vpr[product2].v));
            vu.vpr[assembled].v = vu_math::madn(acc, vu.vpr[select3].v, vu_detail::element<4>(vu.vpr[product3].v));
            vu.acc_hi.v = acc.hi, vu.acc_mid.v = acc.mid, vu.acc_lo.v = acc.lo;
        }
        vu.vco_carry.v = vu.vco_not_equal.v = _mm_setzero_si128();
    }
    return extract_lane(sample_lanes, 0);
}

} // namespace

} // namespace game::ucode

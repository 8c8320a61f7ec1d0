#pragma once
// The envelope mixer's main loop, built once per instruction set:
// envelope_mix.cpp instantiates it for the x86-64 baseline and
// envelope_mix_avx2.cpp for AVX2, each in its own translation unit.
// Everything here has internal linkage (see vector_paths.h).
#include "sample_blocks.h"

namespace game::ucode {

// A form of the main loop: (registers, first block, end block, left volume
// falling, right volume falling).
using EnvelopeBlocks = void(rsp_vector_state&, uint32_t, uint32_t, bool, bool);

// The AVX2 forms, by [no product is -32768 * -32768].
extern EnvelopeBlocks* const envelope_blocks_avx2[2];

namespace {

// Vector registers (C50, C60, C90, CA0: the constant vectors at DMEM 0x050,
// 0x060, 0x090, 0x0A0; K, the weight of what a mix holds, is C60 lane 5).
enum : int {
    zero = 0,
    right_factor = 7,
    left_factor = 8, // the input factor, then the left input
    signs = 9,
    envelope_weights = 10, // C60
    main_left = 11, effect_left = 12, main_right = 13, effect_right = 14,
    wet_volume = 15,
    dry_volume = 16,
    input = 17, // the input block, then the right input
    right_hi = 18, right_lo = 19,
    left_hi = 20, left_lo = 21,
    ramp = 23,
    parameters = 24, // lanes: 0 left target, 1-2 left rate, 3 right target, 4-5 right rate, 6 dry, 7 wet gain
    fractions = 30, // C90
    envelope_ones = 31,    // C50
};

constexpr uint32_t dmem_start_left = 0xFF0;
constexpr uint32_t envelope_state_bytes = 80;
constexpr uint32_t input_buffer = 0x500;
constexpr uint32_t mix_buffers[4] = {0x9E0, 0xCC0, 0xB50, 0xE30}; // main left, effect left, main right, effect right


// The main loop's values that stay.
struct MixConstants {
    __m128i weight; // K in every lane
    __m128i left_target, left_rate_hi, left_rate_lo, right_target, right_rate_hi, right_rate_lo;
    __m128i dry_gain, wet_gain;
    __m128i left_base, right_base; // the input factors each block but the first starts from
    bool left_falling, right_falling;
};

// And those that move on from block to block.
struct MixVolumes {
    __m128i left_high, left_low, right_high, right_low;
    __m128i left, right; // the input factors
};

// What one block mixes with, and what the last one leaves behind.
struct BlockVolumes {
    __m128i left_high, left_low, right_high; // the clamped volumes, the left's low half before the ramp
    __m128i ramped_right;                    // the right volume before its clamp
    __m128i left, right;                     // the input factors
};

inline __m128i clamp_to(__m128i volume, __m128i target, bool falling) {
    return falling ? _mm_max_epi16(volume, target) : _mm_min_epi16(volume, target);
}

// VADDC into the low half, then VADD of the high half with its carry.
inline void ramp_volume(__m128i& hi, __m128i& lo, __m128i rate_hi, __m128i rate_lo) {
    const __m128i sum = _mm_add_epi16(lo, rate_lo);
    const __m128i carry = _mm_srli_epi16(vu_detail::unsigned_less(sum, lo), 15);
    __m128i wrapped;
    lo = sum;
    hi = vu_math::add(hi, rate_hi, carry, wrapped);
}

// One block's volumes, moving them on to the next block's.
inline BlockVolumes next_volumes(const MixConstants& c, MixVolumes& v) {
    ramp_volume(v.right_high, v.right_low, c.right_rate_hi, c.right_rate_lo);
    const __m128i ramped_right = v.right_high;
    v.left_high = clamp_to(v.left_high, c.left_target, c.left_falling);
    v.right_high = clamp_to(v.right_high, c.right_target, c.right_falling);
    const BlockVolumes block{v.left_high, v.left_low, v.right_high, ramped_right, v.left, v.right};
    v.left = c.left_base;
    v.right = c.right_base;
    ramp_volume(v.left_high, v.left_low, c.left_rate_hi, c.left_rate_lo);
    return block;
}

// A block's mulf products (their results alone) and its mixes: a mix
// scaled by K plus the scaled input, mulf then macf. With no operand
// -32768 (Narrow) the one product that saturates cannot occur, and the sum
// ab + cd stays below 2^31 - 2^14 and rounds in 32 bits.
template <bool Narrow>
inline __m128i rounded_product(__m128i s, __m128i t) {
    return Narrow ? vu_math::mulf_result_unsaturated(s, t) : vu_math::mulf_result(s, t);
}

template <bool Narrow>
inline __m128i mixed(__m128i held, __m128i weight, __m128i scaled_input, __m128i volume) {
    if constexpr (!Narrow) {
        return vu_math::mulf_macf_result(held, weight, scaled_input, volume);
    } else {
        const __m128i round = _mm_set1_epi32(0x4000);
        const auto half = [&](__m128i mc, __m128i kv) {
            return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(mc, kv), round), 15);
        };
        return _mm_packs_epi32(half(_mm_unpacklo_epi16(held, scaled_input), _mm_unpacklo_epi16(weight, volume)),
                               half(_mm_unpackhi_epi16(held, scaled_input), _mm_unpackhi_epi16(weight, volume)));
    }
}

// What only the last block leaves behind.
struct LastBlock {
    __m128i mixes[4], right_in, held_effect_right;
    BlockVolumes volumes;
};

// The baseline mixes every block on its own.
struct BaselinePairs {
    template <bool Narrow>
    static bool mix_pair(const MixConstants&, MixVolumes&, uint32_t, LastBlock*) {
        return false;
    }
};

// Blocks [first, end) of the main loop on register values, leaving
// registers, accumulator, flags and DMEM as the microcode would. Every
// accumulator but the last block's final one is overwritten before it is
// read, so the multiplies keep only their results; the carry is clear
// wherever the clamps look. Each block leaves its left volume at 0xFA0,
// which nothing reads before the next block overwrites it: only the last
// block's is stored. Wide::mix_pair may mix two blocks at a time (the
// mixes of different blocks never overlap), or decline.
template <typename Wide, bool Narrow>
[[gnu::flatten]] void blocks_by_values(rsp_vector_state& vu, uint32_t first, uint32_t end, bool left_falling,
                                       bool right_falling) {
    using vu_detail::element;
    const __m128i p = vu.vpr[parameters].v, one = vu.vpr[envelope_ones].v, sign = vu.vpr[signs].v;
    vu_accumulator acc;
    const __m128i left_base = vu_math::mudh(acc, one, element<14>(sign));
    const __m128i right_base = vu_math::mudh(acc, one, element<15>(sign));
    const MixConstants c{element<13>(vu.vpr[envelope_weights].v),
                         element<8>(p),
                         element<9>(p),
                         element<10>(p),
                         element<11>(p),
                         element<12>(p),
                         element<13>(p),
                         element<14>(p),
                         element<15>(p),
                         left_base,
                         right_base,
                         left_falling,
                         right_falling};
    MixVolumes v{vu.vpr[left_hi].v,  vu.vpr[left_lo].v,      vu.vpr[right_hi].v,
                 vu.vpr[right_lo].v, vu.vpr[left_factor].v, vu.vpr[right_factor].v};
    // The loop's last block fills it in; only an empty loop leaves it
    // as it starts (clearing it every time costs a 192-byte store a call).
    LastBlock last;
    if (first >= end) [[unlikely]] {
        last = LastBlock{};
    }
    for (uint32_t block = first; block < end;) {
        const uint32_t offset = 16 * block;
        if (block + 2 <= end && Wide::template mix_pair<Narrow>(c, v, offset, block + 2 == end ? &last : nullptr)) {
            block += 2;
            continue;
        }
        const BlockVolumes b = next_volumes(c, v);
        const __m128i in = block_at(input_buffer + offset);
        const __m128i left_in = rounded_product<Narrow>(in, b.left), right_in = rounded_product<Narrow>(in, b.right);
        const __m128i held[4] = {block_at(mix_buffers[0] + offset), block_at(mix_buffers[1] + offset),
                                 block_at(mix_buffers[2] + offset), block_at(mix_buffers[3] + offset)};
        const __m128i mixes[4] = {
            mixed<Narrow>(held[0], c.weight, left_in, rounded_product<Narrow>(b.left_high, c.dry_gain)),
            mixed<Narrow>(held[1], c.weight, left_in, rounded_product<Narrow>(b.left_high, c.wet_gain)),
            mixed<Narrow>(held[2], c.weight, right_in, rounded_product<Narrow>(b.right_high, c.dry_gain)),
            mixed<Narrow>(held[3], c.weight, right_in, rounded_product<Narrow>(b.right_high, c.wet_gain))};
        if (++block == end) [[unlikely]] {
            last = {{mixes[0], mixes[1], mixes[2], mixes[3]}, right_in, held[3], b};
        }
        put_block(mix_buffers[0] + offset, mixes[0]);
        put_block(mix_buffers[1] + offset, mixes[1]);
        put_block(mix_buffers[2] + offset, mixes[2]);
        put_block(mix_buffers[3] + offset, mixes[3]);
    }
    // The last block's mixes and the rest it leaves: the right input and
    // volumes, the accumulator of the effect right mix, the right clamp's
    // compare flags (the carry clear, so a plain comparison) with the other
    // flags cleared, and the left volume it stored before advancing it.
    static constexpr int mix_registers[4] = {main_left, effect_left, main_right, effect_right};
    for (int i = 0; i < 4; i++) {
        vu.vpr[mix_registers[i]].v = last.mixes[i];
    }
    vu.vpr[input].v = last.right_in;
    vu.vpr[dry_volume].v = vu_math::mulf_result(v.right_high, c.dry_gain);
    vu.vpr[wet_volume].v = vu_math::mulf_result(v.right_high, c.wet_gain);
    vu_math::mulf(acc, last.held_effect_right, c.weight);
    vu_math::macf(acc, last.right_in, vu.vpr[wet_volume].v);
    vu.acc_hi.v = acc.hi, vu.acc_mid.v = acc.mid, vu.acc_lo.v = acc.lo;
    const __m128i ramped = last.volumes.ramped_right, right_target = c.right_target;
    vu.vcc_compare.v = right_falling
                           ? _mm_or_si128(_mm_cmpgt_epi16(ramped, right_target), _mm_cmpeq_epi16(ramped, right_target))
                           : _mm_cmplt_epi16(ramped, right_target);
    vu.vcc_clip.v = vu.vco_carry.v = vu.vco_not_equal.v = _mm_setzero_si128();
    put_block(dmem_scratch, last.volumes.left_high);
    put_block(dmem_scratch + 0x10, last.volumes.left_low);
    vu.vpr[left_hi].v = v.left_high;
    vu.vpr[left_lo].v = v.left_low;
    vu.vpr[right_hi].v = v.right_high;
    vu.vpr[right_lo].v = v.right_low;
    vu.vpr[left_factor].v = v.left;
    vu.vpr[right_factor].v = v.right;
}

} // namespace

} // namespace game::ucode

// The envelope mixer: one voice's 184 samples at DMEM 0x500 added into the
// dry (main) and wet (effect) left and right mixes, with a left and a right
// volume that ramp per lane toward their targets. Volumes are 32 bits, upper
// and lower halves in two registers; the 80-byte state carries them and the
// parameters from frame to frame. The sequence fixes every rounding.
#include "sample_blocks.h"

namespace game::ucode {

namespace {

// Vector registers (C50, C60, C90, CA0: the constant vectors at DMEM 0x050,
// 0x060, 0x090, 0x0A0; K, the weight of what a mix holds, is C60 lane 5).
enum : int {
    zero = 0,
    right_factor = 7,
    left_factor = 8, // the input factor, then the left input
    signs = 9,
    weights = 10,    // C60
    main_left = 11, effect_left = 12, main_right = 13, effect_right = 14,
    wet_volume = 15,
    dry_volume = 16,
    input = 17, // the input block, then the right input
    right_hi = 18, right_lo = 19,
    left_hi = 20, left_lo = 21,
    ramp = 23,
    parameters = 24, // lanes: 0 left target, 1-2 left rate, 3 right target, 4-5 right rate, 6 dry, 7 wet gain
    fractions = 30, // C90
    ones = 31,      // C50
};

constexpr uint32_t dmem_c50 = 0x050, dmem_c60 = 0x060, dmem_c90 = 0x090, dmem_ca0 = 0x0A0;
constexpr uint32_t dmem_start_left = 0xFF0;
constexpr uint32_t state_bytes = 80;
constexpr uint32_t input_buffer = 0x500;
constexpr uint32_t mix_buffers[4] = {0x9E0, 0xCC0, 0xB50, 0xE30}; // main left, effect left, main right, effect right

// Stops a volume at its target: from below when its rate rises, from above
// when it falls.
template <int Target>
void clamp_volume(rsp_vector_state& vu, int volume, bool falling) {
    if (falling) {
        vge<Target>(vu, volume, volume, parameters);
    } else {
        vlt<Target>(vu, volume, volume, parameters);
    }
}

void advance_left(rsp_vector_state& vu) {
    vaddc<10>(vu, left_lo, left_lo, parameters);
    vadd<9>(vu, left_hi, left_hi, parameters);
}

// Scales a mix by K and adds the scaled input.
void mix_into(rsp_vector_state& vu, int mix, uint32_t at, int scaled_input, int volume) {
    load_block(vu, mix, at);
    vmulf<13>(vu, mix, mix, weights);
    vmacf<0>(vu, mix, scaled_input, volume);
}

// One block into the four mixes, with the left input and volumes ready; it
// forms the next block's input factors and advances the left volume.
void mix_block(rsp_vector_state& vu, uint32_t offset) {
    mix_into(vu, main_left, mix_buffers[0] + offset, left_factor, dry_volume);
    mix_into(vu, effect_left, mix_buffers[1] + offset, left_factor, wet_volume);
    vmudh<14>(vu, left_factor, ones, signs);
    vmulf<0>(vu, input, input, right_factor);
    vmudh<15>(vu, right_factor, ones, signs);
    advance_left(vu);
    vmulf<14>(vu, dry_volume, right_hi, parameters);
    vmulf<15>(vu, wet_volume, right_hi, parameters);
    mix_into(vu, main_right, mix_buffers[2] + offset, input, dry_volume);
    mix_into(vu, effect_right, mix_buffers[3] + offset, input, wet_volume);
    const int mixes[4] = {main_left, effect_left, main_right, effect_right};
    for (int i = 0; i < 4; i++) {
        store_block(vu, mixes[i], mix_buffers[i] + offset);
    }
}

// Whether K, the gains and every input factor of the main loop lie above
// -32768: then none of the loop's products is -32768 * -32768, the one
// whose rounded result needs saturating, and blocks_by_values<true> leaves
// that step out.
bool narrow_operands(const rsp_vector_state& vu) {
    using vu_detail::element;
    const auto has_min = [](__m128i v) { return _mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_set1_epi16(-0x8000))) != 0; };
    const __m128i p = vu.vpr[parameters].v;
    vu_accumulator acc;
    const __m128i left_base = vu_math::mudh(acc, vu.vpr[ones].v, element<14>(vu.vpr[signs].v));
    const __m128i right_base = vu_math::mudh(acc, vu.vpr[ones].v, element<15>(vu.vpr[signs].v));
    return !has_min(element<13>(vu.vpr[weights].v)) && !has_min(element<14>(p)) && !has_min(element<15>(p)) &&
           !has_min(left_base) && !has_min(right_base) && !has_min(vu.vpr[left_factor].v) &&
           !has_min(vu.vpr[right_factor].v);
}

// Blocks [first, end) of the main loop on register values, leaving
// registers, accumulator, flags and DMEM as the microcode would. Every
// accumulator but the last block's final one is overwritten before it is
// read, so the multiplies keep only their results; the carry is clear
// wherever the clamps look. Each block leaves its left volume at 0xFA0,
// which nothing reads before the next block overwrites it: only the last
// block's is stored.
template <bool Narrow>
void blocks_by_values(rsp_vector_state& vu, uint32_t first, uint32_t end, bool left_falling, bool right_falling) {
    using vu_detail::element;
    using vu_math::mulf_macf_result;
    const auto mulf_result = [](__m128i s, __m128i t) {
        return Narrow ? vu_math::mulf_result_unsaturated(s, t) : vu_math::mulf_result(s, t);
    };
    const __m128i p = vu.vpr[parameters].v, one = vu.vpr[ones].v, sign = vu.vpr[signs].v;
    const __m128i weight = element<13>(vu.vpr[weights].v);
    const __m128i left_target = element<8>(p), left_rate_hi = element<9>(p), left_rate_lo = element<10>(p);
    const __m128i right_target = element<11>(p), right_rate_hi = element<12>(p), right_rate_lo = element<13>(p);
    const __m128i dry_gain = element<14>(p), wet_gain = element<15>(p);
    // The input factors each block starts from.
    vu_accumulator acc;
    const __m128i left_base = vu_math::mudh(acc, one, element<14>(sign));
    const __m128i right_base = vu_math::mudh(acc, one, element<15>(sign));
    const auto clamp = [](__m128i volume, __m128i target, bool falling) {
        return falling ? _mm_max_epi16(volume, target) : _mm_min_epi16(volume, target);
    };
    // VADDC into the low half, then VADD of the high half with its carry.
    const auto ramp = [](__m128i& hi, __m128i& lo, __m128i rate_hi, __m128i rate_lo) {
        const __m128i sum = _mm_add_epi16(lo, rate_lo);
        const __m128i carry = _mm_srli_epi16(vu_detail::unsigned_less(sum, lo), 15);
        __m128i wrapped;
        lo = sum;
        hi = vu_math::add(hi, rate_hi, carry, wrapped);
    };

    // A mix scaled by K plus the scaled input: mulf then macf. With K above
    // -32768 the sum ab + cd stays below 2^31 - 2^14 and rounds in 32 bits.
    const auto mix = [&](uint32_t at, __m128i scaled_input, __m128i volume) {
        const __m128i held = block_at(at);
        if constexpr (!Narrow) {
            return mulf_macf_result(held, weight, scaled_input, volume);
        } else {
            const __m128i round = _mm_set1_epi32(0x4000);
            const auto half = [&](__m128i mc, __m128i kv) {
                return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(mc, kv), round), 15);
            };
            return _mm_packs_epi32(half(_mm_unpacklo_epi16(held, scaled_input), _mm_unpacklo_epi16(weight, volume)),
                                   half(_mm_unpackhi_epi16(held, scaled_input), _mm_unpackhi_epi16(weight, volume)));
        }
    };

    __m128i left_high = vu.vpr[left_hi].v, left_low = vu.vpr[left_lo].v;
    __m128i right_high = vu.vpr[right_hi].v, right_low = vu.vpr[right_lo].v;
    __m128i left = vu.vpr[left_factor].v, right = vu.vpr[right_factor].v;
    // What only the last block leaves behind.
    struct {
        __m128i mixes[4], right_in, left_high, left_low, ramped_right, held_effect_right;
    } last{};
    for (uint32_t block = first; block < end; block++) {
        const uint32_t offset = 16 * block;
        ramp(right_high, right_low, right_rate_hi, right_rate_lo);
        const __m128i ramped_right = right_high;
        left_high = clamp(left_high, left_target, left_falling);
        const __m128i clamped_left = left_high, left_low_before = left_low;
        const __m128i in = block_at(input_buffer + offset);
        const __m128i left_in = mulf_result(in, left);
        right_high = clamp(right_high, right_target, right_falling);
        const __m128i main_left = mix(mix_buffers[0] + offset, left_in, mulf_result(left_high, dry_gain));
        const __m128i effect_left = mix(mix_buffers[1] + offset, left_in, mulf_result(left_high, wet_gain));
        left = left_base;
        const __m128i right_in = mulf_result(in, right);
        right = right_base;
        ramp(left_high, left_low, left_rate_hi, left_rate_lo);
        const __m128i main_right = mix(mix_buffers[2] + offset, right_in, mulf_result(right_high, dry_gain));
        const __m128i effect_right = mix(mix_buffers[3] + offset, right_in, mulf_result(right_high, wet_gain));
        if (block + 1 == end) [[unlikely]] {
            last = {{main_left, effect_left, main_right, effect_right}, right_in, clamped_left, left_low_before,
                    ramped_right, block_at(mix_buffers[3] + offset)};
        }
        put_block(mix_buffers[0] + offset, main_left);
        put_block(mix_buffers[1] + offset, effect_left);
        put_block(mix_buffers[2] + offset, main_right);
        put_block(mix_buffers[3] + offset, effect_right);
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
    vu.vpr[dry_volume].v = vu_math::mulf_result(right_high, dry_gain);
    vu.vpr[wet_volume].v = vu_math::mulf_result(right_high, wet_gain);
    vu_math::mulf(acc, last.held_effect_right, weight);
    vu_math::macf(acc, last.right_in, vu.vpr[wet_volume].v);
    vu.acc_hi.v = acc.hi, vu.acc_mid.v = acc.mid, vu.acc_lo.v = acc.lo;
    const __m128i ramped = last.ramped_right;
    vu.vcc_compare.v = right_falling
                           ? _mm_or_si128(_mm_cmpgt_epi16(ramped, right_target), _mm_cmpeq_epi16(ramped, right_target))
                           : _mm_cmplt_epi16(ramped, right_target);
    vu.vcc_clip.v = vu.vco_carry.v = vu.vco_not_equal.v = _mm_setzero_si128();
    put_block(dmem_scratch, last.left_high);
    put_block(dmem_scratch + 0x10, last.left_low);
    vu.vpr[left_hi].v = left_high;
    vu.vpr[left_lo].v = left_low;
    vu.vpr[right_hi].v = right_high;
    vu.vpr[right_lo].v = right_low;
    vu.vpr[left_factor].v = left;
    vu.vpr[right_factor].v = right;
}

} // namespace

// w0 bit 16 init, bits 15-0 the starting right volume; w1 bits 23-0 state.
[[gnu::flatten]] Flow envelope_mix(Core& core) {
    rsp_vector_state& vu = core.vu;
    const bool init = (core.w0() & 0x10000) != 0;

    load_block(vu, ones, dmem_c50);
    load_block(vu, weights, dmem_c60);
    load_block(vu, fractions, dmem_c90);
    clear_register(vu, zero);
    if (!init) {
        read_state(core, dmem_scratch, core.w1(), state_bytes);
        load_block(vu, left_hi, dmem_scratch);
        load_block(vu, left_lo, dmem_scratch + 0x10);
        load_block(vu, right_hi, dmem_scratch + 0x20);
        load_block(vu, right_lo, dmem_scratch + 0x30);
    }
    load_block(vu, parameters, dmem_scratch + 0x40);
    const bool left_falling = (int16_t)vu_lane(vu.vpr[parameters], 1) < 0;
    const bool right_falling = (int16_t)vu_lane(vu.vpr[parameters], 4) < 0;

    // Bit 0 of each gain's low byte flips the sign of its side's input
    // factor, bit 1 picks the factor's base: CA0 or K in every lane.
    vand<0>(vu, signs, ones, parameters);
    vsub<0>(vu, signs, zero, signs);
    if ((vu_lane(vu.vpr[parameters], 6) & 2) != 0) {
        load_block(vu, left_factor, dmem_ca0);
    } else {
        vadd<13>(vu, left_factor, zero, weights);
    }
    vxor<13>(vu, signs, signs, weights);
    if ((vu_lane(vu.vpr[parameters], 7) & 2) != 0) {
        load_block(vu, right_factor, dmem_ca0);
    } else {
        vadd<13>(vu, right_factor, zero, weights);
    }
    vmulf<14>(vu, left_factor, left_factor, signs);
    vmulf<15>(vu, right_factor, right_factor, signs);

    uint32_t block = 0;
    if (init) {
        // The first block ramps from the starting volumes.
        clear_register(vu, left_hi);
        mtc2<14>(vu, left_hi, dmem_load_u16(dmem_start_left, 0));
        clear_register(vu, left_lo);
        clear_register(vu, right_hi);
        mtc2<14>(vu, right_hi, core.w0() & 0xFFFF);
        load_block(vu, input, input_buffer);
        vmudl<10>(vu, ramp, fractions, parameters);
        vmadn<9>(vu, ramp, fractions, parameters);
        vmadh<15>(vu, left_hi, ones, left_hi);
        vmadn<8>(vu, left_lo, ones, zero);
        clear_register(vu, right_lo);
        clamp_volume<8>(vu, left_hi, left_falling);
        vmulf<0>(vu, left_factor, input, left_factor);
        vmudl<13>(vu, ramp, fractions, parameters);
        vmadn<12>(vu, ramp, fractions, parameters);
        vmadh<15>(vu, right_hi, ones, right_hi);
        vmadn<8>(vu, right_lo, ones, zero);
        vmulf<14>(vu, dry_volume, left_hi, parameters);
        vmulf<15>(vu, wet_volume, left_hi, parameters);
        clamp_volume<11>(vu, right_hi, right_falling);
        mix_block(vu, 0);
        block = 1;
    }

    advance_left(vu);
    if (narrow_operands(vu)) {
        blocks_by_values<true>(vu, block, buffer_blocks, left_falling, right_falling);
    } else {
        blocks_by_values<false>(vu, block, buffer_blocks, left_falling, right_falling);
    }

    store_block(vu, right_hi, dmem_scratch + 0x20);
    store_block(vu, right_lo, dmem_scratch + 0x30);
    store_block(vu, parameters, dmem_scratch + 0x40);
    write_state(core, dmem_scratch, core.w1(), state_bytes);
    return label_dispatcher;
}

} // namespace game::ucode

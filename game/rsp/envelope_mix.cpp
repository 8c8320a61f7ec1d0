// The envelope mixer: one voice's 184 samples at DMEM 0x500 added into the
// dry (main) and wet (effect) left and right mixes, with a left and a right
// volume that ramp per lane toward their targets. Volumes are 32 bits, upper
// and lower halves in two registers; the 80-byte state carries them and the
// parameters from frame to frame. The sequence fixes every rounding.
#include "envelope_blocks.h"
#include "vector_paths.h"

namespace game::ucode {

namespace {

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
    vmulf<13>(vu, mix, mix, envelope_weights);
    vmacf<0>(vu, mix, scaled_input, volume);
}

// One block into the four mixes, with the left input and volumes ready; it
// forms the next block's input factors and advances the left volume.
void mix_block(rsp_vector_state& vu, uint32_t offset) {
    mix_into(vu, main_left, mix_buffers[0] + offset, left_factor, dry_volume);
    mix_into(vu, effect_left, mix_buffers[1] + offset, left_factor, wet_volume);
    vmudh<14>(vu, left_factor, envelope_ones, signs);
    vmulf<0>(vu, input, input, right_factor);
    vmudh<15>(vu, right_factor, envelope_ones, signs);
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
// whose rounded result needs saturating, and the narrow form of the main
// loop leaves that step out.
bool narrow_operands(const rsp_vector_state& vu) {
    using vu_detail::element;
    const auto has_min = [](__m128i v) { return _mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_set1_epi16(-0x8000))) != 0; };
    const __m128i p = vu.vpr[parameters].v;
    vu_accumulator acc;
    const __m128i left_base = vu_math::mudh(acc, vu.vpr[envelope_ones].v, element<14>(vu.vpr[signs].v));
    const __m128i right_base = vu_math::mudh(acc, vu.vpr[envelope_ones].v, element<15>(vu.vpr[signs].v));
    return !has_min(element<13>(vu.vpr[envelope_weights].v)) && !has_min(element<14>(p)) && !has_min(element<15>(p)) &&
           !has_min(left_base) && !has_min(right_base) && !has_min(vu.vpr[left_factor].v) &&
           !has_min(vu.vpr[right_factor].v);
}

} // namespace

// w0 bit 16 init, bits 15-0 the starting right volume; w1 bits 23-0 state.
[[gnu::flatten]] Flow envelope_mix(Core& core) {
    rsp_vector_state& vu = core.vu;
    const bool init = (core.w0() & 0x10000) != 0;

    load_block(vu, envelope_ones, dmem_c50);
    load_block(vu, envelope_weights, dmem_c60);
    load_block(vu, fractions, dmem_c90);
    clear_register(vu, zero);
    if (!init) {
        read_state(core, dmem_scratch, core.w1(), envelope_state_bytes);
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
    vand<0>(vu, signs, envelope_ones, parameters);
    vsub<0>(vu, signs, zero, signs);
    if ((vu_lane(vu.vpr[parameters], 6) & 2) != 0) {
        load_block(vu, left_factor, dmem_ca0);
    } else {
        vadd<13>(vu, left_factor, zero, envelope_weights);
    }
    vxor<13>(vu, signs, signs, envelope_weights);
    if ((vu_lane(vu.vpr[parameters], 7) & 2) != 0) {
        load_block(vu, right_factor, dmem_ca0);
    } else {
        vadd<13>(vu, right_factor, zero, envelope_weights);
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
        vmadh<15>(vu, left_hi, envelope_ones, left_hi);
        vmadn<8>(vu, left_lo, envelope_ones, zero);
        clear_register(vu, right_lo);
        clamp_volume<8>(vu, left_hi, left_falling);
        vmulf<0>(vu, left_factor, input, left_factor);
        vmudl<13>(vu, ramp, fractions, parameters);
        vmadn<12>(vu, ramp, fractions, parameters);
        vmadh<15>(vu, right_hi, envelope_ones, right_hi);
        vmadn<8>(vu, right_lo, envelope_ones, zero);
        vmulf<14>(vu, dry_volume, left_hi, parameters);
        vmulf<15>(vu, wet_volume, left_hi, parameters);
        clamp_volume<11>(vu, right_hi, right_falling);
        mix_block(vu, 0);
        block = 1;
    }

    advance_left(vu);
    static constexpr EnvelopeBlocks* baseline[2] = {blocks_by_values<BaselinePairs, false>,
                                                    blocks_by_values<BaselinePairs, true>};
    const auto& forms = vector_path() == VectorPath::avx2 ? envelope_blocks_avx2 : baseline;
    forms[narrow_operands(vu)](vu, block, buffer_blocks, left_falling, right_falling);

    store_block(vu, right_hi, dmem_scratch + 0x20);
    store_block(vu, right_lo, dmem_scratch + 0x30);
    store_block(vu, parameters, dmem_scratch + 0x40);
    write_state(core, dmem_scratch, core.w1(), envelope_state_bytes);
    return label_dispatcher;
}

} // namespace game::ucode

// Resampling: 184 outputs read from a DMEM buffer at a 16-bit fractional
// step, each a 4-tap interpolation with taps from the table in the
// microcode data. The position is kept per lane for the 8 outputs of a block;
// the sample and tap addresses of a block travel through DMEM as halfwords.
// The sequence below fixes every rounding and saturation of the output.
#include "resample_blocks.h"
#include "vector_paths.h"

namespace game::ucode {

namespace {

inline bool equal(__m128i a, __m128i b) { return _mm_movemask_epi8(_mm_cmpeq_epi16(a, b)) == 0xFFFF; }

// The block addresses go through DMEM as halfwords: the set-up's, then each
// block's.
void store_addresses(rsp_vector_state& vu) {
    store_block(vu, sample_address, dmem_sample_addresses);
    store_block(vu, tap_address, dmem_tap_addresses);
}

// C70/C80 picking lanes 1 and 3 of each four, so that the four selects pick
// lanes 0, 1, 2 and 3: the block's assembly is then a transposition.
bool selector_constants(const rsp_vector_state& vu) {
    // _mm_set_epi16 lists lane 0 first.
    return equal(vu.vpr[select0].v, _mm_set_epi16(1, 0, 0, 0, 1, 0, 0, 0)) &&
           equal(vu.vpr[select1].v, _mm_set_epi16(0, 1, 0, 0, 0, 1, 0, 0)) &&
           equal(vu.vpr[select2].v, _mm_set_epi16(0, 0, 1, 0, 0, 0, 1, 0)) &&
           equal(vu.vpr[select3].v, _mm_set_epi16(0, 0, 0, 1, 0, 0, 0, 1));
}

// The baseline forms every block's sums from the row gathers.
struct BaselineSums {
    static bool sums(__m128i, __m128i, bool, __m128i&) { return false; }
    static bool long_positions(const LongTerms&, int64_t, __m128i&, __m128i&, __m128i&, __m128i&) { return false; }
};

} // namespace

// w0 bits 23-0 state address; w1 bits 31-30 init, 29-14 pitch, 13-2 input
// offset (the 4 state samples go to the 8 bytes before the input), 1-0
// output select (0x670 when non-zero, else 0x500).
Flow resample(Core& core) {
    rsp_vector_state& vu = core.vu;
    const uint32_t w1 = core.w1();
    const bool init = (w1 >> 30) != 0;
    const uint32_t pitch = (w1 >> 14) & 0xFFFF;
    const uint32_t history = ((w1 >> 2) + 0x4F8) & 0xFFFF;

    vxor<0>(vu, position_hi, position_hi, position_hi);
    load_block(vu, ones, dmem_c50);
    load_block(vu, steps, dmem_c40);
    if (init) {
        clear_register(vu, samples0);
        clear_register(vu, position_lo);
    } else {
        read_state(core, dmem_scratch, core.w0(), resample_state_bytes);
        ldv<0>(vu, samples0, dmem_scratch, 0);
        lsv<14>(vu, position_lo, dmem_scratch + 8, 0);
    }
    mtc2<4>(vu, fields, history);
    mtc2<6>(vu, fields, 0x00C0);
    mtc2<8>(vu, fields, pitch);
    mtc2<10>(vu, fields, 0x0040);
    vsub<0>(vu, steps, steps, ones);
    vsub<0>(vu, steps, steps, ones);
    sdv<0>(vu, samples0, history, 0);

    load_block(vu, select1, dmem_c70);
    load_block(vu, resample_weights, dmem_c60);
    vmudm<15>(vu, position_lo, ones, position_lo);
    vmadm<12>(vu, position_hi, steps, fields);
    vmadn<8>(vu, position_lo, ones, resample_weights);
    load_block(vu, select3, dmem_c80);
    vmudn<10>(vu, sample_address, ones, fields);
    load_block(vu, steps, dmem_c40);
    vmadn<10>(vu, sample_address, position_hi, resample_weights);
    vxor<3>(vu, select0, select1, select1);
    vmudl<13>(vu, tap_address, position_lo, fields);
    uint32_t out = (w1 & 3) != 0 ? 0x670 : 0x500;
    vmudn<12>(vu, tap_address, tap_address, resample_weights);
    vmadn<11>(vu, tap_address, ones, fields);
    vxor<3>(vu, select2, select3, select3);
    store_addresses(vu);

    static constexpr ResampleBlocks* baseline[2][2] = {
        {blocks_by_outputs<BaselineSums, false, false>, blocks_by_outputs<BaselineSums, false, true>},
        {blocks_by_outputs<BaselineSums, true, false>, blocks_by_outputs<BaselineSums, true, true>}};
    const auto& forms = vector_path() == VectorPath::avx2 ? resample_blocks_avx2 : baseline;
    const bool unit_ones = equal(vu.vpr[ones].v, _mm_set1_epi16(1));
    const uint32_t first_sample = forms[unit_ones][selector_constants(vu)](vu, out, buffer_blocks);

    ldv<0>(vu, samples0, first_sample, 0);
    ssv<0>(vu, position_lo, dmem_scratch + 8, 0);
    sdv<0>(vu, samples0, dmem_scratch, 0);
    write_state(core, dmem_scratch, core.w0(), resample_state_bytes);
    return label_dispatcher;
}

} // namespace game::ucode

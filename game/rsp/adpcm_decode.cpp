// ADPCM decoding: 9-byte frames (a header of scale and predictor, then 16
// 4-bit samples) into 16-bit samples, predicted from the two samples before
// with the codebook rows in DMEM 0x400. The decoder's last 16 outputs are
// its state between commands.
#include <utility>

#include "sample_blocks.h"

namespace game::ucode {

namespace {

// Vector registers.
enum : int {
    masks = 1,       // the nibble masks M0-M3, twice
    multipliers = 2, // the nibble multipliers N0-N3, twice
    weights = 3,     // the vector at 0x060: lane 1 output multiplier, lane 3 input weight
    data = 4,        // a frame's data halfwords D0-D3 (lanes 0-3) and D1-D3 (lanes 4-6)
    scale = 5,       // lane 0: the frame's scale factor
    row_a = 6,
    row_b = 7,
    column0 = 8,     // columns 8-14: row B shifted down by 1 to 7 lanes
    samples_lo = 15, // the frame's samples 0-7 and 8-15
    samples_hi = 16,
    previous = 17,   // lanes 6 and 7: the two outputs before
    slice_hi = 18,
    slice_mid = 19,
    sum = 20,
    output_lo = 21,
    output_hi = 22,
};

constexpr uint32_t dmem_nibble_masks = 0x030;
constexpr uint32_t dmem_nibble_multipliers = 0x038;
constexpr uint32_t dmem_weights = 0x060;
constexpr uint32_t dmem_loop_state = 0xFFC;
constexpr uint32_t state_bytes = 32;

// Sum of the predictor's matrix times the two samples before and the eight
// new ones, in the accumulator; the output is (sum * K) >> 16 saturated,
// with the sum taken modulo 2^32.
// Column k of the predictor matrix is row B moved down by k + 1 lanes with
// zeros above: what LRV of the row's first 7 - k halfwords leaves in a
// cleared register.
template <int... J>
void load_columns(rsp_vector_state& vu, std::integer_sequence<int, J...>) {
    ((vu.vpr[column0 + J].v = _mm_srli_si128(vu.vpr[row_b].v, 2 * (J + 1))), ...);
}

template <int... J>
void predict(rsp_vector_state& vu, int samples, int before, int output, std::integer_sequence<int, J...>) {
    vmudh<14>(vu, sum, row_a, before);
    vmadh<15>(vu, sum, row_b, before);
    (vmadh<8 + J>(vu, sum, column0 + J, samples), ...);
    vmadh<11>(vu, sum, samples, weights);
    vsar<8>(vu, slice_hi);
    vsar<9>(vu, slice_mid);
    vmudn<9>(vu, output, slice_mid, weights);
    vmadh<9>(vu, output, slice_hi, weights);
}

} // namespace

// w0 bits 23-0 state address; w1 bits 31-28 flags (1 init, 2 loop), 27-16
// output bytes, 15-12 input offset, 11-0 output offset (the state area; the
// samples follow it).
Flow adpcm_decode(Core& core) {
    rsp_vector_state& vu = core.vu;
    const uint32_t flags = core.w1() >> 28;
    int32_t remaining = (int32_t)((core.w1() >> 16) & 0xFFF);
    uint32_t in = sample_buffer((core.w1() >> 12) & 0xF);
    const uint32_t out = sample_buffer(core.w1() & 0xFFF);

    if ((flags & 1) != 0) {
        for (uint32_t i = 0; i < state_bytes; i++) {
            dmem_byte(out + i) = 0;
        }
    } else {
        const uint32_t from = (flags & 2) != 0 ? dmem_load_u32(dmem_loop_state, 0) : core.w0();
        read_state(core, out, from, state_bytes);
    }

    ldv<0>(vu, masks, dmem_nibble_masks, 0);
    ldv<8>(vu, masks, dmem_nibble_masks, 0);
    ldv<0>(vu, multipliers, dmem_nibble_multipliers, 0);
    ldv<8>(vu, multipliers, dmem_nibble_multipliers, 0);
    load_block(vu, weights, dmem_weights);
    load_block(vu, previous, out + 16);

    uint32_t at = out + 32;
    for (; remaining > 0; remaining -= 32, in += 9, at += 32) {
        const uint32_t header = dmem_byte(in);
        const uint32_t shift = header >> 4;
        const uint32_t rows = dmem_codebook + 32 * (header & 15);

        // Sample 4m + k is (Dm & Mk) * Nk, low 16 bits.
        load_two_fours(vu, data, in + 1, in + 3);
        vand<4>(vu, samples_lo, masks, data);
        vand<6>(vu, samples_hi, masks, data);
        vmudn<0>(vu, samples_lo, samples_lo, multipliers);
        vmudn<0>(vu, samples_hi, samples_hi, multipliers);
        if (shift < 12) {
            mtc2<0>(vu, scale, 0x10000u >> (12 - shift));
            vmudm<8>(vu, samples_lo, samples_lo, scale);
            vmudm<8>(vu, samples_hi, samples_hi, scale);
        }

        load_block(vu, row_a, rows);
        load_block(vu, row_b, rows + 16);
        load_columns(vu, std::make_integer_sequence<int, 7>{});

        predict(vu, samples_lo, previous, output_lo, std::make_integer_sequence<int, 7>{});
        predict(vu, samples_hi, output_lo, output_hi, std::make_integer_sequence<int, 7>{});
        store_block(vu, output_lo, at);
        store_block(vu, output_hi, at + 16);
        vu.vpr[previous] = vu.vpr[output_hi];
    }

    write_state(core, at - state_bytes, core.w0(), state_bytes);
    return label_dispatcher;
}

} // namespace game::ucode

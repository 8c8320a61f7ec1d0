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

// One frame in the registers above, exactly as the microcode steps it.
void decode_frame(rsp_vector_state& vu, uint32_t in, uint32_t at) {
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

// The same prediction on register values. The accumulator's bits 47-16 only
// ever take whole 32-bit products, so the sum is plain 32-bit arithmetic:
// PMADDWD pairs the terms. A pair vector holds, for each output lane, the
// coefficients of two inputs, and meets those two inputs repeated in every
// 32-bit lane. Vectors are in host order (lane k is halfword 7 - k), so an
// input pair is (odd lane, even lane) and the low half of an unpack holds
// lanes 7 to 4. The microcode's output step multiplies the sum's two slices
// by K into a 48-bit accumulator that holds sum * K exactly, so the output
// is (sum * K) >> 16 saturated.
struct Predictor {
    // (B, A) for (p7, p6), then columns (1, 0), (3, 2), (5, 4); low and high halves.
    __m128i lo0, hi0, lo1, hi1, lo2, hi2, lo3, hi3;
    __m128i column6;
};

inline Predictor make_predictor(__m128i a, __m128i b) {
    // Column j is row B moved down by j + 1 lanes.
    const __m128i c0 = _mm_srli_si128(b, 2), c1 = _mm_srli_si128(b, 4), c2 = _mm_srli_si128(b, 6);
    const __m128i c3 = _mm_srli_si128(b, 8), c4 = _mm_srli_si128(b, 10), c5 = _mm_srli_si128(b, 12);
    return {_mm_unpacklo_epi16(b, a),   _mm_unpackhi_epi16(b, a),   _mm_unpacklo_epi16(c1, c0),
            _mm_unpackhi_epi16(c1, c0), _mm_unpacklo_epi16(c3, c2), _mm_unpackhi_epi16(c3, c2),
            _mm_unpacklo_epi16(c5, c4), _mm_unpackhi_epi16(c5, c4), _mm_srli_si128(b, 14)};
}

// (sum * K) >> 16 saturated, for 32-bit sums: with sum = H * 2^16 + L (L
// unsigned) it is H * K + (L * K) >> 16, both exact in 32 bits. PMADDWD
// against (0, K) forms H * K; the signed-by-unsigned high product of the
// low halves the rest.
inline __m128i scaled_down(__m128i sum, __m128i zero_k, __m128i k) {
    const __m128i low_part = vu_detail::mulhi_signed_unsigned(k, sum);
    return _mm_add_epi32(_mm_madd_epi16(sum, zero_k), _mm_srai_epi32(_mm_slli_epi32(low_part, 16), 16));
}

// Eight outputs from eight new samples and the two outputs before (lanes 6
// and 7 of `before`); `input_weight` and `output_multiplier` fill every lane,
// `zero_multiplier` holds (0, K) in every 32-bit lane. The outputs before
// join the sums last: they are the chain from frame to frame.
inline __m128i predict_values(const Predictor& p, __m128i samples, __m128i before, __m128i input_weight,
                              __m128i output_multiplier, __m128i zero_multiplier) {
    const __m128i in1 = _mm_shuffle_epi32(samples, 0xFF), in2 = _mm_shuffle_epi32(samples, 0xAA);
    const __m128i in3 = _mm_shuffle_epi32(samples, 0x55);
    // Lane n's own sample times the input weight, beside column 6 times sample 6.
    const __m128i weighted = _mm_unpacklo_epi16(input_weight, vu_detail::element<14>(samples));
    const __m128i new_lo = _mm_add_epi32(
        _mm_madd_epi16(_mm_unpacklo_epi16(samples, p.column6), weighted),
        _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(p.lo1, in1), _mm_madd_epi16(p.lo2, in2)), _mm_madd_epi16(p.lo3, in3)));
    const __m128i new_hi = _mm_add_epi32(
        _mm_madd_epi16(_mm_unpackhi_epi16(samples, p.column6), weighted),
        _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(p.hi1, in1), _mm_madd_epi16(p.hi2, in2)), _mm_madd_epi16(p.hi3, in3)));
    const __m128i in0 = _mm_shuffle_epi32(before, 0x00);
    const __m128i sum_lo = _mm_add_epi32(new_lo, _mm_madd_epi16(p.lo0, in0));
    const __m128i sum_hi = _mm_add_epi32(new_hi, _mm_madd_epi16(p.hi0, in0));
    return _mm_packs_epi32(scaled_down(sum_lo, zero_multiplier, output_multiplier),
                           scaled_down(sum_hi, zero_multiplier, output_multiplier));
}

// `count` frames on register values, leaving the registers a later frame
// reads (the outputs before and the scale) as the microcode would.
void decode_frames(rsp_vector_state& vu, uint32_t in, uint32_t at, uint32_t count) {
    using vu_detail::element;
    const __m128i mask_vector = vu.vpr[masks].v, multiplier_vector = vu.vpr[multipliers].v;
    const __m128i input_weight = element<11>(vu.vpr[weights].v), output_multiplier = element<9>(vu.vpr[weights].v);
    const __m128i zero_multiplier = _mm_unpacklo_epi16(_mm_setzero_si128(), output_multiplier);
    __m128i before = vu.vpr[previous].v, scale_vector = vu.vpr[scale].v;
    for (uint32_t frame = 0; frame < count; frame++, in += 9, at += 32) {
        const uint32_t header = dmem_byte(in);
        const uint32_t shift = header >> 4;
        const uint32_t rows = dmem_codebook + 32 * (header & 15);

        // The nibble step reads halfwords 0 and 2 of each four: D0 D2 from
        // the first, D1 D3 from the second, all within the 8 bytes at in + 1
        // (halfword 3 - m of `data` is Dm).
        const __m128i data = _mm_cvtsi64_si128((long long)four_halfwords(in + 1));
        const auto repeated = [&](__m128i high_four, __m128i low_four) { return _mm_unpacklo_epi64(low_four, high_four); };
        const __m128i d0_d1 = repeated(_mm_shufflelo_epi16(data, 0xFF), _mm_shufflelo_epi16(data, 0xAA));
        const __m128i d2_d3 = repeated(_mm_shufflelo_epi16(data, 0x55), _mm_shufflelo_epi16(data, 0x00));
        __m128i lo = _mm_mullo_epi16(_mm_and_si128(mask_vector, d0_d1), multiplier_vector);
        __m128i hi = _mm_mullo_epi16(_mm_and_si128(mask_vector, d2_d3), multiplier_vector);
        if (shift < 12) {
            const int factor = (int)(0x10000u >> (12 - shift));
            scale_vector = _mm_insert_epi16(scale_vector, factor, 7);
            const __m128i factors = _mm_set1_epi16((int16_t)factor);
            lo = vu_detail::mulhi_signed_unsigned(lo, factors);
            hi = vu_detail::mulhi_signed_unsigned(hi, factors);
        }

        const Predictor p = make_predictor(block_at(rows), block_at(rows + 16));
        const __m128i out_lo = predict_values(p, lo, before, input_weight, output_multiplier, zero_multiplier);
        before = predict_values(p, hi, out_lo, input_weight, output_multiplier, zero_multiplier);
        put_block(at, out_lo);
        put_block(at + 16, before);
    }
    vu.vpr[previous].v = before;
    vu.vpr[scale].v = scale_vector;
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

    // All frames but the last on values; the last through the registers,
    // which leaves every register as the microcode does.
    const uint32_t frames = remaining > 0 ? ((uint32_t)remaining + 31) / 32 : 0;
    uint32_t at = out + 32;
    if (frames > 0) {
        decode_frames(vu, in, at, frames - 1);
        in += 9 * (frames - 1);
        at += 32 * (frames - 1);
        decode_frame(vu, in, at);
        at += 32;
    }

    write_state(core, at - state_bytes, core.w0(), state_bytes);
    return label_dispatcher;
}

} // namespace game::ucode

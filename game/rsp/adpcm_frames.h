#pragma once
// ADPCM frames, built once per instruction set: adpcm_decode.cpp
// instantiates them for the x86-64 baseline and adpcm_decode_avx2.cpp for
// AVX2, each in its own translation unit. Everything here has internal
// linkage (see vector_paths.h).
#include <utility>

#include "sample_blocks.h"

namespace game::ucode {

// A form of the frames: (registers, input address, output address, frame
// count).
using AdpcmFrames = void(rsp_vector_state&, uint32_t, uint32_t, uint32_t);

// The AVX2 forms, by [K a power of two].
extern AdpcmFrames* const adpcm_frames_avx2[2];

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
constexpr uint32_t dmem_loop_state = 0xFFC;
constexpr uint32_t state_bytes = 32;

// Column k of the predictor matrix is row B moved down by k + 1 lanes with
// zeros above: what LRV of the row's first 7 - k halfwords leaves in a
// cleared register.
template <int... J>
void load_columns(rsp_vector_state& vu, std::integer_sequence<int, J...>) {
    ((vu.vpr[column0 + J].v = _mm_srli_si128(vu.vpr[row_b].v, 2 * (J + 1))), ...);
}

// The microcode predicts eight outputs in the accumulator: VMUDH/VMADH of
// rows A and B by the two outputs before (lanes 6 and 7), of the columns by
// the new samples 0-6, and of the samples by the input weight; then VMUDN/
// VMADH of the sum's two slices by the output multiplier K. The sum's bits
// 47-16 only ever take whole 32-bit products, so it is plain 32-bit
// arithmetic modulo 2^32: PMADDWD pairs the terms. A pair vector holds, for
// each output lane, the coefficients of two inputs, and meets those two
// inputs repeated in every 32-bit lane. Vectors are in host order (lane k is
// halfword 7 - k), so an input pair is (odd lane, even lane) and the low
// half of an unpack holds lanes 7 to 4. The 48-bit accumulator of the output
// step holds sum * K exactly, so the output is (sum * K) >> 16 saturated.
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

// The 32-bit sums for eight outputs from eight new samples and the two
// outputs before (lanes 6 and 7 of `before`), lanes 7-4 in `lo`, 3-0 in
// `hi`; `input_weight` fills every lane. The samples' terms come first, the
// outputs before join last: they are the chain from frame to frame.
struct Sums {
    __m128i lo, hi;
};

inline Sums sample_terms(const Predictor& p, __m128i samples, __m128i input_weight) {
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
    return {new_lo, new_hi};
}

// `p` holds the (B, A) pairs as Predictor does.
template <typename AnyPredictor>
inline Sums with_before(const AnyPredictor& p, Sums terms, __m128i before) {
    const __m128i in0 = _mm_shuffle_epi32(before, 0x00);
    return {_mm_add_epi32(terms.lo, _mm_madd_epi16(p.lo0, in0)), _mm_add_epi32(terms.hi, _mm_madd_epi16(p.hi0, in0))};
}

// The outputs of the sums; `output_multiplier` fills every lane and
// `zero_multiplier` holds (0, K) in every 32-bit lane.
inline __m128i outputs_of(Sums sums, __m128i output_multiplier, __m128i zero_multiplier) {
    return _mm_packs_epi32(scaled_down(sums.lo, zero_multiplier, output_multiplier),
                           scaled_down(sums.hi, zero_multiplier, output_multiplier));
}

// A frame's 16 samples (8 in each) from its data halfwords and scale; the
// scale register takes the factor as the microcode's MTC2 does.
struct FrameSamples {
    __m128i lo, hi;
};

// The nibble step reads halfwords 0 and 2 of each four: D0 D2 from the
// first, D1 D3 from the second, all within the 8 bytes at in + 1. It takes
// them as D1 in lanes 4-7 and D0 in lanes 0-3, and D3 and D2 likewise.
struct FrameData {
    __m128i d0_d1, d2_d3;
};

inline FrameData frame_data(uint32_t in) {
    // Halfword 3 - m of `data` is Dm.
    const __m128i data = _mm_cvtsi64_si128((long long)four_halfwords(in + 1));
    const auto repeated = [&](__m128i high_four, __m128i low_four) { return _mm_unpacklo_epi64(low_four, high_four); };
    return {repeated(_mm_shufflelo_epi16(data, 0xFF), _mm_shufflelo_epi16(data, 0xAA)),
            repeated(_mm_shufflelo_epi16(data, 0x55), _mm_shufflelo_epi16(data, 0x00))};
}

// The baseline form: every frame's data halfwords from four_halfwords, the
// predictor in 128-bit pairs. A wider form brings its own predictor.
struct BaselineForm {
    static bool frame_data(uint32_t, FrameData&) { return false; }
    static Predictor predictor(__m128i a, __m128i b) { return make_predictor(a, b); }
    static Sums sample_terms(const Predictor& p, __m128i samples, __m128i input_weight) {
        return game::ucode::sample_terms(p, samples, input_weight);
    }
};

// The scale register's factor (host halfword 7) is kept as a value, set only
// by frames with a shift below 12; the shift itself takes no branch, as the
// data decide it frame by frame.
template <typename Wide>
inline FrameSamples frame_samples(uint32_t in, uint32_t shift, __m128i masks_vector, __m128i multipliers_vector,
                                  uint32_t& scale_factor) {
    FrameData data;
    if (!Wide::frame_data(in, data)) {
        data = frame_data(in);
    }
    const __m128i d0_d1 = data.d0_d1, d2_d3 = data.d2_d3;
    FrameSamples samples{_mm_mullo_epi16(_mm_and_si128(masks_vector, d0_d1), multipliers_vector),
                         _mm_mullo_epi16(_mm_and_si128(masks_vector, d2_d3), multipliers_vector)};
    // Below 12 the signed-by-unsigned high product by 2^(4 + shift) is an
    // arithmetic shift right by 12 - shift; from 12 on the samples stay.
    const uint32_t by = shift < 12 ? 12 - shift : 0;
    scale_factor = shift < 12 ? 0x10000u >> by : scale_factor;
    const __m128i down = _mm_cvtsi32_si128((int)by);
    samples.lo = _mm_sra_epi16(samples.lo, down);
    samples.hi = _mm_sra_epi16(samples.hi, down);
    return samples;
}

// `count` frames on register values, leaving every register as the
// microcode does: the last frame also forms what its registers hold.
// PowerOfTwo: K is 2^k (0 <= k < 15), and (sum * K) >> 16 the sum shifted
// right by 16 - k.
template <typename Wide, bool PowerOfTwo>
void decode_frames(rsp_vector_state& vu, uint32_t in, uint32_t at, uint32_t count) {
    using vu_detail::element;
    const __m128i mask_vector = vu.vpr[masks].v, multiplier_vector = vu.vpr[multipliers].v;
    const __m128i input_weight = element<11>(vu.vpr[weights].v), output_multiplier = element<9>(vu.vpr[weights].v);
    const __m128i zero_multiplier = _mm_unpacklo_epi16(_mm_setzero_si128(), output_multiplier);
    const __m128i down = _mm_cvtsi32_si128(16 - __builtin_ctz(vu_lane(vu.vpr[weights], 1) | 0x10000));
    const auto outputs = [&](Sums sums) {
        if constexpr (PowerOfTwo) {
            return _mm_packs_epi32(_mm_sra_epi32(sums.lo, down), _mm_sra_epi32(sums.hi, down));
        }
        return outputs_of(sums, output_multiplier, zero_multiplier);
    };
    __m128i before = vu.vpr[previous].v;
    uint32_t scale_factor = (uint16_t)_mm_extract_epi16(vu.vpr[scale].v, 7);
    for (uint32_t frame = 0; frame + 1 < count; frame++, in += 9, at += 32) {
        const uint32_t header = dmem_byte(in);
        const uint32_t rows = dmem_codebook + 32 * (header & 15);
        const FrameSamples samples = frame_samples<Wide>(in, header >> 4, mask_vector, multiplier_vector, scale_factor);
        const auto p = Wide::predictor(block_at(rows), block_at(rows + 16));
        const Sums later = Wide::sample_terms(p, samples.hi, input_weight);
        const __m128i out_lo = outputs(with_before(p, Wide::sample_terms(p, samples.lo, input_weight), before));
        before = outputs(with_before(p, later, out_lo));
        put_block(at, out_lo);
        put_block(at + 16, before);
    }
    if (count == 0) {
        return;
    }
    // The last frame, its data register read before its outputs land.
    const uint32_t header = dmem_byte(in);
    const uint32_t rows = dmem_codebook + 32 * (header & 15);
    vu.vpr[data].v = two_fours(in + 1, in + 3);
    const FrameSamples samples = frame_samples<Wide>(in, header >> 4, mask_vector, multiplier_vector, scale_factor);
    const __m128i a = block_at(rows), b = block_at(rows + 16);
    const auto p = Wide::predictor(a, b);
    const __m128i out_lo = outputs(with_before(p, Wide::sample_terms(p, samples.lo, input_weight), before));
    const Sums sums = with_before(p, Wide::sample_terms(p, samples.hi, input_weight), out_lo);
    const __m128i out_hi = outputs(sums);
    put_block(at, out_lo);
    put_block(at + 16, out_hi);

    vu.vpr[samples_lo].v = samples.lo;
    vu.vpr[samples_hi].v = samples.hi;
    vu.vpr[scale].v = _mm_insert_epi16(vu.vpr[scale].v, (int)scale_factor, 7);
    vu.vpr[row_a].v = a;
    vu.vpr[row_b].v = b;
    load_columns(vu, std::make_integer_sequence<int, 7>{});
    // The second prediction's sum register and slices: its accumulator held
    // the 32-bit sums in bits 47-16.
    vu.vpr[sum].v = _mm_packs_epi32(sums.lo, sums.hi);
    const __m128i high_slice = _mm_packs_epi32(_mm_srai_epi32(sums.lo, 16), _mm_srai_epi32(sums.hi, 16));
    const __m128i mid_slice = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(sums.lo, 16), 16),
                                              _mm_srai_epi32(_mm_slli_epi32(sums.hi, 16), 16));
    vu.vpr[slice_hi].v = high_slice;
    vu.vpr[slice_mid].v = mid_slice;
    vu_accumulator acc;
    vu_math::mudn(acc, mid_slice, output_multiplier);
    vu_math::madh(acc, high_slice, output_multiplier);
    vu.acc_hi.v = acc.hi;
    vu.acc_mid.v = acc.mid;
    vu.acc_lo.v = acc.lo;
    vu.vpr[output_lo].v = out_lo;
    vu.vpr[output_hi].v = out_hi;
    vu.vpr[previous].v = out_hi;
}

} // namespace

} // namespace game::ucode

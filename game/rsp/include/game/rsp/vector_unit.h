#pragma once
// The RSP vector unit as the microcode bodies use it: 32 registers of eight
// signed 16-bit lanes, a 48-bit accumulator per lane held in three 16-bit
// slices, and the carry and compare flags. Each operation has its element
// number fixed at compile time (one instance per element the bodies use), so
// the element selection is a constant shuffle. SSE2 only: the x86-64
// baseline, which the program needs and nothing more. Hot loops may add
// wider forms (SSSE3, SSE4.1, AVX2) in translation units of their own, picked
// once at start-up from the CPU's features (game/rsp/vector_paths.h), when
// every form gives the same results bit for bit and the tests run each form
// the machine has beside the baseline.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "game/rsp/dmem.h"

namespace game {

// One 128-bit register. Lane k (lane 0 is the big-endian first halfword) is
// host halfword 7 - k; big-endian byte b is host byte 15 - b.
union alignas(16) rsp_vreg {
    __m128i v;
    uint16_t h[8];
    uint8_t b[16];
};

struct alignas(16) rsp_vector_state {
    rsp_vreg vpr[32];
    rsp_vreg acc_hi, acc_mid, acc_lo;  // accumulator bits 47-32, 31-16, 15-0
    rsp_vreg vco_not_equal, vco_carry; // per lane 0x0000 or 0xFFFF
    rsp_vreg vcc_clip, vcc_compare;
};

inline uint16_t& vu_lane(rsp_vreg& r, int k) { return r.h[7 - (k & 7)]; }
inline uint16_t vu_lane(const rsp_vreg& r, int k) { return r.h[7 - (k & 7)]; }
inline uint8_t& vu_byte(rsp_vreg& r, int b) { return r.b[15 - (b & 15)]; }
inline uint8_t vu_byte(const rsp_vreg& r, int b) { return r.b[15 - (b & 15)]; }

namespace vu_detail {

// vt[e]: 0 and 1 whole register, 2-3 pairs, 4-7 quarters, 8-15 one lane to all.
// In host halfwords, lane k is halfword 7 - k, hence the mirrored indices.
template <int E>
inline __m128i element(__m128i v) {
    static_assert(E >= 0 && E < 16);
    if constexpr (E < 2) {
        return v;
    } else if constexpr (E == 2) {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 1, 1)), _MM_SHUFFLE(3, 3, 1, 1));
    } else if constexpr (E == 3) {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 2, 0, 0)), _MM_SHUFFLE(2, 2, 0, 0));
    } else if constexpr (E < 8) {
        constexpr int j = 7 - E;
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(j, j, j, j)), _MM_SHUFFLE(j, j, j, j));
    } else {
        constexpr int j = 15 - E;
        if constexpr (j < 4) {
            const __m128i t = _mm_shufflelo_epi16(v, _MM_SHUFFLE(j, j, j, j));
            return _mm_unpacklo_epi64(t, t);
        } else {
            const __m128i t = _mm_shufflehi_epi16(v, _MM_SHUFFLE(j - 4, j - 4, j - 4, j - 4));
            return _mm_unpackhi_epi64(t, t);
        }
    }
}

inline __m128i ones() { return _mm_set1_epi16(-1); }

// a < b as unsigned 16-bit values (SSE2 only compares signed).
inline __m128i unsigned_less(__m128i a, __m128i b) {
    const __m128i bias = _mm_set1_epi16(-0x8000);
    return _mm_cmplt_epi16(_mm_xor_si128(a, bias), _mm_xor_si128(b, bias));
}

// High halves of mixed-sign products: the unsigned high half, corrected by
// the unsigned operand where the signed one is negative.
inline __m128i mulhi_signed_unsigned(__m128i s, __m128i u) {
    return _mm_sub_epi16(_mm_mulhi_epu16(s, u), _mm_and_si128(_mm_srai_epi16(s, 15), u));
}

} // namespace vu_detail

// The accumulator as values, for code that keeps registers in locals.
struct vu_accumulator {
    __m128i hi, mid, lo;
};

// The multiplies on register values: each takes vs and the selected vt,
// updates the accumulator and returns what goes to vd. The register forms
// below and the sample commands' inner loops share them.
namespace vu_math {

// Exact 48-bit addition into the accumulator: slice by slice with the
// unsigned carries found by comparing each sum against an addend.
inline void accumulate(vu_accumulator& acc, __m128i hi, __m128i mid, __m128i lo) {
    using namespace vu_detail;
    const __m128i sum_lo = _mm_add_epi16(acc.lo, lo);
    const __m128i carry_lo = unsigned_less(sum_lo, lo);
    const __m128i sum_mid = _mm_add_epi16(acc.mid, mid);
    const __m128i carry_mid = unsigned_less(sum_mid, mid);
    const __m128i mid_carried = _mm_sub_epi16(sum_mid, carry_lo);
    const __m128i carry_mid2 = _mm_and_si128(carry_lo, _mm_cmpeq_epi16(mid_carried, _mm_setzero_si128()));
    acc.lo = sum_lo;
    acc.mid = mid_carried;
    acc.hi = _mm_sub_epi16(_mm_sub_epi16(_mm_add_epi16(acc.hi, hi), carry_mid), carry_mid2);
}

// Accumulator bits 47-16 saturated to 16 bits.
inline __m128i clamp_high(const vu_accumulator& acc) {
    return _mm_packs_epi32(_mm_unpacklo_epi16(acc.mid, acc.hi), _mm_unpackhi_epi16(acc.mid, acc.hi));
}

inline void set_sign_extended(vu_accumulator& acc, __m128i mid, __m128i lo) {
    acc.lo = lo;
    acc.mid = mid;
    acc.hi = _mm_srai_epi16(mid, 15);
}

// acc = 2 * s * t + 0x8000; result acc bits 47-16 saturated.
inline __m128i mulf(vu_accumulator& acc, __m128i s, __m128i t) {
    const __m128i lo = _mm_mullo_epi16(s, t), hi = _mm_mulhi_epi16(s, t);
    const __m128i lo2 = _mm_slli_epi16(lo, 1);
    const __m128i hi2 = _mm_or_si128(_mm_slli_epi16(hi, 1), _mm_srli_epi16(lo, 15));
    const __m128i mid = _mm_add_epi16(hi2, _mm_srli_epi16(lo2, 15));
    const __m128i min = _mm_set1_epi16(-0x8000);
    // -32768 * -32768 is the one product whose doubled, rounded value is
    // positive with bit 31 set: its accumulator's top slice stays 0.
    const __m128i overflow = _mm_and_si128(_mm_cmpeq_epi16(s, min), _mm_cmpeq_epi16(t, min));
    acc.lo = _mm_xor_si128(lo2, min);
    acc.mid = mid;
    acc.hi = _mm_andnot_si128(overflow, _mm_srai_epi16(mid, 15));
    return clamp_high(acc);
}

// mulf's result alone, for when the accumulator is overwritten before it
// is read: (2st + 0x8000) >> 16 is 2 * high + the rounded top of the low
// half, (low + 0x4000) >> 15 (an unsigned average keeps its carry). Only
// -32768 * -32768 comes out as -32768; mulf_result saturates it to 32767,
// mulf_result_unsaturated is for operands that exclude it.
inline __m128i mulf_result_unsaturated(__m128i s, __m128i t) {
    const __m128i high = _mm_mulhi_epi16(s, t), low = _mm_mullo_epi16(s, t);
    const __m128i rounded = _mm_srli_epi16(_mm_avg_epu16(low, _mm_set1_epi16(0x3FFF)), 14);
    return _mm_add_epi16(_mm_add_epi16(high, high), rounded);
}

inline __m128i mulf_result(__m128i s, __m128i t) {
    const __m128i r = mulf_result_unsaturated(s, t);
    return _mm_add_epi16(r, _mm_cmpeq_epi16(r, _mm_set1_epi16(-0x8000)));
}

// mulf(a, b) then macf(c, d), the result alone: the accumulator holds
// 2(ab + cd) + 0x8000 exactly, so the result is (ab + cd + 0x4000) >> 15
// saturated. PMADDWD forms ab + cd in 32 bits, wrapping only for the one
// sum 2^31 (all four -32768), which saturates like 2^31 - 1.
inline __m128i mulf_macf_result(__m128i a, __m128i b, __m128i c, __m128i d) {
    const auto half = [](__m128i ac, __m128i bd) {
        __m128i sum = _mm_madd_epi16(ac, bd);
        sum = _mm_add_epi32(sum, _mm_cmpeq_epi32(sum, _mm_set1_epi32(INT32_MIN)));
        return _mm_add_epi32(_mm_srai_epi32(sum, 15), _mm_and_si128(_mm_srli_epi32(sum, 14), _mm_set1_epi32(1)));
    };
    return _mm_packs_epi32(half(_mm_unpacklo_epi16(a, c), _mm_unpacklo_epi16(b, d)),
                           half(_mm_unpackhi_epi16(a, c), _mm_unpackhi_epi16(b, d)));
}

// acc += 2 * s * t; result acc bits 47-16 saturated.
inline __m128i macf(vu_accumulator& acc, __m128i s, __m128i t) {
    const __m128i lo = _mm_mullo_epi16(s, t), hi = _mm_mulhi_epi16(s, t);
    const __m128i lo2 = _mm_slli_epi16(lo, 1);
    const __m128i hi2 = _mm_or_si128(_mm_slli_epi16(hi, 1), _mm_srli_epi16(lo, 15));
    accumulate(acc, _mm_srai_epi16(hi, 15), hi2, lo2);
    return clamp_high(acc);
}

// acc = (unsigned s * unsigned t) >> 16; result acc_lo.
inline __m128i mudl(vu_accumulator& acc, __m128i s, __m128i t) {
    const __m128i product_high = _mm_mulhi_epu16(s, t);
    acc.lo = product_high;
    acc.mid = _mm_setzero_si128();
    acc.hi = _mm_setzero_si128();
    return product_high;
}

// acc = signed s * unsigned t; result acc_mid.
inline __m128i mudm(vu_accumulator& acc, __m128i s, __m128i t) {
    const __m128i mid = vu_detail::mulhi_signed_unsigned(s, t);
    set_sign_extended(acc, mid, _mm_mullo_epi16(s, t));
    return mid;
}

// acc = unsigned s * signed t; result acc_lo.
inline __m128i mudn(vu_accumulator& acc, __m128i s, __m128i t) {
    const __m128i lo = _mm_mullo_epi16(s, t);
    set_sign_extended(acc, vu_detail::mulhi_signed_unsigned(t, s), lo);
    return lo;
}

// acc bits 47-16 = s * t, acc_lo = 0; result saturated.
inline __m128i mudh(vu_accumulator& acc, __m128i s, __m128i t) {
    acc.lo = _mm_setzero_si128();
    acc.mid = _mm_mullo_epi16(s, t);
    acc.hi = _mm_mulhi_epi16(s, t);
    return clamp_high(acc);
}

// acc += signed s * unsigned t; result acc bits 47-16 saturated.
inline __m128i madm(vu_accumulator& acc, __m128i s, __m128i t) {
    const __m128i mid = vu_detail::mulhi_signed_unsigned(s, t);
    accumulate(acc, _mm_srai_epi16(mid, 15), mid, _mm_mullo_epi16(s, t));
    return clamp_high(acc);
}

// acc += unsigned s * signed t; result acc_lo while acc bits 47-16 fit in
// 16 bits, else 0xFFFF above and 0 below.
inline __m128i madn(vu_accumulator& acc, __m128i s, __m128i t) {
    const __m128i mid = vu_detail::mulhi_signed_unsigned(t, s);
    accumulate(acc, _mm_srai_epi16(mid, 15), mid, _mm_mullo_epi16(s, t));
    const __m128i fits = _mm_cmpeq_epi16(acc.hi, _mm_srai_epi16(acc.mid, 15));
    const __m128i positive = _mm_andnot_si128(_mm_srai_epi16(acc.hi, 15), vu_detail::ones());
    return _mm_or_si128(_mm_and_si128(fits, acc.lo), _mm_andnot_si128(fits, positive));
}

// acc bits 47-16 += s * t, acc_lo kept; result saturated.
inline __m128i madh(vu_accumulator& acc, __m128i s, __m128i t) {
    const __m128i mid = _mm_add_epi16(acc.mid, _mm_mullo_epi16(s, t));
    const __m128i carry = vu_detail::unsigned_less(mid, acc.mid);
    acc.mid = mid;
    acc.hi = _mm_sub_epi16(_mm_add_epi16(acc.hi, _mm_mulhi_epi16(s, t)), carry);
    return clamp_high(acc);
}

// Saturated s + t + c (c 0 or 1 per lane); the wrapped sum goes to `wrapped`.
// The carry joins the smaller operand first, so only a true overflow of the
// three-way sum saturates.
inline __m128i add(__m128i s, __m128i t, __m128i c, __m128i& wrapped) {
    wrapped = _mm_add_epi16(_mm_add_epi16(s, t), c);
    return _mm_adds_epi16(_mm_adds_epi16(_mm_min_epi16(s, t), c), _mm_max_epi16(s, t));
}

} // namespace vu_math

namespace vu_detail {

// A multiply on the register file: the accumulator and vd from `op`.
template <typename Op>
inline void multiply(rsp_vector_state& vu, int vd, __m128i s, __m128i t, Op op) {
    vu_accumulator acc{vu.acc_hi.v, vu.acc_mid.v, vu.acc_lo.v};
    const __m128i result = op(acc, s, t);
    vu.acc_hi.v = acc.hi;
    vu.acc_mid.v = acc.mid;
    vu.acc_lo.v = acc.lo;
    vu.vpr[vd].v = result;
}

inline __m128i carry_in(const rsp_vector_state& vu) { return _mm_srli_epi16(vu.vco_carry.v, 15); }

inline void clear_carry_out(rsp_vector_state& vu) {
    vu.vco_carry.v = _mm_setzero_si128();
    vu.vco_not_equal.v = _mm_setzero_si128();
}

} // namespace vu_detail

// ---------------------------------------------------------------------------
// Multiplies. vs and vt are register numbers; vt is read through element E.

// acc = 2 * vs * vt[e] + 0x8000; vd = acc bits 47-16 saturated.
template <int E>
inline void vmulf(rsp_vector_state& vu, int vd, int vs, int vt) {
    vu_detail::multiply(vu, vd, vu.vpr[vs].v, vu_detail::element<E>(vu.vpr[vt].v), vu_math::mulf);
}

// acc += 2 * vs * vt[e]; vd = acc bits 47-16 saturated.
template <int E>
inline void vmacf(rsp_vector_state& vu, int vd, int vs, int vt) {
    vu_detail::multiply(vu, vd, vu.vpr[vs].v, vu_detail::element<E>(vu.vpr[vt].v), vu_math::macf);
}

// acc = (unsigned vs * unsigned vt[e]) >> 16; vd = acc_lo.
template <int E>
inline void vmudl(rsp_vector_state& vu, int vd, int vs, int vt) {
    vu_detail::multiply(vu, vd, vu.vpr[vs].v, vu_detail::element<E>(vu.vpr[vt].v), vu_math::mudl);
}

// acc = signed vs * unsigned vt[e]; vd = acc_mid.
template <int E>
inline void vmudm(rsp_vector_state& vu, int vd, int vs, int vt) {
    vu_detail::multiply(vu, vd, vu.vpr[vs].v, vu_detail::element<E>(vu.vpr[vt].v), vu_math::mudm);
}

// acc = unsigned vs * signed vt[e]; vd = acc_lo.
template <int E>
inline void vmudn(rsp_vector_state& vu, int vd, int vs, int vt) {
    vu_detail::multiply(vu, vd, vu.vpr[vs].v, vu_detail::element<E>(vu.vpr[vt].v), vu_math::mudn);
}

// acc bits 47-16 = vs * vt[e], acc_lo = 0; vd = saturated.
template <int E>
inline void vmudh(rsp_vector_state& vu, int vd, int vs, int vt) {
    vu_detail::multiply(vu, vd, vu.vpr[vs].v, vu_detail::element<E>(vu.vpr[vt].v), vu_math::mudh);
}

// acc += signed vs * unsigned vt[e]; vd = acc bits 47-16 saturated.
template <int E>
inline void vmadm(rsp_vector_state& vu, int vd, int vs, int vt) {
    vu_detail::multiply(vu, vd, vu.vpr[vs].v, vu_detail::element<E>(vu.vpr[vt].v), vu_math::madm);
}

// acc += unsigned vs * signed vt[e]; vd = acc_lo while acc bits 47-16 fit in
// 16 bits, else 0xFFFF above and 0 below.
template <int E>
inline void vmadn(rsp_vector_state& vu, int vd, int vs, int vt) {
    vu_detail::multiply(vu, vd, vu.vpr[vs].v, vu_detail::element<E>(vu.vpr[vt].v), vu_math::madn);
}

// acc bits 47-16 += vs * vt[e], acc_lo kept; vd = saturated.
template <int E>
inline void vmadh(rsp_vector_state& vu, int vd, int vs, int vt) {
    vu_detail::multiply(vu, vd, vu.vpr[vs].v, vu_detail::element<E>(vu.vpr[vt].v), vu_math::madh);
}

// ---------------------------------------------------------------------------
// Adds, logic and selects.

// vd = saturated vs + vt[e] + carry; acc_lo the wrapped sum; carry-out cleared.
template <int E>
inline void vadd(rsp_vector_state& vu, int vd, int vs, int vt) {
    using namespace vu_detail;
    const __m128i s = vu.vpr[vs].v, t = element<E>(vu.vpr[vt].v), c = carry_in(vu);
    vu.vpr[vd].v = vu_math::add(s, t, c, vu.acc_lo.v);
    clear_carry_out(vu);
}

// vd = saturated vs - vt[e] - carry; acc_lo the wrapped difference.
template <int E>
inline void vsub(rsp_vector_state& vu, int vd, int vs, int vt) {
    using namespace vu_detail;
    const __m128i s = vu.vpr[vs].v, t = element<E>(vu.vpr[vt].v), c = carry_in(vu);
    const __m128i t_carry = _mm_add_epi16(t, c);
    const __m128i t_carry_saturated = _mm_adds_epi16(t, c);
    vu.acc_lo.v = _mm_sub_epi16(s, t_carry);
    const __m128i lost = _mm_andnot_si128(_mm_cmpeq_epi16(t_carry, t_carry_saturated), _mm_set1_epi16(1));
    vu.vpr[vd].v = _mm_subs_epi16(_mm_subs_epi16(s, t_carry_saturated), lost);
    clear_carry_out(vu);
}

// vd = acc_lo = vs + vt[e] wrapped; carry = unsigned carry out.
template <int E>
inline void vaddc(rsp_vector_state& vu, int vd, int vs, int vt) {
    using namespace vu_detail;
    const __m128i s = vu.vpr[vs].v, t = element<E>(vu.vpr[vt].v);
    const __m128i sum = _mm_add_epi16(s, t);
    vu.vco_carry.v = unsigned_less(sum, s);
    vu.vco_not_equal.v = _mm_setzero_si128();
    vu.acc_lo.v = sum;
    vu.vpr[vd].v = sum;
}

template <int E>
inline void vand(rsp_vector_state& vu, int vd, int vs, int vt) {
    vu.acc_lo.v = _mm_and_si128(vu.vpr[vs].v, vu_detail::element<E>(vu.vpr[vt].v));
    vu.vpr[vd].v = vu.acc_lo.v;
}

template <int E>
inline void vor(rsp_vector_state& vu, int vd, int vs, int vt) {
    vu.acc_lo.v = _mm_or_si128(vu.vpr[vs].v, vu_detail::element<E>(vu.vpr[vt].v));
    vu.vpr[vd].v = vu.acc_lo.v;
}

template <int E>
inline void vxor(rsp_vector_state& vu, int vd, int vs, int vt) {
    vu.acc_lo.v = _mm_xor_si128(vu.vpr[vs].v, vu_detail::element<E>(vu.vpr[vt].v));
    vu.vpr[vd].v = vu.acc_lo.v;
}

namespace vu_detail {

inline void select(rsp_vector_state& vu, int vd, __m128i s, __m128i t, __m128i flag) {
    const __m128i result = _mm_or_si128(_mm_and_si128(flag, s), _mm_andnot_si128(flag, t));
    vu.acc_lo.v = result;
    vu.vpr[vd].v = result;
    vu.vcc_compare.v = flag;
    vu.vcc_clip.v = _mm_setzero_si128();
    clear_carry_out(vu);
}

} // namespace vu_detail

// Signed vs >= vt[e], equality giving way to a pending carry with not-equal.
template <int E>
inline void vge(rsp_vector_state& vu, int vd, int vs, int vt) {
    using namespace vu_detail;
    const __m128i s = vu.vpr[vs].v, t = element<E>(vu.vpr[vt].v);
    const __m128i carry_ne = _mm_and_si128(vu.vco_carry.v, vu.vco_not_equal.v);
    const __m128i flag = _mm_or_si128(_mm_cmpgt_epi16(s, t), _mm_andnot_si128(carry_ne, _mm_cmpeq_epi16(s, t)));
    select(vu, vd, s, t, flag);
}

// Signed vs < vt[e], equality counting only with a pending carry and not-equal.
template <int E>
inline void vlt(rsp_vector_state& vu, int vd, int vs, int vt) {
    using namespace vu_detail;
    const __m128i s = vu.vpr[vs].v, t = element<E>(vu.vpr[vt].v);
    const __m128i carry_ne = _mm_and_si128(vu.vco_carry.v, vu.vco_not_equal.v);
    const __m128i flag = _mm_or_si128(_mm_cmplt_epi16(s, t), _mm_and_si128(carry_ne, _mm_cmpeq_epi16(s, t)));
    select(vu, vd, s, t, flag);
}

// acc_lo = vt[e]; only lane de of vd takes its lane of vt[e].
template <int E>
inline void vmov(rsp_vector_state& vu, int vd, int de, int vt) {
    vu.acc_lo.v = vu_detail::element<E>(vu.vpr[vt].v);
    vu_lane(vu.vpr[vd], de) = vu_lane(vu.acc_lo, de);
}

// vd = one accumulator slice: element 8 bits 47-32, 9 bits 31-16, 10 bits 15-0.
template <int E>
inline void vsar(rsp_vector_state& vu, int vd) {
    static_assert(E >= 8 && E <= 10);
    if constexpr (E == 8) {
        vu.vpr[vd] = vu.acc_hi;
    } else if constexpr (E == 9) {
        vu.vpr[vd] = vu.acc_mid;
    } else {
        vu.vpr[vd] = vu.acc_lo;
    }
}

// ---------------------------------------------------------------------------
// Moves with scalar registers: lane e / 2.

template <int E>
inline uint32_t mfc2(const rsp_vector_state& vu, int vs) {
    return (uint32_t)(int32_t)(int16_t)vu_lane(vu.vpr[vs], E / 2);
}

template <int E>
inline void mtc2(rsp_vector_state& vu, int vd, uint32_t value) {
    vu_lane(vu.vpr[vd], E / 2) = (uint16_t)value;
}

// ---------------------------------------------------------------------------
// Loads and stores: DMEM address = base + offset * size, every byte address
// wrapped inside DMEM; register byte positions from E, modulo 16.

namespace vu_detail {

// Register halves (8 bytes at element 0 or 8) that move as one big-endian
// value when the DMEM side is two whole words inside DMEM.
template <int Bytes, int E>
constexpr bool register_half = Bytes == 8 && (E == 0 || E == 8);

inline bool whole_words(uint32_t address) { return (address & 3) == 0 && (address & dmem_mask) <= 0xFF8; }

// A halfword at an even address lies inside one word, its two bytes in host
// order at (address ^ 2); at an even E it is register lane E / 2.
template <int Bytes, int E>
constexpr bool register_lane = Bytes == 2 && E % 2 == 0;

inline uint16_t load_halfword(uint32_t even_address) {
    uint16_t value;
    std::memcpy(&value, &rsp_dmem[(even_address & dmem_mask) ^ 2], sizeof value);
    return value;
}

inline void store_halfword(uint32_t even_address, uint16_t value) {
    std::memcpy(&rsp_dmem[(even_address & dmem_mask) ^ 2], &value, sizeof value);
}

template <int Bytes, int E>
inline void load_bytes(rsp_vector_state& vu, int vt, uint32_t address) {
    if constexpr (register_half<Bytes, E>) {
        if (whole_words(address)) {
            uint32_t words[2];
            std::memcpy(words, &rsp_dmem[address & dmem_mask], sizeof words);
            const uint64_t half = (uint64_t)words[0] << 32 | words[1];
            std::memcpy(&vu.vpr[vt].b[8 - E], &half, sizeof half);
            return;
        }
        if ((address & dmem_mask) <= 0xFF0) {
            // The 64 bits from the address out of the three words it meets.
            uint32_t words[3];
            std::memcpy(words, &rsp_dmem[address & 0xFFC], sizeof words);
            const unsigned __int128 joined =
                (unsigned __int128)words[0] << 64 | (unsigned __int128)words[1] << 32 | words[2];
            const uint64_t half = (uint64_t)(joined >> (32 - 8 * (address & 3)));
            std::memcpy(&vu.vpr[vt].b[8 - E], &half, sizeof half);
            return;
        }
    }
    if constexpr (register_lane<Bytes, E>) {
        if ((address & 1) == 0) {
            vu_lane(vu.vpr[vt], E / 2) = load_halfword(address);
            return;
        }
    }
    for (int i = 0; i < Bytes; i++) {
        vu_byte(vu.vpr[vt], E + i) = dmem_byte(address + i);
    }
}

template <int Bytes, int E>
inline void store_bytes(const rsp_vector_state& vu, int vt, uint32_t address) {
    if constexpr (register_half<Bytes, E>) {
        if (whole_words(address)) {
            uint64_t half;
            std::memcpy(&half, &vu.vpr[vt].b[8 - E], sizeof half);
            const uint32_t words[2] = {(uint32_t)(half >> 32), (uint32_t)half};
            std::memcpy(&rsp_dmem[address & dmem_mask], words, sizeof words);
            return;
        }
    }
    if constexpr (register_lane<Bytes, E>) {
        if ((address & 1) == 0) {
            store_halfword(address, vu_lane(vu.vpr[vt], E / 2));
            return;
        }
    }
    for (int i = 0; i < Bytes; i++) {
        dmem_byte(address + i) = vu_byte(vu.vpr[vt], E + i);
    }
}

} // namespace vu_detail

template <int E>
inline void lsv(rsp_vector_state& vu, int vt, uint32_t base, int32_t offset) {
    vu_detail::load_bytes<2, E>(vu, vt, base + (uint32_t)(offset * 2));
}
template <int E>
inline void llv(rsp_vector_state& vu, int vt, uint32_t base, int32_t offset) {
    vu_detail::load_bytes<4, E>(vu, vt, base + (uint32_t)(offset * 4));
}
template <int E>
inline void ldv(rsp_vector_state& vu, int vt, uint32_t base, int32_t offset) {
    vu_detail::load_bytes<8, E>(vu, vt, base + (uint32_t)(offset * 8));
}
template <int E>
inline void ssv(const rsp_vector_state& vu, int vt, uint32_t base, int32_t offset) {
    vu_detail::store_bytes<2, E>(vu, vt, base + (uint32_t)(offset * 2));
}
template <int E>
inline void slv(const rsp_vector_state& vu, int vt, uint32_t base, int32_t offset) {
    vu_detail::store_bytes<4, E>(vu, vt, base + (uint32_t)(offset * 4));
}
template <int E>
inline void sdv(const rsp_vector_state& vu, int vt, uint32_t base, int32_t offset) {
    vu_detail::store_bytes<8, E>(vu, vt, base + (uint32_t)(offset * 8));
}

// Register bytes 0.. from the address to the end of its 16-byte line.
inline void lqv(rsp_vector_state& vu, int vt, uint32_t base, int32_t offset) {
    const uint32_t address = base + (uint32_t)(offset * 16);
    const int count = 16 - (int)(address & 15);
    for (int i = 0; i < count; i++) {
        vu_byte(vu.vpr[vt], i) = dmem_byte(address + i);
    }
}

// The bytes of the line before the address into the register's last bytes.
inline void lrv(rsp_vector_state& vu, int vt, uint32_t base, int32_t offset) {
    const uint32_t address = base + (uint32_t)(offset * 16);
    const int count = (int)(address & 15);
    const uint32_t line = address & ~15u;
    for (int i = 0; i < count; i++) {
        vu_byte(vu.vpr[vt], 16 - count + i) = dmem_byte(line + i);
    }
}

inline void sqv(const rsp_vector_state& vu, int vt, uint32_t base, int32_t offset) {
    const uint32_t address = base + (uint32_t)(offset * 16);
    const int count = 16 - (int)(address & 15);
    for (int i = 0; i < count; i++) {
        dmem_byte(address + i) = vu_byte(vu.vpr[vt], i);
    }
}

inline void srv(const rsp_vector_state& vu, int vt, uint32_t base, int32_t offset) {
    const uint32_t address = base + (uint32_t)(offset * 16);
    const int count = (int)(address & 15);
    const uint32_t line = address & ~15u;
    for (int i = 0; i < count; i++) {
        dmem_byte(line + i) = vu_byte(vu.vpr[vt], 16 - count + i);
    }
}

} // namespace game

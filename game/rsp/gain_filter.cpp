// The commands that work on one 184-sample buffer in place or into another:
// mixing with a gain, a gain with integer and fractional parts, and the
// recursive filter in its two forms.
#include <algorithm>
#include <utility>

#include "sample_blocks.h"

namespace game::ucode {

namespace {

// Vector registers.
enum : int {
    target = 1,
    source = 2,
    gains = 3,   // lane 0, 1, 2: the command's gains or factors
    mix_weights = 4, // the vector at 0x060; lane 5 is K, the weight of what a mix holds
    coefficients = 5,
    response = 6,
    filter_column0 = 7, // columns 7-13: the response shifted down by 1 to 7 lanes
    filter_previous = 14,
    filter_slice_hi = 15,
    filter_slice_mid = 16,
};

constexpr uint32_t dmem_filter = 0x400;  // c0, c1 (coefficient form); zero for the gain form
constexpr uint32_t dmem_feedback = 0x410; // a1, a2, or the gain form's c0..c7

int16_t saturate(int64_t v) { return (int16_t)std::clamp<int64_t>(v, -32768, 32767); }

// VMULF of one lane: 2ab rounded at bit 15, saturated.
int16_t mulf(int16_t a, int16_t b) { return saturate((2 * (int64_t)a * b + 0x8000) >> 16); }
int16_t add(int16_t a, int16_t b) { return saturate((int32_t)a + b); }

// Second-order recursion: y(n) = c0 x(n) + c1 x(n-1) + c0 x(n-2)
// + 2 a2 y(n-2) + 2 a1 y(n-1), saturated after every addition. State: x(-2),
// x(-1), y(-2), y(-1). With the word at 0x402 zero (c1 and the halfword
// after it) the buffer stays as it is.
void coefficient_filter(const Core& core, bool init) {
    const uint32_t buffer = sample_buffer(core.w0() & 0xFFFF);
    const uint32_t state = dmem_scratch;
    if (init) {
        for (uint32_t i = 0; i < 8; i++) dmem_byte(state + i) = 0;
    } else {
        read_state(core, state, core.w1(), 8);
    }
    int16_t x2 = (int16_t)dmem_load_s16(state, 0), x1 = (int16_t)dmem_load_s16(state + 2, 0);
    int16_t y2 = (int16_t)dmem_load_s16(state + 4, 0), y1 = (int16_t)dmem_load_s16(state + 6, 0);

    if (dmem_load_u32(dmem_filter + 2, 0) == 0) {
        // Not run: the state goes back as it came; the register of previous
        // outputs still lands before the buffer, its other lanes zero.
        for (uint32_t i = 0; i < 14; i++) dmem_byte(buffer - 16 + i) = 0;
        dmem_store_u16(buffer - 2, 0, (uint16_t)y1);
    } else {
        const auto c0 = (int16_t)dmem_load_s16(dmem_filter, 0), c1 = (int16_t)dmem_load_s16(dmem_filter + 2, 0);
        const auto a1 = (int16_t)dmem_load_s16(dmem_feedback, 0), a2 = (int16_t)dmem_load_s16(dmem_feedback + 2, 0);
        for (uint32_t i = 0; i < buffer_bytes; i += 2) {
            const auto x = (int16_t)dmem_load_s16(buffer + i, 0);
            const int16_t feed_forward = add(add(mulf(x, c0), mulf(x1, c1)), mulf(x2, c0));
            const int16_t back2 = mulf(y2, a2), back1 = mulf(y1, a1);
            const int16_t y = add(add(feed_forward, add(back2, back2)), add(back1, back1));
            dmem_store_u16(buffer + i, 0, (uint16_t)y);
            x2 = x1, x1 = x, y2 = y1, y1 = y;
        }
    }
    const int16_t history[4] = {x2, x1, y2, y1};
    for (uint32_t i = 0; i < 4; i++) dmem_store_u16(state + 2 * i, 0, (uint16_t)history[i]);
    write_state(core, state, core.w1(), 8);
}

// The impulse-response form: y(k) = (c(k) p + sum over j < k of h(k-1-j) x(j)
// + g x(k)) * 4 >> 16, with p the last output of the block before and
// h = c * 4g >> 16 (stored over the coefficients). State: the last 4 outputs.
template <int... J>
void gain_filter(Core& core, std::integer_sequence<int, J...>) {
    rsp_vector_state& vu = core.vu;
    const uint32_t buffer = (core.w1() >> 24) != 0 ? 0x670 : 0x500;
    const bool init = (core.w0() & 0x4000) != 0;

    load_block(vu, coefficients, dmem_feedback);
    mtc2<0>(vu, gains, core.w0() * 4);
    mtc2<2>(vu, gains, core.w0());
    mtc2<4>(vu, gains, 4);
    vmudm<8>(vu, response, coefficients, gains);
    store_block(vu, response, dmem_feedback);
    for (int k = 0; k < 7; k++) {
        clear_register(vu, filter_column0 + k);
        lrv(vu, filter_column0 + k, dmem_feedback + 14 - 2 * (uint32_t)k, 0);
    }

    clear_register(vu, filter_previous);
    if (!init) {
        read_state(core, dmem_scratch, core.w1(), 8);
        ldv<8>(vu, filter_previous, dmem_scratch, 0);
    }
    store_block(vu, filter_previous, buffer - 16);

    for (uint32_t at = buffer; at < buffer + buffer_bytes; at += 16) {
        load_block(vu, source, at);
        vmudh<15>(vu, target, coefficients, filter_previous);
        (vmadh<8 + J>(vu, target, filter_column0 + J, source), ...);
        vmadh<9>(vu, target, source, gains);
        vsar<8>(vu, filter_slice_hi);
        vsar<9>(vu, filter_slice_mid);
        vmudn<10>(vu, filter_previous, filter_slice_mid, gains);
        vmadh<10>(vu, filter_previous, filter_slice_hi, gains);
        store_block(vu, filter_previous, at);
    }
    write_state(core, buffer + buffer_bytes - 8, core.w1(), 8);
}

} // namespace

// w0 bits 15-0 signed gain; w1 bits 31-16 input, 15-0 output offset.
// out = out * K + in * gain, rounded once, saturated.
Flow mix(Core& core) {
    rsp_vector_state& vu = core.vu;
    const uint32_t in = sample_buffer(core.w1() >> 16), out = sample_buffer(core.w1() & 0xFFFF);
    load_block(vu, mix_weights, dmem_weights);
    mtc2<0>(vu, gains, core.w0());
    for (uint32_t offset = 0; offset < buffer_bytes; offset += 16) {
        load_block(vu, target, out + offset);
        load_block(vu, source, in + offset);
        vmulf<13>(vu, target, target, mix_weights);
        vmacf<8>(vu, target, source, gains);
        store_block(vu, target, out + offset);
    }
    return label_dispatcher;
}

// w0 bits 15-0 buffer; w1 bits 15-0 signed integer gain, 31-16 unsigned
// fraction: x = saturate(x * integer) * fraction >> 16.
Flow apply_gain(Core& core) {
    rsp_vector_state& vu = core.vu;
    const uint32_t buffer = sample_buffer(core.w0() & 0xFFFF);
    mtc2<0>(vu, gains, core.w1());
    mtc2<2>(vu, gains, core.w1() >> 16);
    for (uint32_t offset = 0; offset < buffer_bytes; offset += 16) {
        load_block(vu, target, buffer + offset);
        vmudh<8>(vu, target, target, gains);
        vmudm<9>(vu, target, target, gains);
        store_block(vu, target, buffer + offset);
    }
    return label_dispatcher;
}

// The form follows the coefficient area: a zero word at 0x400 means the
// gain form. w1 bits 23-0 state address.
Flow pole_filter(Core& core) {
    if (dmem_load_u32(dmem_filter, 0) != 0) {
        coefficient_filter(core, (core.w0() & 0x10000) != 0);
    } else {
        gain_filter(core, std::make_integer_sequence<int, 7>{});
    }
    return label_dispatcher;
}

} // namespace game::ucode

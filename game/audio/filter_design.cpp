/*
 * Turns filter settings into coefficients, for a second-order lowpass written to two caller arrays
 * and for a one-pole lowpass written as fixed-point numbers into its filter record. The two
 * routines share no state.
 */
#include "game/audio/filter_design.h"

#include "game/audio/names.h"
#include "game/audio/records.h"
#include "game/frame.h"
#include "game/audio/external_routines.h"
#include "game/hud/angles.h"

namespace game {

using namespace audio;

RECOMP_FUNC void lowpass2_design(uint8_t* rdram, recomp_context* ctx) {
    const float upper = ctx->f12.fl;
    float cutoff = ctx->f14.fl;
    const float q = bits_float(ctx->r6);
    const vaddr b = U32(ctx->r7);
    const vaddr a = arg_word(rdram, ctx, 4);
    // Holds the cutoff at least 200 below the upper limit.
    if (cutoff >= upper - 200.0f) cutoff = upper - 200.0f;
    const float w = fn::atan2f_positive(rdram, ctx, cutoff * read_f32(rdram, audio_at::lowpass_cutoff_scale), upper);
    const float w2 = w * w;
    const float k = read_f32(rdram, audio_at::lowpass_damping_scale) * w / q;
    const float d = w2 + 1.0f + k;
    // With a leading feedback coefficient of 1, which is not written, both coefficient sums equal
    // 4 * w2 / d, so a constant signal passes at gain 1.
    const float b0 = w2 / d;
    write_f32(rdram, b, b0);
    write_f32(rdram, b + 4, 2.0f * b0);
    write_f32(rdram, b + 8, b0);
    write_f32(rdram, a + 4, 2.0f * (w2 - 1.0f) / d);
    write_f32(rdram, a + 8, (w2 + 1.0f - k) / d);
}

RECOMP_FUNC void lowpass_init_onepole(uint8_t* rdram, recomp_context* ctx) {
    constexpr float one = 16384.0f;
    const vaddr filter = U32(ctx->r4);
    const int16_t c = load(rdram, filter, lowpass_filter::cutoff);
    // c halved, rounding down.
    const int32_t h = trunc_w_s(static_cast<float>(c) * one) >> 15;
    store(rdram, filter, lowpass_filter::gain, trunc_w_s(one - static_cast<float>(h)));
    store(rdram, filter, lowpass_filter::first, 0);
    for (uint32_t i = 0; i < 8; i++) store(rdram, filter, lowpass_filter::coefficients[i], 0);
    store(rdram, filter, lowpass_filter::coefficients[8], h);
    const float r = static_cast<float>(h) / one;
    // Entries 8 to 15 hold r to the powers 1 to 8. A cutoff of 16384 gives h 8192 and r 0.5, so
    // they run 8192, 4096, down to 64. The power stays in float, so truncation does not build up.
    float p = r;
    for (uint32_t i = 9; i < 16; i++) {
        p = p * r;
        store(rdram, filter, lowpass_filter::coefficients[i], trunc_w_s(p * one));
    }
}

} // namespace game

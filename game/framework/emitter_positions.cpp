/*
 * Picks a random point within an emitter's shape and returns its x and z with the top and bottom
 * of a vertical range. The low two bits of the shape's kind choose the formula, and the console's
 * clock and random generator supply the samples.
 */
#include "game/framework/emitter_positions.h"

#include "game/frame.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/trig.h"
#include "game/sections/console_library.h"

namespace game {

namespace es = emitter_shape;
using namespace emitter_shape_data;

namespace {

// One sample of 0..65535: the generator's word times the clock, each read
// afresh.
float sample(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t clock = U32(fn::clock_get_count_recomp(rdram, ctx));
    const uint32_t r = U32(fn::rand_u32(rdram, ctx));
    // The product may wrap at 32 bits, which does not alter its low 16.
    return static_cast<float>((r * clock) & 0xFFFF);
}

float field(uint8_t* rdram, vaddr shape, RecordField<int16_t> f) { return static_cast<float>(load(rdram, shape, f)); }

} // namespace

RECOMP_FUNC void emitter_pick_position(uint8_t* rdram, recomp_context* ctx) {
    const vaddr shape = U32(ctx->r4);
    const vaddr out_x = U32(ctx->r5), out_z = U32(ctx->r6), out_top = U32(ctx->r7);
    const vaddr out_bottom = arg_word(rdram, ctx, 4);
    StackFrame frame(rdram, ctx, 80);
    const float hx = field(rdram, shape, es::centre_x), hy = field(rdram, shape, es::base_y),
                hz = field(rdram, shape, es::centre_z), h6 = field(rdram, shape, es::radius),
                h8 = field(rdram, shape, es::height), h10 = field(rdram, shape, es::half_depth);
    // Each case changes these only where it differs; the disc keeps this vertical range, from
    // base_y up by height.
    float x = hx, z = hz, top = hy + h8, bottom = hy;
    switch (load(rdram, shape, es::kind) & 3) {
    case es::disc:
    case es::cylinder: {
        const vaddr k = (load(rdram, shape, es::kind) & 3) == es::disc ? disc_scales : cylinder_scales;
        const float a = sample(rdram, ctx) * read_f32(rdram, k) * 2.0f * read_f32(rdram, k + 4);
        const float s = fn::sinf(rdram, ctx, a);
        const float c = fn::cosf(rdram, ctx, a);
        // The distance is linear in the sample, so points gather towards the centre rather than
        // spread evenly over the area.
        const float d = sample(rdram, ctx) * read_f32(rdram, k + 8) * h6;
        x = hx + d * c;
        z = hz - d * s;
        // The cylinder's vertical range reaches one radius above and below base_y and does not use
        // height.
        if (k == cylinder_scales) {
            top = hy + h6;
            bottom = hy - h6;
        }
        break;
    }
    case es::box: {
        const float a = load(rdram, shape, es::box_angle) * read_f32(rdram, box_angle_scale);
        const float s = fn::sinf(rdram, ctx, a);
        const float c = fn::cosf(rdram, ctx, a);
        // Maps the sample to an offset around the centre: a scaled sample of 0.5 with h6 at 100
        // gives 0.5 * 200 - 100 = 0.
        const float u = sample(rdram, ctx) * read_f32(rdram, box_random_scales) * (h6 + h6) - h6;
        const float w = sample(rdram, ctx) * read_f32(rdram, box_random_scales + 4) * (h10 + h10) - h10;
        // Turns the offset about the vertical axis: at 90 degrees, u 10 and w 0 move the point by
        // -10 in z.
        x = hx + (u * c + w * s);
        z = hz + (w * c - u * s);
        break;
    }
    default:
        // The point stays at the centre, with a range of one height above and below base_y.
        bottom = hy - h8;
        break;
    }
    write_f32(rdram, out_x, x);
    write_f32(rdram, out_z, z);
    write_f32(rdram, out_top, top);
    write_f32(rdram, out_bottom, bottom);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(emitter_pick_position, 0x15008340, 0),
};
} // namespace

extern const FunctionTable emitter_position_functions = functions;

} // namespace game

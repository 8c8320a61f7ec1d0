// The flickering ground sprite and its handlers. The sprite system reaches
// the handlers by the indices kept in the sprite (+0x70..+0x73); this code
// only ever changes update B (+0x71): 14 grow, 13 flicker, then the
// descriptor's end phase.
#include "game/behaviours/block4/ground_sprites.h"

#include "game/behaviours/common/random.h"
#include "game/debris_effects/random_effects.h"
#include "game/effects/sprite_effects.h"
#include "game/emitters/level_effects.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/gfx/matrix.h"
#include "game/tables.h"
#include "game/behaviours/common/sprite_colours.h"
#include "game/collision/point_queries.h"
#include "game/collision/world.h"
#include "game/debris_effects/frame_scratch.h"

namespace game {

namespace {

namespace gd = ground_sprite_desc;
namespace gt = ground_sprite_tail;
namespace gsd = ground_sprite_data;
namespace se = sprite_effect;
namespace rd = ring_descriptor;

// Two measures of a frame: an integer count, which the flicker timers subtract, and a float, which
// the rising motion multiplies by.
inline constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4;
constexpr uint32_t quad_size = quad_vertex::size * quad_vertex::count;
constexpr uint8_t variant_plain = 1, variant_b = 2;

int32_t ticks(uint8_t* rdram) { return read_s32(rdram, frame_ticks); }

// A channel's countdown: true when it ran out and was re-armed below its period.
bool rearm(uint8_t* rdram, recomp_context* ctx, vaddr t, RecordField<int16_t> timer, RecordField<int16_t> period) {
    // The timer has to pass below 0 to fire; reaching 0 isn't enough. With 2 ticks a frame, 3 goes
    // to 1 and then to -1, which fires. A period of 6 then restarts it somewhere from 0 to 5, so
    // the gaps between firings vary.
    const auto left = static_cast<int16_t>(load(rdram, t, timer) - ticks(rdram));
    store(rdram, t, timer, left);
    if (left >= 0) return false;
    // A period of 0 (never written so) draws and yields 0 instead of dividing.
    store(rdram, t, timer, static_cast<int16_t>(value_in_range(draw_u32(rdram, ctx), 0, load(rdram, t, period) - 1)));
    return true;
}

// Once the end phase is update B: its own test ends the sprite, the life stops.
void stop_life(uint8_t* rdram, vaddr s, int16_t life) {
    store(rdram, s, se::life, life);
    // Removes the timed bit and leaves the sprite's other flags alone.
    store(rdram, s, se::flags, load(rdram, s, se::flags) & ~sprite_flags::timed);
}

// Takes a fixed share off both sizes on each call, regardless of the frame's length: a share of
// 0.1 turns 40 into 36 and then 32.4. Sizes shrunk this way approach 0 without reaching it, so the
// callers end the sprite at a small threshold.
void shrink_step(uint8_t* rdram, vaddr s, float shrink) {
    store(rdram, s, se::half_width, load(rdram, s, se::half_width) - load(rdram, s, se::half_width) * shrink);
    store(rdram, s, se::half_height, load(rdram, s, se::half_height) - load(rdram, s, se::half_height) * shrink);
}

// Writes the sprite's four corners for the view in r5, turned about the vertical axis by that
// view's yaw. r2 returns the vertices, or 0 when no scratch memory could be had.
void quad(uint8_t* rdram, recomp_context* ctx, bool clear_flags) {
    const vaddr s = U32(ctx->r4);
    const auto view = static_cast<int16_t>(ctx->r5);
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr out = frame.at(0x18), fresh = frame.at(0x1C);
    // Set to 0 first, so that a call which stores nothing reads back as a failure.
    write_u32(rdram, out, 0);
    fn::frame_scratch_get(rdram, ctx, into(s + se::scratch), U32(int32_t{view}), quad_size, into(out), into(fresh));
    const vaddr v = read_u32(rdram, out);
    ctx->r2 = 0;
    if (v == 0) return;
    // A newly made block has no contents yet, so the sprite's stored quad is copied into both of
    // its halves. That supplies the parts of each vertex that the loop below doesn't write. A
    // negative view can't index the scratch slots, hence the second test.
    if (read_u8(rdram, fresh) != 0 && view >= 0) {
        const vaddr block = read_u32(rdram, s + se::scratch + 4 * static_cast<uint32_t>(view));
        for (uint32_t half = 0; half < 2; half++) fn::memcpy(rdram, ctx, into(block + quad_size * half), ptr(s + se::quad), quad_size);
    }
    ctx->r2 = reg_of(v);
    const uint32_t k = static_cast<uint32_t>(view) & 0xFFFF;
    const float hw = load(rdram, s, se::half_width), h = load(rdram, s, se::half_height);
    // Sine and cosine come from tables with one float per view and are scaled by the half width,
    // giving the sideways offset of an edge from the centre.
    const float sn = read_f32(rdram, gsd::view_yaw_sin + 4 * k) * hw, c = read_f32(rdram, gsd::view_yaw_cos + 4 * k) * hw;
    const Vec3 p = read_vec3(rdram, s + se::position);
    // The field named half_height serves as the full height: the quad stands on the position and
    // rises by h. With sine 0, cosine 1, half width 10, height 30 and position (100, 0, 50), x
    // runs from 90 to 110, y from 0 to 30, and z stays at 50.
    const float corners[4][3] = {
        {p.x + c, p.y, p.z - sn}, {p.x - c, p.y, p.z + sn}, {p.x - c, p.y + h, p.z + sn}, {p.x + c, p.y + h, p.z - sn}};
    for (uint32_t i = 0; i < 4; i++) {
        for (uint32_t a = 0; a < 3; a++) {
            // Coordinates lose their fraction towards 0, so 12.9 becomes 12 and -12.9 becomes -12,
            // and then keep their low 16 bits.
            write_u16(rdram, v + 16 * i + 2 * a, static_cast<uint16_t>(trunc_w_s(corners[i][a])));
        }
        // The halfword after the three coordinates. Clearing it is the one difference between
        // ground_sprite_quad_b and ground_sprite_quad.
        if (clear_flags) write_u16(rdram, v + 16 * i + 6, 0);
    }
}

} // namespace

// Takes the descriptor in r4, the vertex handler in r5, the region switch in r6 and the variant in
// r7, then the tag and group from the stack. It fills a template and a tail in scratch memory,
// creates the sprite and copies the tail in. r2 returns the sprite, or 0 on failure.
RECOMP_FUNC void ground_sprite_effect(uint8_t* rdram, recomp_context* ctx) {
    const vaddr d = U32(ctx->r4);
    const uint32_t vertex = U32(ctx->r5) & 0xFF, variant = U32(ctx->r7) & 0xFF;
    const bool region = (U32(ctx->r6) & 0xFF) != 0;
    const uint32_t tag = arg_word(rdram, ctx, 4) & 0xFF, group = arg_word(rdram, ctx, 5);
    StackFrame frame(rdram, ctx, sprite_template::size + gt::size);
    const vaddr t = frame.at(0), tail = frame.at(sprite_template::size);
    // One loop clears both parts because the tail directly follows the template. The three flicker
    // timers and the animation speed target rely on it, as nothing below sets them.
    for (uint32_t i = 0; i < sprite_template::size + gt::size; i += 4) write_u32(rdram, t + i, 0);

    const Vec3 p = read_vec3(rdram, d + gd::position);
    write_vec3(rdram, t + 0x1C, p);
    uint32_t flags = 0x40000000u | load(rdram, d, gd::flags);
    vaddr owner = 0;
    // Looks up the region under the sprite from x and z with their fractions dropped, after
    // selecting 0 for the query. Without the switch the owner stays 0 and the extra flag stays
    // off.
    if (region) {
        flags |= 0x01000000u;
        fn::col_select_set(rdram, ctx, 0u);
        owner = U32(fn::coltree_find_region(rdram, ctx, U32(trunc_w_s(p.x)), U32(trunc_w_s(p.z))));
    }
    uint8_t texture = 19;
    if (variant == variant_b) {
        texture = 113;
    } else if (variant != variant_plain) {
        // Only a variant that is neither plain nor B draws here, so the variant also changes which
        // random numbers the later steps receive.
        texture = (draw_u32(rdram, ctx) & 1) != 0 ? 19 : 20;
    }
    write_u8(rdram, t + 0x00, texture);
    write_u16(rdram, t + 0x02, 0x0301);
    write_u16(rdram, t + 0x04, static_cast<uint16_t>(load(rdram, d, gd::life)));
    const int32_t hi = load(rdram, d, gd::anim_speed_hi), lo = load(rdram, d, gd::anim_speed_lo);
    // The animation starts midway between its two limits: 10 and 5 give 7, as the shift drops the
    // half.
    write_u32(rdram, t + 0x0C, U32((hi + lo) >> 1));
    for (uint32_t i = 0; i < 4; i++) write_u8(rdram, t + 0x10 + i, read_u8(rdram, d + gd::colour + i));
    write_f32(rdram, t + 0x34, load(rdram, d, gd::rise_accel));
    write_f32(rdram, t + 0x3C, 1.0f);
    write_u32(rdram, t + 0x40, flags);
    write_u8(rdram, t + 0x44, load(rdram, d, gd::alpha));
    write_u8(rdram, t + 0x45, load(rdram, d, gd::level));
    write_u32(rdram, t + 0x48, owner);

    const float whi = load(rdram, d, gd::half_width_hi), wlo = load(rdram, d, gd::half_width_lo);
    const float hhi = load(rdram, d, gd::height_hi), hlo = load(rdram, d, gd::height_lo);
    store(rdram, tail, gt::half_width_hi, whi);
    store(rdram, tail, gt::half_width_lo, wlo);
    // The midpoint is the size that ground_sprite_grow heads for: limits of 30 and 20 give 25. The
    // flicker phase replaces it with random targets. The height target below is set the same way.
    store(rdram, tail, gt::half_width_target, (whi + wlo) * 0.5f);
    store(rdram, tail, gt::half_width_period, int16_t{6});
    store(rdram, tail, gt::half_width_rate, read_f32(rdram, gsd::half_width_rate));
    store(rdram, tail, gt::height_hi, hhi);
    store(rdram, tail, gt::height_lo, hlo);
    store(rdram, tail, gt::height_flare, load(rdram, d, gd::height_flare));
    store(rdram, tail, gt::height_target, (hhi + hlo) * 0.5f);
    store(rdram, tail, gt::height_period, int16_t{17});
    store(rdram, tail, gt::height_rate, read_f32(rdram, gsd::height_rate));
    store(rdram, tail, gt::anim_speed_hi, hi);
    store(rdram, tail, gt::anim_speed_lo, lo);
    // This channel gets no starting target. Its timer starts at 0, so the first flicker step with
    // at least one tick elapsed draws a target before it is read.
    store(rdram, tail, gt::anim_speed_period, int16_t{15});
    store(rdram, tail, gt::anim_speed_rate, read_f32(rdram, gsd::anim_speed_rate));
    store(rdram, tail, gt::shrink, load(rdram, d, gd::shrink));
    store(rdram, tail, gt::grow_rate, load(rdram, d, gd::grow_rate));
    store(rdram, tail, gt::end_phase, load(rdram, d, gd::end_phase));
    store(rdram, tail, gt::rise_limit, load(rdram, d, gd::rise_limit));

    const uint32_t flip = 2u | (draw_u32(rdram, ctx) & 1);
    // Update B starts as the grow handler whatever the descriptor says; update A and the expiry
    // handler come from the descriptor. extra_tail asks for room beyond this code's own tail, and
    // the copy below doesn't fill that part.
    const vaddr s = U32(fn::sprite_effect_create_std(rdram, ctx, ptr(t), uint32_t{load(rdram, d, gd::update_a)},
                                                     uint32_t{gsd::grow_handler}, uint32_t{load(rdram, d, gd::expiry)},
                                                     vertex, flip,
                                                     U32(load(rdram, d, gd::extra_tail) + int32_t{gt::size}), tag,
                                                     group));
    if (s != 0) fn::memcpy(rdram, ctx, into(s + gt::object_offset), ptr(tail), gt::size);
    ctx->r2 = reg_of(s);
}

// Runs three channels (width, height and animation speed), each easing towards a random target
// that is redrawn when its timer runs out. Returns 1 to keep the sprite going.
RECOMP_FUNC void ground_sprite_flicker(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4), t = s + gt::object_offset;
    if (rearm(rdram, ctx, t, gt::half_width_timer, gt::half_width_period)) {
        const float lo = load(rdram, t, gt::half_width_lo);
        // Limits of 20 and 30 with a draw of 0.25 give a target of 22.5.
        store(rdram, t, gt::half_width_target, lo + draw_unit(rdram, ctx) * (load(rdram, t, gt::half_width_hi) - lo));
    }
    const float hw = load(rdram, s, se::half_width);
    // Moves a fixed share of the remaining distance: from 20 towards 30 at a rate of 0.1 gives 21.
    // The share is per call, while the timers count elapsed ticks.
    store(rdram, s, se::half_width, hw + (load(rdram, t, gt::half_width_target) - hw) * load(rdram, t, gt::half_width_rate));

    if (rearm(rdram, ctx, t, gt::height_timer, gt::height_period)) {
        const float hi = load(rdram, t, gt::height_hi);
        // Three times in four the new height lies between the normal limits. Otherwise it lies
        // between the upper limit and the flare height, which makes the occasional tall flame: 40
        // and 60 with a draw of 0.5 give 50.
        if ((draw_u32(rdram, ctx) & 3) != 0) {
            const float lo = load(rdram, t, gt::height_lo);
            store(rdram, t, gt::height_target, lo + draw_unit(rdram, ctx) * (hi - lo));
        } else {
            store(rdram, t, gt::height_target, hi + draw_unit(rdram, ctx) * (load(rdram, t, gt::height_flare) - hi));
        }
    }
    const float hh = load(rdram, s, se::half_height);
    store(rdram, s, se::half_height, hh + (load(rdram, t, gt::height_target) - hh) * load(rdram, t, gt::height_rate));

    if (rearm(rdram, ctx, t, gt::anim_speed_timer, gt::anim_speed_period)) {
        const int32_t lo = load(rdram, t, gt::anim_speed_lo);
        // The span is worked out in 64 bits and cut to 32, so limits far apart wrap instead of
        // overflowing a signed integer.
        store(rdram, t, gt::anim_speed_target, value_in_range(draw_u32(rdram, ctx), lo, low32(int64_t{load(rdram, t, gt::anim_speed_hi)} - lo)));
    }
    const int32_t speed = load(rdram, s, se::frame_speed);
    // The step is truncated below, so the speed can settle short of its target: 5 away at a rate
    // of 0.1 is 0.5, which becomes 0.
    const float step = static_cast<float>(load(rdram, t, gt::anim_speed_target) - speed) * load(rdram, t, gt::anim_speed_rate);
    store(rdram, s, se::frame_speed, low32(int64_t{speed} + trunc_w_s(step)));

    // Near the end of its life the sprite passes to the end phase. The test follows the three
    // channels, so the sizes are still eased on this last flicker step.
    if (load(rdram, s, se::life) < 5) {
        // The other three kinds handed back as they are.
        fn::sprite_set_handler_kinds(rdram, ctx, into(s), uint32_t{load(rdram, s, se::motion)},
                                     uint32_t{load(rdram, t, gt::end_phase)}, uint32_t{load(rdram, s, se::end)},
                                     uint32_t{load(rdram, s, se::builder)});
        stop_life(rdram, s, 300);
    }
    ctx->r2 = 1;
}

// Eases width and height from their starting sizes to the targets, then hands over to the flicker
// handler. Two bits in byte_74 remember across calls which size has arrived; a size whose bit is
// set is left alone while the other catches up.
RECOMP_FUNC void ground_sprite_grow(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4), t = s + gt::object_offset;
    const float rate = load(rdram, t, gt::grow_rate);
    uint8_t state = load(rdram, s, se::byte_74);
    bool done = true;
    if ((state & gsd::width_reached) == 0) {
        const float target = load(rdram, t, gt::half_width_target), hw = load(rdram, s, se::half_width);
        const float now = hw + (target - hw) * rate;
        store(rdram, s, se::half_width, now);
        // Easing only approaches the target, so arrival is judged against a share of it read from
        // game data. At a rate of 0.2 a width heading for 25 goes 0, 5, 9. That share has to be
        // below 1 for the test to come true.
        if (now > target * read_f32(rdram, gsd::grow_width_threshold)) {
            state |= gsd::width_reached;
        } else {
            done = false;
        }
    }
    if ((state & gsd::height_reached) == 0) {
        const float target = load(rdram, t, gt::height_target), hh = load(rdram, s, se::half_height);
        const float now = hh + (target - hh) * rate;
        store(rdram, s, se::half_height, now);
        if (now > target * read_f32(rdram, gsd::grow_height_threshold)) {
            state |= gsd::height_reached;
        } else {
            done = false;
        }
    }
    store(rdram, s, se::byte_74, state);
    // Reached only when neither size is still short of its threshold, whether they arrived on the
    // same call or on different ones.
    if (done) store(rdram, s, se::motion2, gsd::flicker_handler);
    // Tested after the handover above, so the end phase wins when both fall on the same call. It
    // also cuts growth short if the life runs out first.
    if (load(rdram, s, se::life) < 5) {
        store(rdram, s, se::motion2, load(rdram, t, gt::end_phase));
        stop_life(rdram, s, 100);
    }
    ctx->r2 = 1;
}

// Returns 0, which ends the sprite, once either size falls below 2, so a narrow sprite may go
// while it is still tall.
RECOMP_FUNC void ground_sprite_shrink(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    shrink_step(rdram, s, load(rdram, s + gt::object_offset, gt::shrink));
    ctx->r2 = load(rdram, s, se::half_width) < 2.0f || load(rdram, s, se::half_height) < 2.0f ? 0 : 1;
}

// Shrinks and lifts the sprite together. The first word of scales serves as the acceleration and
// the second as the upward speed, which is kept there between calls.
RECOMP_FUNC void ground_sprite_rise(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4), t = s + gt::object_offset;
    shrink_step(rdram, s, load(rdram, t, gt::shrink));
    const float dt = read_f32(rdram, frame_time);
    // The speed is updated before the height and the new speed moves the sprite. Starting at rest,
    // an acceleration of 2 over a frame time of 1 gives speed 2 and a rise of 2.
    const float vy = read_f32(rdram, s + se::scales + 4) + read_f32(rdram, s + se::scales) * dt;
    write_f32(rdram, s + se::scales + 4, vy);
    const float y = read_f32(rdram, s + se::position + 4) + vy * dt;
    write_f32(rdram, s + se::position + 4, y);
    ctx->r2 = 1;
    // Ends the sprite once it is above the limit; standing exactly at the limit doesn't count.
    // Otherwise either size falling below 4 ends it, a higher bar than the 2 used by
    // ground_sprite_shrink.
    if (load(rdram, t, gt::rise_limit) < y) {
        ctx->r2 = 0;
    } else if (load(rdram, s, se::half_width) < 4.0f || load(rdram, s, se::half_height) < 4.0f) {
        ctx->r2 = 0;
    }
}

RECOMP_FUNC void ground_sprite_quad(uint8_t* rdram, recomp_context* ctx) { quad(rdram, ctx, false); }
RECOMP_FUNC void ground_sprite_quad_b(uint8_t* rdram, recomp_context* ctx) { quad(rdram, ctx, true); }

// Spawns one ring effect at the sprite's position with randomised values and returns 0. The sprite
// itself is only read.
RECOMP_FUNC void ground_sprite_puff(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    StackFrame frame(rdram, ctx, rd::size);
    const vaddr d = frame.at(0);
    for (uint32_t i = 0; i < rd::size; i += 4) write_u32(rdram, d + i, 0);
    write_vec3(rdram, d + rd::position, read_vec3(rdram, s + se::position));
    // One draw from 8 to 13 feeds both growth fields, so they stay equal. The ranges below are 100
    // to 300, 3 to 7, 92 to 156 and 1 to 3.
    const auto growth = static_cast<uint16_t>(8 + draw_u32(rdram, ctx) % 6);
    write_u16(rdram, d + rd::growth1, growth);
    write_u16(rdram, d + rd::growth2, growth);
    write_u16(rdram, d + rd::copy_20, static_cast<uint16_t>(100 + draw_u32(rdram, ctx) % 201));
    write_u16(rdram, d + rd::copy_22, static_cast<uint16_t>(3 + draw_u32(rdram, ctx) % 5));
    write_u16(rdram, d + rd::end_counter, 600);
    // The three output addresses are consecutive bytes, so each call fills one colour in place.
    // The colours come from palettes 3 and 4.
    fn::random_palette_color(rdram, ctx, 3u, into(d + rd::colour1), into(d + rd::colour1 + 1),
                             into(d + rd::colour1 + 2));
    fn::random_palette_color(rdram, ctx, 4u, into(d + rd::colour2), into(d + rd::colour2 + 1),
                             into(d + rd::colour2 + 2));
    write_u8(rdram, d + rd::intensity, 255);
    write_u8(rdram, d + rd::copy_2f, static_cast<uint8_t>(92 + draw_u32(rdram, ctx) % 65));
    write_u8(rdram, d + rd::copy_2a, static_cast<uint8_t>(1 + draw_u32(rdram, ctx) % 3));
    fn::object_create_tmpl56_wrap(rdram, ctx, ptr(d), 1u);
    ctx->r2 = 0;
}

namespace {
// The entries follow one another without gaps: 0x15149550 + 744 is 0x15149838, and so on down the
// list. ground_sprite_quad_b therefore comes last, although it is defined before
// ground_sprite_puff.
const GameFunction functions[] = {
    GAME_FUNC(ground_sprite_effect, 0x15149550, 744),
    GAME_FUNC(ground_sprite_flicker, 0x15149838, 604),
    GAME_FUNC(ground_sprite_grow, 0x15149A94, 352),
    GAME_FUNC(ground_sprite_shrink, 0x15149BF4, 100),
    GAME_FUNC(ground_sprite_rise, 0x15149C58, 192),
    GAME_FUNC(ground_sprite_quad, 0x15149D18, 428),
    GAME_FUNC(ground_sprite_puff, 0x15149EC4, 268),
    GAME_FUNC(ground_sprite_quad_b, 0x15149FD0, 460),
};
} // namespace

extern const FunctionTable ground_sprite_functions = functions;

} // namespace game

/*
 * Turns ranges held in game memory into bursts of particles or debris, where a varied value is a
 * random draw scaled by a range and added to a minimum. The particle burst fills one template on
 * the stack frame and rewrites its varying fields before each spawn. The debris bursts differ
 * mainly in where a chunk's direction comes from, a yaw and pitch or a cone, and share spawn_chunk
 * for the rest. debris_cone_burst builds the cone and hands over to debris_chunk_burst_b. The
 * order of the draws decides which value lands in which field, so it must be kept.
 */
#include "game/attach_effects/burst_kit.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/external_routines.h"
#include "game/behaviours/common/random.h"
#include "game/debris_effects/console_blocks.h"
#include "game/effects/break_pieces.h"
#include "game/effects/particles.h"
#include "game/frame.h"
#include "game/hud/refusal_log.h"
#include "game/kit.h"
#include "game/behaviours/common/angles.h"
#include "game/debris_effects/debris.h"

namespace game {

namespace {

namespace pr = particle_ranges;
namespace ptl = particle_template;
namespace dr = debris_ranges;

// The particles' fixed values: flags for gravity, motion, spin, life,
// fade-out and the sprite draw; motion handler 8, transform handler 2.
constexpr uint32_t particle_flags_plain = 0x29E8, particle_flags_switched = 0x1029E8;
constexpr uint8_t particle_motion = 8, particle_transform = 2;
constexpr int16_t particle_fade_start = 12, particle_fade_step = 21;
constexpr uint32_t particle_lights = 3, particle_light_word = 255;

RefusalLog empty_sprite_list_log("particle burst with no sprites to pick from: nothing is made");

// Zeroing comes first because the template lies in stack frame memory and the stores below cover
// only part of it. The burst loop never writes the middle spin component, so that axis stays still
// only because of this.
void fill_particle_constants(uint8_t* rdram, vaddr t, bool switched) {
    zero_words(rdram, t, ptl::size / 4);
    store(rdram, t, ptl::radius, 1.0f);
    store(rdram, t, ptl::rebound, 1.0f);
    write_vec3(rdram, t + ptl::scale, {1.0f, 1.0f, 1.0f});
    store(rdram, t, ptl::flags, switched ? particle_flags_switched : particle_flags_plain);
    store(rdram, t, ptl::alpha, 255);
    store(rdram, t, ptl::motion, particle_motion);
    store(rdram, t, ptl::matrix, particle_transform);
    store(rdram, t, ptl::fade_start, particle_fade_start);
    store(rdram, t, ptl::fade_factor, particle_fade_step);
}

// With a minimum of 2, a range of 3 and a draw of 0.5 the result is 0.5 * 3 + 2 = 3.5.
float float_draw(uint8_t* rdram, recomp_context* ctx, vaddr d, RecordField<float> min, RecordField<float> range) {
    return draw_unit(rdram, ctx) * load(rdram, d, range) + load(rdram, d, min);
}

int16_t s16_draw(uint8_t* rdram, recomp_context* ctx, vaddr d, RecordField<int16_t> min, RecordField<int16_t> range) {
    return static_cast<int16_t>(draw_range(rdram, ctx, load(rdram, d, min), load(rdram, d, range)));
}

// Takes a number that is already drawn, so a caller can fix the order of its draws apart from
// their use. Widening through int32_t keeps the sign: a minimum of -5 goes in as 0xFFFFFFFB, not
// 0x0000FFFB.
uint32_t s16_pick(uint8_t* rdram, uint32_t u, vaddr d, RecordField<int16_t> min, RecordField<int16_t> range) {
    return burst_kit::pick(u, static_cast<uint32_t>(int32_t{load(rdram, d, min)}),
                           static_cast<uint32_t>(int32_t{load(rdram, d, range)}));
}

void direction(uint8_t* rdram, recomp_context* ctx, int16_t yaw, int16_t pitch, float length, vaddr out) {
    fn::dir_from_angles(rdram, ctx, static_cast<uint32_t>(int32_t{yaw}), static_cast<uint32_t>(int32_t{pitch}), length,
                        into(out));
}

// One debris chunk moving with `velocity`: six draws, then the chunk.
void spawn_chunk(uint8_t* rdram, recomp_context* ctx, vaddr d, vaddr velocity, vaddr landing, uint32_t collision,
                 uint32_t tag, uint32_t group) {
    // The draws go into locals because C++ leaves the evaluation order of call arguments open.
    // Written inside the call below, they could reach the wrong parameters.
    const float a = draw_unit(rdram, ctx);
    const uint32_t b = draw_u32(rdram, ctx);
    const uint32_t c = draw_u32(rdram, ctx);
    const float e_scale = draw_unit(rdram, ctx);
    const uint32_t e = draw_u32(rdram, ctx);
    const float f = draw_unit(rdram, ctx);
    const float landing_factor = read_f32(rdram, landing);
    // Cut to 16 bits and sign-extended again, unlike the shade and history picks, which go on at
    // full width. A pick of 40000 would arrive as -25536.
    const uint32_t lifetime = static_cast<uint32_t>(
        int32_t{static_cast<int16_t>(s16_pick(rdram, b, d, dr::lifetime_min, dr::lifetime_range))});
    // The second motion is a strict comparison: with a chance of 0.25 a draw of 0.2 passes 1, and
    // a draw of exactly 0.25 passes 0.
    fn::debris_chunk_spawn(
        rdram, ctx, ptr(d), ptr(velocity), a * load(rdram, d, dr::scalar_b_range) + load(rdram, d, dr::scalar_b_min), lifetime,
        s16_pick(rdram, c, d, dr::shade_min, dr::shade_range),
        e_scale * load(rdram, d, dr::scale_range) + load(rdram, d, dr::scale_min),
        s16_pick(rdram, e, d, dr::history_min, dr::history_range), f < load(rdram, d, dr::second_motion_chance) ? 1u : 0u,
        landing_factor, landing_factor, 1u, uint32_t{load(rdram, d, dr::material)}, ptr(collision),
        static_cast<uint32_t>(int32_t{load(rdram, d, dr::header_1c)}),
        static_cast<uint32_t>(int32_t{load(rdram, d, dr::header_1e)}), load(rdram, d, dr::record_18), tag, group);
}

// The count is signed, so a zero or negative result makes the callers' loops end at once, with no
// chunk.
int16_t chunk_count(uint8_t* rdram, recomp_context* ctx, vaddr d) {
    return s16_draw(rdram, ctx, d, dr::count_min, dr::count_range);
}

} // namespace

RECOMP_FUNC void particle_burst_from_ranges(uint8_t* rdram, recomp_context* ctx) {
    // ids and scales run in parallel, n entries each: one index picks a sprite and the scale that
    // belongs to it.
    const vaddr d = U32(ctx->r4), ids = U32(ctx->r5), scales = U32(ctx->r6);
    const uint32_t n = U32(ctx->r7);
    const float start_offset = arg_float(rdram, ctx, 4);
    const bool switched = (arg_word(rdram, ctx, 5) & 0xFF) != 0;
    const uint32_t tag = arg_word(rdram, ctx, 6) & 0xFF, group = arg_word(rdram, ctx, 7);
    // The sprite is picked as a draw modulo n: without sprites there is
    // nothing to pick, and the burst makes nothing (and draws nothing).
    if (n == 0) return empty_sprite_list_log.report();
    // The frame holds the template and, right behind it, the 12 bytes of a three-float vector for
    // the start offset.
    StackFrame frame(rdram, ctx, ptl::size + 12);
    const vaddr t = frame.at(0), offset = frame.at(ptl::size);
    fill_particle_constants(rdram, t, switched);
    const uint32_t count =
        burst_kit::pick(draw_u32(rdram, ctx), static_cast<uint32_t>(load(rdram, d, pr::count)),
                        static_cast<uint32_t>(load(rdram, d, pr::count_range)));
    const Vec3 origin = read_vec3(rdram, d + pr::position);
    for (uint32_t p = 0; p < count; p++) {
        // Yaw and pitch are drawn once per particle and used twice, for the velocity and for the
        // start offset, so a particle starts out displaced along its own line of travel.
        const int16_t yaw = s16_draw(rdram, ctx, d, pr::yaw, pr::yaw_range);
        const int16_t pitch = s16_draw(rdram, ctx, d, pr::pitch, pr::pitch_range);
        for (uint32_t axis = 0; axis < 3; axis++) {
            write_f32(rdram, t + ptl::angles + 4 * axis, draw_unit(rdram, ctx) * 360.0f);
        }
        const float speed = float_draw(rdram, ctx, d, pr::speed, pr::speed_range);
        direction(rdram, ctx, yaw, pitch, speed, t + ptl::velocity);
        // Spreads the spin evenly around zero: with a jitter of 4, a draw of 0.5 gives 0 and a
        // draw of 0.75 gives 0.75 * 8 - 4 = 2.
        const float jitter = load(rdram, d, pr::spin);
        write_f32(rdram, t + ptl::spin, draw_unit(rdram, ctx) * (jitter + jitter) - jitter);
        write_f32(rdram, t + ptl::spin + 8, draw_unit(rdram, ctx) * (jitter + jitter) - jitter);
        store(rdram, t, ptl::gravity, float_draw(rdram, ctx, d, pr::gravity, pr::gravity_range));
        store(rdram, t, ptl::life, s16_draw(rdram, ctx, d, pr::life, pr::life_range));
        direction(rdram, ctx, yaw, pitch, start_offset, offset);
        const Vec3 o = read_vec3(rdram, offset);
        write_vec3(rdram, t + ptl::position, {origin.x + o.x, origin.y + o.y, origin.z + o.z});
        // n cannot be zero here, thanks to the early return. A draw of 17 with n = 5 picks entry
        // 2.
        const uint32_t i = draw_u32(rdram, ctx) % n;
        store(rdram, t, ptl::sprite, read_u32(rdram, ids + 4 * i));
        const float size = read_f32(rdram, scales + 4 * i) * float_draw(rdram, ctx, d, pr::size_base, pr::size_range);
        store(rdram, t, ptl::width, size);
        store(rdram, t, ptl::height, size);
        // The zero after the light word is the payload size: these particles carry no state record
        // of their own.
        fn::particle_spawn_simple(rdram, ctx, ptr(t), particle_lights, particle_light_word, 0u, tag, group);
    }
}

RECOMP_FUNC void debris_burst_from_ranges(uint8_t* rdram, recomp_context* ctx) {
    const vaddr angles = U32(ctx->r4), d = U32(ctx->r5);
    const uint32_t collision = U32(ctx->r6), tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    const int16_t count = chunk_count(rdram, ctx, d);
    StackFrame frame(rdram, ctx, 16);
    const vaddr velocity = frame.at(0);
    for (int16_t i = 0; i < count; i++) {
        // Both angles are drawn before either is worked out, and the speed follows as the only
        // draw inside the direction call, so the order is yaw, pitch, speed.
        const uint32_t ry = draw_u32(rdram, ctx);
        const uint32_t rp = draw_u32(rdram, ctx);
        const int16_t yaw =
            static_cast<int16_t>(s16_pick(rdram, ry, angles, angle_record::yaw_min, angle_record::yaw_range));
        const int16_t pitch =
            static_cast<int16_t>(s16_pick(rdram, rp, angles, angle_record::pitch_min, angle_record::pitch_range));
        direction(rdram, ctx, yaw, pitch, float_draw(rdram, ctx, d, dr::speed_min, dr::speed_range), velocity);
        spawn_chunk(rdram, ctx, d, velocity, burst_data::debris_landing, collision, tag, group);
    }
}

RECOMP_FUNC void debris_chunk_burst_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr cone = U32(ctx->r4), d = U32(ctx->r5);
    const uint32_t collision = U32(ctx->r6), tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    // Has to come before the count: when the cone is refused, the burst ends without drawing a
    // count or a chunk.
    if (fn::cone_prepare(rdram, ctx, into(cone)) == 0) return;
    const int16_t count = chunk_count(rdram, ctx, d);
    StackFrame frame(rdram, ctx, 16);
    const vaddr velocity = frame.at(0);
    for (int16_t i = 0; i < count; i++) {
        // The speed is drawn before the direction is asked for, the reverse of
        // debris_burst_from_ranges.
        const float speed = float_draw(rdram, ctx, d, dr::speed_min, dr::speed_range);
        fn::cone_random_direction(rdram, ctx, ptr(cone), speed, into(velocity));
        spawn_chunk(rdram, ctx, d, velocity, burst_data::cone_debris_landing, collision, tag, group);
    }
}

RECOMP_FUNC void debris_cone_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr source = U32(ctx->r4), d = U32(ctx->r5);
    const uint32_t collision = U32(ctx->r6), tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    // The cone lives in this frame, so the frame has to stay open until the nested burst returns.
    StackFrame frame(rdram, ctx, spray_cone::size);
    const vaddr cone = frame.at(0);
    fn::cone_from_surface(rdram, ctx, ptr(source), into(cone));
    fn::debris_chunk_burst_b(rdram, ctx, into(cone), ptr(d), ptr(collision), tag, group);
}

namespace {
// Each entry gives a function, its address and its length in bytes: 0x15153C84 plus 72 is
// 0x15153CCC, where the next entry begins.
const GameFunction functions[] = {
    GAME_FUNC(particle_burst_from_ranges, 0x15152190, 912),
    GAME_FUNC(debris_cone_burst, 0x15153C84, 72),
    GAME_FUNC(debris_chunk_burst_b, 0x15153CCC, 588),
    GAME_FUNC(debris_burst_from_ranges, 0x15153F18, 672),
};
} // namespace

// A const object at namespace scope is local to its source file by default; extern makes the table
// visible to others.
extern const FunctionTable range_burst_functions = functions;

} // namespace game

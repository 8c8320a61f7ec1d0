/*
 * Converts between 16-bit yaws and vectors, and updates the facing, speed, push and position
 * fields of character records. Each routine takes its arguments from the registers and stack in
 * ctx, works on memory in rdram, and leaves its result in a register, a record field or an address
 * the caller supplied. The two yaw conversions are the base: char_blend_zone_push builds its
 * velocity with one, and char_link_to aims a partner with the other. Turning and speed changes are
 * scaled by the frame's length, so their rates do not depend on the frame rate.
 */
#include "game/characters/turning.h"

#include <algorithm>
#include <cmath>

#include "game/angles.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/characters/anim_state.h"
#include "game/hud/angles.h"

namespace game {

using namespace turning_data;
namespace cr = character_record;

namespace {

int32_t frame_step_value(uint8_t* rdram) { return read_s16(rdram, frame_step); }

Vec3 position(uint8_t* rdram, vaddr c) { return read_vec3(rdram, c + cr::pos); }

// The second delta is z negated: to aim from one point at another, pass target x minus own x, then
// own z minus target z.
uint16_t yaw_of(uint8_t* rdram, recomp_context* ctx, float dx, float minus_dz) {
    return static_cast<uint16_t>(fn::yaw16_from_delta(rdram, ctx, dx, minus_dz));
}

} // namespace

// The output addresses come in the order x, z, y, the last two from the stack. The vector is half
// as long as the length passed: length 10 at pitch 0 has a horizontal size of 5.
RECOMP_FUNC void vec_from_yaw16_pitch(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t yaw = U32(ctx->r4) & 0xFFFF;
    const float length = bits_float(ctx->r5), pitch = bits_float(ctx->r6);
    const vaddr x_out = U32(ctx->r7), z_out = arg_word(rdram, ctx, 4), y_out = arg_word(rdram, ctx, 5);
    StackFrame frame(rdram, ctx, 40);
    // Yaw a, pitch p, length s give (cos a cos p s/2, -sin p s/2, -sin a cos p s/2).
    const float a = angle::yaw16_radians(rdram, yaw, radians_per_unit);
    const float p = angle::scaled(rdram, pitch, radians_per_degree);
    const float cos_a = fn::fast_cosf(rdram, ctx, a);
    const float sin_a = fn::fast_sinf(rdram, ctx, a);
    const float cos_p = fn::fast_cosf(rdram, ctx, p);
    const float sin_p = fn::fast_sinf(rdram, ctx, p);
    const float half = length * 0.5f;
    write_f32(rdram, x_out, cos_a * cos_p * half);
    write_f32(rdram, z_out, -sin_a * cos_p * half);
    write_f32(rdram, y_out, -sin_p * half);
}

RECOMP_FUNC void yaw16_from_delta(uint8_t* rdram, recomp_context* ctx) {
    const float a = ctx->f12.fl, b = ctx->f14.fl;
    StackFrame frame(rdram, ctx, 24);
    const float angle = fn::atan2f_positive(rdram, ctx, -a, b);
    // The fraction is truncated, not rounded. Adding the quarter turn can carry the sum past a
    // full circle, and the mask wraps it back into 16 bits.
    ctx->r2 = (static_cast<uint32_t>(TRUNC_W_S(angle::scaled(rdram, angle, units_per_radian))) + angle::quarter_turn) & 0xFFFF;
}

RECOMP_FUNC void char_distance(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 a = position(rdram, U32(ctx->r4)), b = position(rdram, U32(ctx->r5));
    // Height counts too, so this is the straight-line distance, not the distance over the ground.
    const float dx = a.x - b.x, dz = a.z - b.z, dy = a.y - b.y;
    ctx->f0.fl = std::sqrt(dx * dx + dz * dz + dy * dy);
}

RECOMP_FUNC void pad_stick_magnitude(uint8_t* rdram, recomp_context* ctx) {
    const vaddr pad = U32(ctx->r4);
    // The two axes are signed bytes. The cap of 35 applies after scaling, so a diagonal push
    // cannot exceed it either.
    const float x = read_s8(rdram, pad + 2), y = read_s8(rdram, pad + 3);
    ctx->f0.fl = std::min(std::sqrt(x * x + y * y) * read_f32(rdram, stick_scale), 35.0f);
}

// Moves yaw towards the target by at most one frame's step and returns how far off it was, in
// units of 256. The rate arrives in the same units, with cr::face_turn_step_low as its fraction.
RECOMP_FUNC void char_turn_towards(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t rate = U32(ctx->r5) & 0xFF;
    const uint32_t target = U32(ctx->r6) & 0xFFFF;
    const int32_t step_scale = frame_step_value(rdram);
    // A frame_step of 100 applies the whole rate. With rate 4, low part 128 and frame_step 50 the
    // step is (1024 + 128) * 50 / 100 = 576.
    int32_t step = (static_cast<int32_t>(rate * 256 + load(rdram, c, cr::face_turn_step_low)) * step_scale) / 100;
    const uint16_t yaw = load(rdram, c, cr::yaw);
    int32_t d = angle::yaw16_delta(target, yaw);
    // A nonzero limit keeps the difference within a window around the last heading step, so
    // turning cannot change abruptly. With limit 200, frame_step 50 and last step 30, l is 100 and
    // d stays within -70 to 130. The last step is only read here; a limit of 0 leaves d alone.
    if (const uint16_t limit = load(rdram, c, cr::turn_change_limit)) {
        const int32_t l = (limit * step_scale) / 100;
        const int32_t last = load(rdram, c, cr::last_heading_step);
        d = std::min<int32_t>(d, static_cast<int16_t>(last + l));
        d = std::max<int32_t>(d, static_cast<int16_t>(last - l));
    }
    // A negative difference counts one short: a facing that approaches its
    // target from above stops one unit before it.
    const int32_t magnitude = d >= 0 ? d : ~d;
    // Capping the step at the remaining difference keeps the facing from overshooting and swinging
    // back.
    step = std::min(step, magnitude);
    if ((load(rdram, c, cr::state_flags) & 1) == 0 && load(rdram, c, cr::turn_enable) != 0) {
        store(rdram, c, cr::yaw, d < 0 ? yaw - step : yaw + step);
    }
    // The difference is taken before this frame's step and is returned even when turning is
    // disabled. A result of 0 means fewer than 256 units, not an exact match.
    ctx->r2 = (magnitude >> 8) & 0xFF;
}

// Moves the speed towards a target without passing it. Here a is the acceleration and b the
// braking, both scaled to the frame first; the conditions below then adjust them in an order that
// matters, since some replace a value and others multiply it.
RECOMP_FUNC void char_move_speed_update(uint8_t* rdram, recomp_context* ctx) {
    float target = ctx->f12.fl;
    const vaddr c = U32(ctx->r5);
    const float factor = read_f32(rdram, frame_factor);
    float a = bits_float(ctx->r6) * factor;
    float b = bits_float(ctx->r7) * factor;
    const uint32_t turn = arg_word(rdram, ctx, 4) & 0xFF;
    const uint32_t cls = load(rdram, c, cr::class_word);
    if (read_u8(rdram, surface_kind) != 0 && load(rdram, c, cr::floor_dist) < 5.0f && cls != 0x1E) a = 0.0f;
    if (cls == 1) {
        // Water replaces the acceleration outright, so it also undoes the zero set by the surface
        // test above, and the 2.0 is not scaled by the frame factor.
        if (load(rdram, c, cr::water) != 0) {
            b *= read_f32(rdram, water_brake);
            a = 2.0f;
        }
        if (load(rdram, c, cr::awareness) != 0) b *= 0.25f;
        if (const uint8_t motion = load(rdram, c, cr::motion_state)) {
            // With bit 0x40 the braking is replaced, dropping the water and awareness factors;
            // with 0x20 as well there is none. Otherwise it is multiplied, and a turn of 91 or
            // more passes both tests, halving acceleration and target alike.
            if (motion & 0x40) {
                b = (motion & 0x20) ? 0.0f : read_f32(rdram, override_brake);
            } else {
                b *= read_f32(rdram, airborne_brake);
                if (turn >= 46) a *= 0.5f;
                if (turn >= 91) target *= 0.5f;
            }
        }
        if (load(rdram, c, cr::brake_scale) != 0) b *= read_f32(rdram, landing_brake);
    }
    float s = load(rdram, c, cr::speed);
    // Reversing direction uses braking and acceleration together. With a = 1, b = 2, speed 3 and
    // target -5 the first call takes off 3 and reaches 0; the next takes off only a and gives -1.
    const float down = target < 0.0f ? (s > 0.0f ? b + a : a) : b;
    float up = target >= 0.0f && s < 0.0f ? a + b : a;
    if (target < s) {
        s -= down;
        if (s < target) s = target;
    } else {
        // Within 1.0 of the target the gain is scaled by its own factor. A speed already equal to
        // the target also comes here, and the clamp below holds it there.
        if (target - 1.0f < s) up *= read_f32(rdram, near_target_accel);
        s += up;
        if (s > target) s = target;
    }
    store(rdram, c, cr::speed, s);
}

// Links character c to the one in slot n: the partner o gets the animation, c gets the action. The
// slot number is used unchecked, so the caller must pass a valid one.
RECOMP_FUNC void char_link_to(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t n = U32(ctx->r5);
    const vaddr o = character_of_slot(n);
    StackFrame frame(rdram, ctx, 48);
    store(rdram, c, cr::flags, load(rdram, c, cr::flags) & ~0x00800000u);
    store(rdram, c, cr::link_back, n + 100);
    store(rdram, c, cr::move_timer, 0);
    store(rdram, c, cr::alert_flags, load(rdram, c, cr::alert_flags) & ~8u);
    store(rdram, c, cr::gravity, 4.0f);
    store(rdram, o, cr::landing_stance, 0xFF);
    store(rdram, o, cr::landing_marker, 0xFF);

    const uint8_t c_type = load(rdram, c, cr::type), o_type = load(rdram, o, cr::type);
    // The variant indexes three parallel tables: animation, rate and action. Later tests override
    // earlier ones, so type 0x57 with partner 0x9B gives 2, while 0x5E with that partner gives 3.
    uint32_t variant = 0;
    if (c_type == 0x57) variant = 1;
    if (o_type == 0x9B) variant = 2;
    if (c_type == 0x5E) variant = 3;
    if (c_type == 0x3C) {
        variant = 4;
        store(rdram, o, cr::link, 0);
        const Vec3 cp = position(rdram, c), op = position(rdram, o);
        // Points the partner's heading from its own position at c; its yaw is not touched here.
        store(rdram, o, cr::heading, yaw_of(rdram, ctx, cp.x - op.x, op.z - cp.z));
    }
    if (c_type == 0x89) variant = 5;

    fn::char_set_animation(rdram, ctx, into(o), uint32_t{read_u16(rdram, link_anims + 2 * variant)},
                           read_f32(rdram, link_rates + 4 * variant), 0.0f, 0.0f, 0.0f, 0u);
    store(rdram, c, cr::action_hold, 0xFE);
    store(rdram, c, cr::action_step, 0);
    const uint32_t action = read_u16(rdram, link_actions + 2 * variant) & 0xFF;
    // The index must be stored before the entry flags are read below, because it selects the
    // 24-byte action entry.
    store(rdram, c, cr::action_index, fn::char_action_index(rdram, ctx, action, ptr(c)));
    store(rdram, c, cr::anim_id, 0xFFFF);
    fn::func_1505E874(rdram, ctx, uint32_t{read_u8(rdram, character_data::current_slot)}, into(c));

    // The link action's entry may copy the partner's facing or zero the
    // relative yaw; a type without an action list has neither.
    uint8_t entry_flags = 0;
    const vaddr table = c_type < 187 ? read_u32(rdram, character_data::char_anim_tables + 4 * c_type) : 0;
    const vaddr actions = table != 0 ? read_u32(rdram, table - 8) : 0;
    if (actions != 0) entry_flags = read_u8(rdram, actions + 24 * load(rdram, c, cr::action_index) + 0x15);
    // Copying the yaw comes before the difference is taken, so with this flag alone link_yaw
    // becomes 0.
    if (entry_flags & 0x2) store(rdram, c, cr::yaw, load(rdram, o, cr::yaw));
    if (entry_flags & 0x1) {
        store(rdram, c, cr::link_yaw, 0);
    } else {
        const int32_t difference = static_cast<int32_t>(load(rdram, c, cr::yaw)) - static_cast<int32_t>(load(rdram, o, cr::yaw));
        // The relative yaw is kept in 1/256 turns: 0x5000 against 0x3000 gives 0x20.
        store(rdram, c, cr::link_yaw, difference >> 8);
    }
}

RECOMP_FUNC void char_blend_zone_push(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t yaw = U32(ctx->r5) & 0xFFFF;
    const float speed = bits_float(ctx->r6), k = bits_float(ctx->r7);
    StackFrame frame(rdram, ctx, 48);
    const vaddr v = frame.at(0x24);
    // Pitch 0 leaves no vertical part, so only x and z are blended below. The vector's length is
    // half of speed.
    fn::vec_from_yaw16_pitch(rdram, ctx, static_cast<uint16_t>(yaw), speed, 0.0f, into(v), into(v + 8), into(v + 4));
    const float vx = read_f32(rdram, v), vz = read_f32(rdram, v + 8);
    const float px = load(rdram, c, cr::push_vel[0]), pz = load(rdram, c, cr::push_vel[1]);
    // k is the share of the gap closed per call: 0 keeps the old push, 1 replaces it. From 2
    // towards 5 with k = 0.25 gives 2.75.
    store(rdram, c, cr::push_vel[0], px + (vx - px) * k);
    store(rdram, c, cr::push_vel[1], pz + (vz - pz) * k);
}

RECOMP_FUNC void char_tether_clamp(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tether = load(rdram, c, cr::tether);
    if (tether == 0) return;
    // Path point 0 is the zone record's second entry; a character without
    // one in this room has nothing to be tethered to.
    const uint32_t index = load(rdram, c, cr::placement);
    const vaddr records = read_u32(rdram, zone_records), counts = read_u32(rdram, zone_point_counts);
    // Entries are 8 bytes long, so at least two are needed before the one at offset 8 may be read.
    if (records == 0 || counts == 0 || read_u8(rdram, counts + index) < 2) return;
    const vaddr point = read_u32(rdram, records + 4 * index) + 8;
    const Vec3 p = {static_cast<float>(read_s16(rdram, point)), static_cast<float>(read_s16(rdram, point + 2)),
                    static_cast<float>(read_s16(rdram, point + 4))};
    const Vec3 at = position(rdram, c);
    const Vec3 d = {at.x - p.x, at.y - p.y, at.z - p.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z + read_f32(rdram, tether_epsilon));
    // The tether counts in steps of 8 units. Being nonzero here it gives a reach of at least 8, so
    // the division below runs only on a length above 8. With tether 10, a character 100 away is
    // pulled back to 80.
    const float reach = static_cast<float>(8 * tether);
    if (reach < length) {
        // Each component is scaled by 1 / len, then by the reach.
        const float inverse = 1.0f / length;
        store(rdram, c, cr::pos[0], p.x + d.x * inverse * reach);
        store(rdram, c, cr::pos[1], p.y + d.y * inverse * reach);
        store(rdram, c, cr::pos[2], p.z + d.z * inverse * reach);
    }
}

RECOMP_FUNC void char_follow_water_level(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const float h = load(rdram, c, cr::water_y);
    const float dh = h - load(rdram, c, cr::water_y_prev);
    // Stored before the early return, so a jump of the surface is ignored once and the next call
    // measures from the new level.
    store(rdram, c, cr::water_y_prev, h);
    const float y = load(rdram, c, cr::pos[1]);
    float f = 2.0f * (y - (h - 230.0f));
    // Deeper than 230 below the surface, or a jump of the surface to a new
    // water volume, moves nothing.
    if (f < 0.0f || std::fabs(dh) > 30.0f) return;
    // The weight grows from 0 at 230 below the surface to its cap of 300 at 80 below. At 100 below
    // it is 2 * 130 = 260.
    f = std::min(f, 300.0f);
    store(rdram, c, cr::pos[1], y + f * dh * read_f32(rdram, water_follow_rate));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_tether_clamp, 0x15056150, 0),
    GAME_FUNC(char_follow_water_level, 0x15056258, 0),
    GAME_FUNC(char_blend_zone_push, 0x150593C4, 0),
    GAME_FUNC(char_link_to, 0x1505959C, 0),
    GAME_FUNC(char_turn_towards, 0x150599C8, 0),
    GAME_FUNC(vec_from_yaw16_pitch, 0x1505A184, 0),
    GAME_FUNC(char_move_speed_update, 0x1505A3A8, 0),
    GAME_FUNC(pad_stick_magnitude, 0x1505A5CC, 0),
    GAME_FUNC(yaw16_from_delta, 0x1505A630, 0),
    GAME_FUNC(char_distance, 0x1505A72C, 0),
};
} // namespace

extern const FunctionTable turning_functions = functions;

} // namespace game

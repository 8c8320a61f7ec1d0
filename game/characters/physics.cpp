// One physics step of a character and the motion routines it is made of.
#include <algorithm>
#include <cmath>

#include "game/characters/motion.h"
#include "motion_calls.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/characters/attacks.h"
#include "game/characters/turning.h"
#include "game/player/player_moves.h"
#include "game/hud/vectors.h"

namespace game {

using namespace motion_data;
using namespace motion;
namespace ps = player_state;

namespace {

// char_apply_gravity limits the vertical speed downwards only; a rising character has no limit
// there.
constexpr float lowest_fall_speed = -500.0f;
// Holds the byte counter well below 255, so a long stand cannot wrap it back to 0 and look like
// fresh movement.
constexpr uint8_t still_counter_limit = 250;

// Gives 0 for a record that is not a player even if its state field is filled, so callers test the
// result against 0 before reading through it.
vaddr player_state_of(uint8_t* rdram, vaddr c) {
    return load(rdram, c, cr::player) != cr::not_a_player ? load(rdram, c, cr::player_state) : 0;
}

} // namespace

// The order matters: own movement and gravity come first, then collisions and bounds correct the
// new position, then the ground probe and the water steps run, and landing is settled last against
// the final floor height. Timers are counted after all motion.
RECOMP_FUNC void char_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x28);
    // Cleared before the collision calls, so the wait test further down sees only bits set during
    // this step.
    write_u32(rdram, touch_mask, 0);
    const uint8_t link = load(rdram, c, cr::link_back);
    // A linked character keeps its own movement only while move_timer is below 16, and move mode 8
    // switches it off in either case. The calls below still run for it.
    if ((link == 0 || load(rdram, c, cr::move_timer) < 16) && load(rdram, c, cr::move_mode) != 8) {
        fn::char_ground_align(rdram, ctx, into(c));
        fn::char_apply_gravity(rdram, ctx, into(c));
    }
    const uint32_t slot = read_u8(rdram, character_data::current_slot);
    fn::char_collide_chars(rdram, ctx, into(c), slot);
    fn::char_zone_bounds(rdram, ctx, into(c), uint32_t{load(rdram, c, cr::placement_byte)});
    if (load(rdram, c, cr::type) == 8) fn::char_tether_clamp(rdram, ctx, into(c));
    if (link < 100) {
        fn::char_ground_probe(rdram, ctx, into(c), load(rdram, c, cr::prev_pos[1]));
    }
    // Read after the collision calls, not at the top, so that changes they make to the flags count
    // in this step.
    const uint32_t state = load(rdram, c, cr::state_flags);
    if ((state & 0x40000) && ((state & 0x12000) != 0 || read_u32(rdram, touch_mask) != 0)) end_wait(rdram, c);
    // The byte is signed and 0 means no floating. Its scaled value arrives in char_float_step as
    // b, where 0.5 divides rising from sinking.
    if (const int8_t b = load(rdram, c, cr::buoyancy)) {
        fn::char_float_step(rdram, ctx, into(c), static_cast<float>(b) * read_f32(rdram, buoyancy_scale));
    }
    if (load(rdram, c, cr::flags) & 0x20000) fn::char_follow_water_level(rdram, ctx, into(c));
    if (load(rdram, c, cr::water) != 0) fn::char_zone_checks(rdram, ctx, into(c));
    // Has to stand before char_landing, which takes floor_y as its argument.
    if (load(rdram, c, cr::type) == 10) store(rdram, c, cr::floor_y, read_f32(rdram, type10_floor));
    if (load(rdram, c, cr::flags) & 0x180000) fn::char_ground_slope_update(rdram, ctx, into(c));
    fn::char_landing(rdram, ctx, into(c), load(rdram, c, cr::floor_y));
    if ((load(rdram, c, cr::state_flags) & 0x1000) && load(rdram, c, cr::floor_dist) < read_f32(rdram, move_run_height)) {
        fn::char_run_move(rdram, ctx, into(c));
    }
    // The knock velocity shrinks towards zero along its own direction. With decay 0.5 and a frame
    // factor of 2 its length drops by 1 a step: (3, 4) becomes (2.4, 3.2).
    const float decay = (load(rdram, c, cr::flags) & 0x80000) ? read_f32(rdram, push_decay_alt) : 0.5f;
    fn::move_towards_xz(rdram, ctx, 0.0f, 0.0f, decay, into(c + cr::knock_vel[0]), into(c + cr::knock_vel[1]));
    if (load(rdram, c, cr::attack_no) != 0) fn::char_attack_reach(rdram, ctx, into(c), slot);
    const uint8_t ticks = read_u8(rdram, frame_ticks8);
    if (load(rdram, c, cr::link_back) == 0) store(rdram, c, cr::move_countdown, count_down(load(rdram, c, cr::move_countdown), ticks));
    // Drops by one a step whatever the frame time, unlike the two counters around it, which are
    // given the frame's ticks.
    if (const uint8_t pause = load(rdram, c, cr::catch_timer)) store(rdram, c, cr::catch_timer, pause - 1);
    // 255 means immunity without end and is not counted; func_1507CD64 sets it on a dying player.
    if (const uint8_t cooldown = load(rdram, c, cr::hit_immunity); cooldown != 0xFF) {
        store(rdram, c, cr::hit_immunity, count_down(cooldown, ticks));
    }
}

// Builds a velocity from heading and speed, adds the knock and push velocities, tilts the sum
// along the floor and moves the position by it. Gravity is applied separately afterwards.
RECOMP_FUNC void char_ground_align(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // Leaves before the animation flags are touched, so a pending request stays for a later step.
    if (read_u32(rdram, update_count) == 1) return;
    uint8_t anim = load(rdram, c, cr::anim_flags);
    // Bit 8 cancels the movement of one step and is used up by doing so.
    if (anim & 8) {
        store(rdram, c, cr::anim_flags, anim & ~8);
        return;
    }
    StackFrame frame(rdram, ctx, 0x60);
    const vaddr state = player_state_of(rdram, c);
    uint32_t yaw = load(rdram, c, cr::heading);
    if (state != 0 && load(rdram, state, ps::stagger_timer) > 0) {
        // The mask wraps the angle at 16 bits: 0xFFF0 plus a sway of 0x20 gives 0x0010. A negative
        // sway works the same way through the unsigned cast.
        yaw = (yaw + static_cast<uint16_t>(load(rdram, state, ps::sway_value))) & 0xFFFF;
        store(rdram, c, cr::yaw, yaw);
    }
    float v = load(rdram, c, cr::speed);
    // Only speeds from 0 up to 1 count as standing; a negative speed is movement, and so is a
    // displacement asked for by the animation.
    if (v >= 0.0f && v < 1.0f && (anim & 1) == 0) {
        const uint8_t still = load(rdram, c, cr::ground_frames);
        if (still < still_counter_limit) store(rdram, c, cr::ground_frames, still + 1);
        // A standing character that is still being knocked or pushed goes on to the movement
        // below.
        if (load(rdram, c, cr::knock_vel[0]) == 0.0f && load(rdram, c, cr::knock_vel[1]) == 0.0f &&
            load(rdram, c, cr::push_vel[0]) == 0.0f && load(rdram, c, cr::push_vel[1]) == 0.0f) {
            store(rdram, c, cr::turn_speed_floor, 0.0f);
            return;
        }
    } else {
        store(rdram, c, cr::ground_frames, 0);
    }
    const uint8_t water = load(rdram, c, cr::water);
    const uint16_t move_flags = load(rdram, c, cr::move_flags);
    float pitch = 0.0f;
    // Pitch matters only under water or with move flag 8. A character in water without a player
    // state counts as submerged.
    if ((water != 0 && (load(rdram, c, cr::player_state) == 0 || load(rdram, load(rdram, c, cr::player_state), ps::at_surface) == 0)) ||
        (move_flags & 8)) {
        pitch = std::clamp(load(rdram, c, cr::pitch), -90.0f, 90.0f);
    }
    const float f = frame_factor(rdram);
    if (anim & 1) {
        store(rdram, c, cr::anim_flags, anim & ~1);
        // The animation asks for a displacement: the step below moves it
        // exactly, whatever the frame time.
        if (f != 0.0f) v = 2.0f * load(rdram, c, cr::turn_speed_floor) * load(rdram, c, cr::scale_x) / f;
        // An animation displacement follows the facing, which already includes any sway stored
        // above, instead of the heading.
        yaw = load(rdram, c, cr::yaw);
    }
    // Until here the field held the requested displacement; now it takes the speed. The division
    // by f cancels the multiplication at the end: a request of 3 at scale 1 and f = 2 gives v = 3
    // and a move of 6.
    store(rdram, c, cr::turn_speed_floor, v);
    Vec3 m = yaw_vector(rdram, ctx, yaw, v, pitch);
    m.x += load(rdram, c, cr::knock_vel[0]) + load(rdram, c, cr::push_vel[0]);
    m.z += load(rdram, c, cr::knock_vel[1]) + load(rdram, c, cr::push_vel[1]);
    if (water == 10) m.y = 0.0f;
    const vaddr own_state = load(rdram, c, cr::player_state);
    const bool slope_off = load(rdram, c, cr::class_word) == 1 && own_state != 0 && load(rdram, own_state, ps::deep_water) != 0;
    // The tilt applies on or below the floor, out of water and without move flag 8. Elsewhere the
    // velocity keeps the direction built above.
    if (!slope_off && load(rdram, c, cr::floor_dist) <= 0.0f && water == 0 && (move_flags & 8) == 0) {
        float v9[9];
        for (int i = 0; i < 9; i++) v9[i] = load(rdram, c, cr::floor_probe[i]);
        // The nine floats are three points of the floor. The call leaves its result in
        // floor_normal, so it must come before the read.
        fn::plane_from_points(rdram, ctx, v9[0], v9[1], v9[2], v9[3], v9[4], v9[5], v9[6], v9[7], v9[8]);
        const Vec3 n = read_vec3(rdram, floor_normal);
        // A normal without a vertical part belongs to an upright plane, which has no slope to
        // follow and would divide by zero.
        if (n.y != 0.0f) {
            // Solves for the vertical speed that keeps m in the plane. With n = (-0.6, 0.8, 0) and
            // m = (4, 0, 0), vy is 3, h is 4 and l is 5, so m becomes (3.2, 2.4, 0): still length
            // 4, so slopes do not change the speed.
            const float vy = (-n.x * m.x - n.z * m.z) / n.y;
            const bool slide = own_state != 0 && load(rdram, c, cr::player) != cr::not_a_player &&
                               load(rdram, own_state, ps::movement_mode) == 2;
            // In movement mode 2 a player is tilted only where the climb exceeds 4; on gentler or
            // falling ground the velocity stays untilted.
            if (!(vy <= 4.0f && slide)) {
                const float h = std::sqrt(m.x * m.x + m.z * m.z);
                const float l = std::sqrt(m.x * m.x + m.z * m.z + vy * vy);
                if (l != 0.0f) m = {m.x * h / l, vy * h / l, m.z * h / l};
            }
        }
    }
    const Vec3 p = position(rdram, c);
    set_position(rdram, c, {p.x + m.x * f, p.y + m.y * f, p.z + m.z * f});
}

RECOMP_FUNC void char_apply_gravity(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const float f = frame_factor(rdram), g = load(rdram, c, cr::gravity);
    float v = load(rdram, c, cr::speed_y), y = load(rdram, c, cr::pos[1]);
    // Resting on the floor takes one step over the whole frame, with half the speed change applied
    // to the height. The sub-steps serve a character in the air or one moving upwards.
    if (load(rdram, c, cr::floor_dist) == 0.0f && v <= 0.0f) {
        v -= g * f;
        y += v * f * 0.5f;
    } else {
        // Whole sub-steps only: the rest of the frame is dropped. A sub-step
        // length that is not positive gives none.
        const float s = read_f32(rdram, gravity_substep);
        const int32_t n = s > 0.0f ? std::max(0, S32(trunc_w_s(f / s))) : 0;
        const float first = read_f32(rdram, gravity_height_first), rest = read_f32(rdram, gravity_height_rest);
        for (int32_t i = 0; i < n; i++) {
            v -= g * s;
            // The first n % 4 sub-steps use one height factor and the others the second: with n =
            // 6, two use the first and four the rest.
            y += v * (i < n % 4 ? first : rest);
        }
    }
    // The limit is applied after the height has moved, so it takes effect from the next step on.
    store(rdram, c, cr::speed_y, std::max(v, lowest_fall_speed));
    store(rdram, c, cr::pos[1], y);
}

// Steers a character at the water surface by choosing its gravity and limiting its speed; it moves
// the height only to snap or settle it. char_apply_gravity subtracts gravity, so a negative value
// lifts.
RECOMP_FUNC void char_float_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const float b = bits_float(ctx->r5);
    // Folds b into the range below 0.5 for the depth and sinking limits, while k keeps the sign:
    // positive for a floater, negative for a sinker.
    const float b2 = b >= 0.5f ? b - 0.5f : b;
    const float k = 0.5f - b;
    const float w = load(rdram, c, cr::water_y);
    float y = load(rdram, c, cr::pos[1]);
    float vy = load(rdram, c, cr::speed_y);
    const uint8_t water = load(rdram, c, cr::water);
    if (y >= w + 9.0f && water < 100) return;
    // First contact puts the character 9 above the water level and marks it with 100. For b =
    // 0.25, gravity becomes -1.5 and a quarter of the vertical speed is kept.
    if (water == 0) {
        y = w + 9.0f;
        store(rdram, c, cr::water, 100);
        store(rdram, c, cr::gravity, k * -6.0f);
        vy *= b;
    } else {
        // The mark goes at 109 above the water, far over the 9 at which it is set, so bobbing does
        // not switch it back and forth.
        if (y > w + 109.0f) store(rdram, c, cr::water, 0);
        if (b > 0.5f) {
            store(rdram, c, cr::gravity, k * -6.0f);
        } else {
            // The resting height falls as b grows: for b = 0.25 it is w + 19 - 30, or 11 below the
            // water level.
            const float d = y - ((w + 19.0f) - 120.0f * b2);
            // Close to rest and slow, the speed is zeroed and part of the remaining distance is
            // taken off, which ends the bobbing.
            if (std::fabs(d) < 2.0f && std::fabs(vy) < 2.0f) {
                vy = 0.0f;
                store(rdram, c, cr::gravity, 1.0f);
                y -= d * read_f32(rdram, float_close);
            } else if (d > 0.0f) {
                if (vy > 0.0f) {
                    store(rdram, c, cr::gravity, k * 6.0f);
                    vy *= 0.5f;
                }
            } else {
                store(rdram, c, cr::gravity, k * -6.0f);
                // Caps the rise from below: b = 0.25 allows at most 20 upwards, and the limit
                // after this block allows at most 25 downwards.
                if (k * 80.0f < vy) vy = k * 80.0f;
            }
        }
    }
    if (vy < -100.0f * b2) vy = -100.0f * b2;
    store(rdram, c, cr::speed_y, vy);
    store(rdram, c, cr::pos[1], y);
}

// Moves the two floats at px and pz in place. The speed is per unit of frame factor and arrives as
// float bits in an integer register.
RECOMP_FUNC void move_towards_xz(uint8_t* rdram, recomp_context* ctx) {
    const float tx = ctx->f12.fl, tz = ctx->f14.fl, speed = bits_float(ctx->r6);
    const vaddr px = U32(ctx->r7), pz = arg_word(rdram, ctx, 4);
    float x = read_f32(rdram, px), z = read_f32(rdram, pz);
    const float dx = tx - x, dz = tz - z;
    // At the target the distance would be 0 and the shares below 0 / 0, so nothing is written.
    if (dx != 0.0f || dz != 0.0f) {
        const float d = std::sqrt(dx * dx + dz * dz);
        const float s = speed * frame_factor(rdram);
        // Each coordinate moves towards its own target and stops on it.
        auto approach = [](float at, float target, float delta, float amount) {
            return delta >= 0.0f ? std::min(at + amount, target) : std::max(at - amount, target);
        };
        x = approach(x, tx, dx, std::fabs(dx / d * s));
        z = approach(z, tz, dz, std::fabs(dz / d * s));
        write_f32(rdram, px, x);
        write_f32(rdram, pz, z);
    }
}

// Gravity is chosen by height and left as it was between low and high; the vertical speed is
// limited at any height.
RECOMP_FUNC void char_clamp_motion(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const float high = bits_float(ctx->r5), above = bits_float(ctx->r6), low = bits_float(ctx->r7);
    const float below = arg_float(rdram, ctx, 4), highest = arg_float(rdram, ctx, 5), lowest = arg_float(rdram, ctx, 6);
    const float y = load(rdram, c, cr::pos[1]);
    if (y > high) store(rdram, c, cr::gravity, above);
    else if (y < low) store(rdram, c, cr::gravity, below);
    float vy = load(rdram, c, cr::speed_y);
    if (vy > highest) vy = highest;
    else if (vy < lowest) vy = lowest;
    store(rdram, c, cr::speed_y, vy);
}

RECOMP_FUNC void char_distance_xz(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 a = position(rdram, U32(ctx->r4)), b = position(rdram, U32(ctx->r5));
    // Height is ignored, so characters directly above one another are at distance 0.
    ctx->f0.fl = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_clamp_motion, 0x15058EA4, 0),
    GAME_FUNC(char_float_step, 0x15058F24, 0),
    GAME_FUNC(char_step, 0x15059140, 0),
    GAME_FUNC(char_ground_align, 0x15059C84, 0),
    GAME_FUNC(move_towards_xz, 0x1505A250, 0),
    GAME_FUNC(char_distance_xz, 0x1505A6F8, 0),
    GAME_FUNC(char_apply_gravity, 0x1505A770, 0),
};
} // namespace

extern const FunctionTable physics_functions = functions;

} // namespace game

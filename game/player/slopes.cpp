// Slope sliding and the body tilt with the floor: the player's slide, every
// character's slope step, and the tilt angles of a floor gradient.
#include <algorithm>
#include <cmath>

#include "../characters/motion_calls.h"
#include "game/characters/character_frame.h"
#include "game/frame.h"
#include "game/player/frame_pass.h"
#include "game/player/player_moves.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/collision/height_queries.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/angles.h"
#include "game/scripting/races.h"
#include "game/characters/motion.h"

namespace game {

namespace cr = character_record;
namespace ps = player_state;
namespace cf = character_frame;
using namespace slope_data;

namespace {

// Bits of the character's flags word. char_ground_slope_update tests them separately, so a
// character may tilt, slide, do both or do neither.
inline constexpr uint32_t tilts_with_floor = 1u << 20, slides_on_slopes = 1u << 19;
inline constexpr uint8_t ride_mode = 2;
// Values of keep_knock while a slide phase runs; 0 means no phase. The phase decides the animation
// at the start and the condition that ends the slide.
inline constexpr uint8_t phase_forwards = 1, phase_backwards = 2, phase_skid = 3;
inline constexpr uint16_t anim_skid = 0x28E, anim_forwards = 0x101, anim_backwards = 0xD0, anim_stand_up = 0xA5;
// A landing_marker with this value is left as it is by slide_update, which otherwise rewrites the
// marker during a slide and at the end of a skid.
inline constexpr uint8_t lock_fixed = 0xFE;
inline constexpr uint32_t lean_cue = 0xFF020146;

struct Slope {
    float dx = 0, dz = 0;  // the downhill direction, length 1
    float gx = 0, gz = 0;  // the plane's gradients
};

// The five outputs are consecutive floats from frame offset 0x20, so the last ends at 0x34, inside
// the 0x38-byte frame. The third one, at out + 8, is not used.
Slope query_slope(uint8_t* rdram, recomp_context* ctx, uint32_t tri, vaddr corners) {
    StackFrame frame(rdram, ctx, 0x38);
    const vaddr out = frame.at(0x20);
    fn::col_surface_slope(rdram, ctx, ptr(tri), ptr(corners), into(out), into(out + 4), out + 8, into(out + 12), into(out + 16));
    return {read_f32(rdram, out), read_f32(rdram, out + 4), read_f32(rdram, out + 12), read_f32(rdram, out + 16)};
}

// Moves a character's slide velocity towards (tx, tz) by speed.
void slide_towards(uint8_t* rdram, recomp_context* ctx, vaddr c, float tx, float tz, float speed) {
    fn::move_towards_xz(rdram, ctx, tx, tz, speed, into(c + cr::knock_vel[0]), into(c + cr::knock_vel[1]));
}

// The side angle, with the forward angle in `forward`.
float tilt_angles(uint8_t* rdram, recomp_context* ctx, vaddr c, float gx, float gz, float& forward, float limit) {
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr out = frame.at(0x18);
    fn::char_slope_tilt_angles(rdram, ctx, ptr(c), gx, gz, into(out), limit);
    forward = read_f32(rdram, out);
    // The side angle comes back in f0, so it has to be read before another call can overwrite that
    // register.
    return ctx->f0.fl;
}

// Closes the fraction w of the gap on each call and keeps the rest. With w 0.25 and a target of
// 40, a field at 0 goes to 10, then to 17.5.
void ease(uint8_t* rdram, vaddr c, RecordField<float> f, float target, float w) {
    const float v = load(rdram, c, f);
    store(rdram, c, f, v + (target - v) * w);
}

uint16_t yaw_of(uint8_t* rdram, recomp_context* ctx, float a, float b) {
    return motion::yaw_from_delta(rdram, ctx, a, b);
}

// Tells whether two 16-bit yaws lie close together, in steps of 1/256 turn. Adding half centres
// the window and the mask handles the wrap at north. For 0x0100 - 0xFF00 the shift gives -254;
// plus 0x30 and masked that is 50, below 0x60, so yaws two steps apart count as near.
bool in_window(int32_t difference, int32_t half, int32_t width) {
    return (((difference >> 8) + half) & 0xFF) < width;
}

// Starts, keeps or ends the slide phase on a slippery floor and drives the
// slide velocity (3.0 off it).
void slide_phase_step(uint8_t* rdram, recomp_context* ctx, vaddr c, vaddr p, const Slope& slope, bool skid,
                      uint16_t steer) {
    float v = 3.0f;
    const float h = load(rdram, c, cr::floor_dist);
    const uint8_t ticks8 = read_u8(rdram, cf::frame_ticks8);
    // A new phase can start only within 5 units of a slippery floor. Elsewhere v stays 3.0 and
    // this block is skipped.
    if (read_u8(rdram, turning_data::surface_kind) != 0 && h < 5.0f) {
        float rate = 1.0f;
        store(rdram, c, cr::jump_lock, ticks8 + 8);
        // yaw_from_delta is given the x change and the negated z change. The slide goes towards
        // (-dx, -dz), so its second argument here is +dz, matching the order used for the actual
        // movement below.
        store(rdram, c, cr::slide_heading, yaw_of(rdram, ctx, -slope.dx, slope.dz));
        const uint16_t moved = yaw_of(rdram, ctx, load(rdram, c, cr::pos[0]) - load(rdram, c, cr::prev_pos[0]),
                                      load(rdram, c, cr::prev_pos[2]) - load(rdram, c, cr::pos[2]));
        // Every nonzero kind becomes 1, so both speed tables are read at their second entry.
        write_u8(rdram, turning_data::surface_kind, 1);
        const uint32_t kind = 1;
        const int32_t downhill = load(rdram, c, cr::slide_heading);
        if (load(rdram, c, cr::keep_knock) != 0) {
            v = read_f32(rdram, slide_keep_speeds + 4 * kind);
        } else {
            v = read_f32(rdram, slide_start_speeds + 4 * kind);
            // A phase starts only when the character already moves within 67.5 degrees of the
            // slide heading (0x30 of 256 steps). Moving across or up the slope still gets the
            // start speed, but no phase and no slide animation.
            if (in_window(downhill - moved, 0x30, 0x60)) {
                // Above a target speed of 8 the steering direction decides between forwards and
                // backwards; below that, the way the body faces.
                const int32_t q = load(rdram, c, cr::speed_target) > 8.0f ? steer : load(rdram, c, cr::yaw);
                uint8_t phase;
                uint16_t anim;
                if (skid) {
                    phase = phase_skid, anim = anim_skid, rate = 2.0f;
                } else if (in_window(downhill - q, 0x58, 0xB0)) {
                    phase = phase_forwards, anim = anim_forwards;
                } else {
                    phase = phase_backwards, anim = anim_backwards;
                }
                const uint8_t held = load(rdram, p, ps::action_phase);
                if (load(rdram, c, cr::action_hold) == 0 && load(rdram, c, cr::link) == 0 &&
                    load(rdram, c, cr::landing_marker) != 0xFF && load(rdram, c, cr::landing_stance) < 250 && held != 1 &&
                    held != 3 && load(rdram, p, ps::death_phase) == 0 && load(rdram, p, ps::carry_state) == 0)
                    motion::set_animation(rdram, ctx, c, anim, rate, 6.0f);
                // The phase is stored even when the conditions above kept the animation from
                // changing, so the slide itself does not depend on the animation.
                store(rdram, c, cr::keep_knock, phase);
            }
        }
    }
    // slide_update zeroes dx and dz when the surface kind is 0, so off a slippery floor this call
    // brakes the slide velocity towards zero.
    slide_towards(rdram, ctx, c, -slope.dx, -slope.dz, v);
    const float drift = read_f32(rdram, drift_decay);
    ease(rdram, c, cr::push_vel[0], 0.0f, drift);
    ease(rdram, c, cr::push_vel[1], 0.0f, drift);

    const uint8_t phase = load(rdram, c, cr::keep_knock);
    if (phase == 0) return;
    store(rdram, p, ps::slope_direction,
          yaw_of(rdram, ctx, load(rdram, c, cr::pos[0]) - load(rdram, c, cr::prev_pos[0]),
                 load(rdram, c, cr::prev_pos[2]) - load(rdram, c, cr::pos[2])));
    const uint16_t anim = load(rdram, c, cr::anim_id);
    const uint8_t held = load(rdram, p, ps::action_phase);
    if ((anim == anim_skid || anim == anim_forwards || anim == anim_backwards) && held != 1 && held != 3)
        store(rdram, c, cr::landing_stance, ticks8 + 1);
    // The end conditions below apply only after the slippery floor is left. Forwards and skid
    // phases end below speed 12; a backwards phase needs a speed below 2 and contact with the
    // floor.
    if (read_u8(rdram, turning_data::surface_kind) != 0) return;
    if (phase != phase_backwards) {
        if (load(rdram, c, cr::speed) < 12.0f) store(rdram, c, cr::keep_knock, 0);
        return;
    }
    const uint16_t downhill = load(rdram, c, cr::slide_heading);
    store(rdram, c, cr::heading, downhill);
    store(rdram, p, ps::slope_direction, downhill);
    if (load(rdram, c, cr::speed) < 2.0f && h == 0.0f) {
        if (load(rdram, c, cr::action_hold) == 0) {
            motion::set_animation(rdram, ctx, c, anim_stand_up, 1.4f, 5.0f);
            // Flipping the top bit turns a 16-bit yaw by half a circle, 0x2000 becoming 0xA000.
            // Heading and yaw take the same value so that movement and body agree when the player
            // stands up.
            const uint16_t turned = downhill ^ 0x8000;
            store(rdram, c, cr::heading, turned);
            store(rdram, c, cr::yaw, turned);
            store(rdram, c, cr::landing_stance, 60);
            store(rdram, c, cr::landing_marker, 60);
            store(rdram, c, cr::jump_lock, 30);
            store(rdram, c, cr::landing_flags, load(rdram, c, cr::landing_flags) | 0x20);
        }
        // The phase ends here even when action_hold kept the stand-up animation from being set.
        store(rdram, c, cr::keep_knock, 0);
    }
}

// Runs in a fixed order: find the slope, decide whether the floor is slippery, switch the sliding
// flag, step the phase, then ease the tilt. Each stage reads what the one before it stored. x0 and
// z0 are compared with prev_pos to measure the movement. In water only the lean is eased and the
// slide velocity braked.
void slide_update(uint8_t* rdram, recomp_context* ctx, vaddr c, float x0, float z0, uint16_t steer) {
    const vaddr p = load(rdram, c, cr::player_state);
    const float h = load(rdram, c, cr::floor_dist);
    float w = read_f32(rdram, player_blend);
    if (load(rdram, c, cr::water) != 0) {
        const float y = load(rdram, c, cr::pos[1]);
        const float d = (load(rdram, c, cr::water_y) - 30.0f - y) + load(rdram, c, cr::speed) * 6.0f;
        // The lean factor grows with depth and is capped at 2.5 beyond 250. Speed counts as extra
        // depth, 10 units of speed adding 60.
        const float j = d > 250.0f ? 2.5f : d * read_f32(rdram, water_lean_depth);
        float side = 0.0f;
        // A pitch of 35 or more, or a factor that is not positive, leaves the target at 0, so the
        // lean returns to upright.
        if (std::fabs(load(rdram, c, cr::pitch)) < 35.0f && j > 0.0f) side = load(rdram, c, cr::aim_pitch) * j;
        slide_towards(rdram, ctx, c, 0.0f, 0.0f, 0.3f);
        ease(rdram, c, cr::lean_angle, side, w);
        return;
    }

    const uint8_t mode = load(rdram, p, ps::movement_mode);
    // Read before the flag is rewritten further down; comparing the two values is what detects the
    // start and the end of a slide.
    const uint8_t was = load(rdram, c, cr::sliding);
    Slope slope;
    bool skid = false;
    if (mode == ride_mode) {
        slope = query_slope(rdram, ctx, load(rdram, c, cr::floor_tri), c + cr::floor_probe);
        const float s = slope.gx * slope.gx + slope.gz * slope.gz;
        if (s > read_f32(rdram, ride_min_gradient) && s < 1000.0f) {
            store(rdram, c, cr::jump_lock, 6);
            if (h < 80.0f && load(rdram, c, cr::landing_marker) == 0)
                fn::path_mover_set_char_yaw(rdram, ctx, read_u8(rdram, character_data::current_slot), into(c));
        }
        // When riding, the slope serves the yaw check above. On or above the floor it is then
        // cleared, so it adds no tilt or slide.
        if (h >= 0.0f) slope = {};
    } else if ((h <= 0.0f || load(rdram, c, cr::keep_knock) != 0) && load(rdram, p, ps::deep_water) == 0) {
        slope = query_slope(rdram, ctx, 0, c + cr::floor_probe);
    }

    const uint32_t material = (load(rdram, c, cr::floor_word) >> 12) & 0xF;
    if (mode == 0 && load(rdram, p, ps::scripted_control) == 0) {
        // On a floor not already marked slippery, a squared gradient above 1 (steeper than 45
        // degrees) or material 4 starts a skid: gradients of 0.8 and 0.8 give 1.28. On a marked
        // floor slide_state decides. Material 3 rules the skid out in both cases.
        const bool skids = read_u8(rdram, turning_data::surface_kind) == 0
                               ? slope.gx * slope.gx + slope.gz * slope.gz > 1.0f || material == 4
                               : load(rdram, p, ps::slide_state) != 0;
        if (skids && material != 3) {
            write_u8(rdram, turning_data::surface_kind, 1);
            skid = true;
        }
    }
    if (read_u8(rdram, turning_data::surface_kind) == 0) slope.dx = slope.dz = 0.0f;
    // stood_char holds the slot plus one, so 0 means no character underfoot. Types 8 and 73 cancel
    // the skid but leave the surface marked slippery.
    if (const uint8_t stood = load(rdram, c, cr::stood_char)) {
        const uint8_t type = load(rdram, character_of_slot(stood - 1u), cr::type);
        if (type == 8 || type == 73) skid = false;
    }

    const uint8_t ticks8 = read_u8(rdram, cf::frame_ticks8);
    // keep_knock still holds the previous pass's phase here, because slide_phase_step sets it
    // later. A new slide therefore turns the sliding flag on one pass after its phase begins.
    if (read_u8(rdram, turning_data::surface_kind) != 0 && h < 5.0f && load(rdram, c, cr::keep_knock) != 0) {
        store(rdram, c, cr::sliding, 1);
        if (load(rdram, c, cr::landing_marker) != lock_fixed) store(rdram, c, cr::landing_marker, ticks8 + 1);
    } else {
        store(rdram, c, cr::sliding, 0);
    }

    const float inverse = read_f32(rdram, frame_time_inverse);
    const float ex = x0 - load(rdram, c, cr::prev_pos[0]);
    const float ey = load(rdram, c, cr::pos[1]) - load(rdram, c, cr::prev_pos[1]);
    const float ez = z0 - load(rdram, c, cr::prev_pos[2]);
    if (load(rdram, c, cr::sliding) != was) {
        if (load(rdram, c, cr::sliding)) {
            // The movement just made becomes the slide velocity and the walking speed is zeroed,
            // so the same motion is not carried by both.
            store(rdram, c, cr::knock_vel[0], ex * inverse);
            store(rdram, c, cr::knock_vel[1], ez * inverse);
            store(rdram, c, cr::speed, 0.0f);
        } else {
            // Leaving a slide turns the movement back into ordinary speed, doubled and at least
            // 22. A measured speed of 5 gives 22, one of 20 gives 40. The floor of 22 also lets a
            // forwards phase outlast the edge of the slippery area, since slide_phase_step ends it
            // below 12.
            store(rdram, c, cr::speed, std::max(2.0f * std::sqrt(ex * ex + ey * ey + ez * ez) * inverse, 22.0f));
            if (load(rdram, c, cr::keep_knock) == phase_skid) {
                store(rdram, c, cr::keep_knock, 0);
                if (load(rdram, c, cr::landing_marker) != lock_fixed) store(rdram, c, cr::landing_marker, 0);
                // A skid replaces the speed worked out above with its own, so this store has to
                // come after it.
                store(rdram, c, cr::speed, read_f32(rdram, skid_end_speed));
            }
            store(rdram, c, cr::heading, yaw_of(rdram, ctx, ex, load(rdram, c, cr::prev_pos[2]) - z0));
            for (uint32_t i = 0; i < 2; i++) {
                // The motion now lives in speed and heading; leftover slide and push velocities
                // would be added on top of it.
                store(rdram, c, cr::knock_vel[i], 0.0f);
                store(rdram, c, cr::push_vel[i], 0.0f);
            }
        }
    }
    slide_phase_step(rdram, ctx, c, p, slope, skid, steer);

    // Above the floor the gradients themselves are the targets. They are zero there unless a
    // running phase allowed the slope query.
    float side = slope.gx, forward = slope.gz;
    if (h <= 0.0f) {
        side = tilt_angles(rdram, ctx, c, slope.gx, slope.gz, forward, 50.0f);
        if (mode != ride_mode) {
            const float input = load(rdram, p, ps::move_distance);
            if (load(rdram, p, ps::sneaking) == 0 && load(rdram, c, cr::keep_knock) == 0 && (mode & 0xF) != 1) {
                side *= input * read_f32(rdram, side_scale) + read_f32(rdram, side_scale + 4);
                forward *= input * read_f32(rdram, forward_scale) + read_f32(rdram, forward_scale + 4);
            } else {
                side *= read_f32(rdram, fixed_scale);
                forward *= read_f32(rdram, fixed_scale);
                if ((mode & 0xF) == 1) {
                    // In these modes the body does not pitch with the slope and leans half as far.
                    forward = 0.0f;
                    side *= 0.5f;
                }
            }
        }
    }
    if (mode == ride_mode) {
        float lean = load(rdram, c, cr::aim_pitch) * 6.0f;
        // Vertical speed tips the rider: falling adds to the forward angle, at most 30, while
        // rising at 10 takes 10 away.
        forward -= std::max(load(rdram, c, cr::speed_y), -30.0f);
        w = read_f32(rdram, ride_blend);
        if (const int8_t wobble = load(rdram, p, ps::bump_cooldown); wobble > 0) {
            w = 0.25f;
            // Bit 2 of the tick counter flips the sign every four ticks, so the body rocks from
            // side to side. The swing shrinks with the cooldown: 20 degrees at 5, 4 degrees at 1.
            lean += (read_u32(rdram, tick_counter) & 4 ? 4.0f : -4.0f) * wobble;
        }
        const float current = std::fabs(load(rdram, c, cr::lean_angle));
        if (current > 70.0f && read_u8(rdram, cf::multiplayer_active) == 0 && load(rdram, c, cr::life) != 0 &&
            load(rdram, p, ps::kind_timer) == 0) {
            write_u32(rdram, cf::current_command_word, lean_cue);
            fn::char_effect_cue_300_1800(rdram, ctx, 0);
            // kind_timer serves as a latch: the cue plays once when the lean passes 70 and cannot
            // repeat until the lean has dropped below 20.
            store(rdram, p, ps::kind_timer, 1);
        }
        if (current < 20.0f) store(rdram, p, ps::kind_timer, 0);
        side += lean;
    }
    ease(rdram, c, cr::pitch, forward, w);
    ease(rdram, c, cr::lean_angle, side, w);
}

} // namespace

// Turns the world gradients into the character's own axes by its facing, then into clamped angles.
// With a facing of 0, a is gx and b is -gz. The side angle returns in f0 and the forward angle
// goes to the address in r7; the limit is the fifth argument.
void char_slope_tilt_angles(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const float gx = bits_float(ctx->r5), gz = bits_float(ctx->r6);
    const vaddr out = U32(ctx->r7);
    const float limit = arg_float(rdram, ctx, 4);
    const float phi = load(rdram, c, cr::facing) * read_f32(rdram, radians_per_degree);
    const float co = fn::fast_cosf(rdram, ctx, phi);
    const float si = fn::fast_sinf(rdram, ctx, phi);
    const float a = gx * co - gz * si;
    const float b = -gx * si - gz * co;
    auto degrees = [&](float g, vaddr factor) {
        float angle = fn::atan2f_positive(rdram, ctx, g, 1.0f) * read_f32(rdram, factor);
        // Brings the angle into the signed range before the clamp: 315 becomes -45. Without it a
        // gentle downward gradient would be cut to +limit.
        if (angle >= 180.0f) angle -= 360.0f;
        if (angle > limit) angle = limit;
        if (angle < -limit) angle = -limit;
        return angle;
    };
    const float side = degrees(a, side_degrees);
    write_f32(rdram, out, degrees(b, forward_degrees));
    // f0 is set last because the maths calls above return their results through the same register.
    ctx->f0.fl = side;
}

// The slope step for characters in general. Tilt and slide are independent, each behind its own
// flag; in the air neither runs and only the slide velocity decays.
void char_ground_slope_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (load(rdram, c, cr::floor_dist) > 0.0f) {
        slide_towards(rdram, ctx, c, 0.0f, 0.0f, read_f32(rdram, air_decay));
        return;
    }
    const uint8_t type = load(rdram, c, cr::type);
    const bool slider = type == 40 || type == 119;
    const vaddr set = slider ? tilt_scale_sliders : tilt_scale;
    // Three consecutive floats: the share of the floor angle to take on, the easing weight, and
    // how strongly steepness raises the slide rate.
    const float k = read_f32(rdram, set), w = read_f32(rdram, set + 4), f = read_f32(rdram, set + 8);
    float m = slider ? 7.0f : 35.0f;
    Slope slope = query_slope(rdram, ctx, load(rdram, c, cr::floor_tri), c + cr::floor_probe);
    const uint32_t flags = load(rdram, c, cr::flags);
    if (flags & tilts_with_floor) {
        float forward;
        const float side = tilt_angles(rdram, ctx, c, slope.gx, slope.gz, forward, 50.0f);
        ease(rdram, c, cr::pitch, forward * k, w);
        ease(rdram, c, cr::lean_angle, side * k, w);
    }
    if (!(flags & slides_on_slopes)) return;
    // A nonzero kind_factor replaces the default 7 or 35.
    if (const uint8_t own = load(rdram, c, cr::kind_factor)) m = own;
    const float flat = read_f32(rdram, flatness);
    if (std::fabs(slope.gx) < flat && std::fabs(slope.gz) < flat) {
        slide_towards(rdram, ctx, c, 0.0f, 0.0f, read_f32(rdram, flat_decay));
        return;
    }
    const float gx = std::clamp(slope.gx, -1.0f, 1.0f), gz = std::clamp(slope.gz, -1.0f, 1.0f);
    // A value changed by the clamp means a gradient beyond 1 on that axis. Type 119 then loses
    // speed above 15 and gets a marker of 6, while markers of 8 or more are kept.
    if ((gx != slope.gx || gz != slope.gz) && type == 119) {
        if (load(rdram, c, cr::speed) > 15.0f) store(rdram, c, cr::speed, load(rdram, c, cr::speed) * read_f32(rdram, steep_speed_factor));
        if (load(rdram, c, cr::landing_marker) < 8) store(rdram, c, cr::landing_marker, 6);
    }
    const float speed = std::sqrt(gx * gx + gz * gz) * f + read_f32(rdram, base_slide_speed);
    // The steepness sets both the target velocity and the rate of approach. A gx of 0.5 aims for
    // -17.5 with the factor 35, but for -3.5 with 7.
    slide_towards(rdram, ctx, c, -gx * m, -gz * m, speed);
}

void player_slope_slide_update(uint8_t* rdram, recomp_context* ctx) {
    slide_update(rdram, ctx, U32(ctx->r4), bits_float(ctx->r5), bits_float(ctx->r6), static_cast<uint16_t>(ctx->r7));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_ground_slope_update, 0x150511E8, 0),
    GAME_FUNC(player_slope_slide_update, 0x15051558, 0),
    GAME_FUNC(char_slope_tilt_angles, 0x1505210C, 0),
};
} // namespace
extern const FunctionTable slope_functions{functions};

} // namespace game

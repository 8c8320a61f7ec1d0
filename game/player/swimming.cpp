// Swimming and the air counter, the dive into water, the motion reset and
// the sink offset's easing.
#include <algorithm>
#include <cmath>

#include "../characters/motion_calls.h"
#include "game/characters/character_frame.h"
#include "game/characters/motion.h"
#include "game/frame.h"
#include "game/host_hooks.h"
#include "game/player/frame_pass.h"
#include "game/player/player_moves.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/characters/character_sounds.h"
#include "game/characters/player_life.h"
#include "game/collision/height_queries.h"

namespace game {

namespace cr = character_record;
namespace ps = player_state;
namespace cf = character_frame;
using namespace swim_data;

namespace {

inline constexpr uint16_t anim_stroke = 34, anim_sinking = 40, anim_climb_out = 610;
inline constexpr uint8_t death_drowned = 3, death_drowned_held = 4;

// The controller's stick of the player being updated.
struct Stick {
    int32_t x = 0, y = 0;
};
Stick read_stick(uint8_t* rdram) {
    const vaddr pad = read_u32(rdram, frame_pass_data::current_pad);
    // With no pad the stick reads as centred.
    if (pad == 0) return {};
    return {read_s8(rdram, pad + 2), read_s8(rdram, pad + 3)};
}

void play(uint8_t* rdram, recomp_context* ctx, vaddr r, uint32_t sound) {
    fn::char_effect_sound(rdram, ctx, sound, into(r));
}

// The air counter under water; the longer-breath hook may scale the
// increment it finds in t5 before it is added to the counter in t4.
void count_air(uint8_t* rdram, recomp_context* ctx, vaddr r, vaddr p) {
    // s0 carries the character record for the hook and is put back afterwards, because the
    // caller's value must survive this call.
    const gpr saved_s0 = ctx->r16;
    ctx->r16 = reg_of(r);
    ctx->r13 = read_s32(rdram, cf::frame_ticks);
    ctx->r12 = load(rdram, r, cr::carried);
    hooks::longer_breath_scale(rdram, ctx);
    const uint32_t increment = U32(ctx->r13);
    ctx->r16 = saved_s0;

    // Uses the increment read back from t5 after the hook, and the counter as stored in the
    // record, not the copy in t4.
    const uint16_t air = static_cast<uint16_t>(load(rdram, r, cr::carried) + increment);
    store(rdram, r, cr::carried, air);
    const uint8_t life = load(rdram, r, cr::life);
    const bool spared = load(rdram, p, ps::death_phase) != 0;
    // Below 1561 nothing is lost unless life is already 0 with no death phase running; that case
    // goes on to the death call at once.
    if (air < 1561 && (life != 0 || spared)) {
        if (air >= 1441 && air <= 1499) {
            // The jump takes the counter past the limit: 1450 becomes 1570, so the next call takes
            // a life. It also leaves the window, so the warning sounds once.
            store(rdram, r, cr::carried, air + 120);
            if (life < 4) play(rdram, ctx, r, air_warning);
        }
        return;
    }
    // From 1561 the counter falls to 1501, so further lives go every 60 counts. 1501 lies above
    // the warning window, which is therefore not entered again.
    store(rdram, r, cr::carried, air - 60);
    if (life >= 2) {
        // A player with 4 lives got no sound in the window above and hears it with the first loss.
        if (life == 4) play(rdram, ctx, r, air_warning);
        store(rdram, r, cr::life, life - 1);
        return;
    }
    store(rdram, r, cr::life, 0);
    uint32_t kind = death_drowned;
    if (load(rdram, r, cr::action_hold) != 0) {
        store(rdram, r, cr::gravity, 0.0f);
        kind = death_drowned_held;
    }
    fn::func_1507CD64(rdram, ctx, into(r), kind);
}

// The longer the breath was held, the heavier the gasp: silent up to 720, medium from 721, long
// from 1501. The counter restarts at zero in every case.
void surface_gasp(uint8_t* rdram, recomp_context* ctx, vaddr r) {
    const uint16_t air = load(rdram, r, cr::carried);
    if (air >= 31) {
        if (air >= 1501) play(rdram, ctx, r, gasp_long);
        else if (air >= 721) play(rdram, ctx, r, gasp_medium);
    }
    store(rdram, r, cr::carried, 0);
}

// The forward slope angle under a swimmer near the floor.
float floor_pitch(uint8_t* rdram, recomp_context* ctx, vaddr r) {
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr out = frame.at(0x20);
    fn::col_surface_slope(rdram, ctx, ptr(load(rdram, r, cr::floor_tri)), ptr(r + cr::floor_probe), into(out), into(out + 4),
                          out + 8, into(out + 12), into(out + 16));
    // A limit of 180 leaves the angle unclamped. Only the forward angle is used; the side angle in
    // f0 is ignored.
    fn::char_slope_tilt_angles(rdram, ctx, ptr(r), read_f32(rdram, out + 12), read_f32(rdram, out + 16), into(out + 24),
                               180.0f);
    return read_f32(rdram, out + 24);
}

// One swimming step, returning the speed for the caller. Height changes are applied directly to
// pos[1], so later tests see the earlier moves. The early returns give 0 and skip the air counter,
// the steering and the ladder check.
float swim(uint8_t* rdram, recomp_context* ctx, vaddr r, float water_change) {
    const vaddr p = load(rdram, r, cr::player_state);
    const float ff = motion::frame_factor(rdram);
    store(rdram, p, ps::current_heading, 0);
    // Ends a slide phase that was still running when the player entered the water.
    store(rdram, r, cr::keep_knock, 0);
    Stick stick;
    if (load(rdram, r, cr::action_hold) == 0 && load(rdram, r, cr::life) != 0 && load(rdram, p, ps::aim_look) == 0)
        stick = read_stick(rdram);
    // Comes after the input checks, so it forces the stick up even when those have blocked the
    // controller.
    if (load(rdram, p, ps::dive_timer) > 100) stick.y = 80;

    const float w = load(rdram, r, cr::water_y);
    auto y = [&] { return load(rdram, r, cr::pos[1]); };
    auto set_y = [&](float v) { store(rdram, r, cr::pos[1], v); };
    auto depth = [&] { return 2.0f * (y() - (w - 60.0f - 170.0f)); };

    const bool surface_line = (load(rdram, p, ps::swim_flags) & 1) || load(rdram, p, ps::at_surface);
    if (surface_line) {
        store(rdram, r, cr::carried, 0);
        // Lifts the player by at most 8 per frame unit until the value reaches 400, which is 30
        // below the water level.
        if (const float d = depth(); d < 400.0f) set_y(y() + std::min(8.0f * ff, 400.0f - d));
        stick.y = std::min(stick.y, 10);
    }

    const bool swimming = load(rdram, r, cr::water) == 1;
    float pitch_target = 0.0f;
    if (swimming) {
        // Follows the swimmer, so a later fall is measured from this height and not from before
        // the water.
        store(rdram, r, cr::fall_start_y, y());
        if (w == read_f32(rdram, no_water)) {
            fn::player_reset_motion(rdram, ctx, into(r));
            return 0.0f;
        }
        // A stick value of 40 asks for 90 degrees. With the stick centred, a swimmer more than 235
        // below the surface keeps the present pitch, and one nearer to it levels out.
        pitch_target = stick.y != 0 || y() > w - 60.0f - 175.0f ? static_cast<float>(stick.y) * 2.25f : load(rdram, r, cr::pitch);
        if (load(rdram, p, ps::at_surface)) pitch_target = 0.0f;
        fn::char_zone_checks(rdram, ctx, into(r));
        const uint16_t anim = load(rdram, r, cr::anim_id);
        if (anim == anim_climb_out) return 0.0f;
        if (load(rdram, r, cr::action_hold) != 0 && (load(rdram, r, cr::life) != 0 || load(rdram, r, cr::speed_y) >= 60.0f))
            return 0.0f;
        // Near the surface the player rides along with a changing water level, more strongly the
        // higher up; the stroke animation is left out.
        if (const float d = depth(); d > 0.0f && anim != anim_stroke)
            set_y(y() + std::min(d, 300.0f) * water_change * read_f32(rdram, level_follow));
    } else {
        const float g = load(rdram, r, cr::gravity), vy = load(rdram, r, cr::speed_y);
        if ((g < 0.0f && vy > 0.0f) || (g > 0.0f && vy < 0.0f)) {
            store(rdram, r, cr::gravity, 0.0f);
            store(rdram, r, cr::speed_y, 0.0f);
        }
    }

    float result = 0.0f;
    if (swimming && load(rdram, r, cr::floor_dist) < 10.0f && y() >= w - 40.0f) {
        fn::player_reset_motion(rdram, ctx, into(r));
        // player_reset_motion has just set the speed to 15 and water to 0, so the player wades out
        // at 15 and this step no longer counts as swimming.
        result = std::min(load(rdram, r, cr::speed), 16.0f);
        store(rdram, r, cr::speed, result);
    } else if (swimming) {
        const float head = static_cast<float>(read_s16(rdram, r + cr::eye_point[1]));
        // With life at 0 the air counter runs even when the head is above water, so that the death
        // handling in it is reached.
        if ((head <= w - 50.0f && !(load(rdram, p, ps::swim_flags) & 1)) || load(rdram, r, cr::life) == 0)
            count_air(rdram, ctx, r, p);
        else
            surface_gasp(rdram, ctx, r);

        if (load(rdram, r, cr::speed_y) != 0.0f || load(rdram, r, cr::gravity) != 0.0f) {
            if (load(rdram, r, cr::gravity) < 0.0f && load(rdram, r, cr::speed_y) > 0.0f) {
                store(rdram, r, cr::gravity, 0.0f);
                store(rdram, r, cr::speed_y, 0.0f);
            }
        }
        const uint16_t anim = load(rdram, r, cr::anim_id);
        float buoyancy = load(rdram, p, ps::buoyancy_speed);
        // Buoyancy builds up to about 2.5 within 235 of the surface. Deeper down, or in the
        // sinking animation, it drops to 0 at once.
        if (y() > w - 60.0f - 175.0f && anim != anim_sinking) {
            if (buoyancy < 2.5f) buoyancy += read_f32(rdram, buoyancy_gain);
        } else {
            buoyancy = 0.0f;
        }
        store(rdram, p, ps::buoyancy_speed, buoyancy);
        set_y(y() + buoyancy * ff);
        // The resting height is 46 below the water level. Anything above it is pulled back by a
        // share of the excess, and the buoyancy starts again from 0.
        if (const float excess = y() - (w - 60.0f + 14.0f); excess > 0.0f) {
            set_y(y() - read_f32(rdram, surface_pull) * excess);
            store(rdram, p, ps::buoyancy_speed, 0.0f);
        }
        if (y() > w - 60.0f - 75.0f) pitch_target -= 30.0f;
        // With a centred stick near the surface the target is -30; the stroke animation holds it
        // at -20.
        if (anim == anim_stroke) pitch_target = std::max(pitch_target, -20.0f);

        if (load(rdram, r, cr::floor_dist) < 40.0f) {
            const float s = floor_pitch(rdram, ctx, r);
            const float pitch = load(rdram, r, cr::pitch);
            // Eases the pitch only when it is above the floor's angle, and after this the target
            // still acts on the result.
            if (s < pitch) store(rdram, r, cr::pitch, pitch + (s - pitch) * read_f32(rdram, floor_pitch_ease));
        }

        float pitch = load(rdram, r, cr::pitch);
        float rate = pitch_target - pitch;
        const float rate_max = read_f32(rdram, pitch_rate_max);
        // A gap smaller than one full step is closed exactly, since a whole step would overshoot
        // and make the pitch swing about its target.
        if (std::fabs(rate) < rate_max * ff) {
            pitch = pitch_target;
        } else {
            rate = std::clamp(rate, read_f32(rdram, pitch_rate_min), rate_max);
            pitch += rate * ff;
        }
        store(rdram, r, cr::pitch_rate, rate);
        store(rdram, r, cr::pitch, std::clamp(pitch, -90.0f, 90.0f));
        if (load(rdram, p, ps::at_surface) == 0) {
            // The division cuts towards zero, so stick values from -25 to 9 do not turn. Full
            // deflection is even: 80 gives 4 and -80 gives -4.
            if (const int32_t t = (stick.x + 8) / 18; t != 0) {
                store(rdram, r, cr::ground_frames, 23);
                // Multiplying before the division keeps the small turn from being lost: 4 with a
                // frame step of 2 gives 2048 / 100, a turn of 20.
                store(rdram, r, cr::heading, load(rdram, r, cr::heading) - (t * motion::frame_step(rdram) * 256) / 100);
            }
            result = load(rdram, r, cr::swim_impulse);
        }
        store(rdram, r, cr::turn_enable, 1);
    }

    if (load(rdram, p, ps::ladder)) {
        // On a ladder all height changes made above are undone. The player leaves the water unless
        // there is a real water level more than 60 above.
        set_y(load(rdram, r, cr::prev_pos[1]));
        if (!(w != read_f32(rdram, ladder_no_water) && y() < w - 60.0f)) store(rdram, r, cr::water, 0);
    }
    return result;
}

} // namespace

void player_swim_update(uint8_t* rdram, recomp_context* ctx) {
    ctx->f0.fl = swim(rdram, ctx, U32(ctx->r4), bits_float(ctx->r5));
}

// States below 4 draw the player to the dive point, and states from 4 on let the player fall.
// Reaching the water ends either one and hands over to swimming.
void player_dive_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr p = load(rdram, c, cr::player_state);
    // A character without a PlayerState has no dive point and no dive state.
    if (p == 0) return;
    const uint8_t s = load(rdram, p, ps::dive_state);
    // States 1 and 3 close a share of the gap on each call. The factor 1.0 puts states 0 and 2 on
    // the target at once, 80 below the dive point.
    const float f = s == 1 || s == 3 ? read_f32(rdram, dive_data::glide_factor) : 1.0f;
    store(rdram, c, cr::fall_start_y, load(rdram, c, cr::pos[1]));
    if (s < 4) {
        for (uint32_t axis = 0; axis < 3; axis++) {
            float target = load(rdram, p, ps::dive_point[axis]);
            if (axis == 1) target -= 80.0f;
            const float v = load(rdram, c, cr::pos[axis]);
            store(rdram, c, cr::pos[axis], v + (target - v) * f);
        }
        motion::set_animation(rdram, ctx, c, 20, 1.0f, 6.0f);
        store(rdram, c, cr::speed_y, -10.0f);
    } else {
        // The cut to a whole number ends the dive within one unit of the floor.
        if (trunc_w_s(load(rdram, c, cr::floor_dist)) == 0) store(rdram, p, ps::dive_state, 0);
        else motion::set_animation(rdram, ctx, c, 56, 1.0f, 6.0f);
        fn::char_apply_gravity(rdram, ctx, into(c));
    }
    store(rdram, c, cr::gravity, read_f32(rdram, dive_data::dive_gravity));
    // Must follow the gravity store above, or the swimmer would keep the dive's gravity.
    if (load(rdram, c, cr::pos[1]) < load(rdram, c, cr::water_y)) {
        store(rdram, c, cr::gravity, 0.0f);
        store(rdram, c, cr::speed_y, 0.0f);
        store(rdram, p, ps::dive_state, 0);
        store(rdram, c, cr::landing_stance, 0);
        store(rdram, c, cr::water, 1);
    }
}

// Returns the player from water to ordinary movement. A player with no life left keeps
// motion_state and the landing fields, so a running death is not interrupted.
void player_reset_motion(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    store(rdram, c, cr::carried, 0);
    // A character without a PlayerState keeps console address 0 untouched.
    if (const vaddr p = load(rdram, c, cr::player_state)) store(rdram, p, ps::ladder, 0);
    if (load(rdram, c, cr::life) != 0) {
        store(rdram, c, cr::motion_state, 0);
        store(rdram, c, cr::landing_stance, 0);
        store(rdram, c, cr::landing_marker, 6);
    }
    store(rdram, c, cr::water, 0);
    store(rdram, c, cr::gravity, 4.0f);
    store(rdram, c, cr::pitch, 0.0f);
    store(rdram, c, cr::speed, 15.0f);
}

// The second word, 1 from the player control, is not read.
// contract: 2 words -> none
void char_sink_offset_ease(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const int32_t o = load(rdram, c, cr::draw_offset);
    const int32_t t = load(rdram, c, cr::sink_target);
    if (o == t) return;
    // A twelfth of the gap is 0 once fewer than 12 units remain, so one extra unit keeps the
    // offset moving. From 0 towards 100 the first step gives 9, and from 97 it gives 98; min and
    // max stop it at the target.
    const int32_t step = o + (t - o) / 12;
    store(rdram, c, cr::draw_offset, o < t ? std::min(step + 1, t) : std::max(step - 1, t));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(player_swim_update, 0x1504B0FC, 0),
    GAME_FUNC(player_dive_step, 0x15052260, 0),
    GAME_FUNC(player_reset_motion, 0x15052408, 0),
    GAME_FUNC(char_sink_offset_ease, 0x1505250C, 0),
};
} // namespace
extern const FunctionTable player_swim_functions{functions};

} // namespace game

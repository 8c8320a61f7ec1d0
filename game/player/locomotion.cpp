// The player's locomotion animation: the aim offset eases, then speed,
// movement mode and the control routine's request pick standing, walking,
// running, wading, sneaking, falling or skidding, or hand the choice to the
// held-kind chooser.
#include "control_stages.h"
#include "game/player/context_actions.h"
#include "game/player/player_moves.h"

namespace game {

using namespace control;
using namespace player_control_data;

namespace {

// The mark for "no choice made": a Choice that still holds 999 makes player_locomotion_update
// leave the playing animation alone.
inline constexpr uint16_t keep_animation = 999;
inline constexpr uint16_t anim_slow_walk = 0, anim_walk = 1, anim_run = 2, anim_run_room4 = 434, anim_squat = 22;
inline constexpr uint16_t anim_arc_slow = 770, anim_arc_fast = 771, anim_timer_a = 43, anim_timer_b = 223, anim_wade = 139;
inline constexpr uint16_t anim_fall = 56, anim_skid = 33;

struct Choice {
    uint32_t anim = keep_animation;
    float rate = 1.0f, blend = 4.0f;
};

// Moves aim_turn towards the input by a share of the gap, cut to a whole number. With a share of
// 1/8, an offset of 5 would move by 0.625, cut to 0, and stay off centre, so a centred input snaps
// offsets from -29 to 29 straight to zero.
void ease_aim_offset(uint8_t* rdram, vaddr p) {
    const int16_t input = read_s16(rdram, aim_turn_input);
    const int16_t offset = load(rdram, p, ps::aim_turn);
    if (input == 0 && offset >= -29 && offset <= 29) {
        store(rdram, p, ps::aim_turn, 0);
        return;
    }
    const float step = (motion::frame_factor(rdram) / read_f32(rdram, aim_turn_rate)) * static_cast<float>(input - offset);
    store(rdram, p, ps::aim_turn, offset + trunc_w_s(step));
}

bool z_squat_held(uint8_t* rdram, vaddr pad) { return read_u16(rdram, pad) & button_z; }

// Lets a held Z replace the skid animation with the squat once the target speed is zero.
// player_locomotion_update calls it on a branch that returns before a gait is chosen.
void z_squat(uint8_t* rdram, recomp_context* ctx, vaddr r, vaddr pad) {
    if (load(rdram, r, cr::anim_id) == anim_skid && read_u8(rdram, aim_turn_hold) == 0 && load(rdram, r, cr::speed_target) == 0.0f &&
        z_squat_held(rdram, pad))
        motion::set_animation(rdram, ctx, r, anim_squat, 1.5f, 6.0f);
}

// False leaves the choice to the caller: either none of the listed states holds, or
// player_move_anim_select returned zero.
bool special_chooser(uint8_t* rdram, recomp_context* ctx, vaddr r, vaddr p, float m, uint32_t request, float d) {
    const bool wanted = load(rdram, p, ps::stagger_timer) > 0 || load(rdram, p, ps::movement_mode) != 0 ||
                        load(rdram, r, cr::link) >= 100 || request != 0 || (load(rdram, p, ps::locomotion_flags) & 3) ||
                        load(rdram, p, ps::action_kind) != 0 || load(rdram, p, ps::special_state) != 0 ||
                        load(rdram, p, ps::wobble_timer) > 0 || load(rdram, p, ps::slide_state) != 0;
    if (!wanted) return false;
    ctx->f12.fl = m;
    ctx->f14.fl = m;
    return fn::player_move_anim_select(rdram, ctx, into(r), m, m, request, d) != 0;
}

// The first matching case wins, so the order matters: the two timers outrank wading, and wading
// outranks the speed tiers. Modes 1 and 0x81 return early when m is above 1, which skips the fall
// and skid checks further down.
Choice gait(uint8_t* rdram, recomp_context* ctx, vaddr r, vaddr p, float m, float d) {
    Choice c;
    const float v = load(rdram, r, cr::speed);
    const uint8_t mode = load(rdram, p, ps::movement_mode);
    if ((mode == 1 || mode == 0x81) && m > 1.0f) {
        if (v > 23.0f) c = {anim_arc_fast, v / 23.0f + read_f32(rdram, arc_rate_offsets + 4)};
        else c = {anim_arc_slow, v / 7.0f + read_f32(rdram, arc_rate_offsets)};
        return c;
    }
    const float w = load(rdram, r, cr::water_y);
    if (load(rdram, p, ps::anim_timer_a) > 0 && m >= 5.0f) {
        c = {anim_timer_a, m / 12.0f};
    } else if (load(rdram, p, ps::anim_timer_b) > 0 && m >= 5.0f) {
        c = {anim_timer_b, m / 12.0f};
    } else if (w != read_f32(rdram, walk_no_water) && load(rdram, r, cr::pos[1]) < w && v >= 1.0f && mode == 0) {
        c = {anim_wade, m / 18.0f + read_f32(rdram, gait_rate_offsets)};
        store(rdram, r, cr::hover_mark, 75);
    } else if (m > 14.0f) {
        c = {read_u32(rdram, control_data::current_room) == 4 ? anim_run_room4 : anim_run, m / 23.0f + read_f32(rdram, gait_rate_offsets + 4)};
    } else if (m > 6.0f || (d < 1.0f && v > 1.0f)) {
        // The second condition gives a player who is slowing down (d below 1, v above 1) this walk
        // even at a small m; an m of 3 would otherwise mean the slow tier. At m 8 the rate is 1.0
        // plus the table offset.
        c = {anim_walk, m * 0.125f + read_f32(rdram, gait_rate_offsets + 8)};
    } else if (m > 1.0f) {
        c = {load(rdram, r, cr::type) == 0x80 ? anim_walk : anim_slow_walk, m * 0.125f + read_f32(rdram, gait_rate_offsets + 12), 15.0f};
    } else {
        // c.anim stays 999 here, so unless the fall or skid check fills it, the caller sets no
        // animation over this pose.
        fn::player_still_pose(rdram, ctx);
    }
    if (load(rdram, r, cr::floor_dist) > 60.0f && mode == 0) {
        // The blend comes from the gait picked above: 15 after the slow tier, otherwise 4.
        c = {anim_fall, 0.5f, c.blend};
        store(rdram, r, cr::landing_flags, load(rdram, r, cr::landing_flags) | 0x10);
    }
    const uint8_t phase = load(rdram, p, ps::action_phase);
    if (v > 18.0f && phase != 1 && phase != 3 && d == 0.0f && load(rdram, r, cr::floor_dist) == 0.0f &&
        read_u8(rdram, frame_pass_data::floor_kind) == 0) {
        c = {anim_skid, 0.5f, 3.0f};
        store(rdram, r, cr::landing_marker, 8);
        // A nonzero landing_stance makes player_locomotion_update return before it picks a gait,
        // so the skid is not replaced on the next call.
        store(rdram, r, cr::landing_stance, 17);
    }
    return c;
}

} // namespace

void player_locomotion_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    const uint32_t request = U32(ctx->r5);
    const float d = bits_float(ctx->r6);
    const vaddr p = load(rdram, r, cr::player_state);
    const vaddr pad = read_u32(rdram, frame_pass_data::current_pad);
    ease_aim_offset(rdram, p);
    if (load(rdram, p, ps::dive_state) != 0) return;
    if (load(rdram, r, cr::owner) != 0 && load(rdram, r, cr::action_hold) == 0) {
        fn::player_rider_anim(rdram, ctx, into(r));
        return;
    }
    if (load(rdram, r, cr::motion_state) != 0 || load(rdram, r, cr::action_hold) != 0 || load(rdram, r, cr::water) != 0) {
        z_squat(rdram, ctx, r, pad);
        return;
    }
    if (load(rdram, r, cr::landing_stance) != 0 || load(rdram, p, ps::action_phase) == 3) return;

    store(rdram, r, cr::turn_enable, 1);
    store(rdram, r, cr::landing_flags, load(rdram, r, cr::landing_flags) & ~0x0C);
    block(rdram, 0x80);
    const float m = load(rdram, r, cr::speed) * read_f32(rdram, motion_speed_weight) + d * read_f32(rdram, motion_desired_weight);
    if (special_chooser(rdram, ctx, r, p, m, request, d)) return;

    Choice c;
    if (z_squat_held(rdram, pad) && read_u8(rdram, aim_turn_hold) == 0 && load(rdram, p, ps::action_kind) == 0 &&
        (load(rdram, p, ps::movement_mode) & 0x0F) != 1) {
        // The latch is set below speed 3 and dropped above 4 in the other branch. Pressing Z at a
        // run therefore squats until the player has slowed, while a sneak already begun may go
        // faster than 3 without losing the latch.
        if (load(rdram, r, cr::speed) < 3.0f) store(rdram, p, ps::sneak_latch, 1);
        const float wanted = load(rdram, r, cr::speed_target);
        if (wanted > read_f32(rdram, sneak_speed) && load(rdram, p, ps::sneak_latch) != 0) {
            store(rdram, p, ps::sneaking, 1);
            store(rdram, r, cr::hover_mark, 40);
            // A wanted speed of 7.5 plays at rate 1.0 (7.5 / 15 + 0.5).
            c = {U32(fn::player_sneak_anim_id(rdram, ctx)) & 0xFFFF, wanted / 15.0f + 0.5f, 5.0f};
        } else {
            c = {anim_squat, 1.5f, 6.0f};
        }
    } else {
        if (load(rdram, r, cr::speed) > 4.0f) store(rdram, p, ps::sneak_latch, 0);
        c = gait(rdram, ctx, r, p, m, d);
    }
    if (c.anim != keep_animation) motion::set_animation(rdram, ctx, r, c.anim, c.rate, c.blend);
}

} // namespace game

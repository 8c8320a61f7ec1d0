// Ledges, water entry and the frame's end: damaging floors and bottomless
// falls, the slope step, catching a ledge (the host may hand over an edge
// the game would miss), dropping into deep water, the sink and attack
// bookkeeping, the short timers and the big fall.
#include "control_stages.h"
#include "game/collision/character_passes.h"
#include "game/host_hooks.h"
#include "game/char_behaviours/anim_cues.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/attacks.h"
#include "game/characters/character_life.h"
#include "game/characters/character_sounds.h"
#include "game/player/player_moves.h"
#include "game/char_behaviours/player_handlers.h"

namespace game {

namespace cf = character_frame;
using namespace player_control_data;

namespace control {
namespace {

// An edge height of exactly this value means that side has no edge to catch. catch_ledge compares
// for equality, so the value has to stay exact.
inline constexpr float no_ledge = -32768.0f;
inline constexpr uint16_t anim_hang = 66, anim_water_entry = 209, anim_dive_a = 60, anim_dive_b = 59;
inline constexpr uint16_t anim_big_fall = 207, anim_no_big_fall = 257, anim_glide = 633;
inline constexpr uint16_t anim_landing_roll_a = 54, anim_landing_roll_b = 413;
inline constexpr uint8_t floor_damaging = 14;

// Two separate checks. The first needs a living character standing exactly on a damaging floor.
// The second adds up ticks while the character falls fast over a bottomless floor, and any frame
// that fails the test starts the count again. At 2 ticks a frame, the limit of 36 is reached on
// the 18th frame in a row.
void floor_hazards(uint8_t* rdram, recomp_context* ctx, const ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    if (load(rdram, r, cr::floor_dist) == 0.0f && load(rdram, p, ps::movement_mode) != 2 && load(rdram, r, cr::life) != 0 &&
        (load(rdram, r, cr::floor_word) & 0x1F) == floor_damaging) {
        fn::char_hit_from_object(rdram, ctx, into(r), 1u, uint32_t{load(rdram, r, cr::yaw)}, 0xFFFFFFFFu);
        // Bit 0x80 makes reaction_branch run thrown. It is ORed in because bits 0x20 and 0x40 of
        // the same field are read there too.
        store(rdram, r, cr::hold_flags, load(rdram, r, cr::hold_flags) | 0x80);
    }
    if (load(rdram, r, cr::floor_y) < read_f32(rdram, bottomless_floor) && load(rdram, r, cr::speed_y) < -120.0f) {
        const uint32_t steps = load(rdram, p, ps::fall_steps) + read_u8(rdram, cf::frame_ticks8);
        store(rdram, p, ps::fall_steps, steps);
        // Only the low byte is compared. The count is not cleared here, so the call is repeated on
        // later frames while the fall goes on and that byte stays at 36 or above.
        if ((steps & 0xFF) >= 36) fn::player_lose_life_checked(rdram, ctx, 0);
    } else {
        store(rdram, p, ps::fall_steps, 0);
    }
}

// Every condition must hold. A catch sets ledge_state to 1 and landing_marker to 255, so either
// one blocks a second catch while hanging. The drop must also be under 450: falling from 1000 to
// 600 still allows a catch, falling to 540 does not.
bool may_catch_ledge(uint8_t* rdram, const ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    return load(rdram, r, cr::floor_dist) > 5.0f && load(rdram, r, cr::ledge_state) == 0 && load(rdram, r, cr::landing_marker) == 0 &&
           load(rdram, p, ps::action_kind) == 0 && load(rdram, p, ps::slide_state) == 0 && load(rdram, r, cr::action_hold) == 0 &&
           load(rdram, p, ps::stagger_timer) == 0 && load(rdram, r, cr::water) == 0 && load(rdram, r, cr::link) == 0 &&
           load(rdram, r, cr::floor_y) != read_f32(rdram, ledge_no_floor) && load(rdram, r, cr::life) != 0 &&
           load(rdram, p, ps::wobble_timer) == 0 && load(rdram, r, cr::keep_knock) == 0 &&
           load(rdram, r, cr::fall_start_y) - load(rdram, r, cr::pos[1]) < 450.0f;
}

void catch_ledge(uint8_t* rdram, recomp_context* ctx, const ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    // The host may hand over the edge the player walked off before the
    // results are read; it finds the character in s0.
    const gpr saved_s0 = ctx->r16;
    ctx->r16 = reg_of(r);
    hooks::ledge_grab_check(rdram, ctx);
    ctx->r16 = saved_s0;

    // The facing and the edge's direction are added first, then the quarter
    // turn: float sums do not reassociate.
    float top;
    float edge;
    float quarter;
    // The front edge wins whenever there is one. The back edge counts only without a front edge
    // and at a speed below 10. With neither, the return comes before any of the character's fields
    // are written here.
    if (const float front = read_f32(rdram, ledge_height_front); front != no_ledge) {
        top = front;
        edge = read_f32(rdram, ledge_angle_front);
        quarter = -90.0f;
    } else if (const float back = read_f32(rdram, ledge_height_back); back != no_ledge && load(rdram, r, cr::speed) < 10.0f) {
        top = back;
        edge = read_f32(rdram, ledge_angle_back);
        quarter = 90.0f;
    } else {
        return;
    }
    // Dividing by 1.40625 (360 / 256) turns degrees into 256ths of a turn, and the shift makes
    // that a 16-bit yaw. Facing 90 with a front edge at 90 gives 90 + 90 - 90 = 90, then 64, then
    // 0x4000. A sum of -90 wraps to 0xC000.
    const int16_t b = static_cast<int16_t>(trunc_w_s((load(rdram, r, cr::facing) + edge + quarter) / 1.40625f));
    const uint16_t yaw = static_cast<uint16_t>(b << 8);
    store(rdram, r, cr::heading, yaw);
    store(rdram, r, cr::yaw, yaw);
    store(rdram, r, cr::pos[1], top - 25.0f);
    store(rdram, r, cr::pos[0], read_f32(rdram, ledge_hang_x));
    store(rdram, r, cr::pos[2], read_f32(rdram, ledge_hang_z));
    store(rdram, p, ps::ledge_catch, 1);
    store(rdram, p, ps::landing_mark, 0);
    // While this is not zero, normal_branch holds the wanted speed at 0, and at 255 bank_target no
    // longer leans the body into turns.
    store(rdram, r, cr::landing_marker, 255);
    store(rdram, r, cr::ledge_state, 1);
    store(rdram, r, cr::motion_state, 1);
    store(rdram, r, cr::speed, 0.0f);
    store(rdram, r, cr::speed_y, 0.0f);
    store(rdram, r, cr::gravity, 0.0f);
    // The fall is measured from the hanging height from now on. big_fall runs later in the same
    // frame and would otherwise still count the drop before the catch.
    store(rdram, r, cr::fall_start_y, top - 25.0f);
    motion::set_animation(rdram, ctx, r, anim_hang, 1.0f, 1.0f);
    store(rdram, p, ps::bump_cooldown, 12);
}

// Resets the movement left over from the air, then picks the entry by state: a knock of kind 2
// turns the body round, a dive keeps its animation blend at 0, and a character without life dies
// instead of starting to swim.
void enter_water(uint8_t* rdram, recomp_context* ctx, const ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    float blend = 4.0f;
    store(rdram, p, ps::landing_mark, 0);
    store(rdram, p, ps::air_mark, 0);
    store(rdram, r, cr::water, 1);
    store(rdram, r, cr::knock_vel[0], 0.0f);
    store(rdram, r, cr::knock_vel[1], 0.0f);
    store(rdram, r, cr::sliding, 0);
    // Starting the fall again at the present height keeps the drop into the water out of later
    // fall distances.
    store(rdram, r, cr::fall_start_y, load(rdram, r, cr::pos[1]));
    store(rdram, r, cr::speed, load(rdram, r, cr::speed) * 0.5f);
    store(rdram, r, cr::heading, load(rdram, r, cr::yaw));
    store(rdram, p, ps::dive_timer, 0);
    if (read_u8(rdram, water_entry_below) == 0) {
        store(rdram, p, ps::at_surface, 1);
        store(rdram, r, cr::carried, 0);
    }
    if ((load(rdram, p, ps::swim_flags) & 1) && read_u8(rdram, cf::multiplayer_active) == 0)
        fn::char_attach(rdram, ctx, into(r), 56u, 0.0f, 0u);
    // Adding 0x8000 is half a turn. Heading was set to yaw just above, so the two still agree
    // afterwards. This must be tested before keep_knock is cleared below.
    if (load(rdram, r, cr::keep_knock) == 2) {
        store(rdram, r, cr::heading, load(rdram, r, cr::heading) + 0x8000);
        store(rdram, r, cr::yaw, load(rdram, r, cr::yaw) + 0x8000);
        store(rdram, r, cr::speed, 20.0f);
        store(rdram, r, cr::pitch, -30.0f);
    }
    store(rdram, r, cr::keep_knock, 0);
    // A dive replaces the pitch of -30 that the knock case may have set, so this has to come after
    // it.
    if (const uint16_t anim = load(rdram, r, cr::anim_id); anim == anim_dive_a || anim == anim_dive_b) {
        store(rdram, r, cr::speed_y, load(rdram, r, cr::speed_y) * 0.5f);
        store(rdram, r, cr::gravity, read_f32(rdram, dive_entry_gravity));
        store(rdram, r, cr::pitch, 89.0f);
        blend = 0.0f;
    } else {
        store(rdram, r, cr::speed_y, load(rdram, r, cr::speed_y) * read_f32(rdram, entry_fall_factor));
        store(rdram, r, cr::gravity, -3.0f);
    }
    store(rdram, r, cr::action_hold, 0);
    store(rdram, r, cr::swim_impulse, 0.0f);
    store(rdram, r, cr::motion_state, 0);
    store(rdram, r, cr::landing_state, 0);
    if (load(rdram, r, cr::life) == 0) {
        store(rdram, r, cr::landing_marker, 255);
        die(rdram, ctx, r, 4);
        // Written after die and after the clearing above. With 255 here, reaction_branch still
        // runs the swim update but returns before it dispatches any action.
        store(rdram, r, cr::action_hold, 255);
    } else if (load(rdram, p, ps::ladder) == 0) {
        // On a ladder neither the entry animation nor the landing marker is touched.
        fn::current_char_set_animation(rdram, ctx, uint32_t{anim_water_entry}, 2.0f, blend);
        store(rdram, r, cr::landing_marker, 0);
    }
}

// landing_stance has two special values: 0 also lifts the speed limit kept in hover_mark, and 255,
// which gliding sets, is left as it is. Other values count down by the frame's ticks.
void timers(uint8_t* rdram, recomp_context* ctx, ControlFrame& f) {
    const vaddr r = f.r;
    if (load(rdram, r, cr::player_ground_frames) >= 9) store(rdram, r, cr::turn_enable, 1);
    const uint8_t stance = load(rdram, r, cr::landing_stance);
    if (stance == 0) {
        store(rdram, r, cr::hover_mark, 0);
    } else if (stance != 255) {
        store(rdram, r, cr::landing_stance, motion::count_down(stance, read_u8(rdram, cf::frame_ticks8)));
        const uint16_t anim = load(rdram, r, cr::anim_id);
        if ((anim == anim_landing_roll_a || anim == anim_landing_roll_b) && load(rdram, r, cr::speed) > 8.0f &&
            load(rdram, r, cr::landing_marker) == 0) {
            // Moving faster than 8 out of a landing roll ends the stance early, and the wanted
            // speed takes over the present speed.
            store(rdram, r, cr::landing_stance, 0);
            f.speed = load(rdram, r, cr::speed);
        }
    }
    if (const uint8_t a = load(rdram, r, cr::awareness)) store(rdram, r, cr::awareness, a - 1);
    // The count drops by one each frame, whatever the frame's length. Gravity is written again
    // every time, and the animation is reset on the last count: from 3, that is the third frame.
    if (const uint8_t bounce = load(rdram, r, cr::bounce_flag)) {
        store(rdram, r, cr::bounce_flag, bounce - 1);
        store(rdram, r, cr::gravity, 5.0f);
        if (bounce == 1) fn::current_char_anim_reset(rdram, ctx, 0);
    }
}

// Holding button_z on the floor ends the landing state and lines the heading up with the yaw. It
// clears the flag bit it tests, so it acts once each time that bit is set.
void crouch_cancel(uint8_t* rdram, const ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    const uint8_t phase = load(rdram, p, ps::action_phase);
    if ((load(rdram, r, cr::landing_flags) & 1) && load(rdram, p, ps::action_kind) == 0 && phase != 1 && phase != 3 &&
        load(rdram, r, cr::water) == 0 && load(rdram, r, cr::action_hold) == 0 && read_u8(rdram, aim_turn_hold) == 0 &&
        (load(rdram, r, cr::landing_marker) == 0 || load(rdram, r, cr::anim_id) == anim_glide) &&
        load(rdram, p, ps::wobble_timer) <= 0 && load(rdram, r, cr::floor_dist) == 0.0f && held(rdram, f, button_z)) {
        store(rdram, r, cr::motion_state, 0);
        store(rdram, r, cr::landing_stance, 0);
        store(rdram, r, cr::landing_flags, load(rdram, r, cr::landing_flags) & ~1);
        store(rdram, r, cr::heading, load(rdram, r, cr::yaw));
    }
}

// Starts after a drop of more than 600 with no water below, and writes its state again on each
// frame that still qualifies.
void big_fall(uint8_t* rdram, recomp_context* ctx, const ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    const uint8_t phase = load(rdram, p, ps::action_phase);
    const uint16_t anim = load(rdram, r, cr::anim_id);
    if (!(load(rdram, r, cr::fall_start_y) - load(rdram, r, cr::pos[1]) > 600.0f) || load(rdram, p, ps::death_phase) != 0 ||
        phase == 1 || phase == 3 || load(rdram, r, cr::water_y) != read_f32(rdram, big_fall_no_water) || anim == anim_no_big_fall ||
        load(rdram, r, cr::water) != 0)
        return;
    // The sound plays only on the first frame, because the animation set below makes this test
    // fail afterwards.
    if (anim != anim_big_fall) {
        StackFrame frame(rdram, ctx, 0x20);
        const vaddr word = frame.at(0x18);
        write_u32(rdram, word, 0x2007E5);
        if (fn::char_sound_resolve(rdram, ctx, into(r), into(word), 1u) != 0)
            fn::char_effect_sound(rdram, ctx, read_u32(rdram, word), into(r));
    }
    store(rdram, p, ps::air_mark, 0);
    motion::set_animation(rdram, ctx, r, anim_big_fall, 1.0f, 2.0f);
    // timers has already counted this frame's ticks off, so writing 200 again keeps the stance
    // from running out during the fall.
    store(rdram, r, cr::landing_stance, 200);
}

} // namespace

// The order matters. A catch or a water entry resets fall_start_y before big_fall measures it, and
// timers runs before big_fall renews the stance. Catching ledges and entering water need movement
// mode 0; the other steps run in every mode.
void ledge_stage(uint8_t* rdram, recomp_context* ctx, ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    floor_hazards(rdram, ctx, f);
    fn::player_slope_slide_update(rdram, ctx, into(r), f.x0, f.z0, uint32_t{f.heading});
    if (load(rdram, p, ps::movement_mode) == 0) {
        if (may_catch_ledge(rdram, f)) catch_ledge(rdram, ctx, f);
        const float w = load(rdram, r, cr::water_y);
        // The character must be more than 60 below the surface and not rising at 5 or faster. With
        // water at 200, a height of 139 enters and 140 does not. The test on water lets the entry
        // run only once.
        if (load(rdram, r, cr::speed_y) < 5.0f && w != read_f32(rdram, entry_no_water) && load(rdram, r, cr::pos[1]) < w - 60.0f &&
            load(rdram, r, cr::water) != 1)
            enter_water(rdram, ctx, f);
    }
    fn::char_sink_offset_ease(rdram, ctx, into(r), 1u);
    // Sinking past -93 kills whatever life is left, so life is set to 0 before die runs.
    if (load(rdram, r, cr::draw_offset) < -93) {
        store(rdram, r, cr::life, 0);
        die(rdram, ctx, r, 3);
    }
    if (load(rdram, r, cr::attack_no) != 0)
        fn::char_attack_reach(rdram, ctx, into(r), uint32_t{read_u8(rdram, character_data::current_slot)});
    timers(rdram, ctx, f);
    crouch_cancel(rdram, f);
    big_fall(rdram, ctx, f);
    store(rdram, p, ps::sneaking, 0);
}

} // namespace control
} // namespace game

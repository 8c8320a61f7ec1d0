// Steering: the stick and buttons become the frame's desired heading (still
// relative to the camera), desired speed and lean, by what the player holds
// or does; the buttons some context actions must not see are taken away,
// C-buttons strafe and the stun timer blanks the input. Also the wobble of
// a dazed or special-state player.
#include "../characters/motion_calls.h"
#include "control_stages.h"
#include "game/audio/character_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/characters/character_sounds.h"
#include "game/gfx/leaf_maths.h"
#include "game/player/player_control.h"
#include "game/player/player_moves.h"
#include "game/scripting/races.h"

namespace game {

namespace cf = character_frame;
using namespace control;
using namespace player_control_data;

namespace control {
namespace {

constexpr bool in(uint8_t k, std::initializer_list<uint8_t> set) {
    for (const uint8_t v : set) {
        if (v == k) return true;
    }
    return false;
}

// Kinds sent to action_steering even when aim_look is 0. They are all in the action_steered list
// too, so they keep their Z button.
bool no_free_steering(uint8_t k) { return in(k, {0x12, 2, 0x13, 10, 0x34}); }
// Kind 0x16 is steered only while R is held.
bool action_steered(bool r_held, uint8_t k) {
    return in(k, {2, 0x12, 0x13, 0x10, 10, 0x34, 9, 0x38, 0x39, 0x37, 0x3B, 0x15, 0x26, 0x3A}) || (k == 0x16 && r_held);
}
bool pitch_leans(uint8_t k) { return in(k, {0x0C, 0x16, 0x15, 0x38, 0x39, 0x37, 0x3B, 0x12, 9}); }
// For these kinds action_steering leaves the yaw and heading in the record untouched.
bool keeps_own_yaw(uint8_t k) { return in(k, {9, 0x38, 0x39, 0x37, 0x3B, 0x15, 0x26, 0x3A}); }
bool taunt_kind(uint8_t k) { return in(k, {0x18, 0x41, 0x23, 0x24}); }


float aim_pitch(uint8_t* rdram, vaddr p) {
    const float pitch = load(rdram, p, ps::aim_pitch);
    // Maps a pitch of 350 to -10, so that the lean computed from it gets a sign.
    return pitch > 180.0f ? pitch - 360.0f : pitch;
}

// The 16-bit cast makes the difference wrap: yaw 0x1000 under camera 0x2000 gives 0xF000.
uint16_t relative_heading(uint8_t* rdram, uint16_t yaw) { return static_cast<uint16_t>(yaw - camera_yaw(rdram)); }

void ride_steering(uint8_t* rdram, recomp_context* ctx, ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    // The clamp puts the final speed between 100 and 180, or between 40 and 120 while the boost
    // timer runs, since that timer takes 60 off.
    float s = std::clamp(static_cast<float>(stick_y(rdram, f)) * read_f32(rdram, ride_stick_factor), -35.0f, 45.0f);
    int32_t t = static_cast<int16_t>(stick_x(rdram, f) * motion::frame_step(rdram));
    // Tested before the height check, so a turn is cut to a third or to a half but not both. The
    // jump lock is renewed on each of these frames.
    if (const int8_t boost = load(rdram, p, ps::boost_timer); boost > 0) {
        t /= 3;
        store(rdram, p, ps::boost_timer, boost - read_u8(rdram, cf::frame_ticks8));
        store(rdram, r, cr::jump_lock, 6);
        s -= 60.0f;
    } else if (load(rdram, r, cr::floor_dist) > 100.0f || load(rdram, r, cr::landing_stance) != 0) {
        t /= 2;
    }
    f.speed = s + 135.0f;
    store(rdram, r, cr::reaction_set, 41);
    // Under scripted control the record's heading is left alone and f.heading keeps the stick
    // direction set by free_steering.
    if (load(rdram, p, ps::scripted_control) != 0) return;
    if (load(rdram, r, cr::landing_marker) == 0) store(rdram, r, cr::heading, load(rdram, r, cr::heading) - t / 9);
    else f.speed = 0.0f;
    // Runs after the turn and before the heading is read back, so f.heading reflects any limit
    // applied to the record.
    fn::racer_clamp_char_yaw(rdram, ctx, uint32_t{read_u8(rdram, character_data::current_slot)}, into(r));
    f.heading = relative_heading(rdram, load(rdram, r, cr::heading));
}

void arc_steering(uint8_t* rdram, recomp_context* ctx, ControlFrame& f) {
    const vaddr r = f.r;
    store(rdram, r, cr::heading, load(rdram, r, cr::heading) - static_cast<int16_t>(stick_x(rdram, f) * motion::frame_step(rdram)) / 8);
    // Offsets from centre must lie between lower and upper. By default that allows headings from
    // 0x8000 up through the wrap at 0 to 0x1000.
    uint16_t centre = 0x6000, upper = 0xB000, lower = 0x2000;
    f.speed = 65.0f;
    if (read_u32(rdram, control_data::current_room) == 6) {
        f.speed = 42.0f;
        // In this room the arc follows the player's position, so the limits shift as the player
        // moves.
        centre = motion::yaw_from_delta(rdram, ctx, read_f32(rdram, arc_centre_x) - load(rdram, r, cr::pos[0]),
                                        load(rdram, r, cr::pos[2]) + 160.0f);
        upper = 0xF000;
        lower = 0x8000;
    }
    // Subtracting in 16 bits turns the wrapped arc into one plain range. Heading 0x7000 gives
    // 0x1000, below lower, and becomes 0x8000; heading 0x2000 gives 0xC000, above upper, and
    // becomes 0x1000.
    const uint16_t d = static_cast<uint16_t>(load(rdram, r, cr::heading) - centre);
    if (d > upper) store(rdram, r, cr::heading, centre + upper);
    else if (d < lower) store(rdram, r, cr::heading, centre + lower);
    const uint16_t heading = load(rdram, r, cr::heading);
    f.heading = relative_heading(rdram, heading);
    // Target and yaw are set along with the heading, so the body faces the new direction at once.
    store(rdram, r, cr::heading_target, heading);
    store(rdram, r, cr::yaw, heading);
}

void taunt(uint8_t* rdram, recomp_context* ctx, ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    const uint8_t type = load(rdram, r, cr::type);
    const uint8_t voice = load(rdram, p, ps::voice_set[1]);
    if (read_u8(rdram, cf::multiplayer_active) == 0 || (type != 0x3B && type != 0x80) || !taunt_kind(f.saved_kind) ||
        !held(rdram, f, button_z) || (voice != 2 && voice != 3))
        return;
    // The mask 0x5F yields 0 to 31 or 64 to 95, so threshold 0x30 passes half the draws and
    // threshold 0 passes one in 64.
    const uint32_t threshold = load(rdram, p, ps::taunt_cooldown) < 60 ? 0x30 : 0;
    if (fn::sound_character_effect_active(rdram, ctx, into(r)) != 0) return;
    if (threshold >= (fn::rand_u32(rdram, ctx) & 0x5F)) {
        uint32_t id;
        if (type == 0x80) {
            if (f.saved_kind == 0x23 && (fn::rand_u32(rdram, ctx) & 7) == 0) id = 0x586;
            else id = fn::sound_random_id(rdram, ctx, 0x574u, f.saved_kind == 0x23 ? 4u : 5u);
        } else if (held(rdram, f, c_up) && (fn::rand_u32(rdram, ctx) & 1) == 0) {
            id = 0x532;
        } else if (voice == 3 && load(rdram, p, ps::voice_set[0]) == 10 && (fn::rand_u32(rdram, ctx) & 3) == 0) {
            id = 0x533;
        } else {
            id = 0x534 + (fn::rand_u32(rdram, ctx) & 3);
        }
        fn::char_effect_sound(rdram, ctx, id & 0xFFFF, into(r));
    }
    // Restarted even when the draw failed. Holding Z therefore gives one even chance and then only
    // the one in 64, until the cooldown has dropped below 60.
    store(rdram, p, ps::taunt_cooldown, 120);
}

void aiming(uint8_t* rdram, recomp_context* ctx, ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    if (load(rdram, p, ps::aim_requested) == 0) {
        // Leaving aim clears the cooldown, so the next aim starts with the better odds in taunt.
        store(rdram, p, ps::taunt_cooldown, 0);
        return;
    }
    // Replaces the speed from the stick or from the riding and arc modes, which ran earlier.
    f.speed = read_f32(rdram, aiming_speed);
    store(rdram, r, cr::yaw, trunc_w_s(load(rdram, p, ps::aim_yaw) * read_f32(rdram, aim_yaw_units)));
    f.heading = relative_heading(rdram, load(rdram, r, cr::yaw));
    if (load(rdram, p, ps::scripted_control) != 0) store(rdram, r, cr::heading, load(rdram, r, cr::yaw));
    f.lean = static_cast<int8_t>(trunc_w_s(aim_pitch(rdram, p) * read_f32(rdram, aim_pitch_lean)));
    taunt(rdram, ctx, f);
    // Read after taunt, which may just have set it to 120. The subtraction stops at 0 because a
    // wrapped value would read as a long cooldown.
    const uint8_t cooldown = load(rdram, p, ps::taunt_cooldown);
    const int32_t ticks = read_s32(rdram, cf::frame_ticks);
    store(rdram, p, ps::taunt_cooldown, cooldown > ticks ? cooldown - ticks : 0);
}

void stagger(uint8_t* rdram, recomp_context* ctx, ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    // While the timer runs the player keeps moving at 28 whatever the stick says, since this runs
    // after aiming and the movement modes.
    if (load(rdram, p, ps::stagger_timer) <= 0) return;
    store(rdram, p, ps::stagger_timer, load(rdram, p, ps::stagger_timer) - motion::frame_step(rdram));
    if (pressed(rdram) & (button_a | button_b)) {
        // The hop needs floor contact, but a press takes 400 off the timer in the air as well:
        // 1000 becomes 600.
        if (load(rdram, r, cr::floor_dist) == 0.0f) {
            write_u32(rdram, cf::current_command_word, 0xFF030170);
            store(rdram, r, cr::speed_y, 10.0f);
            store(rdram, r, cr::gravity, 5.0f);
            store(rdram, r, cr::speed, load(rdram, r, cr::speed) * read_f32(rdram, stagger_hop_speed));
        }
        store(rdram, p, ps::stagger_timer, load(rdram, p, ps::stagger_timer) - 400);
    }
    if (load(rdram, r, cr::landing_marker) != 0) return;
    // With the stick almost idle its direction means little, so the current heading is kept.
    if (f.speed < 5.0f) f.heading = relative_heading(rdram, load(rdram, r, cr::heading));
    f.speed = 28.0f;
    store(rdram, p, ps::turn_boost, 4);
    store(rdram, p, ps::sway_phase, load(rdram, p, ps::sway_phase) + 16);
    const uint32_t tick = read_u32(rdram, frame_pass_data::tick_counter);
    // The masked phase repeats every 64 ticks, because 64 * 12 is three times 256. The sine is
    // then scaled to a sway of up to 10240 either way.
    const float angle = static_cast<float>((tick * 12) & 0xFF) * read_f32(rdram, sway_radians);
    store(rdram, p, ps::sway_value, trunc_w_s(fn::fast_sinf(rdram, ctx, angle) * 10240.0f));
}

void free_steering(uint8_t* rdram, recomp_context* ctx, ControlFrame& f, uint8_t k) {
    const vaddr r = f.r, p = f.p;
    block(rdram, 0x10);
    // Kept for taunt, which is reached through aiming and has no kind argument.
    f.saved_kind = k;
    // The plain stick result comes first; the modes, aiming, the heading hold and the stagger
    // below may each replace it, the later ones winning.
    f.heading = motion::yaw_from_delta(rdram, ctx, static_cast<float>(stick_x(rdram, f)), static_cast<float>(stick_y(rdram, f)));
    f.speed = stick_magnitude(rdram, ctx, f);
    const uint8_t mode = load(rdram, p, ps::movement_mode);
    if (mode == 2) ride_steering(rdram, ctx, f);
    else if (mode == 0x81) arc_steering(rdram, ctx, f);
    aiming(rdram, ctx, f);
    if (const int16_t hold = load(rdram, p, ps::hold_heading_timer); hold > 0) {
        store(rdram, p, ps::hold_heading_timer, hold - motion::frame_step(rdram));
        f.heading = relative_heading(rdram, load(rdram, r, cr::heading));
    }
    stagger(rdram, ctx, f);
    if (const uint16_t anim = load(rdram, r, cr::anim_id); anim == 0xBF || anim == 0xC1)
        f.lean = static_cast<int8_t>(stick_y(rdram, f) / 2);
    // Subtracts the counter's high part from whichever lean was chosen above: a counter of 0x300
    // takes off 3.
    if (k == 0x38) f.lean = static_cast<int8_t>(f.lean - (load(rdram, p, ps::recoil_counter) >> 8));
}

void action_steering(uint8_t* rdram, ControlFrame& f, uint8_t k) {
    const vaddr r = f.r, p = f.p;
    // Movement from the stick is dropped here; strafe, which runs later, can still supply a
    // heading and speed.
    f.heading = 0;
    f.speed = 0.0f;
    block(rdram, 0x20);
    const bool steered = action_steered(held(rdram, f, button_r), k);
    if (steered) {
        if (k == 0x10) f.lean = static_cast<int8_t>(stick_y(rdram, f) / 2);
        if (pitch_leans(k)) {
            f.lean = static_cast<int8_t>(trunc_w_s(aim_pitch(rdram, p) * read_f32(rdram, action_pitch_lean)));
            if (k == 0x38) f.lean = static_cast<int8_t>(f.lean - (load(rdram, p, ps::recoil_counter) >> 8));
        }
        if (!keeps_own_yaw(k)) {
            const int32_t yaw = trunc_w_s((load(rdram, p, ps::aim_yaw) + 90.0f) * read_f32(rdram, action_yaw_units));
            store(rdram, r, cr::yaw, yaw);
            store(rdram, r, cr::heading, yaw);
        }
    }
    // Clears the button both in the pad record and among this frame's presses, so steering_stage
    // later copies neither into the player state.
    auto take_away = [&](uint16_t button, uint32_t bit) {
        block(rdram, bit);
        write_u16(rdram, f.pad, pad_buttons(rdram, f) & ~button);
        write_u32(rdram, control_data::pad_pressed, pressed(rdram) & ~uint32_t{button});
    };
    if (!steered && k != 0x14 && k != 0x3F) take_away(button_z, 0x100);
    if (k != 9) take_away(button_a, 0x200);
}

void strafe(uint8_t* rdram, ControlFrame& f, uint8_t k) {
    const vaddr r = f.r, p = f.p;
    const uint8_t phase = load(rdram, p, ps::action_phase);
    // Strafing is allowed only in action phases 0 and 2.
    if (phase != 0 && phase != 2) return;
    const bool aiming_now = load(rdram, p, ps::aim_requested) != 0;
    // Two of the C-buttons count by default. All four count with a non-zero kind and nothing
    // carried, provided the player is not aiming or the kind is 0x16.
    uint32_t mask = 0x3;
    if (k != 0 && (!aiming_now || k == 0x16) && load(rdram, p, ps::carry_state) == 0) mask = 0x0F;
    uint32_t v = pad_buttons(rdram, f) & mask;
    if (v == 0) {
        // Just after a strafe the heading is turned back to the yaw, so leftover speed does not
        // carry on sideways.
        if (load(rdram, p, ps::strafe_latch) != 0) {
            store(rdram, r, cr::heading, load(rdram, r, cr::yaw));
            if (aiming_now) store(rdram, r, cr::speed, 0.0f);
        }
        return;
    }
    // The stick only adds to a C-button already held; alone it returned above. Bit 1 with stick_y
    // at 20 gives v = 9, a diagonal entry.
    if (!aiming_now && load(rdram, p, ps::aim_look) == 0) {
        if (stick_y(rdram, f) >= 6) v |= 8;
        else if (stick_y(rdram, f) <= -6) v |= 4;
    }
    // The table has one signed 16-bit angle per button combination, and -1 marks a combination
    // without a direction.
    const int16_t a = read_s16(rdram, strafe_table + 2 * v);
    store(rdram, p, ps::strafe_latch, 2);
    if (a == -1) {
        store(rdram, r, cr::speed, 0.0f);
        return;
    }
    // Caps hover_mark at 65 but keeps a lower value already there; 0 counts as no cap.
    if (const uint8_t limit = load(rdram, r, cr::hover_mark); limit == 0 || limit > 65) store(rdram, r, cr::hover_mark, 65);
    if (load(rdram, r, cr::speed) > 12.0f) store(rdram, p, ps::turn_boost, 4);
    // Has to follow the speed test, because a yaw that differs from the heading cancels the boost
    // just set.
    if (load(rdram, r, cr::yaw) != load(rdram, r, cr::heading)) store(rdram, p, ps::turn_boost, 0);
    store(rdram, r, cr::yaw, load(rdram, r, cr::yaw) - ((stick_x(rdram, f) * motion::frame_step(rdram)) >> 4));
    // The table angle is added to the yaw, and the camera yaw comes off to leave a camera-relative
    // heading.
    f.heading = static_cast<uint16_t>(load(rdram, r, cr::yaw) + a - load(rdram, p, ps::aim_turn) - camera_yaw(rdram));
    f.speed = 34.0f;
    // Adding the camera yaw back makes the heading absolute, so an aiming player changes direction
    // without turning through the angles between.
    if (aiming_now) store(rdram, r, cr::heading, f.heading + camera_yaw(rdram));
    store(rdram, p, ps::strafed, 1);
}

bool may_strafe(uint8_t* rdram, const ControlFrame& f, uint8_t k) {
    const vaddr r = f.r, p = f.p;
    // Both the riding mode 2 and the arc mode 0x81 have low bits set, so neither can strafe.
    if ((load(rdram, p, ps::movement_mode) & 0x0F) != 0 || load(rdram, r, cr::life) == 0 ||
        load(rdram, r, cr::action_hold) != 0 || load(rdram, r, cr::floor_dist) != 0.0f)
        return false;
    // Multiplayer allows strafing with any kind; otherwise only the three kinds named here
    // qualify.
    return read_u8(rdram, cf::multiplayer_active) != 0 || (k == 9 && load(rdram, p, ps::special_mode) == 0) || k == 0x16 ||
           k == 0x3B;
}

void stun(uint8_t* rdram, ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    const int8_t timer = load(rdram, p, ps::stun_timer);
    if (timer <= 0) return;
    store(rdram, r, cr::landing_marker, 0);
    store(rdram, r, cr::landing_stance, 0);
    f.speed = 18.0f;
    f.heading = relative_heading(rdram, load(rdram, r, cr::heading));
    // steering_stage stores the buttons after this, so a player not under script control gets
    // zeros there, and the zero stick also clears ledge_catch.
    blank_input(rdram, f);
    f.restore_pad = true;
    store(rdram, p, ps::stun_timer, timer - read_u8(rdram, cf::frame_ticks8));
    block(rdram, 0x40);
}

void wobble(uint8_t* rdram, recomp_context* ctx, ControlFrame& f) {
    // player_wobble_step works through addresses in game memory, so the three values are copied to
    // a stack frame and read back. The offsets keep them apart: two bytes at 0x10, one at 0x12,
    // four at 0x14.
    StackFrame frame(rdram, ctx, 0x18);
    const vaddr heading = frame.at(0x10), speed = frame.at(0x14), lean = frame.at(0x12);
    write_u16(rdram, heading, f.heading);
    write_f32(rdram, speed, f.speed);
    write_u8(rdram, lean, static_cast<uint8_t>(f.lean));
    fn::player_wobble_step(rdram, ctx, into(f.r), ptr(heading), ptr(speed), into(lean));
    f.heading = read_u16(rdram, heading);
    f.speed = read_f32(rdram, speed);
    f.lean = read_s8(rdram, lean);
}

} // namespace

void steering_stage(uint8_t* rdram, recomp_context* ctx, ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    const uint8_t k = load(rdram, p, ps::action_kind);
    // Kind 0x1B skips both steering paths, so heading, speed and lean stay as they came in unless
    // a later step sets them.
    if (k != 0x1B) {
        if ((load(rdram, p, ps::aim_look) == 0 || k == 3) && !no_free_steering(k)) free_steering(rdram, ctx, f, k);
        else action_steering(rdram, f, k);
    }
    if (may_strafe(rdram, f, k)) strafe(rdram, f, k);
    // After steering and strafing, so that its fixed speed and heading replace theirs.
    stun(rdram, f);
    if (load(rdram, p, ps::dive_state) != 0) fn::player_dive_step(rdram, ctx, into(r));

    float change = load(rdram, r, cr::water_y) - load(rdram, r, cr::water_y_prev);
    // A level moving from 100 to 104 counts as 4. A jump from 100 to 150 counts as 0, and since
    // the previous level is stored either way it is not seen again next frame.
    f.water_change = std::fabs(change) > 30.0f ? 0.0f : change;
    store(rdram, r, cr::water_y_prev, load(rdram, r, cr::water_y));
    // Scripted buttons must not be overwritten by the pad; player_timer_store expires them.
    if (load(rdram, p, ps::scripted_control) == 0) {
        store(rdram, p, ps::buttons, pad_buttons(rdram, f));
        store(rdram, p, ps::pressed_buttons, pressed(rdram) & 0xFFFF);
    }
    if (load(rdram, r, cr::anim_id) == 0 && load(rdram, r, cr::anim_rate) == 0.0f)
        motion::set_animation(rdram, ctx, r, 36, 1.0f, 1.0f);
    if (stick_y(rdram, f) == 0) store(rdram, p, ps::ledge_catch, 0);
    if (load(rdram, r, cr::ledge_state) == 0xFF) store(rdram, r, cr::ledge_state, 0);
    f.turn_rate = 12;
    if (load(rdram, p, ps::wobble_timer) > 0 || k == 3) wobble(rdram, ctx, f);
    // Last, so the wobble's lean is included. The kind is read again because the calls above may
    // have changed it; kind 16 doubles the lean step.
    fn::char_lean_towards(rdram, ctx, into(r), uint32_t{static_cast<uint8_t>(f.lean)},
                          uint32_t{load(rdram, p, ps::action_kind)});
}

} // namespace control

void player_wobble_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4), heading = U32(ctx->r5), speed = U32(ctx->r6), lean = U32(ctx->r7);
    const vaddr p = load(rdram, r, cr::player_state);
    write_f32(rdram, aim_turn_rate, 16.0f);
    if (load(rdram, p, ps::wobble_anim) == 0) store(rdram, p, ps::wobble_anim, 166);
    // The default for a wobble; the branch below lowers it to 1 and replaces the sway with the
    // current heading.
    store(rdram, p, ps::turn_boost, 5);
    const uint16_t anim = load(rdram, r, cr::anim_id);
    if (read_f32(rdram, speed) > 4.0f && anim == 0xAA) {
        store(rdram, p, ps::turn_boost, 1);
        store(rdram, p, ps::sway_value, read_u16(rdram, heading));
    }
    store(rdram, p, ps::sway_phase, load(rdram, p, ps::sway_phase) + 2);
    const bool variant = load(rdram, p, ps::wobble_variant) != 0;
    store(rdram, r, cr::hover_mark, variant ? 25 : anim == 0xA7 ? 50 : 32);
    // Halved on each call, so an aim pitch of 40 goes to 20, 10, 5 and fades out.
    store(rdram, r, cr::aim_pitch, load(rdram, r, cr::aim_pitch) * 0.5f);
    if (anim == 0x2C || anim == 0xE0) {
        const vaddr pad = read_u32(rdram, frame_pass_data::current_pad);
        write_u8(rdram, lean, static_cast<uint8_t>(read_s8(rdram, pad + 3) >> 1));
    } else {
        // About once in 64 calls a new offset from -12500 to 12499 is drawn. It stays in the
        // player state between draws, so the turn is steady and not a jitter.
        if ((fn::rand_u32(rdram, ctx) & 0x3F) == 0)
            store(rdram, p, ps::wobble_offset, static_cast<int32_t>(fn::rand_u32(rdram, ctx) % 25000) - 12500);
        int32_t offset = load(rdram, p, ps::wobble_offset);
        // The variant wobbles a third as far, at most 4166 either way. The division is on the
        // local copy, so the stored offset does not shrink.
        if (variant) offset /= 3;
        write_u16(rdram, aim_turn_input, static_cast<uint16_t>(offset));
    }
    if (read_u8(rdram, cutscene_flag) == 0 && !variant) {
        store(rdram, r, cr::look_time, 30);
        store(rdram, r, cr::look_texture_mode, 0);
    }
}

} // namespace game

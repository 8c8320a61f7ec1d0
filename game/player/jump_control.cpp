// The player's jump button: jumps of several kinds, the moves at the water
// surface, leaving a ledge hang, jumping off a rider's owner or a climbing
// hold, the dive into deep water, the hover that extends a jump, and the
// variable jump height; it also runs the action dispatch once a frame.
#include "../characters/motion_calls.h"
#include "game/characters/character_frame.h"
#include "game/characters/motion.h"
#include "game/frame.h"
#include "game/player/player_moves.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/audio/character_sounds.h"
#include "game/audio/positioned_sounds.h"
#include "game/char_behaviours/anim_cues.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/character_kinds.h"
#include "game/characters/character_sounds.h"
#include "game/characters/visibility.h"
#include "game/fire_effects/gun_fire.h"
#include "game/spray_effects/hanging_ropes.h"

namespace game {

namespace cr = character_record;
namespace ps = player_state;
namespace cf = character_frame;
using namespace jump_data;

namespace {

inline constexpr uint16_t button_a = 0x8000, button_b = 0x4000, button_z = 0x2000, button_r = 0x10;
// start_animation converts anim to unsigned without testing for this value, so each caller must
// have chosen an animation or check first.
inline constexpr int32_t no_animation = -1;
// The value of the low three bits of motion_state during a jump that can be cut short by letting
// go of A. The end of jump_control tests for it.
inline constexpr uint8_t held_rising = 2;

// Working state of one call, passed by reference through the stages. The stages communicate
// through anim: one that has already started its animation sets it back to no_animation so that
// jump_control does not start it again.
struct Jump {
    vaddr r, p;
    // Buttons held now, as opposed to presses, which is tested for new presses. Only this copy
    // loses Z when keep_knock is set.
    uint16_t buttons;
    uint32_t presses;
    int8_t stick_y;
    int32_t anim = no_animation;
    float rate = 1.0f, blend = 0.0f, start = 0.0f;
    uint32_t sound = 0;
    bool special_floor = false;

    bool pressed(uint16_t b) const { return presses & b; }
    bool held(uint16_t b) const { return buttons & b; }
};

void start_animation(uint8_t* rdram, recomp_context* ctx, const Jump& j, float start) {
    motion::set_animation(rdram, ctx, j.r, static_cast<uint32_t>(j.anim), j.rate, j.blend, start);
}

// For these requests the jumps store 0 as air_mark, which rules out a hover, and Z does not turn
// the jump into a crouch jump.
bool kind_7_or_8(uint8_t* rdram, vaddr p) {
    const uint8_t k = load(rdram, p, ps::kind_request);
    return k == 7 || k == 8;
}

void set_motion(uint8_t* rdram, vaddr r, float vy, float g) {
    store(rdram, r, cr::speed_y, vy);
    store(rdram, r, cr::gravity, g);
}

// Chooses exactly one animation per call: the leap out of the water, a stroke, or the idle swim if
// neither applied. A nonzero link then replaces whatever was chosen.
void surface_swim(uint8_t* rdram, recomp_context* ctx, Jump& j, float h) {
    const vaddr r = j.r, p = j.p;
    const float y = load(rdram, r, cr::pos[1]), w = load(rdram, r, cr::water_y);
    if (load(rdram, r, cr::water) == 1) {
        j.blend = 2.0f;
        if (j.pressed(button_a)) {
            const bool stays = read_u32(rdram, control_data::current_room) == 41 && load(rdram, p, ps::wobble_timer) > 0;
            // The leap needs the player less than 90 units below the surface: with water at 500, a
            // height of 411 is enough and 410 is not.
            if (!stays && y > w - 90.0f) {
                fn::player_reset_motion(rdram, ctx, into(r));
                store(rdram, p, ps::air_mark, kind_7_or_8(rdram, p) ? 0 : 1);
                j.anim = 50;
                j.blend = 0.0f;
                const uint16_t stick = load(rdram, p, ps::action_heading);
                store(rdram, r, cr::heading, stick);
                store(rdram, r, cr::heading_target, stick);
                store(rdram, r, cr::yaw, stick);
                // Adding 0x4000 makes bit 15 show a turn of more than a quarter circle. A
                // difference of 0x3000 gives 0x7000 and keeps the speed; 0x5000 gives 0x9000 and
                // the leap loses its speed. A last heading of 0 skips the test.
                if (const uint16_t last = load(rdram, p, ps::current_heading); last != 0 && ((stick - last + 0x4000) & 0x8000)) {
                    store(rdram, r, cr::speed, 0.0f);
                    store(rdram, r, cr::landing_marker, 0xFF);
                }
                store(rdram, r, cr::brake_scale, 12);
                set_motion(rdram, r, 46.0f, read_f32(rdram, surface_gravity));
                store(rdram, r, cr::motion_state, held_rising);
                store(rdram, r, cr::landing_stance, 0);
            }
            // Pressing A clears the impulse even when the leap was refused.
            store(rdram, r, cr::swim_impulse, 0.0f);
        }
        if (j.pressed(button_b) && !j.held(button_r) && load(rdram, p, ps::dive_timer) < 105) store(rdram, p, ps::dive_timer, 15);
        const bool at_surface = load(rdram, p, ps::at_surface) != 0;
        // At the surface the strokes follow the speed; below it they need the dive timer, or B
        // held without R.
        const bool strokes = (load(rdram, r, cr::speed) > 2.0f && at_surface) ||
                             (!at_surface && (load(rdram, p, ps::dive_timer) > 0 || (j.held(button_b) && !j.held(button_r))));
        // A leap chosen above keeps its animation and must not be overwritten by a stroke.
        if (j.anim != 50 && strokes) {
            j.blend = 9.0f;
            store(rdram, r, cr::landing_stance, 0);
            const bool near = y > w - 60.0f;
            j.anim = near ? 34 : 206;
            // Each table holds two floats, and the offset of 4 picks the second. Here that is the
            // deep stroke, while in idle_swim_rates below the second belongs to shallow water.
            j.rate = read_f32(rdram, stroke_rates + (near ? 0 : 4));
            store(rdram, r, cr::swim_impulse, near ? 15.0f : 23.0f);
        }
    }
    if (j.anim == no_animation) {
        j.blend = 10.0f;
        const bool shallow = w - y < 70.0f;
        j.anim = shallow ? 204 : 209;
        j.rate = read_f32(rdram, idle_swim_rates + (shallow ? 4 : 0));
        const float impulse = load(rdram, r, cr::swim_impulse) - read_f32(rdram, swim_impulse_decay);
        // The impulse left by the last stroke fades a little on each call without one and stops at
        // zero instead of turning negative.
        store(rdram, r, cr::swim_impulse, impulse < 0.0f ? 0.0f : impulse);
    }
    if (load(rdram, r, cr::link) != 0) {
        j.anim = 203;
        j.blend = 7.0f;
    }
    const uint8_t held_kind = load(rdram, p, ps::action_kind);
    // In water the dispatch runs only for an action in progress or a held kind other than 39. It
    // gets no buttons or presses, and its last argument is 1 where jump_control passes 0.
    if (load(rdram, p, ps::action_phase) != 0 || (held_kind != 0 && held_kind != 39))
        fn::player_action_dispatch(rdram, ctx, into(r), 0u, 0u, h, 1u);
    start_animation(rdram, ctx, j, 0.0f);
}

// Without input nothing is chosen and the hang simply continues. The stick needs more than 50
// either way: 51 climbs up, -51 lets go, and anything between is ignored.
void ledge_hang(uint8_t* rdram, recomp_context* ctx, Jump& j) {
    const vaddr r = j.r, p = j.p;
    if (load(rdram, p, ps::ledge_catch) == 0) {
        if (j.stick_y >= 51) {
            j.anim = 234;
            j.rate = read_f32(rdram, ledge_climb_rate);
            store(rdram, p, ps::pole_countdown, 12);
            store(rdram, r, cr::ledge_state, 0);
            store(rdram, r, cr::landing_marker, 16);
            store(rdram, r, cr::motion_state, 1);
            set_motion(rdram, r, 48.0f, 5.0f);
        } else if (j.stick_y < -50) {
            j.anim = 56;
            store(rdram, r, cr::ledge_state, 0);
            store(rdram, r, cr::gravity, 3.5f);
        }
    }
    // Comes after the stick test so that its animation and ledge_state win over the stick's. It
    // also works while ledge_catch blocks the stick.
    if (j.pressed(button_a) || load(rdram, p, ps::scripted_control) != 0) {
        j.anim = 64;
        j.rate = 3.0f;
        store(rdram, r, cr::ledge_state, 2);
    }
    if (j.anim != no_animation) {
        j.blend = 4.0f;
        start_animation(rdram, ctx, j, 0.0f);
    }
}

// The owner kind a jump leaves (owner type + 1), 0 for none.
uint32_t owner_kind(uint8_t* rdram, vaddr r) {
    const uint8_t owner = load(rdram, r, cr::owner);
    if (owner == 0) return 0;
    const uint8_t type = load(rdram, character_of_slot(owner - 1u), cr::type);
    // The result is the type plus one, so the codes 41, 139 and 36 tested in after_jump stand for
    // types 40, 138 and 35. Type 40 does not count in room 35.
    const bool rides = (type == 40 && read_u32(rdram, control_data::current_room) != 35) || type == 138 || type == 35;
    return rides ? type + 1u : 0;
}

// The jump itself; false when it started its own animation (no further
// jump bookkeeping).
bool take_off(uint8_t* rdram, recomp_context* ctx, Jump& j, uint32_t leaves) {
    const vaddr r = j.r, p = j.p;
    // The running jump and the wobble jump begin at frame 15; the other branches reset this to 0.
    j.start = 15.0f;
    store(rdram, r, cr::landing_flags, load(rdram, r, cr::landing_flags) & ~1u);
    if (leaves) fn::char_fade(rdram, ctx, into(r), 1u, 255u, 0u, 0u);
    const uint8_t mode = load(rdram, p, ps::movement_mode);
    // Kept in bit 7 of motion_state, outside the low three bits that the release test in
    // jump_control compares and replaces.
    const uint8_t special = j.special_floor ? 0x80 : 0;
    if (load(rdram, p, ps::slide_state) != 0) {
        j.anim = 633, j.rate = 1.25f, j.start = 0.0f;
        store(rdram, r, cr::anim_id, 0);
        // Blocks the next take-off while jump_lock is nonzero, as does the landing marker of 0xFF,
        // unless the player is leaving an owner.
        store(rdram, r, cr::jump_lock, 10);
        store(rdram, r, cr::landing_marker, 0xFF);
        store(rdram, r, cr::landing_stance, 0xFF);
    } else if (load(rdram, p, ps::wobble_timer) != 0) {
        store(rdram, r, cr::landing_stance, 0xFF);
        store(rdram, r, cr::landing_marker, 0xFF);
        // Started here from the jump's own start frame; none of the
        // take-off bookkeeping follows.
        j.anim = 67, j.rate = 1.3f, j.blend = 2.0f;
        start_animation(rdram, ctx, j, j.start);
        j.anim = no_animation;
        return false;
    } else if (load(rdram, p, ps::special_state) != 0) {
        j.anim = 50, j.start = 0.0f;
        store(rdram, r, cr::landing_marker, 0xFF);
        store(rdram, r, cr::motion_state, 1);
        set_motion(rdram, r, 47.0f, 6.0f);
    } else if (j.held(button_z) && !kind_7_or_8(rdram, p)) {
        store(rdram, r, cr::motion_state, 1 | special);
        j.anim = 235, j.rate = read_f32(rdram, crouch_jump_rate), j.start = 0.0f;
        store(rdram, r, cr::landing_marker, 23);
        store(rdram, r, cr::landing_stance, 100);
        if (j.special_floor)
            set_motion(rdram, r, load(rdram, r, cr::speed_y) * read_f32(rdram, crouch_special_speed),
                       read_f32(rdram, crouch_special_gravity));
    } else {
        // A pending landing marker is dropped and the player turned at once to the action heading,
        // so the jump goes where the stick points.
        if (load(rdram, r, cr::landing_marker) != 0) {
            store(rdram, r, cr::landing_marker, 0);
            store(rdram, r, cr::heading, load(rdram, p, ps::action_heading));
            store(rdram, r, cr::yaw, load(rdram, p, ps::action_heading));
        }
        uint8_t phase;
        // Below speed 9 this is the standing jump, otherwise the running one. The phase of 1 or 2
        // goes into air_mark, and hover accepts either as a jump that may be extended.
        if (load(rdram, r, cr::speed) < 9.0f) {
            j.anim = 50, j.start = 0.0f, phase = 1;
        } else {
            const bool kind33 = load(rdram, p, ps::action_kind) == 33;
            j.anim = kind33 ? 414 : 55;
            j.rate = read_f32(rdram, run_jump_rates + (kind33 ? 4 : 0));
            phase = 2;
        }
        store(rdram, p, ps::air_mark, kind_7_or_8(rdram, p) ? 0 : phase);
        float vy = mode == 1 ? 40.0f : 59.0f;
        if (mode == 2) vy = 80.0f, j.sound = 2018;
        // The low five bits of the floor word are the material: 0x73 gives 19. The factor
        // multiplies the speed picked by mode, so it applies to the 40, 59 and 80 jumps alike.
        const uint32_t material = load(rdram, r, cr::floor_word) & 0x1F;
        if (material == 12) vy *= read_f32(rdram, material_factors);
        if (material == 19) {
            vy *= read_f32(rdram, material_factors + 4);
            j.anim = 50;
        }
        set_motion(rdram, r, vy, 4.0f);
        store(rdram, r, cr::motion_state, held_rising | special);
    }
    return true;
}

// Completes a jump begun by take_off. It changes entry_phase and h in the caller on purpose, so
// that the remaining steps of jump_control do not treat the same press of A as a second move.
void after_jump(uint8_t* rdram, recomp_context* ctx, Jump& j, uint32_t leaves, uint8_t& entry_phase, float& h) {
    const vaddr r = j.r, p = j.p;
    if (j.sound != 0) {
        StackFrame frame(rdram, ctx, 0x18);
        // The sound id goes through a word in game memory because the resolve takes an address;
        // the word is read back afterwards, and played only if the resolve returned nonzero.
        const vaddr word = frame.at(0x10);
        write_u32(rdram, word, j.sound);
        if (fn::char_sound_resolve(rdram, ctx, into(r), into(word), 1u) != 0)
            fn::char_effect_sound(rdram, ctx, read_u32(rdram, word), into(r));
    }
    // Without this, hover would run in the same call, find phase 1 or 2 in air_mark with A newly
    // pressed, and start at once.
    entry_phase = 0;
    if (leaves) {
        // Must be taken before owner is cleared below, since the link state calls still need the
        // slot.
        const uint32_t owner_slot = load(rdram, r, cr::owner) - 1u;
        float speed = 20.0f;
        if (leaves == 41) fn::char_set_link_state(rdram, ctx, owner_slot, 14u);
        if (leaves == 139) {
            fn::char_set_link_state(rdram, ctx, owner_slot, 5u);
            speed = 30.0f;
            // The yaw has to be set before the heading is derived from it: 0xB000 leads to a
            // heading of 0xC200, and 0x3000 to 0x4200.
            if (read_u8(rdram, cf::multiplayer_active))
                store(rdram, r, cr::yaw, load(rdram, r, cr::pos[2]) > 0.0f ? 0xB000 : 0x3000);
        }
        if (leaves == 36) {
            fn::char_set_link_state(rdram, ctx, owner_slot, 14u);
            speed = 27.0f;
        }
        store(rdram, r, cr::speed, speed);
        store(rdram, p, ps::drift_time, 0);
        store(rdram, r, cr::hit_immunity, 20);
        store(rdram, r, cr::heading, load(rdram, r, cr::yaw) + 0x1200);
        store(rdram, r, cr::owner, 0);
        store(rdram, r, cr::landing_marker, 0xFF);
        // Replaces the vertical speed chosen by take_off, and the air_mark of 0 below means that a
        // jump off an owner cannot be extended by a hover.
        store(rdram, r, cr::speed_y, 30.0f);
        store(rdram, p, ps::air_mark, 0);
    }
    store(rdram, p, ps::landing_mark, 0);
    const uint8_t mode = load(rdram, p, ps::movement_mode);
    if (mode != 0) store(rdram, r, cr::landing_state, 5);
    // The crouch jump 235 and the slide jump 633 set their own landing stance in take_off, which
    // must survive.
    if (j.anim != 235 && j.anim != 633) {
        store(rdram, r, cr::landing_stance, 0);
        store(rdram, r, cr::floor_dist, 80.0f);
    }
    // In mode 2 the jump animation chosen by take_off is not started; it is simply discarded at
    // the end of this function.
    if (mode != 2 && j.anim != no_animation) {
        j.blend = 2.0f;
        start_animation(rdram, ctx, j, j.start);
    }
    store(rdram, r, cr::landing_flags, load(rdram, r, cr::landing_flags) & 0x53);
    store(rdram, r, cr::pitch, 0.0f);
    store(rdram, r, cr::keep_knock, 0);
    // Below the 55 that the dive requires, so the press that started the jump cannot also start a
    // dive. The action dispatch receives this height as well.
    h = 25.0f;
    j.anim = no_animation;
}

// Jumps off a ladder or pole. The player state fields for the hold are cleared here, while a pole
// also needs rope_release.
void climb_off(uint8_t* rdram, recomp_context* ctx, Jump& j) {
    const vaddr r = j.r, p = j.p;
    uint16_t heading = load(rdram, p, ps::action_heading);
    store(rdram, p, ps::air_mark, 1);
    store(rdram, r, cr::turn_enable, 10);
    store(rdram, r, cr::landing_stance, 0);
    // Sets bit 3 and clears bits 0 and 5, leaving the rest: 0x61 becomes 0x48.
    store(rdram, r, cr::landing_flags, (load(rdram, r, cr::landing_flags) | 0x08) & ~0x21);
    store(rdram, r, cr::landing_marker, 0);
    j.anim = 55;
    j.rate = read_f32(rdram, climb_off_rate);
    if (load(rdram, r, cr::water) == 0) set_motion(rdram, r, 40.0f, read_f32(rdram, climb_off_gravity));
    const float target = load(rdram, r, cr::speed_target);
    store(rdram, r, cr::speed, target * read_f32(rdram, climb_off_speed) + 15.0f);
    // With hardly any target speed the jump goes the opposite way by flipping half a circle:
    // 0x2000 becomes 0xA000. The speed above still has its fixed part of 15.
    if (target < 4.0f) heading ^= 0x8000;
    store(rdram, r, cr::heading, heading);
    store(rdram, r, cr::yaw, heading);
    store(rdram, p, ps::ladder, 0);
    store(rdram, p, ps::ladder_still, 0);
    if (load(rdram, p, ps::on_pole) != 0) fn::rope_release(rdram, ctx, ptr(r));
    store(rdram, p, ps::pole_countdown, 0);
}

// air_mark serves as both phase and clock. At 1 or 2 a jump waits for a new press of A; from 3 on
// the hover runs and the value counts ticks until it ends and returns to 0.
void hover(uint8_t* rdram, recomp_context* ctx, Jump& j) {
    const vaddr r = j.r, p = j.p;
    const uint8_t phase = load(rdram, p, ps::air_mark);
    if (phase == 1 || phase == 2) {
        if (!j.pressed(button_a) || load(rdram, r, cr::floor_dist) <= 1.0f) return;
        store(rdram, r, cr::speed, load(rdram, r, cr::speed) * read_f32(rdram, hover_speed));
        store(rdram, p, ps::air_mark, 3);
        j.blend = 6.0f;
        store(rdram, r, cr::motion_state, 1);
        set_motion(rdram, r, 0.0f, 1.0f);
        // The fall is measured from the height where the hover begins, not from the top of the
        // jump before it.
        store(rdram, r, cr::fall_start_y, load(rdram, r, cr::pos[1]));
        j.anim = 233;
        // Sound and particles belong to a fresh start only and are left out if the hover animation
        // is already the recorded one.
        if (load(rdram, r, cr::anim_id) != 233) {
            fn::sound_stop_character_voice(rdram, ctx, into(r));
            const Vec3 at = motion::position(rdram, r);
            fn::sound_play_at_position(rdram, ctx, 1566u, U32(trunc_w_s(at.x)), U32(trunc_w_s(at.y)),
                                       U32(trunc_w_s(at.z)), 32767u, 500u, 200u, fn::sound_owner_character_set.address, r,
                                       hover_sound_block, 0u, 0u);
            fn::particle_spawn_wrap_b(rdram, ctx, ptr(r), 255u, 1u);
        }
        return;
    }
    // The clock advances by the ticks of the frame, so the thresholds below are in ticks: from 3,
    // a frame of 2 ticks leads to 5, and slower frames do not lengthen the hover.
    const uint8_t now = phase + read_u8(rdram, cf::frame_ticks8);
    store(rdram, p, ps::air_mark, now);
    if (now < 13) store(rdram, r, cr::speed_y, 8.0f);
    float rate = load(rdram, r, cr::anim_rate);
    // The animation speeds up by 0.25 per call until tick 17, then closes a fixed share of its
    // distance to the target on each call.
    rate = now < 17 ? rate + 0.25f : rate + (read_f32(rdram, hover_rate_target) - rate) * read_f32(rdram, hover_rate_easing);
    store(rdram, r, cr::anim_rate, rate);
    j.anim = 233;
    j.rate = rate;
    store(rdram, p, ps::turn_boost, 6);
    // Holding A keeps the hover going until tick 62. A release at tick 10 still leaves it running
    // until 19, so even a short tap gives a visible hover.
    if ((now < 62 && j.held(button_a)) || now < 19) {
        store(rdram, r, cr::turn_enable, 1);
        store(rdram, r, cr::hover_mark, 75);
        store(rdram, r, cr::landing_stance, 1);
        // Limits the descent to 8 while hovering, however long gravity has been acting.
        if (load(rdram, r, cr::speed_y) < -8.0f) store(rdram, r, cr::speed_y, -8.0f);
        return;
    }
    store(rdram, r, cr::gravity, 4.5f);
    store(rdram, r, cr::landing_marker, 0xFF);
    store(rdram, r, cr::landing_flags, 0x55);
    // Ends the hover for good: with air_mark at 0 it cannot restart until another jump sets a
    // phase.
    store(rdram, p, ps::air_mark, 0);
    fn::current_char_anim_reset(rdram, ctx, 0);
    j.anim = no_animation;
}

// Water and ledge hang each take over the whole call. Otherwise the order is take-off, action
// dispatch, then climb-off or dive, hover, and the cut of a released jump; later steps read what
// the earlier ones stored.
void jump_control(uint8_t* rdram, recomp_context* ctx, vaddr r, vaddr pad) {
    const vaddr p = load(rdram, r, cr::player_state);
    // Done before the checks below because a dead player leaves the function there.
    if (load(rdram, r, cr::life) == 0) store(rdram, r, cr::swim_impulse, 0.0f);
    if (load(rdram, r, cr::action_hold) != 0 || load(rdram, r, cr::life) == 0 || load(rdram, p, ps::stagger_timer) > 0 ||
        load(rdram, p, ps::fall_steps) >= 100 || load(rdram, p, ps::dive_state) != 0)
        return;
    // The pad begins with the 16-bit button word and holds the vertical stick as a signed byte at
    // offset 3.
    Jump j{r, p, read_u16(rdram, pad), read_u32(rdram, control_data::pad_pressed), read_s8(rdram, pad + 3)};
    j.special_floor = read_u8(rdram, turning_data::surface_kind) != 0;
    // Taken before anything changes air_mark, so that hover sees only a jump that was already
    // under way when the call began.
    uint8_t entry_phase = load(rdram, p, ps::air_mark);
    const uint8_t mode = load(rdram, p, ps::movement_mode);
    float h = load(rdram, r, cr::floor_dist);
    // Turns the floor distance into a jump test, where 0 or less allows a take-off. In mode 2 a
    // distance of 120 becomes -30 and may jump; a player still rising at distance 0 gets 50 and
    // may not.
    if (mode == 2) h -= 150.0f;
    else if (load(rdram, p, ps::deep_water) == 2) h = 0.0f;
    else if (load(rdram, r, cr::speed_y) > 0.0f) h += 50.0f;
    if (load(rdram, r, cr::keep_knock) != 0) j.buttons &= ~button_z;

    if (load(rdram, r, cr::water) != 0 && load(rdram, p, ps::ladder) == 0 && load(rdram, r, cr::anim_id) != 610) {
        surface_swim(rdram, ctx, j, h);
        return;
    }
    if (load(rdram, r, cr::ledge_state) == 1) {
        ledge_hang(rdram, ctx, j);
        return;
    }
    const uint32_t leaves = owner_kind(rdram, r);
    const bool may_jump = leaves != 0 || h <= 0.0f || load(rdram, p, ps::landing_mark) != 0;
    if (may_jump) {
        store(rdram, r, cr::ledge_state, 0);
        const uint8_t held_phase = load(rdram, p, ps::action_phase);
        // Leaving an owner skips the tests for link, jump lock and landing marker, but not those
        // for the held action's phase.
        if (j.pressed(button_a) && held_phase != 1 && held_phase != 3 &&
            (leaves != 0 || (load(rdram, r, cr::link) < 100 && load(rdram, r, cr::jump_lock) == 0 &&
                             load(rdram, r, cr::landing_marker) != 0xFF))) {
            if (take_off(rdram, ctx, j, leaves)) after_jump(rdram, ctx, j, leaves, entry_phase, h);
        }
    }
    fn::player_action_dispatch(rdram, ctx, into(r), uint32_t{j.buttons}, j.presses, h, 0u);
    j.blend = 2.0f;

    // Read after the take-off and the dispatch, either of which may have changed the animation.
    const uint16_t anim = load(rdram, r, cr::anim_id);
    const float water = load(rdram, r, cr::water_y);
    if ((load(rdram, p, ps::on_pole) != 0 || load(rdram, p, ps::ladder) != 0) && load(rdram, r, cr::jump_lock) == 0 &&
        j.pressed(button_a)) {
        climb_off(rdram, ctx, j);
    } else if (j.pressed(button_a) && mode == 0 && anim != 59 && anim != 60 && load(rdram, r, cr::ledge_state) == 0 &&
               load(rdram, r, cr::link) == 0 && load(rdram, p, ps::ladder) == 0 && load(rdram, p, ps::air_mark) == 0 &&
               h > 55.0f && water != read_f32(rdram, no_water) && water - load(rdram, r, cr::floor_y) > 100.0f) {
        store(rdram, r, cr::motion_state, 1);
        store(rdram, r, cr::landing_marker, 120);
        j.anim = 59;
        store(rdram, r, cr::gravity, 6.0f);
        store(rdram, r, cr::fall_start_y, load(rdram, r, cr::pos[1]));
    }
    if (read_u8(rdram, cf::multiplayer_active) == 0 && entry_phase != 0 && load(rdram, r, cr::water) == 0 &&
        load(rdram, r, cr::link) < 101 && load(rdram, r, cr::type) != 150 && load(rdram, p, ps::air_mark) != 0 && mode == 0)
        hover(rdram, ctx, j);
    if (j.anim != no_animation) start_animation(rdram, ctx, j, 0.0f);
    // Read again because the steps above may have changed it; a hover that has just started stores
    // 1 and so escapes the cut.
    const uint8_t state = load(rdram, r, cr::motion_state);
    if ((state & 7) == held_rising && !j.held(button_a)) {
        // Letting go of A early shortens the jump by changing its gravity. Only the low three bits
        // are replaced, so 0x82 becomes 0x81, and the test above then fails, which makes this
        // happen once per jump.
        store(rdram, r, cr::motion_state, (state & ~7u) | 1u);
        store(rdram, r, cr::gravity, read_f32(rdram, release_gravity));
    }
}

} // namespace

void player_jump_control(uint8_t* rdram, recomp_context* ctx) {
    jump_control(rdram, ctx, U32(ctx->r4), U32(ctx->r5));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(player_jump_control, 0x1505F298, 0),
};
} // namespace
extern const FunctionTable jump_control_functions{functions};

} // namespace game

// The flyer: ground walking, take-off, flight under pitch and turn input,
// water, carrying a character, the nearest pick-up target and the spawn on Z.
#include <cmath>

#include "game/behaviours/block3/flyer.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_kinds.h"
#include "game/characters/motion.h"
#include "game/characters/turning.h"
#include "game/char_behaviours/event_spawning.h"
#include "game/char_behaviours/sound_cues.h"

namespace game {

namespace cr = character_record;
using namespace flyer_data;

namespace {

// The order is the layout of the float table at constants, because k reads entry c at 4 * c:
// ceiling is 3 and sits at byte 12. Inserting or moving a name changes the value that every later
// name reads.
enum Constant : uint32_t {
    flap_slope, flap_offset, walk_factor, ceiling, stick_smoothing, turn_a, turn_b, coast, braking, dive_bonus,
    thrust_decel, pitch_gravity, water_q, water_g, settle_rise, settle_fall, climb_limit, hover_tilt, landing_friction,
    landed_height, hover_climb, carry_anim_bonus,
};
float k(uint8_t* rdram, Constant c) { return read_f32(rdram, constants + 4 * c); }

constexpr uint16_t button_a = 0x8000, button_b = 0x4000, button_z = 0x2000, button_r = 0x0010;
// A link byte holds a slot number plus 100, which leaves 0 free for "none": 103 is slot 3. The
// test link - 100u < slots is unsigned, so a link below 100 wraps to a huge number and fails it as
// well.
constexpr uint32_t slots = 25;
constexpr uint32_t pickup_cue = 0xFF010074, hard_landing_voice = 0xFF0100A7, hard_landing_effect = 0xFF060372,
                   low_landing_cue = 0xFF010072, drop_cue = 0x76;
// release gives this key to a dropped character, and find_target skips characters that have it, so
// a fresh drop is not targeted again at once.
constexpr uint8_t released_move = 33;

// The yaw read as signed, a quarter turn added past 16 bits: -90 to 270.
float facing_of(uint8_t* rdram, vaddr c) {
    // The factor is 360 / 65536: yaw 0xC000 reads as -16384 and gives 0, and yaw 0x4000 gives 180.
    return static_cast<float>(int32_t{static_cast<int16_t>(load(rdram, c, cr::yaw))} + 0x4000) * 0.0054931640625f;
}

// The routine's only argument is 0; the word reaches it through the global, which must therefore
// be written before the call.
void cue(uint8_t* rdram, recomp_context* ctx, uint32_t word, vaddr routine) {
    write_u32(rdram, current_command_word, word);
    call_address(rdram, ctx, routine, 0u);
}

vaddr carried_record(uint8_t* rdram, vaddr c) {
    const uint8_t link = load(rdram, c, cr::link);
    return link >= 100 && link - 100u < slots ? character_of_slot(link - 100u) : 0;
}

// Lets go of the carried character, which keeps the flyer's speed.
void release(uint8_t* rdram, vaddr c) {
    // A link has two halves, link on the flyer and link_back on the carried character, and both
    // must be cleared together. A link that names no valid slot is still zeroed below.
    if (const vaddr l = carried_record(rdram, c)) {
        store(rdram, l, cr::link_back, 0);
        store(rdram, l, cr::default_key, released_move);
        store(rdram, l, cr::move_script, 0);
        store(rdram, l, cr::action_hold, 0);
        store(rdram, l, cr::flags, load(rdram, l, cr::flags) & ~0x400u);
        store(rdram, l, cr::speed, load(rdram, c, cr::speed));
    }
    store(rdram, c, cr::link, 0);
}

void ground(uint8_t* rdram, recomp_context* ctx, vaddr c, vaddr pad, uint16_t held) {
    store(rdram, c, cr::water, 0);
    const float sx = read_s8(rdram, pad + 2), sy = read_s8(rdram, pad + 3);
    const uint32_t v = U32(fn::yaw16_from_delta(rdram, ctx, sx, sy));
    fn::pad_stick_magnitude(rdram, ctx, ptr(pad));
    // Holding R reads as a centred stick, so the speed target becomes 0 and the heading target
    // stays at the present yaw.
    const float m = (held & button_r) ? 0.0f : ctx->f0.fl;
    store(rdram, c, cr::heading_target, load(rdram, c, cr::yaw));
    if (m > 1.0f) store(rdram, c, cr::heading_target, static_cast<uint16_t>(v + read_u32(rdram, view_yaw16)));
    store(rdram, c, cr::default_key, 7);
    store(rdram, c, cr::move_script, 0);
    store(rdram, c, cr::speed_target, m * k(rdram, walk_factor));
    // The flight byte picks the branch in flyer_control_update, so the take-off set here changes
    // the handling from the next update; this one still finishes as a walk.
    if ((read_u32(rdram, current_buttons) & (button_a | button_b)) || load(rdram, c, cr::floor_dist) > 100.0f) {
        store(rdram, c, cr::default_key, 8);
        write_u8(rdram, c + flight, 1);
    }
    fn::char_update_driven(rdram, ctx, into(c));
    if (const uint8_t link = read_u8(rdram, touched_pickup_link)) {
        if (load(rdram, c, cr::floor_dist) > 30.0f && link - 100u < slots) {
            cue(rdram, ctx, pickup_cue, fn::char_effect_cue_300_1800.address);
            fn::char_link_to(rdram, ctx, into(character_of_slot(link - 100u)),
                             uint32_t{read_u8(rdram, current_char_slot)});
            write_u8(rdram, c + flight, 1);
            store(rdram, c, cr::link, link);
        }
        // This lift follows a touch with any nonzero link, even when the height or slot test
        // refused to attach the character.
        store(rdram, c, cr::speed_y, 23.0f);
    }
    if (load(rdram, c, cr::pos[1]) < load(rdram, c, cr::water_y)) {
        write_u8(rdram, c + flight, 1);
        // Setting in_water here means the next flight_frame sees no fresh entry into water, so it
        // does not zero the forward speed as it does for a flyer that dives in.
        write_u8(rdram, c + in_water, 1);
        store(rdram, c, cr::speed_y, -6.0f);
    }
}

// The nearest standing, living character of type 156 or 157 within 1000.
void find_target(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    // The limit shrinks to the best distance so far, and the strict comparison keeps the lower
    // slot on a tie. If nothing qualifies, target_slot keeps the 0 that flyer_control_update
    // wrote.
    float best = 1000.0f;
    for (uint32_t slot = 0; slot < slots; slot++) {
        const vaddr t = character_of_slot(slot);
        const uint8_t type = load(rdram, t, cr::type);
        if (load(rdram, t, cr::class_word) == 0 || load(rdram, t, cr::life) == 0 || load(rdram, t, cr::floor_dist) != 0.0f ||
            load(rdram, t, cr::default_key) == released_move || (type != 156 && type != 157)) {
            continue;
        }
        fn::char_distance_xz(rdram, ctx, ptr(read_u32(rdram, current_char)), ptr(t));
        if (ctx->f0.fl < best) {
            best = ctx->f0.fl;
            store(rdram, c, cr::target_slot, slot);
        }
    }
}

// One update in the air. Steering, thrust and vertical speed are settled first, char_step then
// moves the flyer, and pick-up, drop, spawn and ground contact are judged from where it ended up.
// The animation comes last because it depends on all of these.
void flight_frame(uint8_t* rdram, recomp_context* ctx, vaddr c, vaddr pad, uint16_t held) {
    const bool r_held = held & button_r;
    const float step = read_f32(rdram, char_frame_step);
    // The cap keeps 100 - s at 40 or more, so the turn below slows with speed but cannot stop or
    // reverse. At rest the factor is 100, 2.5 times that at full cap.
    const float s = std::min(load(rdram, c, cr::speed), 60.0f);
    const float sx = read_s8(rdram, pad + 2), sy = read_s8(rdram, pad + 3);
    float p = r_held ? 0.0f : sy * 1.25f;
    if (load(rdram, c, cr::link) == 0) find_target(rdram, ctx, c);
    else if (!r_held) store(rdram, c, cr::pos[1], load(rdram, c, cr::pos[1]) - 16.0f * step);
    p = std::clamp(p, -90.0f, 90.0f);
    if (load(rdram, c, cr::pos[1]) > k(rdram, ceiling)) {
        // Above the ceiling the speed drops in lumps of 40 until it is -30 or less: 26 becomes
        // -14, then -54, which the clamp below raises to -34 when nothing is carried.
        if (load(rdram, c, cr::speed_y) > -30.0f) store(rdram, c, cr::speed_y, load(rdram, c, cr::speed_y) - 40.0f);
        p = 40.0f;
    }
    // The lean closes a fraction of the gap to the stick on each update. If smoothing times step
    // were 0.25, a stick at 80 would take it from 0 to 20, then to 35.
    const float turn = load(rdram, c, cr::lean_angle) + (sx - load(rdram, c, cr::lean_angle)) * k(rdram, stick_smoothing) * step;
    store(rdram, c, cr::lean_angle, turn);
    store(rdram, c, cr::ground_frames, 25);
    const int32_t dyaw = trunc_w_s(turn * step * k(rdram, turn_a) * (100.0f - s) * k(rdram, turn_b) * 220.0f);
    store(rdram, c, cr::heading, static_cast<uint16_t>(load(rdram, c, cr::heading) - dyaw));
    fn::char_turn_towards(rdram, ctx, into(c), 8u, uint32_t{load(rdram, c, cr::heading)});

    float thrust = 0.0f, accel = 0.0f, decel = k(rdram, coast);
    const bool below = load(rdram, c, cr::pos[1]) < load(rdram, c, cr::water_y);
    // The in_water byte remembers the last side of the surface, so the entry and exit speeds are
    // applied once per crossing and not on every update.
    if (below && read_u8(rdram, c + in_water) == 0) {
        write_u8(rdram, c + in_water, 1);
        store(rdram, c, cr::speed, 0.0f);
        store(rdram, c, cr::speed_y, -6.0f);
    } else if (!below && read_u8(rdram, c + in_water) == 1) {
        write_u8(rdram, c + in_water, 0);
        store(rdram, c, cr::speed_y, 9.0f);
    }
    if (!r_held) {
        if (held & button_a) thrust = -22.0f, accel = 1.0f, decel = k(rdram, braking);
        // Tested after A, so B wins when both are held.
        if (held & button_b) {
            const float vy = load(rdram, c, cr::speed_y);
            thrust = 30.0f - (vy < 0.0f ? vy * k(rdram, dive_bonus) : 0.0f);
            accel = 1.5f, decel = k(rdram, thrust_decel);
        }
    }
    store(rdram, c, cr::swim_impulse, thrust);
    ctx->f12.fl = thrust;
    fn::char_move_speed_update(rdram, ctx, thrust, into(c), accel, decel, 1u);

    store(rdram, c, cr::facing, facing_of(rdram, c));
    float g = p * k(rdram, pitch_gravity) * (200.0f - load(rdram, c, cr::speed));
    float vy = load(rdram, c, cr::speed_y);
    if (load(rdram, c, cr::link) == 0) vy = std::clamp(vy, -34.0f, 26.0f);
    const bool water = read_u8(rdram, c + in_water) != 0;
    // The tilt sets how fast the flyer may climb or sink. At p = 40 out of water q is 20, so once
    // vy is below -30 a positive g is cut to 0.
    float q = std::fabs(0.5f * p);
    if (water) q *= k(rdram, water_q), g *= k(rdram, water_g);
    if (g == 0.0f) {
        // With no pull from the tilt, a vertical speed under 1.5 snaps to 0; otherwise the
        // settling value could push it back and forth around zero.
        if (std::fabs(vy) < 1.5f) vy = 0.0f;
        else g = vy > 0.0f ? k(rdram, settle_rise) : k(rdram, settle_fall);
    } else if ((vy > q * k(rdram, climb_limit) && g < 0.0f) || (vy < -1.5f * q && g > 0.0f)) {
        g = 0.0f;
    }
    store(rdram, c, cr::water, 10);
    if (r_held) {
        vy = 0.0f, g = 0.0f;
        store(rdram, c, cr::pitch, load(rdram, c, cr::pitch) + (sy - load(rdram, c, cr::pitch)) * k(rdram, hover_tilt));
    } else {
        // A climb at 10 gives a pitch of -20, while a fall at -25 would give 50 and is held at 40.
        store(rdram, c, cr::pitch, std::clamp(-2.0f * vy, -55.0f, 40.0f));
    }
    store(rdram, c, cr::speed_y, vy);
    store(rdram, c, cr::gravity, g);

    // Kept from before the step, since char_step may change speed_y; the landing below uses it to
    // reverse the fall, turning -12 into 12.
    const float w = vy;
    write_u8(rdram, collision_mode_byte, 1);
    fn::char_step(rdram, ctx, into(c));
    write_u8(rdram, collision_mode_byte, 0);
    // A carried character hangs below, so ground contact counts from under 50: a distance of 30
    // passes the test further down. At 60, or with no load, h is 0 and the flyer itself has to
    // reach the floor.
    const float h = load(rdram, c, cr::link) != 0 && load(rdram, c, cr::floor_dist) < 50.0f ? 50.0f : 0.0f;

    if (!r_held) {
        const uint8_t link = read_u8(rdram, touched_pickup_link);
        if (link != 0 && link - 100u < slots && load(rdram, c, cr::link) == 0 &&
            load(rdram, character_of_slot(link - 100u), cr::floor_dist) == 0.0f) {
            const vaddr it = character_of_slot(link - 100u);
            store(rdram, c, cr::pos[1], load(rdram, it, cr::pos[1]) + 70.0f);
            store(rdram, c, cr::speed_y, 20.0f);
            fn::char_link_to(rdram, ctx, into(it), uint32_t{read_u8(rdram, current_char_slot)});
            store(rdram, c, cr::link, link);
            cue(rdram, ctx, pickup_cue, fn::char_effect_cue_300_1800.address);
        }
        if (load(rdram, c, cr::link) != 0 && (load(rdram, c, cr::alert_flags) & 2)) {
            store(rdram, c, cr::alert_flags, load(rdram, c, cr::alert_flags) & ~2u);
            release(rdram, c);
            store(rdram, c, cr::speed_y, 0.0f);
            cue(rdram, ctx, drop_cue, fn::char_effect_cue_300_1800.address);
        } else if (load(rdram, c, cr::link) == 0 && (read_u32(rdram, current_buttons) & button_z) &&
                   read_u8(rdram, c + spawn_cooldown) == 0 && read_u32(rdram, current_room) == 60) {
            uint32_t count = 0;
            for (uint32_t slot = 1; slot < slots; slot++) {
                const vaddr t = character_of_slot(slot);
                if (load(rdram, t, cr::class_word) != 0 && load(rdram, t, cr::type) == 37) count++;
            }
            if (count < 5) {
                write_u32(rdram, current_command_word, 6);
                // Each update takes one off before this test, so the next spawn can come on the
                // fourth update from now at the earliest.
                write_u8(rdram, c + spawn_cooldown, 4);
                fn::char_spawn_from_command(rdram, ctx, 0);
            }
        }
    }

    // Read again here because the block above may just have attached or released a character.
    const bool carrying = load(rdram, c, cr::link) != 0;
    if (load(rdram, c, cr::floor_dist) <= h) {
        store(rdram, c, cr::speed, load(rdram, c, cr::speed) * k(rdram, landing_friction));
        if (!(held & button_b) && !water && !carrying) {
            write_u8(rdram, c + flight, 0);
            store(rdram, c, cr::speed_y, -w);
            store(rdram, c, cr::pitch, 0.0f);
            store(rdram, c, cr::floor_dist, k(rdram, landed_height));
        } else {
            if (carrying && load(rdram, c, cr::speed_y) < -10.0f) {
                cue(rdram, ctx, hard_landing_voice, fn::char_voice_cue_300_1800.address);
                cue(rdram, ctx, hard_landing_effect, fn::char_effect_cue_300_1800.address);
            } else if (!carrying && load(rdram, c, cr::pos[1]) < 0.0f) {
                cue(rdram, ctx, low_landing_cue, fn::char_effect_cue_300_1800.address);
            }
            if (!carrying) store(rdram, c, cr::speed_y, 20.0f);
            else if (!water) store(rdram, c, cr::speed_y, 38.0f);
            // The vertical motion for this update is already done, so this value only affects the
            // flap speed and the choice of animation.
            p = -80.0f;
        }
    }
    // Added after the step, so the tests below see it: with no landing, pitch passes 40 once -2 *
    // vy is over 20, that is when vy is below -10.
    if (!r_held) store(rdram, c, cr::pitch, load(rdram, c, cr::pitch) + 20.0f);
    else store(rdram, c, cr::speed_y, load(rdram, c, cr::pitch) * k(rdram, hover_climb));

    float speed;
    if (water) {
        store(rdram, c, cr::landing_stance, 0);
        speed = std::fabs(p) > 8.0f || load(rdram, c, cr::swim_impulse) > 1.0f ? 1.0f : 0.5f;
    } else {
        fn::flyer_flap_speed(rdram, ctx, c, p);
        speed = ctx->f0.fl;
    }
    // Later lines override earlier ones, so carrying beats every other case. Keep the order when
    // adding an animation.
    uint32_t index = 15;
    if (load(rdram, c, cr::pitch) > 40.0f && p > 20.0f) index = 17;
    if (load(rdram, c, cr::speed) < 20.0f && load(rdram, c, cr::swim_impulse) <= 0.0f && p == 0.0f) index = 24;
    if (load(rdram, c, cr::speed) < 0.0f) index = 31;
    if (carrying) index = 23, speed += k(rdram, carry_anim_bonus);
    fn::char_set_animation(rdram, ctx, into(c), index, speed, 9.0f, 0.0f, 0.0f, 0u);
}

// The pad reads nothing while the view's iris is closing over it.
bool input_blocked(uint8_t* rdram) {
    // The slot is checked against 4 before it indexes the per-view iris arrays.
    const uint32_t slot = read_u8(rdram, current_char_slot);
    return slot <= read_u32(rdram, last_view_index) && slot < 4 && read_u8(rdram, iris_open + slot) != 0 &&
           read_f32(rdram, iris_level + 4 * slot) > 0.75f && read_u8(rdram, frontend_screen) != 2;
}

} // namespace

RECOMP_FUNC void flyer_flap_speed(uint8_t* rdram, recomp_context* ctx) {
    // r5 carries the bit pattern of a float, so it is reinterpreted, not converted.
    const float pitch = bits_float(ctx->r5);
    ctx->f0.fl = pitch >= -5.0f ? 0.75f : pitch * k(rdram, flap_slope) + k(rdram, flap_offset);
}

RECOMP_FUNC void flyer_control_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    store(rdram, c, cr::sub_arg, 1);
    store(rdram, c, cr::turn_enable, 1);
    // Zero stands for no target. Clearing it on each update means a target lasts only while
    // find_target keeps finding it.
    store(rdram, c, cr::target_slot, 0);
    write_u32(rdram, current_buttons, read_u16(rdram, pad_pressed));
    const vaddr pad = read_u32(rdram, read_u32(rdram, pad_pointers));
    write_u32(rdram, current_pad, pad);
    if (!in_ram(pad, 6)) return;
    if (input_blocked(rdram)) {
        // These two writes clear the buttons and both stick bytes in the pad itself, so they must
        // come before held is read and before either branch reads the stick.
        write_u16(rdram, pad, 0);
        write_u16(rdram, pad + 2, 0);
        write_u32(rdram, current_buttons, 0);
    }
    store(rdram, c, cr::flags, load(rdram, c, cr::flags) | 0x40u);
    store(rdram, c, cr::fall_start_y, load(rdram, c, cr::pos[1]));
    if (const uint8_t cool = read_u8(rdram, c + spawn_cooldown)) write_u8(rdram, c + spawn_cooldown, cool - 1);
    const uint16_t held = read_u16(rdram, pad);
    // A held action takes over the whole update: the character is stepped, any load is dropped,
    // and neither walking nor flight input is handled.
    if (load(rdram, c, cr::action_hold) != 0) {
        fn::char_hold_step(rdram, ctx, into(c));
        fn::char_step(rdram, ctx, into(c));
        store(rdram, c, cr::facing, facing_of(rdram, c));
        if (load(rdram, c, cr::link) != 0) release(rdram, c);
        return;
    }
    if (read_u8(rdram, c + flight) == 0) ground(rdram, ctx, c, pad, held);
    else flight_frame(rdram, ctx, c, pad, held);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(flyer_flap_speed, 0x150F34A0, 0),
    GAME_FUNC(flyer_control_update, 0x150F34F4, 0),
};
} // namespace

extern const FunctionTable flyer_functions = functions;

} // namespace game

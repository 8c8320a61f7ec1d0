// The guns that fire while Z is held and steer the aim with the stick: the
// clip guns of kinds 9 and 57, the spinning gun of kind 56, the melee gun of
// kind 55 and the spawning gun of kind 21.
#include <algorithm>

#include "game/characters/character_frame.h"
#include "game/player/context_actions.h"
#include "game/player/player_control.h"
#include "game/player/player_moves.h"
#include "game/audio/character_sounds.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/char_behaviours/command_setters.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/debris_effects/bound_groups.h"
#include "game/debris_effects/joint_ribbons.h"
#include "game/behaviours/block4/site_sounds.h"
#include "../characters/motion_calls.h"
#include "context_kinds.h"

namespace game::context {

namespace {

namespace cr = character_record;
namespace ps = player_state;
namespace cd = context_data;

constexpr uint32_t steer_mask = button_z | button_r;

bool held_z(const ContextCall& c) { return c.held & button_z; }
bool held_r(const ContextCall& c) { return c.held & button_r; }
bool moving(const ContextCall& c) { return load(c.rdram, c.r, cr::speed) != 0.0f; }
// Running goes by the target speed, so a body still speeding up already counts, while run_speed
// uses the speed it really has: 22 gives 1.0 plus the constant at base.
bool running(const ContextCall& c) { return load(c.rdram, c.r, cr::speed_target) >= 20.0f; }
float run_speed(const ContextCall& c, vaddr base) { return load(c.rdram, c.r, cr::speed) / 22.0f + c.rodata(base); }
bool multiplayer(const ContextCall& c) { return read_u8(c.rdram, character_frame::multiplayer_active) != 0; }

// Z released since the previous frame.
bool released(const ContextCall& c) { return !held_z(c) && c.previous_z(); }

// The firing animation standing, walking or running; running also sets its
// speed. True when moving.
bool firing_gait(ContextCall& c, uint16_t standing, uint16_t walking, uint16_t running_anim, vaddr run_base) {
    c.anim = standing;
    // Standing is settled first, so a target of 20 or more at zero speed still fires standing.
    // c.speed is left alone unless running.
    if (!moving(c)) return false;
    c.anim = walking;
    if (running(c)) {
        c.anim = running_anim;
        c.speed = run_speed(c, run_base);
    }
    return true;
}

// Walking while firing turns the aim with the body and keeps it ahead.
void fire_on_the_move(const ContextCall& c) {
    store(c.rdram, c.p, ps::turn_boost, 3);
    store(c.rdram, c.p, ps::aim_turn, 0);
}

// The first call of a firing animation: the burst's sound, and now and then
// the shooter's voice.
void burst_sounds(const ContextCall& c, vaddr block) {
    // Callers must test playing() before this call, or the sounds restart on every frame of the
    // burst.
    fn::broadcast_event_code60(c.rdram, c.ctx, ptr(c.r));
    c.sound_here(719, 0x7FFF, 1000, 500, fn::sound_owner_character_set.address, c.r, block);
    const uint8_t type = load(c.rdram, c.r, cr::type);
    // A random number is drawn for these two types alone; a quarter of their bursts add the voice.
    if ((type == 59 || type == 128) && (c.random() & 3) == 0) {
        const uint32_t voice = type == 59 ? U32(fn::sound_random_id(c.rdram, c.ctx, 1347u, 4u))
                                          : U32(fn::sound_random_id(c.rdram, c.ctx, 1404u, 6u));
        c.sound_here(voice, 0x7FFF, 1000, 500, fn::sound_owner_character_set.address, c.r, block);
    }
}

// What every gun but kind 9 does first: the draw while it is not held, the
// drop when it is carried off, the hit. True when the call ends there.
bool gun_prelude(ContextCall& c, uint16_t draw, vaddr draw_speed, uint32_t set) {
    // try_start stores c.kind as the active kind once it accepts the draw, so later calls pass
    // this block. A refusal returns keep_anim and the block runs again next call. A draw_speed of
    // 0 leaves the speed at 1.0.
    if (c.active_kind() != c.kind) {
        if (draw_speed != 0) c.speed = c.rodata(draw_speed);
        c.anim = c.try_start(draw, 1, c.kind);
        return true;
    }
    if (c.forced && c.carried()) {
        c.detach(set);
        c.set_phase(0);
        return true;
    }
    if (c.hit) {
        // finish clears the active kind while keep_on_hit is true, so false is what leaves the gun
        // in hand after a hit.
        c.keep_on_hit = false;
        return true;
    }
    // context_try_start refuses a nonzero kind while this byte is nonzero, so renewing it each
    // call keeps another kind from starting. Putting away starts kind 0 and is not held back.
    c.set_weapon_hold(10);
    c.aim_steer(steer_mask);
    return false;
}

void unequip(const ContextCall& c) { fn::player_unequip(c.rdram, c.ctx, into(c.r)); }

int16_t toward(int16_t value, int32_t target, int32_t step) {
    // The difference wraps to 16 bits, so the value takes the shorter way round: from 32000 to
    // -32000 it is 1536, not -64000, and a step of 600 gives 32600. The clamp also prevents
    // overshoot, as a smaller difference is added whole.
    const int16_t d = static_cast<int16_t>(target - value);
    return static_cast<int16_t>(value + std::clamp<int32_t>(d, -step, step));
}

// Kind 9's special mode: Z winds a counter whose every 256 steps play a
// shout and a shot sound; without Z the low byte shifts up.
void kind9_special(ContextCall& c) {
    uint8_t* rdram = c.rdram;
    const uint16_t counter = load(rdram, c.p, ps::special_counter);
    if (!held_z(c) || load(rdram, c.r, cr::anim_speed) >= c.rodata(cd::kind9_special_limit)) {
        // The high byte stays and ones fill the low byte: 0x00, 0x01, 0x03, up to 0xFF after eight
        // calls. The next wind-up then crosses a 256 boundary with its first added unit, so the
        // first shot comes at once.
        store(rdram, c.p, ps::special_counter, (counter & 0xFF00) | ((counter * 2 + 1) & 0xFF));
        return;
    }
    const uint16_t next = static_cast<uint16_t>(counter + 4 * motion::frame_step(rdram) / 3);
    store(rdram, c.p, ps::special_counter, next);
    // Bit 8 flips when a 256 boundary is passed: 0x01FC plus 8 is 0x0204, and the XOR has 0x100
    // set. Bit 9 of the new value then picks the command, so boundaries 0x200 and 0x300 give 20,
    // and 0x400 and 0x500 give 19.
    if (!((counter ^ next) & 0x100)) return;
    write_u32(rdram, character_frame::current_command_word, (next & 0x200) ? 20 : 19);
    fn::command_routine_call(rdram, c.ctx, 0);
    // The command word is shared, so it is rewritten only after the first routine has run and
    // before the voice cue.
    write_u32(rdram, character_frame::current_command_word, 0xFF0306E0);
    fn::char_voice_cue_300_1800(rdram, c.ctx, 0);
    fn::sound_play_character_once(rdram, c.ctx, 757 + (c.random() & 1), ptr(c.r), 32000u, 500u, 1000u);
    if ((c.random() & 7) == 0)
        fn::sound_play_character_once_later(rdram, c.ctx, 1485u, ptr(c.r), 24000u, 500u, 1000u, 60u);
}

// Kind 9: a gun with a 60-shot clip that reloads by itself when empty.
KindEnd clip_gun_60(ContextCall& c) {
    uint8_t* rdram = c.rdram;
    constexpr uint16_t draw = 123, put_away = 125, reload = 282, fire = 124, fire_walk = 525, fire_run = 568;
    // There is no return here: the checks below run on whatever kind and phase these calls leave
    // behind.
    if (read_u8(rdram, cd::room_start_frames) != 0) {
        if (c.phase() == 1 || c.phase() == 2) fn::player_equip_kind9(rdram, c.ctx, into(c.r));
        else unequip(c);
    }
    if (c.active_kind() != 9) {
        c.speed = c.rodata(cd::kind9_draw_speed);
        c.anim = c.try_start(draw, 1, 9);
        // The clip is filled only when the draw was accepted; a refused draw leaves the count as
        // it was.
        if (c.anim == draw) store(rdram, c.p, ps::kind_timer, 60);
        return KindEnd::exit;
    }
    // Both offsets chase the stick by a limited step per call. With stick_y at 10 the second
    // target is 896, reached from 0 as 300, 600, 896; a centred stick rests at 576. This precedes
    // the exits below, so it also runs on calls that drop the gun.
    store(rdram, c.p, ps::kind9_aim_offset[0], toward(load(rdram, c.p, ps::kind9_aim_offset[0]), -100 * c.stick_x(), 600));
    store(rdram, c.p, ps::kind9_aim_offset[1], toward(load(rdram, c.p, ps::kind9_aim_offset[1]), 32 * c.stick_y() + 576, 300));
    // In these cases the gun goes at once, without the put-away animation; context_try_start would
    // refuse that animation off the floor anyway.
    if (c.in_water() ||
        (c.forced && (c.carried() || load(rdram, c.r, cr::action_hold) != 0 || load(rdram, c.r, cr::floor_dist) != 0.0f))) {
        unequip(c);
        return KindEnd::exit;
    }
    if (c.forced) {
        c.speed = c.rodata(cd::kind9_away_speed);
        // The entry has removed B from a forced call and try_start demands it, hence the extra
        // button. An accepted start sets phase 3, which finish preserves on forced calls.
        c.anim = c.try_start(put_away, 1, 0, button_b);
        if (c.anim == keep_anim) unequip(c);
        return KindEnd::exit;
    }
    if (c.hit) {
        c.keep_on_hit = false;
        return KindEnd::exit;
    }
    c.set_weapon_hold(10);
    // The special mode replaces steering, reloading and firing altogether, so the clip count is
    // not consulted in it.
    if (load(rdram, c.p, ps::special_mode) != 0) {
        kind9_special(c);
        return KindEnd::exit;
    }
    c.aim_steer(steer_mask);
    // Steering has already run, so the aim still follows the stick during a draw or a reload, but
    // nothing else can start.
    if (c.playing() == reload || c.playing() == draw) return KindEnd::exit;
    bool release = released(c);
    if (load(rdram, c.p, ps::kind_timer) == 0 || c.a()) {
        c.anim = reload;
        // An empty clip ends the burst even with Z still down, so the release effect is forced. A
        // reload asked for with A keeps the real release state.
        if (!c.a()) release = true;
        // The clip is full from the start of the reload, not its end, so this branch is not taken
        // again for the same empty clip.
        store(rdram, c.p, ps::kind_timer, 60);
        c.lock(lock_held);
    } else if (held_z(c) && load(rdram, c.r, cr::landing_marker) == 0) {
        if (firing_gait(c, fire, fire_walk, fire_run, cd::kind9_run_base)) {
            if (held_r(c)) store(rdram, c.p, ps::turn_boost, 0);
            else fire_on_the_move(c);
        }
        if (!multiplayer(c)) store(rdram, c.r, cr::hover_mark, 55);
        store(rdram, c.r, cr::landing_stance, 8);
        // playing() still gives the previous animation, because finish sets the new one after the
        // handler returns. The sounds thus start once per burst, and changing between standing,
        // walking and running does not repeat them.
        if (const uint16_t p = c.playing(); p != fire && p != fire_walk && p != fire_run) burst_sounds(c, cd::kind9_sound_block);
    } else if (read_s32(rdram, control_data::current_room) == 54 && load(rdram, c.r, cr::type_word) != 0) {
        // This room's turn in place keeps the gun: B never puts it away here.
        if (c.b() && load(rdram, c.r, cr::type_word) == 1 && c.on_floor()) {
            c.blend = 16.0f;
            c.speed = c.rodata(cd::kind9_turn_speed);
            // The side of x = 0 picks the turn: x = 120 plays 526 with heading 0x8000, while x = 0
            // or below plays 527 with heading 0.
            const bool right = load(rdram, c.r, cr::pos[0]) > 0.0f;
            c.anim = right ? 526 : 527;
            store(rdram, c.r, cr::heading, right ? 0x8000 : 0);
            store(rdram, c.r, cr::speed, 0.0f);
            c.lock(lock_held);
            store(rdram, c.r, cr::motion_state, 1);
        }
    } else {
        c.speed = c.rodata(cd::kind9_idle_speed);
        // This is reached on each idle call. Without B, try_start returns keep_anim, finish sets
        // no animation and the speed chosen above goes unused.
        c.anim = c.try_start(put_away, 1, 0);
    }
    if (release) fn::player_effect_pair(rdram, c.ctx, ptr(c.r));
    return KindEnd::exit;
}

// Kind 56: the spin builds up while Z is held and is lost when it is let go.
KindEnd spinning_gun(ContextCall& c) {
    uint8_t* rdram = c.rdram;
    constexpr uint16_t draw = 477, put_away = 478, fire = 480, fire_walk = 595, fire_run = 596;
    constexpr uint16_t spin_restart = 175, spin_limit = 7680;
    // The prelude comes first, so steering runs even while the draw animation plays.
    if (gun_prelude(c, draw, cd::kind56_draw_speed, 123) || c.playing() == draw) return KindEnd::exit;
    const bool release = released(c);
    if (held_z(c)) {
        // firing_gait must stay on the left, since it picks the animation whether or not R is
        // held. Unlike kind 9, holding R here leaves turn_boost as it was.
        if (firing_gait(c, fire, fire_walk, fire_run, cd::kind56_run_base) && !held_r(c)) fire_on_the_move(c);
        c.blend = 0.0f;
        store(rdram, c.r, cr::landing_stance, 8);
        if (const uint16_t p = c.playing(); p != fire && p != fire_walk && p != fire_run) burst_sounds(c, cd::kind56_sound_block);
        const uint32_t ticks = read_u32(rdram, character_frame::frame_ticks);
        const uint16_t rate = static_cast<uint16_t>(load(rdram, c.p, ps::spin_rate) + 10 * ticks);
        store(rdram, c.p, ps::spin_rate, rate);
        // The rate grows each call and the old spin counts for at most 175. With 2 ticks a call
        // the rate goes 20, 40, 60, 80 and the spin 40, 120, 240, then 175 + 160 = 335. Past 175
        // the spin therefore follows the rate alone, up to 7680.
        const uint32_t spin = std::min<uint32_t>(load(rdram, c.p, ps::recoil_counter), spin_restart) + rate * ticks;
        store(rdram, c.p, ps::recoil_counter, std::min<uint32_t>(spin, spin_limit));
    } else {
        c.speed = c.rodata(cd::kind56_away_speed);
        c.anim = c.try_start(put_away, 1, 0);
        // Any call without Z loses the spin, whether or not the gun is put away.
        store(rdram, c.p, ps::recoil_counter, 0);
        store(rdram, c.p, ps::spin_rate, 0);
    }
    if (release) fn::player_effect_spawn(rdram, c.ctx, ptr(c.r), 5u, 120u, 255u, 1u);
    return KindEnd::exit;
}

// Kind 57: a 30-shot clip; each press of Z fires one shot.
KindEnd clip_gun_30(ContextCall& c) {
    uint8_t* rdram = c.rdram;
    constexpr uint16_t draw = 494, put_away = 495, reload = 542, shot = 491;
    // The draw is handled here rather than in the prelude so that the clip can be filled with it;
    // the prelude's own draw branch cannot be reached for this kind.
    if (c.active_kind() != 57) {
        c.speed = c.rodata(cd::kind57_draw_speed);
        c.anim = c.try_start(draw, 1, 57);
        if (c.anim == draw) store(rdram, c.p, ps::kind_timer, 30);
        return KindEnd::exit;
    }
    if (gun_prelude(c, draw, 0, 130) || c.playing() == draw) return KindEnd::exit;
    if (c.playing() == reload) store(rdram, c.r, cr::landing_marker, lock_held);
    // An empty clip takes this branch even off the floor, so until the reload starts Z fires
    // nothing and B does not put the gun away.
    if (load(rdram, c.p, ps::kind_timer) == 0 || (c.a() && c.playing() != reload)) {
        // The reload waits for the floor; the empty clip keeps asking.
        if (c.on_floor()) {
            store(rdram, c.p, ps::kind_timer, 30);
            c.lock(lock_held);
            c.anim = reload;
        }
    } else if (c.z() && c.playing() != reload) {
        // A moving shooter keeps the current animation and the shot goes through command 83; only
        // a standing one plays the shot animation.
        if (moving(c)) {
            c.anim = keep_anim;
            write_u32(rdram, character_frame::current_command_word, 83);
            fn::command_routine_call(rdram, c.ctx, 0);
        } else {
            c.anim = shot;
        }
        const uint32_t id = load(rdram, c.r, cr::id);
        // The previous shot's sound is stopped under the same owner and id that the new one is
        // given, so quick presses do not pile up sounds.
        fn::sound_stop_positional_by_owner(rdram, c.ctx, fn::sound_noop_callback.address, c.r, id);
        c.sound_here(755 + (c.random() & 1), 32000, 1500, 500, fn::sound_noop_callback.address, c.r, id);
        if (c.has_camera())
            fn::sound_play_character_effect_later(rdram, c.ctx, 747 + c.random() % 3, into(c.r), 32000u, 100u, 120u, 30u);
    } else {
        c.speed = c.rodata(cd::kind57_away_speed);
        c.anim = c.try_start(put_away, 1, 0);
    }
    return KindEnd::exit;
}

// Kind 55: a gun swung as a club.
KindEnd melee_gun(ContextCall& c) {
    constexpr uint16_t draw = 503, put_away = 504;
    if (gun_prelude(c, draw, cd::kind55_draw_speed, 133)) return KindEnd::exit;
    // The prelude lets the draw animation through, so it is excluded here. A Z press refused for
    // the draw or the cooldown still falls to the B test.
    if (c.z() && c.playing() != draw && c.cooldown() == 0) {
        c.anim = (c.random() & 3) == 0 ? 565 : 500;
        c.blend = 0.0f;
        c.set_cooldown(120);
        c.lock(lock_held);
    } else if (c.b()) {
        c.speed = c.rodata(cd::kind55_away_speed);
        c.anim = c.try_start(put_away, 1, 0);
    }
    return KindEnd::exit;
}

// Kind 21: each burst spawns its shot through spawn kind 9.
KindEnd spawning_gun(ContextCall& c) {
    uint8_t* rdram = c.rdram;
    constexpr uint16_t draw = 360, put_away = 228, fire = 231, fire_walk = 555;
    if (gun_prelude(c, draw, 0, 75)) return KindEnd::exit;
    // Z is ignored until the draw has finished; try_start still needs B before it puts the gun
    // away.
    if (!held_z(c) || c.playing() == draw) {
        c.anim = c.try_start(put_away, 1, 0);
        return KindEnd::exit;
    }
    c.anim = fire;
    if (moving(c)) {
        store(rdram, c.r, cr::hover_mark, 80);
        fire_on_the_move(c);
        // Walking speed 16 gives 1.0 plus the base. Running replaces this rate but keeps the same
        // animation.
        c.speed = load(rdram, c.r, cr::speed) * 0.0625f + c.rodata(cd::kind21_walk_base);
        c.anim = fire_walk;
        if (running(c)) c.speed = run_speed(c, cd::kind21_run_base);
    }
    store(rdram, c.r, cr::landing_marker, 0);
    store(rdram, c.r, cr::landing_stance, 8);
    // A burst counts and spawns once, on the call before either firing animation is playing;
    // holding Z adds no more.
    if (c.playing() != fire && c.playing() != fire_walk) {
        store(rdram, c.p, ps::shots_fired, load(rdram, c.p, ps::shots_fired) + 1);
        // The two animation numbers are passed by address in this frame, so it must outlive the
        // spawn call.
        StackFrame frame(c.rdram, c.ctx, 0x10);
        write_u32(rdram, frame.at(0), fire);
        write_u32(rdram, frame.at(4), fire_walk);
        fn::spawn_kind_at(rdram, c.ctx, ptr(c.r), 9u, ptr(frame.at(0)));
    }
    return KindEnd::exit;
}

} // namespace

// Null tells kind_handler to ask the next family.
KindHandler gun_kind_handler(uint8_t kind) {
    switch (kind) {
    case 9: return clip_gun_60;
    case 21: return spawning_gun;
    case 55: return melee_gun;
    case 56: return spinning_gun;
    case 57: return clip_gun_30;
    default: return nullptr;
    }
}

} // namespace game::context

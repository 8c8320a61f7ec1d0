// The context kinds in which the player talks, drives the character that
// carries it, or carries and throws an item or a creature.
#include "game/characters/character_frame.h"
#include "game/characters/talk.h"
#include "game/player/context_actions.h"
#include "game/player/player_control.h"
#include "game/player/player_moves.h"
#include "game/attach_effects/startup_effects.h"
#include "game/audio/character_sounds.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/block4/twin_guns.h"
#include "game/char_behaviours/event_spawning.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/expressions.h"
#include "game/characters/turning.h"
#include "game/chardraw/attachments.h"
#include "game/dialogue/speech.h"
#include "context_kinds.h"

namespace game::context {

namespace {

namespace cr = character_record;
namespace ps = player_state;
namespace cd = context_data;
namespace pcd = player_control_data;

// Gives each of these context kinds a handler that is called again and again with the player's
// ContextCall and keeps its progress in the game's records between calls. The conversations start
// when active_kind is not yet their own number, then wait for a hit or for the dialogue to go
// idle. Driving writes keys, sounds and timers for the carrier found through the player's owner
// byte. The two carrying kinds share carry_state and start_throw, and expect state 1 or 5 to be
// set before they begin.
uint32_t call_word(const ContextCall& c, vaddr at) { return U32(call_address(c.rdram, c.ctx, at)); }

// Calls into the talk code each time; both conversations take a nonzero answer as the end of the
// dialogue.
bool dialogue_idle(const ContextCall& c) { return call_word(c, fn::talk_dialogue_idle.address) != 0; }

// With active_kind back at 0, the next call of the kind starts from its opening again.
void close_dialogue(ContextCall& c) {
    fn::talk_dialogue_close(c.rdram, c.ctx);
    c.set_active_kind(0);
}

void one_item_fewer(const ContextCall& c) {
    // The test stops the byte from wrapping: 1 becomes 0, and 0 stays 0 instead of turning into
    // 255.
    if (const uint8_t n = load(c.rdram, c.p, ps::item_count); n > 0) store(c.rdram, c.p, ps::item_count, n - 1);
}

// carry_item counts at the pick-up, carry_creature once the throw has started.
void count_throw(const ContextCall& c) {
    store(c.rdram, c.p, ps::shots_fired, load(c.rdram, c.p, ps::shots_fired) + 1);
}

// One byte serves both carrying kinds. An item goes from 1 (picked up) to 2 (held), 3 (waiting to
// throw) and 4 (thrown); a creature goes from 5 through 6 and 7 back to 0.
uint8_t carry_state(const ContextCall& c) { return load(c.rdram, c.p, ps::carry_state); }
void set_carry_state(const ContextCall& c, uint8_t v) { store(c.rdram, c.p, ps::carry_state, v); }
bool c_down_held(const ContextCall& c) { return read_u32(c.rdram, pcd::pad_held_entry) & button_c_down; }

// Once standing with the pick-up over, the throw starts and the kind ends;
// false while it has to wait.
bool start_throw(ContextCall& c, uint16_t pick_up, uint16_t throw_anim, uint8_t next_state, uint8_t phase) {
    // Returning before anything is changed lets the caller stay in its state and simply try again
    // on the next call.
    if (!c.standing() || c.playing() == pick_up) return false;
    c.lock(lock_held);
    set_carry_state(c, next_state);
    c.anim = throw_anim;
    c.set_active_kind(0);
    c.set_phase(phase);
    // The item leaves the count as the throw animation starts, not when it ends.
    one_item_fewer(c);
    return true;
}

KindEnd conversation(ContextCall& c) {
    uint8_t* rdram = c.rdram;
    constexpr uint16_t opening = 300, talking = 302, answering = 322, last_word = 856;
    constexpr uint8_t marked_talk = 66;
    c.handled = true;
    // Set ahead of the branches, so the ones that choose no animation leave the current one
    // playing.
    c.anim = keep_anim;
    if (c.active_kind() != 26) {
        // The talk opens only on B while standing; until then each call ends here with nothing
        // changed.
        if (!c.b_standing()) return KindEnd::exit;
        c.locks(lock_held, lock_held, lock_held);
        store(rdram, c.r, cr::speed, 0.0f);
        c.anim = opening;
        c.set_active_kind(26);
        fn::talk_dialogue_open(rdram, c.ctx, 0u);
    } else if (c.hit) {
        close_dialogue(c);
    } else if (dialogue_idle(c)) {
        // Only the marked talk clears active_kind here; after other talks it stays 26 and the
        // talking animation is chosen.
        if (const uint8_t kind = read_u8(rdram, talk_data::talk_kind); kind == marked_talk) {
            c.set_active_kind(0);
            c.anim = last_word;
            // One bit per talk kind, eight to a byte: kind 66 sets bit 2 (0x04) of byte 8.
            const vaddr byte = talk_data::done_bits + kind / 8;
            write_u8(rdram, byte, read_u8(rdram, byte) | (1u << (kind % 8)));
        } else {
            c.anim = talking;
        }
        store(rdram, c.r, cr::landing_marker, lock_held);
        store(rdram, c.r, cr::landing_stance, lock_held);
    } else if (c.playing() != opening) {
        // The pad words are two bytes per port, so slot 1 reads at offset 2.
        const uint32_t slot = read_u8(rdram, character_data::current_slot);
        const bool a = read_u16(rdram, pcd::pad_pressed_by_port + 2 * slot) & button_a;
        // A line still being spoken holds the answer back while the box waits for speech.
        const bool waits = (read_u32(rdram, talk_data::message) & 0x20) && call_word(c, fn::voice_stream_get_state.address) != 0;
        if (a && !waits) c.anim = answering;
    }
    return KindEnd::exit;
}

// Kind 42: the player idles in conversation, glancing about now and then.
KindEnd idle_conversation(ContextCall& c) {
    uint8_t* rdram = c.rdram;
    c.handled = true;
    c.anim = keep_anim;
    if (c.active_kind() != 42) {
        // Unlike kind 26 this needs no button, only a standing player with neither a knock nor a
        // jump lock.
        if (!c.standing() || load(rdram, c.r, cr::keep_knock) != 0 || load(rdram, c.r, cr::jump_lock) != 0)
            return KindEnd::exit;
        c.locks(lock_held, lock_held, lock_held);
        store(rdram, c.r, cr::speed, 0.0f);
        c.set_active_kind(42);
        c.anim = 623;
        store(rdram, c.r, cr::look_texture_mode, 6);
        store(rdram, c.r, cr::look_time, 100);
        // During this kind spawn_kind holds the ticks waited since the last glance, and
        // look_offsets[0] is 1 while a glance is showing. Both start at 0.
        store(rdram, c.r, cr::spawn_kind, 0);
        store(rdram, c.r, cr::look_offsets[0], 0);
        fn::talk_dialogue_open(rdram, c.ctx, 1u);
        return KindEnd::exit;
    }
    if (c.hit) {
        close_dialogue(c);
        return KindEnd::exit;
    }
    if (dialogue_idle(c)) {
        c.set_active_kind(0);
        store(rdram, c.r, cr::landing_marker, lock_held);
        fn::char_reset_expression(rdram, c.ctx, into(c.r));
        store(rdram, c.r, cr::landing_stance, 0);
        return KindEnd::exit;
    }
    // Refilled on every call, so it cannot run down while the conversation lasts.
    store(rdram, c.r, cr::look_time, 100);
    if (load(rdram, c.r, cr::look_offsets[0]) == 0) {
        const uint16_t waited = static_cast<uint16_t>(load(rdram, c.r, cr::spawn_kind) + read_u32(rdram, character_frame::frame_ticks));
        store(rdram, c.r, cr::spawn_kind, waited);
        // The limit is drawn afresh on each call, from 180 to 299. A wait of 180 ticks never
        // triggers a glance, 181 does so only on the lowest draw, and 300 always does.
        if (waited > 180 + c.random() % 120) {
            // The table has two entries of four bytes and the expression is the last byte of each,
            // at offset 3 or 7.
            const uint8_t expression = read_u8(rdram, cd::idle_expressions + 4 * (c.random() & 1) + 3);
            fn::char_set_expression(rdram, c.ctx, into(c.r), uint32_t{expression}, 1u, 420 + c.random() % 180, 0u);
            store(rdram, c.r, cr::spawn_kind, 0);
            store(rdram, c.r, cr::look_offsets[0], 1);
        }
    }
    // The glance is over once the expression is back at its base; clearing the mark lets the wait
    // start again.
    if (load(rdram, c.r, cr::look_offsets[0]) != 0 &&
        load(rdram, c.r, cr::expression) == load(rdram, c.r, cr::base_expression))
        store(rdram, c.r, cr::look_offsets[0], 0);
    c.locks(10, 10, 10);
    return KindEnd::exit;
}

// The engine sound of the carrier that keeps running after Z is let go.
void drive_idle_sound(const ContextCall& c) {
    // Picks one of the sounds 1560 to 1562. Its callback address is also what drive_carrier
    // searches for to tell whether such a sound is already playing.
    c.sound_here(1560 + c.random() % 3, 32000, 500, 200, fn::sound_cb_delayed_one_shot.address, 30, 0, 0x300);
}

void stop_carrier_sounds(const ContextCall& c, vaddr carrier) {
    fn::sound_stop_character_effect(c.rdram, c.ctx, into(carrier));
    fn::sound_stop_character_voice(c.rdram, c.ctx, into(carrier));
}

// Kind 27: Z drives the character carrying the player, B makes it stop.
KindEnd drive_carrier(ContextCall& c) {
    uint8_t* rdram = c.rdram;
    c.anim = keep_anim;
    c.set_active_kind(27);
    c.set_weapon_hold(20);
    const uint8_t owner = load(rdram, c.r, cr::owner);
    const bool multiplayer = read_u8(rdram, character_frame::multiplayer_active) != 0;
    // A hit ends the kind, except in multiplayer when nobody carries the player.
    if (!(multiplayer && owner == 0)) c.keep_on_hit = false;
    // Without a carrier there is nothing to drive.
    if (c.cooldown() != 0 || owner == 0 || owner > character_data::slot_count) return KindEnd::exit;
    // owner is one above the slot number, so 1 means slot 0.
    const vaddr carrier = character_of_slot(owner - 1u);
    struct Keys {
        uint8_t go, quit, time_out;
        uint16_t go_anim;
        uint8_t restart;
    };
    // The carrier's type chooses its keys. A restart of 0 means there is none, and the tests on it
    // below switch off the room-start handling.
    const Keys k = load(rdram, carrier, cr::type) == 35 ? Keys{13, 16, 21, 10, 12} : Keys{4, 11, 12, 1, 0};
    const bool room_start = read_u8(rdram, cd::room_start_frames) != 0;
    uint8_t next = 0;
    const auto set_key = [&](uint8_t key) {
        store(rdram, carrier, cr::default_key, key);
        store(rdram, carrier, cr::move_script, 0);
    };
    if (c.pad_z()) {
        // Done only when the key changes; otherwise the sounds would be cut and the key restarted
        // on every call with Z held. A shot_count of 1 records that the carrier was set going.
        if (load(rdram, carrier, cr::default_key) != k.go) {
            stop_carrier_sounds(c, carrier);
            set_key(k.go);
            store(rdram, c.p, ps::shot_count, 1);
        }
        if (load(rdram, carrier, cr::anim_id) != k.go_anim || (room_start && k.restart != 0)) {
            fn::shake_object_spawn(rdram, c.ctx, ptr(carrier), ptr(c.r), 0u,
                                   uint32_t{load(rdram, carrier, cr::anim_id)});
            fn::sound_stop_character_effect(rdram, c.ctx, into(carrier));
            if (load(rdram, c.r, cr::type) == 128 && (c.random() & 3) == 0) {
                const uint32_t id = U32(fn::sound_random_id(rdram, c.ctx, 1404u, 6u));
                c.sound_here(id, 0x7FFF, 1000, 500, fn::sound_owner_character_set.address, c.r, cd::drive_sound_block);
            }
        }
        const uint32_t ticks = read_u32(rdram, character_frame::frame_ticks);
        // Time runs only while Z is held. At 2 ticks a call, 5 left becomes 3, then 1, and the
        // third call brings the time-out key.
        if (const int16_t left = load(rdram, c.p, ps::kind_timer); static_cast<int32_t>(ticks) < left) {
            store(rdram, c.p, ps::kind_timer, left - ticks);
        } else {
            next = k.time_out;
            fn::sound_stop_character_voice(rdram, c.ctx, into(carrier));
        }
    } else if (room_start && k.restart != 0 && load(rdram, carrier, cr::default_key) != k.restart) {
        set_key(k.restart);
    } else if (load(rdram, c.p, ps::shot_count) == 1) {
        // Clearing the mark makes this run once per release, and the search keeps a second engine
        // sound from starting over one still playing.
        store(rdram, c.p, ps::shot_count, 0);
        const uint32_t playing = U32(fn::sound_positional_find(rdram, c.ctx, fn::sound_cb_delayed_one_shot.address, 0xFFFFFFFFu,
                                                               0xFFFFFFFFu));
        if (playing == 0xFFFFFFFFu) drive_idle_sound(c);
    }
    // Tested after the driving code, so B wins over a time-out in the same call.
    if (c.b()) {
        next = k.quit;
        stop_carrier_sounds(c, carrier);
    }
    if (next != 0) {
        // Every stop refills the driving time. The cooldown makes the following calls return early
        // until it is over, so the new key is not overwritten at once.
        store(rdram, c.p, ps::kind_timer, 600);
        c.set_cooldown(150);
        drive_idle_sound(c);
        set_key(next);
    }
    return KindEnd::exit;
}

// Kind 38: an item picked up elsewhere is held while C-down is, then thrown.
KindEnd carry_item(ContextCall& c) {
    uint8_t* rdram = c.rdram;
    const uint8_t type = load(rdram, c.r, cr::type);
    const bool small = type == 117 || type == 177;
    const uint16_t pick_up = small ? 374 : 373, throw_anim = small ? 363 : 364;
    const uint32_t set = small ? 100 : 44, placement = small ? 17 : 18;
    if (c.hit) {
        // State 4 is tested too because start_throw has already cleared active_kind by then.
        if (c.active_kind() == 38 || carry_state(c) == 4) {
            const bool holding = fn::char_find_attachment(rdram, c.ctx, ptr(c.r), set, 0u) != 0;
            if (holding || carry_state(c) == 4) {
                // The item falls where the player was hit.
                c.detach(set);
                // The spawn call is given no placement, so this word has to be written first:
                // 0x10011 for the small types, 0x10012 for the others.
                write_u32(rdram, character_frame::current_command_word, 0x10000 | placement);
                fn::char_spawn_from_command(rdram, c.ctx, 0);
                one_item_fewer(c);
            }
            set_carry_state(c, 0);
            c.set_phase(0);
        }
        return KindEnd::exit;
    }
    c.aim_steer(button_r);
    switch (carry_state(c)) {
    case 1:
        if (c.active_kind() == 38) break;
        c.set_active_kind(38);
        c.set_phase(1);
        c.locks(30, 30, 30);
        set_carry_state(c, 2);
        c.anim = pick_up;
        // The longest hold, in ticks. At 2 ticks a call it runs out on the 120th call in state 2.
        store(rdram, c.p, ps::carry_timer, 240);
        count_throw(c);
        break;
    case 2: {
        // Letting go moves on to the throw, unless bit 0x10 of idle_flags is set. If the timer
        // also runs out in this call, the state 0 written below replaces the 3 and the item is
        // dropped.
        if (!c_down_held(c) && !(load(rdram, c.r, cr::idle_flags) & 0x10)) set_carry_state(c, 3);
        const uint32_t ticks = read_u32(rdram, character_frame::frame_ticks);
        if (const uint16_t left = load(rdram, c.p, ps::carry_timer); ticks < left) {
            store(rdram, c.p, ps::carry_timer, left - ticks);
        } else {
            set_carry_state(c, 0);
            c.set_active_kind(0);
            store(rdram, c.r, cr::hit_immunity, 0);
            fn::player_drop_held_item(rdram, c.ctx, ptr(c.r));
        }
        break;
    }
    case 3: start_throw(c, pick_up, throw_anim, 4, 3); break;
    default: break;
    }
    return KindEnd::exit;
}

// Kind 58: a creature held in the hands and thrown; the longer it was held
// (its +0x2E4 counting down from 240), the faster it flies.
KindEnd carry_creature(ContextCall& c) {
    uint8_t* rdram = c.rdram;
    constexpr uint16_t pick_up = 505, throw_anim = 508;
    // Room 63 has its own creature type. The lookup and the attach call must agree on it: 137 goes
    // with 134, and 186 with 159.
    const uint32_t creature = read_s32(rdram, control_data::current_room) == 63 ? 186 : 137;
    const auto carried = [&] {
        return U32(fn::char_find_carried_of_type(rdram, c.ctx, ptr(c.r), creature));
    };
    if (c.hit) {
        if (c.active_kind() == 58) {
            // The creature is looked up by type each time, as no address is kept between calls.
            // Without an owner or speed, and with gravity on, it drops from where it was held.
            if (const vaddr held = carried(); held != 0) {
                store(rdram, held, cr::owner, 0);
                store(rdram, held, cr::gravity, 4.0f);
                store(rdram, held, cr::speed_y, 0.0f);
                store(rdram, held, cr::speed, 0.0f);
            }
            set_carry_state(c, 0);
            c.set_active_kind(0);
            c.set_phase(0);
        }
        return KindEnd::exit;
    }
    c.aim_steer(button_r);
    switch (carry_state(c)) {
    case 5: {
        if (c.active_kind() == 58) break;
        const vaddr held = U32(fn::char_attach(rdram, c.ctx, into(c.r), creature == 137 ? 134u : 159u, 1.0f, 0u));
        // An address that cannot hold a whole character means nothing was attached, so the state
        // is reset before any lock or animation is set.
        if (!in_ram(held, cr::size)) {
            set_carry_state(c, 0);
            break;
        }
        c.set_active_kind(58);
        c.set_phase(1);
        c.anim = pick_up;
        c.locks(30, lock_held, lock_held);
        set_carry_state(c, 6);
        store(rdram, held, cr::hit_immunity, 255);
        fn::char_set_scale(rdram, c.ctx, into(held), 1.0f, 1.0f);
        store(rdram, held, cr::held, 240);
        store(rdram, held, cr::tether, 240);
        // Stored as the slot number plus one, the same form as the owner byte in drive_carrier.
        store(rdram, held, cr::target, read_u8(rdram, character_data::current_slot) + 1);
        store(rdram, held, cr::flags, 0x00401807);
        fn::char_set_animation(rdram, c.ctx, into(held), 2u, 0.0f, 0.0f, 0.0f, 0.0f, 0u);
        fn::handler_effect_pair_wrap(rdram, c.ctx, ptr(held));
        break;
    }
    case 6:
        if (!c_down_held(c)) set_carry_state(c, 7);
        break;
    case 7: {
        // While the player is not standing or the pick-up still plays, the state stays 7 and the
        // throw is tried again.
        if (!start_throw(c, pick_up, throw_anim, 0, 0)) break;
        count_throw(c);
        const vaddr held = carried();
        // The throw animation and the counts are already under way here, so if the creature is
        // gone the player just throws empty-handed.
        if (held == 0) break;
        // held falls from 240, so a throw at once flies at 40, one with 120 left at 145, and one
        // at 0 reaches the full 250.
        const float speed =
            static_cast<float>(240 - static_cast<int32_t>(load(rdram, held, cr::held))) * 210.0f / 240.0f + 40.0f;
        store(rdram, held, cr::owner, 0);
        uint32_t angle = 0x1555;  // 30 degrees up
        // When aiming, the pitch replaces the fixed angle: a pitch of 30 throws level and smaller
        // values throw higher. The casts keep a negative angle as its 16-bit wrapped form, so -1
        // becomes 0xFFFF.
        if (load(rdram, c.p, ps::aim_look) != 0)
            angle = static_cast<uint16_t>(static_cast<int16_t>(
                trunc_w_s((30.0f - load(rdram, c.p, ps::aim_pitch)) * c.rodata(cd::throw_pitch_units))));
        StackFrame frame(c.rdram, c.ctx, 0x20);
        // The vector routine writes through addresses, so its three results need room on the
        // game's stack; only the first two are used.
        const vaddr forward = frame.at(0x10), down = frame.at(0x14), third = frame.at(0x18);
        fn::vec_from_yaw16_pitch(rdram, c.ctx, angle, speed, 0.0f, into(forward), into(down), into(third));
        // The result counts downwards while speed_y counts upwards, hence the minus sign.
        store(rdram, held, cr::speed_y, -read_f32(rdram, down));
        store(rdram, held, cr::gravity, 4.0f);
        store(rdram, held, cr::speed, read_f32(rdram, forward));
        // The difference wraps at 16 bits like any yaw. Both yaw and heading get it, so the
        // creature faces the way it flies.
        const uint16_t yaw = static_cast<uint16_t>(load(rdram, c.r, cr::yaw) - load(rdram, c.p, ps::aim_turn));
        store(rdram, held, cr::yaw, yaw);
        store(rdram, held, cr::heading, yaw);
        break;
    }
    default: break;
    }
    return KindEnd::exit;
}

} // namespace

// The handlers are local to this namespace block, so a new kind can be reached only through a case
// here; other kinds get nullptr.
KindHandler carry_kind_handler(uint8_t kind) {
    switch (kind) {
    case 26: return conversation;
    case 27: return drive_carrier;
    case 38: return carry_item;
    case 42: return idle_conversation;
    case 58: return carry_creature;
    default: return nullptr;
    }
}

} // namespace game::context

// Player character handlers. The idle tables and the two floats are game
// data; the hit, life and animation services are the character core's.
#include "game/char_behaviours/player_handlers.h"

#include "game/char_behaviours/sound_cues.h"
#include "game/kit.h"
#include "game/characters/idle_actions.h"
#include "game/characters/player_life.h"
#include "handler_kit.h"

namespace game {

using namespace handler_kit;
using namespace player_handlers;

namespace {

constexpr uint32_t fidget_room = 0x29;
constexpr uint32_t special_idle_sound = 0xFF020144;  // chance 255, two alternatives, id 0x144
constexpr uint16_t b_button = 0x4000;
// Bounds the write to the pressed-button words, which take two bytes per pad.
constexpr uint32_t pad_slots = 4;
// Nine bytes of progress bits, so the valid numbers are 0 to 71.
constexpr uint32_t progress_bit_count = 9 * 8;

void hit(uint8_t* rdram, recomp_context* ctx) { fn::func_1507F640(rdram, ctx); }

// Shared by the idle restart, two of the hit handlers and the climb down, which therefore all
// clear the lock and the parameter together.
void release(uint8_t* rdram, vaddr c) {
    store(rdram, c, chr::control_lock, 0);
    store(rdram, c, chr::spawn_param, 0);
}

} // namespace

// Draws an index from 0 to n - 1, so n must not exceed the length of either idle table. Zero is
// refused because it would divide by zero; callers here pass 8 or 2.
RECOMP_FUNC void player_idle_pick(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4);
    const vaddr c = current(rdram);
    const vaddr p = player_state_of(rdram, c);
    if (p == 0 || n == 0) return;
    uint32_t r = fn::rand_u32(rdram, ctx) % n;
    if (load(rdram, p, ps::idle_set) != 0) {
        // In this room entry 7 of the second table is replaced by entry 0, which then comes up for
        // two of the eight draws. A call with n = 2 never reaches it.
        if (read_u32(rdram, current_room) == fidget_room && r == 7) r = 0;
        store(rdram, p, ps::idle_anim, read_u8(rdram, idle_table_second + r));
    } else {
        store(rdram, p, ps::idle_anim, read_u8(rdram, idle_table + r));
    }
    if (load(rdram, p, ps::idle_anim) != special_idle) return;
    // Set before the cue call below, which is given no sound id of its own.
    set_word(rdram, special_idle_sound);
    // Gives 2, 3 or 4 repeats, which player_idle_next counts down.
    store(rdram, p, ps::idle_repeat, fn::rand_u32(rdram, ctx) % 3 + 2);
    fn::char_effect_cue_300_1800(rdram, ctx, 0);
    // Multiplies the present speed instead of setting one, so the factor applies again whenever
    // the special idle is picked.
    store(rdram, c, cr::speed, load(rdram, c, cr::speed) * read_f32(rdram, special_idle_speed));
}

RECOMP_FUNC void player_idle_next(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const vaddr p = player_state_of(rdram, c);
    if (p == 0) return;
    // Drawn before the water test, so the random sequence advances even when the value goes
    // unused.
    uint32_t r = fn::rand_u32(rdram, ctx) & 0xFF;
    const float water = load(rdram, c, cr::water_y);
    // One particular height marks the absence of water and must be ruled out first, or it would be
    // compared as a real surface.
    if (water != read_f32(rdram, no_water) && load(rdram, c, cr::pos[1]) < water) {
        store(rdram, p, ps::idle_anim, underwater_idle);
        return;
    }
    if (load(rdram, c, cr::anim_id) == special_idle) {
        const uint8_t repeat = load(rdram, p, ps::idle_repeat);
        // While repeats remain, 255 blocks a new pick; at 0, r = 0 forces one. With a count of 2,
        // two calls keep the special idle and the third picks again.
        if (repeat == 0) {
            r = 0;
        } else {
            store(rdram, p, ps::idle_repeat, repeat - 1);
            r = 255;
        }
    }
    // Values 0 to 127 pass, so outside the special idle about half the calls pick anew and the
    // rest leave the idle as it is.
    if (r < 128) fn::player_idle_pick(rdram, ctx, 8u);
}

RECOMP_FUNC void player_idle_restart(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    if (player_state_of(rdram, c) == 0) return;
    release(rdram, c);
    // Passing 2 limits the choice to the first two entries of the table.
    fn::player_idle_pick(rdram, ctx, 2u);
}

RECOMP_FUNC void player_hit_release(uint8_t* rdram, recomp_context* ctx) {
    // The lock is released before the hit service runs, so anything the service stores in those
    // fields stays.
    release(rdram, current(rdram));
    hit(rdram, ctx);
}

RECOMP_FUNC void player_hit_release_unarmed(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const vaddr p = player_state_of(rdram, c);
    // Without a player state the hit is skipped as well, whereas player_hit_release needs no
    // state.
    if (p == 0) return;
    store(rdram, p, ps::held_weapon, 0);
    release(rdram, c);
    hit(rdram, ctx);
}

// Unlike the other two hit handlers, this one leaves the control lock and spawn parameter alone,
// and the hit runs whether or not there is a player state.
RECOMP_FUNC void player_hit_release_trigger(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t s = slot(rdram);
    // Adds a B press to the pad word of this slot and keeps the other buttons; slot 2 uses the
    // word at offset 4.
    if (s < pad_slots) write_u16(rdram, pad_pressed + 2 * s, read_u16(rdram, pad_pressed + 2 * s) | b_button);
    const vaddr p = player_state_of(rdram, current(rdram));
    if (p != 0) {
        store(rdram, p, ps::held_weapon, 0);
        const uint32_t bit = read_u8(rdram, progress_bit_number);
        if (bit < progress_bit_count) {
            // Bit number 19 lands in byte 2 as mask 0x08. Numbers of 72 or more are stopped above,
            // so nothing past the nine bytes is written.
            write_u8(rdram, progress_bits + bit / 8, read_u8(rdram, progress_bits + bit / 8) | (1u << (bit & 7)));
        }
    }
    hit(rdram, ctx);
}

RECOMP_FUNC void current_player_lose_life(uint8_t* rdram, recomp_context* ctx) {
    fn::player_lose_life(rdram, ctx, slot_of_character(current(rdram)));
}

RECOMP_FUNC void player_lose_life_checked(uint8_t* rdram, recomp_context* ctx) {
    // Only the value 1 blocks the loss of a life; current_player_lose_life has no such test.
    if (read_u8(rdram, behaviour_frame::cutscene_flag) == 1) return;
    fn::player_lose_life(rdram, ctx, slot(rdram));
}

RECOMP_FUNC void player_ledge_climb_up(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const vaddr p = player_state_of(rdram, c);
    if (p == 0) return;
    // Out of water the fall starts afresh with gravity 5 and no vertical speed; in water both keep
    // their values.
    if (load(rdram, c, cr::water) == 0) {
        store(rdram, c, cr::gravity, 5.0f);
        store(rdram, c, chr::vel_y, 0.0f);
    }
    store(rdram, c, cr::pos[1], load(rdram, c, cr::pos[1]) + 70.0f);
    store(rdram, c, cr::ledge_state, 0);
    store(rdram, c, chr::control_lock, 0);
    // The whole command word is a signed distance along the yaw, so 0xFFFFFFE2 means -30. It is
    // worked out before the animation is set and added to x and z afterwards.
    const Vec3 d = yaw_vector(rdram, ctx, load(rdram, c, chr::yaw), static_cast<float>(static_cast<int32_t>(word(rdram))), 0.0f);
    set_animation(rdram, ctx, c, 0x0F, 1.0f, 0.0f);
    store(rdram, c, cr::pos[0], load(rdram, c, cr::pos[0]) + d.x);
    store(rdram, c, cr::pos[2], load(rdram, c, cr::pos[2]) + d.z);
    store(rdram, c, chr::state_bits, load(rdram, c, chr::state_bits) | 0x02);
    store(rdram, c, chr::height_above_floor, 0.0f);
    // Only the lock is cleared above, not through release, because this parameter is set to 20
    // here rather than 0.
    store(rdram, c, chr::spawn_param, 20);
    store(rdram, p, ps::ledge_44, 12);
    store(rdram, p, ps::ledge_54, 10);
}

RECOMP_FUNC void player_ledge_climb_down(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const vaddr p = player_state_of(rdram, c);
    if (p == 0) return;
    store(rdram, c, cr::pos[1], load(rdram, c, cr::pos[1]) - 80.0f);
    set_animation(rdram, ctx, c, 0x297, 1.0f, 0.0f);
    // Clears just bit 0x20; the other state bits stay.
    store(rdram, c, chr::state_bits, load(rdram, c, chr::state_bits) & ~0x20);
    release(rdram, c);
    store(rdram, p, ps::ledge_97, 0);
    store(rdram, p, ps::ledge_44, 12);
}

// Sets launch_state to 1, the same field player_launch_from_current writes; player_action_end
// returns it to 0. State bit 0x10, also set here, is not cleared there.
RECOMP_FUNC void player_action_begin(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    const vaddr p = player_state_of(rdram, c);
    if (p == 0) return;
    store(rdram, c, chr::spawn_param, word(rdram) & 0xFF);
    store(rdram, c, chr::state_bits, load(rdram, c, chr::state_bits) | 0x10);
    store(rdram, p, ps::launch_state, 1);
}

RECOMP_FUNC void player_action_end(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    const vaddr p = player_state_of(rdram, c);
    if (p == 0) return;
    store(rdram, c, cr::landing_state, 5);
    store(rdram, p, ps::launch_state, 0);
}

RECOMP_FUNC void player_weapon_mode_set(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    const uint32_t w = word(rdram);
    const vaddr p = player_state_of(rdram, c);
    if (p != 0) store(rdram, p, ps::weapon_mode, w & 0x7F);
    // Tests the whole word, not the stored seven bits: 0x80 stores mode 0 but leaves the yaw,
    // while 0 also turns the character back to its base yaw, even without a player state.
    if (w == 0) store(rdram, c, chr::yaw, load(rdram, c, chr::yaw_base));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(player_idle_pick, 0x1506B634, 0),
    GAME_FUNC(player_idle_next, 0x1506B740, 0),
    GAME_FUNC(player_idle_restart, 0x1506B7F4, 0),
    GAME_FUNC(player_hit_release, 0x1506B82C, 0),
    GAME_FUNC(player_hit_release_unarmed, 0x1506B8B4, 0),
    GAME_FUNC(player_hit_release_trigger, 0x1506B9C0, 0),
    GAME_FUNC(current_player_lose_life, 0x1506B370, 0),
    GAME_FUNC(player_lose_life_checked, 0x1506D538, 0),
    GAME_FUNC(player_ledge_climb_up, 0x1506D74C, 0),
    GAME_FUNC(player_ledge_climb_down, 0x1506D898, 0),
    GAME_FUNC(player_action_begin, 0x1506ED0C, 0),
    GAME_FUNC(player_action_end, 0x1506ED68, 0),
    GAME_FUNC(player_weapon_mode_set, 0x1506DD6C, 0),
};
} // namespace

extern const FunctionTable player_handler_functions = functions;

} // namespace game

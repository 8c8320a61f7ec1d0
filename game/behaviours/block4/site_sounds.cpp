// Framed character sounds and the site timers. The main sound is a
// positional slot that the manager starts; its callback keeps the slot on
// the character, takes the id the manager is about to start and holds it
// back while the wind-up plays, then gives it back, and plays the wind-down
// once the main sound's voice has ended. Callback word 1 carries the state:
// the wind-up countdown in the low bits, the held id in the high half.
#include "game/behaviours/block4/site_sounds.h"

#include "game/audio/positioned_sounds.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/tables.h"
#include "game/audio/character_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/characters/character_services.h"

namespace game {

namespace {

namespace st = site_timer_data;
namespace ps = audio::positioned_sound;
namespace cr = character_record;

// Ticks that passed in this frame, the amount taken off each countdown.
constexpr vaddr frame_ticks = 0x800BE9E4;
constexpr uint32_t loop_flags = 0x100;  // centred pan, not repeated by the manager
constexpr uint32_t slot_dead = 0x80;
constexpr int32_t player_volume = 30000, world_volume = 32700, wind_up_volume = 25000;
constexpr uint32_t loop_far = 0x7FFF, loop_near = 0x7FFE;

// Timers are 16-bit and packed, so slot 3 lies six bytes in. The slot must be below st::count.
vaddr timer_at(uint32_t slot) { return st::timers + 2 * slot; }
uint32_t ticks(uint8_t* rdram) { return read_u32(rdram, frame_ticks); }

// Truncates toward zero and keeps the low 16 bits: -12.7 becomes -12, passed as 0xFFF4.
uint32_t coordinate(uint8_t* rdram, vaddr c, uint32_t i) {
    return U32(trunc_w_s(load(rdram, c, cr::pos[i]))) & 0xFFFF;
}

// Copies the character's present position into the slot. The cast to int16_t brings back the sign
// that coordinate masked off.
void follow(uint8_t* rdram, vaddr slot, vaddr c) {
    store(rdram, slot, ps::x, static_cast<int16_t>(coordinate(rdram, c, 0)));
    store(rdram, slot, ps::y, static_cast<int16_t>(coordinate(rdram, c, 1)));
    store(rdram, slot, ps::z, static_cast<int16_t>(coordinate(rdram, c, 2)));
}

// Clears the dead bit alone and keeps the other flags.
void clear_dead(uint8_t* rdram, vaddr slot) { store(rdram, slot, ps::flags, load(rdram, slot, ps::flags) & ~slot_dead); }

// The manager is about to start the main id: it waits in word 1's high half
// while the wind-up plays on the character.
void hold_back(uint8_t* rdram, recomp_context* ctx, const audio::OwnerCells& c, vaddr character, int32_t volume,
               uint32_t near, uint32_t far) {
    const uint32_t id = read_u16(rdram, c.id);
    // The id goes above the countdown, which stays as it is: id 0x0123 with 30 ticks left gives
    // 0x0123001E. It must be saved before the two stores below erase it.
    store(rdram, c.slot, ps::data1, id << 16 | (load(rdram, c.slot, ps::data1) & 0xFFFF));
    // Both the slot's copy and the manager's cell are zeroed. The zero cell is also how the next
    // frame's callback knows that the id is already held and the countdown may run.
    store(rdram, c.slot, ps::id, uint16_t{0});
    write_u16(rdram, c.id, 0);
    fn::sound_play_character_effect(rdram, ctx, st::wind_up_sound, into(character), U32(volume), near, far);
}

// The held id given back to the manager.
void release(uint8_t* rdram, const audio::OwnerCells& c) {
    // Takes the id from the high half of word 1, so callers must release before they clear that
    // word.
    const uint16_t id = static_cast<uint16_t>(S32(load(rdram, c.slot, ps::data1)) >> 16);
    write_u16(rdram, c.id, id);
    store(rdram, c.slot, ps::id, id);
}

uint32_t near_of(uint8_t* rdram, vaddr slot) { return U32(static_cast<int32_t>(load(rdram, slot, ps::near))); }
uint32_t far_of(uint8_t* rdram, vaddr slot) { return load(rdram, slot, ps::far); }

} // namespace

RECOMP_FUNC void site_timers_tick(uint8_t* rdram, recomp_context* ctx) {
    (void)ctx;
    const uint32_t t = ticks(rdram);
    for (uint32_t i = 0; i < st::count; i++) {
        const uint16_t timer = read_u16(rdram, timer_at(i));
        // Stops at zero instead of wrapping: with 8 ticks passed, a timer of 5 becomes 0 and one
        // of 100 becomes 92.
        if (timer != 0) write_u16(rdram, timer_at(i), t < timer ? static_cast<uint16_t>(timer - t) : 0);
    }
}

// Passes its argument on, though site_timers_tick uses none; the countdown is the same as from the
// other hooks.
RECOMP_FUNC void site_timers_tick_hook_c(uint8_t* rdram, recomp_context* ctx) {
    fn::site_timers_tick(rdram, ctx, U32(ctx->r4));
}

// Zeroes the whole timer array, two bytes a slot, which ends all running cooldowns at once.
RECOMP_FUNC void effect_block_clear_b(uint8_t* rdram, recomp_context* ctx) {
    fn::bzero(rdram, ctx, into(timer_at(0)), S32(2 * st::count));
}

// Returns 0, the value with which the loop callbacks keep their slot.
RECOMP_FUNC void sound_noop_callback(uint8_t*, recomp_context* ctx) { ctx->r2 = 0; }

// Starts a character's main sound unless its slot is cooling down, the character is missing, or it
// already has an active effect sound. These early returns leave the timer alone, so a refused
// request costs no cooldown.
RECOMP_FUNC void char_sound_loop_effect(uint8_t* rdram, recomp_context* ctx) {
    uint32_t id = U32(ctx->r4);
    const uint32_t placement = U32(ctx->r5), variants = U32(ctx->r6), slot = U32(ctx->r7);
    const uint32_t mode = arg_word(rdram, ctx, 4);
    // Scripts pass slots 0..3; another slot would address past the timers.
    if (slot >= st::count) return;
    // uncooled_sound ignores a running timer, yet it still sets the cooldown when it starts.
    if (read_u16(rdram, timer_at(slot)) != 0 && id != st::uncooled_sound) return;
    const vaddr c = U32(fn::char_by_placement_index(rdram, ctx, placement));
    if (c == 0) return;
    if (fn::sound_character_effect_active(rdram, ctx, into(c)) != 0) return;
    if (variants != 0) {
        // With a mode, ids come in pairs, so a pick steps by two: base 100 and pick 2 give 104,
        // and 102 without a mode. The world branch then adds one to reach the pair's second id,
        // 105.
        const uint32_t pick = draw_u32(rdram, ctx) % variants;
        id += mode != 0 ? 2 * pick : pick;
    }
    const uint32_t x = coordinate(rdram, c, 0), y = coordinate(rdram, c, 1), z = coordinate(rdram, c, 2);
    // A character with a camera gets the player callback and volume, any other the world ones.
    // Each callback reads word 1 in its own layout, so the starting word and the callback must be
    // chosen together.
    if (load(rdram, c, cr::camera) != 0) {
        fn::sound_play_at_position(rdram, ctx, id, x, y, z, U32(player_volume), loop_far, loop_near,
                                   fn::sound_loop_player_callback.address, st::wind_up_ticks, c, loop_flags, 0u);
    } else {
        if (mode != 0) id += 1;
        // Mode 1 lands in bit 15, just above the world form's countdown, so wind_up_ticks has to
        // fit in 15 bits.
        fn::sound_play_at_position(rdram, ctx, id, x, y, z, U32(world_volume), loop_far, loop_near,
                                   fn::sound_loop_world_callback.address, (mode << 15) | st::wind_up_ticks, c,
                                   loop_flags, 0u);
    }
    write_u16(rdram, timer_at(slot), st::cooldown);
}

namespace {

// The player form; the result in v0 is set by the caller, as the routines
// it calls leave theirs there.
bool player_frame(uint8_t* rdram, recomp_context* ctx) {
    const audio::OwnerCells c = audio::owner_cells(rdram, ctx);
    // Word 2 holds the character's address, as given when the sound was started.
    const vaddr character = load(rdram, c.slot, ps::data2);
    follow(rdram, c.slot, character);
    const uint32_t word = load(rdram, c.slot, ps::data1);
    const int16_t countdown = static_cast<int16_t>(word & 0xFFFF);
    if (countdown != 0) {
        // A nonzero id means the manager would start the main sound now. That frame only stores
        // the id and plays the wind-up; the countdown begins on a later frame.
        if (read_u16(rdram, c.id) != 0) {
            hold_back(rdram, ctx, c, character, wind_up_volume, 100, 120);
            return false;
        }
        // The difference is signed so that an overshoot counts as finished: 5 left and 8 ticks
        // passed give -3, which releases the id.
        const int16_t left = static_cast<int16_t>(countdown - static_cast<int32_t>(ticks(rdram)));
        if (left > 0) {
            store(rdram, c.slot, ps::data1, (word & 0xFFFF0000) | static_cast<uint16_t>(left));
            return false;
        }
        release(rdram, c);
        write_u32(rdram, c.volume, U32(load(rdram, c.slot, ps::volume)));
        write_u32(rdram, c.distance, 1);
        // Cleared only after release has read the id from this word. The zero countdown sends
        // later frames to the playing phase below.
        store(rdram, c.slot, ps::data1, 0u);
        return false;
    }
    write_u32(rdram, c.volume, U32(load(rdram, c.slot, ps::volume)));
    write_u32(rdram, c.distance, 1);
    // Past the wind-up, a zero handle means the main voice has ended: the wind-down plays once and
    // the true result gives up the slot.
    const uint16_t handle = load(rdram, c.slot, ps::handle);
    if (handle == 0) {
        fn::sound_play_character_effect(rdram, ctx, st::wind_down_sound, into(character),
                                        U32(load(rdram, c.slot, ps::volume)), near_of(rdram, c.slot),
                                        far_of(rdram, c.slot));
        return true;
    }
    // Makes the main voice the character's effect sound. Whatever else held that place, such as
    // the wind-up, is stopped first; once the handles match, nothing is stopped again.
    const uint16_t effect = load(rdram, character, cr::effect_sound);
    if (effect != handle) {
        fn::sound_stop(rdram, ctx, uint32_t{effect});
        store(rdram, character, cr::effect_sound, handle);
    }
    clear_dead(rdram, c.slot);
    store(rdram, c.slot, ps::data1, word & 0xFFFF0000);
    return false;
}

// The world form: its countdown has 15 bits, bit 15 holds the mode, and the wind-up and wind-down
// volumes are passed negated. Unlike the player form, it leaves the manager's volume and distance
// cells alone.
bool world_frame(uint8_t* rdram, recomp_context* ctx) {
    const audio::OwnerCells c = audio::owner_cells(rdram, ctx);
    const vaddr character = load(rdram, c.slot, ps::data2);
    follow(rdram, c.slot, character);
    const uint32_t word = load(rdram, c.slot, ps::data1);
    const uint32_t countdown = word & 0x7FFF;
    if (countdown != 0) {
        if (read_u16(rdram, c.id) != 0) {
            hold_back(rdram, ctx, c, character, -wind_up_volume, near_of(rdram, c.slot), far_of(rdram, c.slot));
            return false;
        }
        const uint32_t t = ticks(rdram);
        // Strictly less, so the stored countdown is never zero while an id is held: 30 left and 2
        // passed stores 28, but 2 left and 2 passed goes on to release.
        if (t < countdown) {
            store(rdram, c.slot, ps::data1, (word & 0xFFFF8000) | (countdown - t));
            return false;
        }
        release(rdram, c);
        // Drops only the countdown. The id and mode bit stay, so the word is still nonzero when
        // the voice first plays and the setup below can run.
        store(rdram, c.slot, ps::data1, word & 0xFFFF8000);
        return false;
    }
    const uint16_t handle = load(rdram, c.slot, ps::handle);
    if (handle == 0) {
        fn::sound_play_character_effect(rdram, ctx, st::wind_down_sound, into(character), U32(-wind_up_volume),
                                        near_of(rdram, c.slot), far_of(rdram, c.slot));
        return true;
    }
    // Runs on the first frame with a live voice. The parameter is set only when the mode bit is
    // clear, and zeroing the word afterwards keeps this from repeating.
    if (word != 0) {
        if ((word & st::world_mode_bit) == 0) {
            fn::sound_set_param(rdram, ctx, uint32_t{handle}, U32(static_cast<int32_t>(-32768)), 2u);
        }
        store(rdram, c.slot, ps::data1, 0u);
    }
    clear_dead(rdram, c.slot);
    return false;
}

} // namespace

RECOMP_FUNC void sound_loop_player_callback(uint8_t* rdram, recomp_context* ctx) {
    const bool free_slot = player_frame(rdram, ctx);
    ctx->r2 = free_slot ? 1 : 0;
}

RECOMP_FUNC void sound_loop_world_callback(uint8_t* rdram, recomp_context* ctx) {
    const bool free_slot = world_frame(rdram, ctx);
    ctx->r2 = free_slot ? 1 : 0;
}

namespace {
// The last number of an entry is a length in bytes: 0x15103828 plus 232 gives 0x15103910, where
// the player callback's entry begins.
const GameFunction functions[] = {
    GAME_FUNC(site_timers_tick_hook_c, 0x15103690, 36),
    GAME_FUNC(sound_noop_callback, 0x151037DC, 36),
    GAME_FUNC(effect_block_clear_b, 0x15103800, 40),
    GAME_FUNC(site_timers_tick, 0x15103828, 232),
    GAME_FUNC(sound_loop_player_callback, 0x15103910, 400),
    GAME_FUNC(sound_loop_world_callback, 0x15103AA0, 372),
    GAME_FUNC(char_sound_loop_effect, 0x15103C14, 556),
};
} // namespace

extern const FunctionTable block4_site_sound_functions = functions;

} // namespace game

/*
 * Moves characters to another room or entrance behind a fade to black. room_warp_character checks
 * the request, starts the fade and notes room and entrance in the player's slot. room_warp_update
 * then waits for the fade and either asks for the room change or places the character in the
 * current room. It returns while the fade is running, so it has to be called repeatedly for a
 * waiting slot. pending_room holds no_warp while a slot is idle, and the other steps test for that
 * mark.
 */
#include "game/framework/room_warps.h"

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/framework/room_change.h"
#include "game/framework/state_resets.h"
#include "game/player/player_state.h"
#include "game/menus/screen_fades.h"
#include "game/modes/game_modes.h"
#include "game/characters/player_life.h"

namespace game {

using namespace room_warp_data;
namespace cr = character_record;

namespace {

// Fades the slot's view: kind 1 towards black, kind 0 back to the picture.
void fade(uint8_t* rdram, recomp_context* ctx, uint32_t frames, uint32_t kind, uint32_t slot) {
    fn::fade_start(rdram, ctx, 0u, 0u, 0u, frames, kind, slot);
}

} // namespace

// Sets the slots idle and leaves the given entrance in slot 0. The entrance is stored after the
// loop, which zeroes slot 0 as well.
RECOMP_FUNC void warp_slots_reset(uint8_t* rdram, recomp_context* ctx) {
    const auto entrance = static_cast<uint8_t>(ctx->r4);
    for (uint32_t s = 0; s < slots; s++) {
        write_u8(rdram, pending_room + s, static_cast<uint8_t>(no_warp));
        write_u8(rdram, pending_entrance + s, 0);
    }
    write_u8(rdram, pending_entrance, entrance);
}

RECOMP_FUNC void room_warp_cancel(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t s = U32(ctx->r4);
    // The slot number is unsigned, so a negative one fails the same range test. An idle slot
    // returns here and gets no fade.
    if (s >= slots || read_s8(rdram, pending_room + s) == no_warp) return;
    StackFrame frame(rdram, ctx, 32);
    write_u8(rdram, pending_room + s, static_cast<uint8_t>(no_warp));
    // Black at once first, so that the fade-in is a change of kind and is
    // never dropped as a repeat of a fade already running.
    fade(rdram, ctx, 0, 1, s);
    fade(rdram, ctx, fade_in_frames, 0, s);
}

RECOMP_FUNC void room_place_character_now(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    const uint32_t entrance = U32(ctx->r5) & 0xFF;
    StackFrame frame(rdram, ctx, 32);
    fn::player_place_at_entry(rdram, ctx, into(character), entrance, 1u);
    // Clears the flag that room_warp_character sets when the fade begins.
    store(rdram, character, cr::idle_flags, load(rdram, character, cr::idle_flags) & ~warp_flag);
    const vaddr player = load(rdram, character, cr::player_state);
    // The mark is set only once the room entry frame is back at 0, and only for a character that
    // has a player state block.
    if (read_u8(rdram, room_state::room_entry_frame) == 0 && player != 0) store(rdram, player, player_state::hang_mark, placed_mark);
}

RECOMP_FUNC void room_warp_update(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t s = U32(ctx->r4);
    if (s >= slots || read_s8(rdram, pending_room + s) == no_warp) return;
    StackFrame frame(rdram, ctx, 32);
    const vaddr character = character_of_slot(s);
    if (load(rdram, character, cr::life) == 0) {
        write_u8(rdram, pending_room + s, static_cast<uint8_t>(no_warp));
        fade(rdram, ctx, fade_in_frames, 0, s);
    }
    // Holds the move back until the picture is covered; a later call picks it up.
    if (fn::fade_is_done(rdram, ctx, s) == 0) return;
    const int32_t room = read_s8(rdram, pending_room + s);
    // The slot stays pending after the request, so room_warp_character turns down further warps
    // for it until the slot is cleared.
    if (read_s32(rdram, state_data::current_room) != room) {
        fn::func_1501C730(rdram, ctx, 1u, static_cast<uint32_t>(room), 0u, 0u, 0u);
        return;
    }
    // Cancelling clears the room but not the entrance, so the entrance can still be read for the
    // placement.
    fn::room_warp_cancel(rdram, ctx, s);
    fn::room_place_character_now(rdram, ctx, into(character), uint32_t{read_u8(rdram, pending_entrance + s)});
}

// Does nothing for a character with no life left or a player whose stun timer is running.
RECOMP_FUNC void room_warp_character(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    const auto room = static_cast<int32_t>(ctx->r5);
    const auto entrance = static_cast<uint8_t>(ctx->r6);
    if (load(rdram, character, cr::life) == 0) return;
    const vaddr player = load(rdram, character, cr::player_state);
    if (player != 0 && load(rdram, player, player_state::stun_timer) > 0) return;
    StackFrame frame(rdram, ctx, 32);
    // Without a camera there is no view to fade, so the character is placed at once, and only if
    // the target is the current room.
    if (load(rdram, character, cr::camera) == 0) {
        if (room == read_s32(rdram, state_data::current_room))
            fn::room_place_character_now(rdram, ctx, into(character), uint32_t{entrance});
        return;
    }
    const uint32_t s = load(rdram, character, cr::player);
    // The first request wins: a slot that is already waiting keeps its target.
    if (s >= slots || read_s8(rdram, pending_room + s) != no_warp) return;
    fade(rdram, ctx, fade_out_frames, 1, s);
    store(rdram, character, cr::idle_flags, load(rdram, character, cr::idle_flags) | warp_flag);
    // Kept as one byte and read back signed, so the room number has to lie in 0 to 127 to match
    // the current room.
    write_u8(rdram, pending_room + s, static_cast<uint8_t>(room));
    write_u8(rdram, pending_entrance + s, entrance);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(warp_slots_reset, 0x15172C50, 0),
    GAME_FUNC(room_warp_cancel, 0x15172CA8, 0),
    GAME_FUNC(room_place_character_now, 0x15172D28, 0),
    GAME_FUNC(room_warp_update, 0x15172D80, 0),
    GAME_FUNC(room_warp_character, 0x15172E7C, 0),
};
} // namespace

extern const FunctionTable room_warp_functions = functions;

} // namespace game

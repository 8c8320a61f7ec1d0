#pragma once
// Warps of characters to an entrance of a room. A player's warp fades that
// player's view to black; once the fade is over the per-view update either
// asks for the room change or, in the same room, places the character and
// fades the view back in. Other characters are placed at once in the current
// room and are otherwise left alone.
#include "game/kit.h"

namespace game {

namespace room_warp_data {
inline constexpr vaddr pending_room = 0x800DD2B0;      // s8 per player slot; -1 none
inline constexpr vaddr pending_entrance = 0x800DD2C0;  // u8 per player slot
inline constexpr uint32_t slots = 16;
inline constexpr int8_t no_warp = -1;
inline constexpr uint32_t fade_out_frames = 10;
inline constexpr uint32_t fade_in_frames = 50;
inline constexpr uint16_t warp_flag = 0x10;  // CharacterRecord +0x2F8 while a warp is pending
inline constexpr uint8_t placed_mark = 3;    // PlayerState +0x56 after a placement outside a room's first frame
} // namespace room_warp_data

GAME_ROUTINE(warp_slots_reset, 0x15172C50, void(uint8_t entrance));
GAME_ROUTINE(room_warp_cancel, 0x15172CA8, void(uint32_t slot));
GAME_ROUTINE(room_place_character_now, 0x15172D28, void(Out character, uint8_t entrance));
GAME_ROUTINE(room_warp_update, 0x15172D80, void(uint32_t slot));
GAME_ROUTINE(room_warp_character, 0x15172E7C, void(Out character, int32_t room, uint8_t entrance));

} // namespace game

#pragma once
// Launched items and held characters. A launched item is a character record
// of class 4 that the character core then moves; at most five live at once,
// a sixth launch reuses the item in the lowest slot. The handlers here also
// let go of a held character (thrown or dropped), send a placed character
// off along its route, remove the first owned character and flag an owned
// character by its tag.
#include "game/kit.h"

namespace game {

namespace launched_items {
inline constexpr uint32_t item_class = 4;
inline constexpr uint32_t most_items = 5;
inline constexpr vaddr joint_offsets = 0x80099AD8;  // game data: per kind s16 x, y, z, joint
inline constexpr vaddr item_bytes = 0x80099AC4;     // game data: per kind
// Launch flags.
inline constexpr uint32_t no_auto_aim = 0x01, aim_at_player = 0x02, reach_player_height = 0x04,
                          random_spread = 0x08, lead_target = 0x10, keep_target = 0x20;
} // namespace launched_items

// (yaw degrees f12, horizontal speed f14, vertical speed, gravity, spawn
// word, kind, minimum height above the thrower, scale, start point or 0,
// flags, own-block value) -> the new item's record. The thrower is the
// current character.
GAME_ROUTINE(func_1506C460, 0x1506C460, uint32_t(FloatReg a0, FloatReg a1, float a2, float a3, uint32_t spawn_word, uint32_t kind, float w6, float w7, uint32_t given, uint32_t flags, uint32_t own));
// The event handler: launches an item of the kind in the command word.
GAME_ROUTINE(func_1506CE6C, 0x1506CE6C, uint32_t());
GAME_ROUTINE(current_char_send_placed, 0x1506D2E8, void());
GAME_ROUTINE(char_throw_held, 0x1506EA98, void());
GAME_ROUTINE(char_drop_carried, 0x1506EBC0, void());
GAME_ROUTINE(current_char_remove_first_owned, 0x1506DBD4, void());
GAME_ROUTINE(owned_tag_flag_set, 0x1506D958, void());

} // namespace game

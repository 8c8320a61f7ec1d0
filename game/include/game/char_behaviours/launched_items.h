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

// Yaw in degrees; min_height above the thrower (0 none); start: three
// floats, or 0; spawn_word's low byte becomes the spawn parameter. v0 = the
// new item's record. The thrower is the current character.
GAME_ROUTINE(func_1506C460, 0x1506C460, Ptr(FloatReg yaw, FloatReg speed, float vel_y, float gravity, uint32_t spawn_word, uint32_t kind, float min_height, float scale, PtrOrNull start, uint32_t flags, uint32_t own_block));
// The event handler: launches an item of the kind in the command word.
GAME_ROUTINE(func_1506CE6C, 0x1506CE6C, void(uint8_t not_read_a));
GAME_ROUTINE(current_char_send_placed, 0x1506D2E8, void(uint8_t not_read_a));
GAME_ROUTINE(char_throw_held, 0x1506EA98, void(uint8_t not_read_a));
GAME_ROUTINE(char_drop_carried, 0x1506EBC0, void(uint8_t not_read_a));
GAME_ROUTINE(current_char_remove_first_owned, 0x1506DBD4, void());
GAME_ROUTINE(owned_tag_flag_set, 0x1506D958, void(uint8_t not_read_a));

} // namespace game

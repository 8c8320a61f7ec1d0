#pragma once
// Event handlers for player characters: idle fidgets, hit release at the
// end of a reaction, lives, ledge steps and a few PlayerState bytes. A
// character without a PlayerState gets nothing from the handlers that use it.
#include "game/kit.h"

namespace game {

namespace player_handlers {
inline constexpr vaddr idle_table = 0x80099AB4;         // game data: bytes
inline constexpr vaddr idle_table_second = 0x80099ABC;  // game data: bytes
inline constexpr vaddr special_idle_speed = 0x80099C38;  // float, game data
inline constexpr vaddr no_water = 0x80099C3C;            // float, game data
inline constexpr vaddr pad_pressed = 0x800BE720;         // u16 per player slot
inline constexpr vaddr progress_bit_number = 0x800D1940;
inline constexpr vaddr progress_bits = 0x800D2E60;       // 9 bytes
inline constexpr uint16_t special_idle = 0xA7;
inline constexpr uint16_t underwater_idle = 0x2D0;
} // namespace player_handlers

// Picks the next idle fidget among n.
GAME_ROUTINE(player_idle_pick, 0x1506B634, void(uint32_t n));
GAME_ROUTINE(player_idle_next, 0x1506B740, void(uint8_t not_read_a));
GAME_ROUTINE(player_idle_restart, 0x1506B7F4, void(uint8_t not_read_a));
GAME_ROUTINE(player_hit_release, 0x1506B82C, void(uint8_t not_read_a));
GAME_ROUTINE(player_hit_release_unarmed, 0x1506B8B4, void(uint8_t not_read_a));
GAME_ROUTINE(player_hit_release_trigger, 0x1506B9C0, void(uint8_t not_read_a));
GAME_ROUTINE(current_player_lose_life, 0x1506B370, void(uint8_t not_read_a));
GAME_ROUTINE(player_lose_life_checked, 0x1506D538, void(uint8_t not_read_a));
GAME_ROUTINE(player_ledge_climb_up, 0x1506D74C, void(uint8_t not_read_a));
GAME_ROUTINE(player_ledge_climb_down, 0x1506D898, void(uint8_t not_read_a));
GAME_ROUTINE(player_action_begin, 0x1506ED0C, void(uint8_t not_read_a));
GAME_ROUTINE(player_action_end, 0x1506ED68, void(uint8_t not_read_a));
GAME_ROUTINE(player_weapon_mode_set, 0x1506DD6C, void(uint8_t not_read_a));

} // namespace game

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

// (n): picks the next idle fidget among n.
RECOMP_FUNC void player_idle_pick(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void player_idle_next(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void player_idle_restart(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void player_hit_release(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void player_hit_release_unarmed(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void player_hit_release_trigger(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void current_player_lose_life(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void player_lose_life_checked(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void player_ledge_climb_up(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void player_ledge_climb_down(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void player_action_begin(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void player_action_end(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void player_weapon_mode_set(uint8_t* rdram, recomp_context* ctx);

} // namespace game

#pragma once
// The script condition evaluator: a level script's questions about the
// character of a room placement (its fields, its player state, where it is
// against other characters, points, markers, routes and walls) and about the
// game state. One 32-bit answer per question; a few questions take a flag
// once and clear it.
#include "game/kit.h"
#include "game/scripting/level_entity.h"

namespace game {

namespace script_conditions {
inline constexpr uint32_t first_code = 145;
inline constexpr uint32_t last_code = 243;
inline constexpr uint32_t operand_offset = 0x08;   // op1 in the argument block
inline constexpr uint32_t kind_bits = 0xFFFF0FFF;  // clears a character operand's kind
inline constexpr vaddr last_attacker = 0x800E0BB8;    // u8 per slot, bit 7 new
inline constexpr vaddr round_places = 0x800E0AC0;     // s8 per place
inline constexpr vaddr pad_new_buttons = 0x800BE710;  // u16 per controller
inline constexpr vaddr respawn_flag = 0x800D18A9;     // u8, the player death code's
inline constexpr vaddr death_flag = 0x800D18A8;       // u8
inline constexpr vaddr deep_fall_value = 0x8009E43C;  // game data: f32
inline constexpr vaddr route_point_lists = 0x800D2104;   // word: RoutePoint list per placement
inline constexpr vaddr route_point_counts = 0x800D2108;  // word: count byte per placement
inline constexpr vaddr level_entities = 0x800D3098;      // word: 52-byte LevelEntity records
inline constexpr uint32_t route_point_size = 8;          // s16 x, y, z, spare
// Answers for a missing other character or marker.
inline constexpr int32_t far_away = 32000;
inline constexpr int32_t marker_far_away = 30000;
} // namespace script_conditions

// The answer; 0 for a code outside 145..243 or a placement without a character.
GAME_ROUTINE(func_15099C14, 0x15099C14, uint32_t(uint32_t target, uint32_t code, Ptr block));

} // namespace game

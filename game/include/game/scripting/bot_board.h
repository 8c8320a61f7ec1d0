#pragma once
// The bots' board: the shared state of a multiplayer match's computer
// players, kept inside the match script's own data block. Its per-player
// arrays are indexed by character slot (at most 16). Danger spheres that
// effects and scripts register make bots flee; sight links say who sees
// whom; an out human can take over a bot; and bots press buttons and start
// moves through the character command dispatcher.
#include "game/kit.h"

namespace game {

namespace bot_board {
inline constexpr vaddr current = 0x800D23B0;       // word: the board, 0 for none
inline constexpr vaddr bot_level = 0x800E0BD0;     // s8: index of the tables below
inline constexpr vaddr match_record = 0x8008FDD4;  // word: 12 bytes per player from +0x66
inline constexpr vaddr players_out = 0x800D18A0;   // u16: bit per slot out of the match
inline constexpr vaddr death_image_fading = 0x800D18A2;  // u16 bits
inline constexpr vaddr death_image_level = 0x800D18A4;   // u8 per player, 0..60
inline constexpr vaddr takeover_count = 0x8008FD94;      // s8
inline constexpr vaddr current_room = 0x800BE9F0;        // s32
inline constexpr vaddr participant_count = 0x8008FD8C;   // s8: humans first, then bots
inline constexpr vaddr human_player_count = 0x8008FD90;  // s8: slots 0..n-1
// Game data, one entry per bot level.
inline constexpr vaddr distance_scales = 0x800872B0;  // float
inline constexpr vaddr head_aim_times = 0x800872C4;   // s16, -1 never
inline constexpr vaddr level_bytes = 0x800872F0;      // s8
inline constexpr vaddr aim_rates = 0x800872F8;        // float
// Game data: the starting best squared distances of the sight and flight
// searches.
inline constexpr vaddr sight_search_start = 0x8009DA68;
inline constexpr vaddr flee_search_start = 0x8009DA5C;

inline constexpr uint32_t slots = 16;
inline constexpr uint32_t max_spheres = 8;
inline constexpr uint32_t max_region_markers = 8;
inline constexpr int16_t first_script = 0xB7, last_script = 0xBE, not_a_match_script = 0xBC;
} // namespace bot_board

// BotBoard offsets; [16] arrays of s32 unless noted.
namespace board {
inline constexpr uint32_t level_byte = 0x0C;
inline constexpr uint32_t inactive_seen_mask = 0x18;
inline constexpr uint32_t replan = 0x5C;
inline constexpr uint32_t layer = 0x9C;
inline constexpr uint32_t last_target = 0x11C;
inline constexpr uint32_t vital = 0x39C;
inline constexpr uint32_t last_attacker = 0x3DC;
inline constexpr uint32_t flee_marker = 0x55C;
inline constexpr uint32_t team = 0xE64;
inline constexpr uint32_t carried_pickup = 0xEB0;
inline constexpr uint32_t pickup_carrier = 0xF70;  // s32[32]
inline constexpr uint32_t max_pickups = 32;
inline constexpr uint32_t preference = 0x15B4;     // u8[16][16]
inline constexpr uint32_t distance_scale = 0x16B8;  // float
inline constexpr uint32_t script_id = 0x16BC;       // s16
inline constexpr uint32_t sight_mask = 0x16C0;      // u32
inline constexpr uint32_t pair_i = 0x1700, pair_j = 0x1701;  // u8
inline constexpr uint32_t player_cursor = 0x1702, human_cursor = 0x1703, rank_cursor = 0x1704;  // s8
inline constexpr uint32_t sphere_count = 0x1745;    // s8
inline constexpr uint32_t spheres = 0x1748;         // DangerSphere[8]
inline constexpr uint32_t aim_point = 0x17A8;       // float[16] x, then y at +0x40, z at +0x80
inline constexpr uint32_t aim_rate = 0x1868;        // float
inline constexpr uint32_t size = 0x18A8;
} // namespace board

// DangerSphere: radius squared, then the centre as shorts.
namespace danger_sphere {
inline constexpr uint32_t radius_squared = 0x0, x = 0x4, y = 0x6, z = 0x8;
inline constexpr uint32_t size = 12;
} // namespace danger_sphere

// MarkerRegionSearch: the circle, the markers collected just outside it
// and the markers visited.
namespace region_search {
inline constexpr uint32_t x = 0x00, z = 0x04, radius_squared = 0x08;
inline constexpr uint32_t distances = 0x0C;  // float[8]
inline constexpr uint32_t count = 0x2C;      // s16
inline constexpr uint32_t markers = 0x2E;    // u8[8]
inline constexpr uint32_t visited = 0x36;    // u8[32], a bit per marker index
inline constexpr uint32_t size = 0x58;
} // namespace region_search

// Script command 4 of the match scripts: () -> 0; the running script's data
// block becomes the board when the script is a match script.
RECOMP_FUNC void func_15089BC0(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void bot_preferences_init(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void bot_board_clear(uint8_t* rdram, recomp_context* ctx);
// (x f12, y f14, z a2, radius a3 as float bits)
RECOMP_FUNC void danger_sphere_add(uint8_t* rdram, recomp_context* ctx);
// (marker index, MarkerRegionSearch*)
RECOMP_FUNC void marker_region_collect(uint8_t* rdram, recomp_context* ctx);
// (player) -> the match record's counter, 0 for bots
RECOMP_FUNC void match_counter_get(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void match_counter_clear(uint8_t* rdram, recomp_context* ctx);
// (slot a, slot b): sets the pair's sight bits
RECOMP_FUNC void bot_sight_test_pair(uint8_t* rdram, recomp_context* ctx);
// (slot q, round-robin count n) -> sight_mask[q]
RECOMP_FUNC void bot_sight_update(uint8_t* rdram, recomp_context* ctx);
// () -> the next active bot slot, -1
RECOMP_FUNC void bot_next_slot(uint8_t* rdram, recomp_context* ctx);
// () -> the next human slot
RECOMP_FUNC void human_next_slot(uint8_t* rdram, recomp_context* ctx);
// () : flee markers for the bots inside this frame's danger spheres
RECOMP_FUNC void danger_flee_pass(uint8_t* rdram, recomp_context* ctx);
// (human slot s, bot slot t) -> 0
RECOMP_FUNC void bot_slot_takeover(uint8_t* rdram, recomp_context* ctx);
// (slot, sub-command, argument) -> the character command's result
RECOMP_FUNC void char_command_send(uint8_t* rdram, recomp_context* ctx);
// (slot, move key) and (slot, buttons) -> the character command's result
RECOMP_FUNC void char_command_move(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_command_press(uint8_t* rdram, recomp_context* ctx);

} // namespace game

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
inline constexpr vaddr fire_run_limits = 0x800872D0;  // s8: longest fire-timer run
inline constexpr vaddr fire_delays = 0x800872E0;      // s8
inline constexpr vaddr wobble_thresholds = 0x800872E8;  // s8: percent
// Game data: the preference curve over distance (range for mode 0, range
// start otherwise, best start, phase, span) and the countdown's format.
inline constexpr vaddr preferred_near_low = 0x8009DA44, preferred_near_high = 0x8009DA48;
inline constexpr vaddr preferred_far_low = 0x8009DA4C, preferred_best_start = 0x8009DA50;
inline constexpr vaddr preferred_phase = 0x8009DA54, preferred_span = 0x8009DA58;
inline constexpr vaddr countdown_format = 0x8009DA20;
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
inline constexpr uint32_t current_slot = 0x04;
inline constexpr uint32_t level_byte = 0x0C;
inline constexpr uint32_t slot_count = 0x10;
inline constexpr uint32_t active_mask = 0x14;
inline constexpr uint32_t inactive_seen_mask = 0x18;
inline constexpr uint32_t reset_flag = 0x1C;
inline constexpr uint32_t replan = 0x5C;
inline constexpr uint32_t layer = 0x9C;
inline constexpr uint32_t last_target = 0x11C;
inline constexpr uint32_t mode_state = 0x15C;
inline constexpr uint32_t action_state = 0x19C;
inline constexpr uint32_t action_timer = 0x21C;
inline constexpr uint32_t cooldown = 0x25C;
inline constexpr uint32_t fire_timer = 0x29C;
inline constexpr uint32_t target_code = 0x31C;   // target slot + 2, 0 none
inline constexpr uint32_t down_handled = 0x35C;
inline constexpr uint32_t vital = 0x39C;
inline constexpr uint32_t last_attacker = 0x3DC;
inline constexpr uint32_t wait_timer = 0x41C;
inline constexpr uint32_t target_distance = 0x45C;
inline constexpr uint32_t target_slot = 0x49C;
inline constexpr uint32_t state_copy = 0x4DC;
inline constexpr uint32_t nearest_enemy = 0x51C;
inline constexpr uint32_t flee_marker = 0x55C;
inline constexpr uint32_t respawn_move = 0x59C;
inline constexpr uint32_t target_list = 0x5DC;   // s32[16][16], -1 ends
inline constexpr uint32_t target_dist = 0x9DC;   // s32[16][16]
inline constexpr uint32_t team_score = 0xDDC;    // s32 per team number
inline constexpr uint32_t team_count = (0xE64 - 0xDDC) / 4;
inline constexpr uint32_t team = 0xE64;
inline constexpr uint32_t kind_override = 0xFF0;  // s32[32]
inline constexpr uint32_t countdown = 0x1574;
inline constexpr uint32_t tick_scale = 0x16B4;      // float
// The pickup block: per-pickup arrays hold 32 words, per-slot ones 16.
inline constexpr uint32_t pickup_count = 0xEA4;
inline constexpr uint32_t spot_count = 0xEA8;
inline constexpr uint32_t respawn_ticks = 0xEAC;
inline constexpr uint32_t carried_pickup = 0xEB0;  // per slot, -1 none
inline constexpr uint32_t pickup_object = 0xEF0;   // DbObject id in the low byte
inline constexpr uint32_t pickup_carrier = 0xF70;  // slot | 0x2000 while carried, -1
inline constexpr uint32_t pickup_state = 0x1070;   // > 0 ticks to showing, 0 ready, -1 carried
inline constexpr uint32_t pickup_spot = 0x10F0;
inline constexpr uint32_t default_kind = 0x1170;   // s32
inline constexpr uint32_t pickup_kind = 0x1174;
inline constexpr uint32_t pickup_flags = 0x11F4;
inline constexpr uint32_t pickup_home_spot = 0x1274;
inline constexpr uint32_t drop_timer = 0x12F4;
inline constexpr uint32_t drop_x = 0x1374, drop_y = 0x13F4, drop_z = 0x1474;
inline constexpr uint32_t spot_marker = 0x14F4;    // per spot: room marker id
inline constexpr uint32_t max_pickups = 32;
inline constexpr uint32_t preference = 0x15B4;     // u8[16][16]
inline constexpr uint32_t distance_scale = 0x16B8;  // float
inline constexpr uint32_t script_id = 0x16BC;       // s16
inline constexpr uint32_t sight_mask = 0x16C0;      // u32
inline constexpr uint32_t pair_i = 0x1700, pair_j = 0x1701;  // u8
inline constexpr uint32_t player_cursor = 0x1702, human_cursor = 0x1703, rank_cursor = 0x1704;  // s8
inline constexpr uint32_t aim_goal_side = 0x1705, aim_goal_up = 0x1715;  // s8[16]
inline constexpr uint32_t aim_side = 0x1725, aim_up = 0x1735;            // s8[16]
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

// Script command 4 of the match scripts -> 0; the running script's data
// block becomes the board when the script is a match script.
GAME_ROUTINE(func_15089BC0, 0x15089BC0, int32_t());
GAME_ROUTINE(bot_preferences_init, 0x1508BC20, void());
GAME_ROUTINE(bot_board_clear, 0x15089BB0, void());
GAME_ROUTINE(danger_sphere_add, 0x1508B20C, void(FloatReg x, FloatReg y, float z, float radius));
GAME_ROUTINE(marker_region_collect, 0x1508B2A8, void(uint8_t marker, Out search));
// -> the match record's counter, 0 for bots
GAME_ROUTINE(match_counter_get, 0x1508B194, int32_t(int32_t player));
GAME_ROUTINE(match_counter_clear, 0x1508B1D4, void(int32_t player));
// Sets the pair's sight bits
GAME_ROUTINE(bot_sight_test_pair, 0x1508C1A4, void(int32_t a, int32_t b));
// -> sight_mask[slot]
GAME_ROUTINE(bot_sight_update, 0x1508C5B8, uint32_t(int32_t slot, int32_t count));
// -> the next active bot slot, -1
GAME_ROUTINE(bot_next_slot, 0x1508C9CC, int32_t());
// -> the next human slot
GAME_ROUTINE(human_next_slot, 0x1508CA88, int32_t());
// Flee markers for the bots inside this frame's danger spheres
GAME_ROUTINE(danger_flee_pass, 0x1508B3F8, void());
// -> 0
GAME_ROUTINE(bot_slot_takeover, 0x1508E89C, int32_t(int32_t human, int32_t bot));
// -> the character command's result
GAME_ROUTINE(char_command_send, 0x1508EB90, int32_t(int32_t slot, int32_t sub, int32_t argument));
// The move key, the buttons -> the character command's result
GAME_ROUTINE(char_command_move, 0x1508EBF8, int32_t(int32_t slot, int32_t argument));
GAME_ROUTINE(char_command_press, 0x1508EC5C, int32_t(int32_t slot, int32_t argument));
// -> the mask of the slots that went down in this pass
GAME_ROUTINE(bot_board_update, 0x1508A6FC, uint32_t());
// -> 0: rebuilds the next slot's enemy list, nearest first
GAME_ROUTINE(bot_rank_targets, 0x1508A1BC, int32_t());
// -> the seen enemy the slot prefers by distance, -1 none
GAME_ROUTINE(bot_pick_preferred_target, 0x15089F9C, int32_t(int32_t slot));
// target: a placement index, -1 none -> 1 while the character faces more than
// 45 degrees away (or the target has no character), else 0
GAME_ROUTINE(bot_aim_fire, 0x1508CAD8, int32_t(int32_t slot, int32_t target, int32_t fire, int32_t head, int32_t sideways, int32_t upward));
// Every pickup shows at its spot on the next pass
GAME_ROUTINE(pickups_reset, 0x1508DA1C, void());
// mode 1: dropped where the character stands, 0: sent back, < 0: only asks
// -> 1 when asked and the slot carries something, else 0
GAME_ROUTINE(pickup_release, 0x1508DAEC, int32_t(int32_t slot, int32_t mode));
// Held kinds and attachments in line with what each slot carries,
// then the pickups' timers, placement and taking
GAME_ROUTINE(pickups_update, 0x1508DC24, void());
// -> attach set value (bit 12 a mark), -1 none
GAME_ROUTINE(func_1508E780, 0x1508E780, int32_t(int32_t kind));
// -> the match script's value for it
GAME_ROUTINE(func_1508E6D0, 0x1508E6D0, int32_t(int32_t kind));
GAME_ROUTINE(empty_routine, 0x1508E6C8, void());
// -> 0: the current slot's target and its distance
GAME_ROUTINE(bot_choose_target, 0x1508B9BC, int32_t());
// -> 0: targets for every member of the current slot's team
GAME_ROUTINE(bot_team_targets, 0x1508BF14, int32_t());
// -> 0 without a last target: fire timing by range against it
GAME_ROUTINE(bot_fire_tick, 0x1508D850, int32_t(int32_t slot));
// -> 0
GAME_ROUTINE(bot_command_nop, 0x1508C194, int32_t(int32_t not_read_a));

} // namespace game

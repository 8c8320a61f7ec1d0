#pragma once
// Small routines weapon and impact code share: area attacks launched from
// an impact point facing along the shot, the point where a player's stored
// aim line meets a plane, a player's shot counter, and a muzzle's short
// warm light.
#include "game/kit.h"

namespace game {

namespace shot_helper_data {
inline constexpr vaddr pair_facing_factor = 0x800AB1CC;    // float angle to 16-bit steps
inline constexpr vaddr single_facing_factor = 0x800AB1D0;
inline constexpr float reference_back = 90.0f;  // the pair's reference point lies this far behind the impact
} // namespace shot_helper_data

// Two area attacks from the point.
GAME_ROUTINE(area_attack_pair, 0x151D40D4, void(Ptr point, PtrOrNull direction, Ptr attacker, PtrOrNull target, uint32_t not_read_a, uint32_t first, uint32_t second, uint8_t attack));
// One area attack.
GAME_ROUTINE(area_attack_facing, 0x151D42E8, void(Ptr point, PtrOrNull direction, Ptr attacker, uint32_t not_read_a, uint32_t kind));
// The aim line meets the plane through the plane point (else a) with
// normal (u x v) x w.
GAME_ROUTINE(aim_line_plane_point, 0x151D5174, void(Ptr character, Ptr a, Ptr u, Ptr v, Ptr w, OutTo<float[3]> out_point, OutTo<float[3]> out_direction, OutTo<vaddr> point_address, OutTo<vaddr> direction_address, PtrOrNull plane_point));
// One shot of a player.
GAME_ROUTINE(char_shot_count_tick, 0x151D5148, void(Ptr character));
// A warm light of 4 to 6 ticks.
GAME_ROUTINE(light_flash_random_b, 0x151D3F14, void(Ptr position, uint8_t tag, uint32_t group));

} // namespace game

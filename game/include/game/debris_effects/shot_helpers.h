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

// (point, direction or 0, attacker, target or 0, sp+0x10 unread, first kind,
// second kind, attack byte): two area attacks from the point.
GAME_ROUTINE(area_attack_pair, 0x151D40D4, uint32_t(Ptr point, PtrOrNull direction, uint32_t a2, PtrOrNull target, uint32_t w4, uint32_t first, uint32_t second, uint32_t byte));
// (point, direction or 0, attacker, unread, sp+0x10 kind): one area attack.
GAME_ROUTINE(area_attack_facing, 0x151D42E8, uint32_t(Ptr point, uint32_t direction, uint32_t a2, uint32_t a3, uint32_t kind));
// (character, point A, u, v, sp+0x10 w, out point, out direction, out-point
// address*, out-direction address*, plane point or 0): the aim line meets the
// plane through the plane point (else A) with normal (u x v) x w.
GAME_ROUTINE(aim_line_plane_point, 0x151D5174, void(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t w4, uint32_t w5, uint32_t w6, uint32_t w7, uint32_t w8, uint32_t w9));
// (character): one shot of a player.
GAME_ROUTINE(char_shot_count_tick, 0x151D5148, void(Ptr a0));
// (position, tag, group): a warm light of 4 to 6 ticks.
GAME_ROUTINE(light_flash_random_b, 0x151D3F14, uint32_t(uint32_t position, uint32_t tag, uint32_t group));

} // namespace game

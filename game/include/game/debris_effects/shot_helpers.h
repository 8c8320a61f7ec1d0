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
RECOMP_FUNC void area_attack_pair(uint8_t* rdram, recomp_context* ctx);
// (point, direction or 0, attacker, unread, sp+0x10 kind): one area attack.
RECOMP_FUNC void area_attack_facing(uint8_t* rdram, recomp_context* ctx);
// (character, point A, u, v, sp+0x10 w, out point, out direction, out-point
// address*, out-direction address*, plane point or 0): the aim line meets the
// plane through the plane point (else A) with normal (u x v) x w.
RECOMP_FUNC void aim_line_plane_point(uint8_t* rdram, recomp_context* ctx);
// (character): one shot of a player.
RECOMP_FUNC void char_shot_count_tick(uint8_t* rdram, recomp_context* ctx);
// (position, tag, group): a warm light of 4 to 6 ticks.
RECOMP_FUNC void light_flash_random_b(uint8_t* rdram, recomp_context* ctx);

} // namespace game

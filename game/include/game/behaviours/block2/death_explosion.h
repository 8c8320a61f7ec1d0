#pragma once
// Pieces of the character death explosion's source file that stand on
// their own.
#include "game/kit.h"

namespace game {

namespace death_explosion_data {
inline constexpr vaddr last_view_index = 0x80082FA0;  // signed word
inline constexpr vaddr player_count = 0x8008FD8C;     // signed byte
inline constexpr vaddr out_value = 0x800A0AB8, speed_min = 0x800A0ABC, speed_range = 0x800A0AC0;  // floats
inline constexpr vaddr pass_b = 0x800A0AC4, pass_d = 0x800A0AC8;                                  // floats
inline constexpr vaddr spray_scale = 0x800A0AB0, spray_base = 0x800A0AB4;                          // floats
inline constexpr uint32_t ring_growth_bits = 0x3FAFF1E9;                                           // 1.37457
} // namespace death_explosion_data

namespace death_explosion_at {
inline constexpr vaddr particle_ring_spawn = 0x151541B8;    // (position, 3 float words, sp: float word, tag, group)
inline constexpr vaddr particle_spray_simple = 0x15154884;  // (position, 3 float words, sp: tag, group)
inline constexpr vaddr random_decal_b = 0x151A5D58;         // (size bits, byte, triangle, point, sp: life, 0, 1, tag, group)
inline constexpr vaddr flash_overlay_create = 0x15182670;   // (r, g, b, level, duration, sp: view, tag, group)
} // namespace death_explosion_at

// (descriptor body, float*): the counts, ranges and per-item values of a
// ranged burst, its side byte -1 in split screen or with eight players;
// the angle ranges and the position are the caller's.
RECOMP_FUNC void ranged_burst_desc_fill(uint8_t* rdram, recomp_context* ctx);
// The explosion's closing pieces, each drawing its own random values:
// (centre, tag, group) a particle ring of 15..19; (centre, tag, group) a spray;
// (hit triangle, hit point, tag, group) a 150..250 decal; (view, tag, group)
// a white flash of level 200..255 for 25..30 ticks.
RECOMP_FUNC void death_explosion_ring(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void death_explosion_spray(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void death_explosion_decal(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void death_explosion_flash(uint8_t* rdram, recomp_context* ctx);

} // namespace game

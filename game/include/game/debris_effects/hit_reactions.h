#pragma once
// What a character shows when a shot or a hitting object reaches it, and the
// burst of body particles, chunks, splats and floor pieces one death makes.
#include "game/kit.h"

namespace game {

namespace hit_reaction_data {
inline constexpr vaddr yaw_to_steps = 0x800AB218;        // float: atan2f_positive's angle to 16-bit steps
inline constexpr vaddr body_offsets = 0x800AAEEC;        // 7 x 3 floats in joint 0's space
inline constexpr vaddr body_sprites = 0x800AAF40;        // 7 words: sprite id in the low half
inline constexpr vaddr body_rebound = 0x800AB028;        // floats, game data
inline constexpr vaddr body_gravity_base = 0x800AB02C;
inline constexpr vaddr body_gravity_range = 0x800AB030;
inline constexpr vaddr body_speed_base = 0x800AB034;
inline constexpr vaddr body_speed_range = 0x800AB038;
inline constexpr vaddr body_spin_base = 0x800AB03C;
inline constexpr vaddr body_spin_range = 0x800AB040;
inline constexpr vaddr chunk_second_min = 0x800AB044;
inline constexpr vaddr chunk_second_range = 0x800AB048;
inline constexpr vaddr splat_reach = 0x800AB04C;
inline constexpr uint32_t body_particles = 7;
inline constexpr uint32_t sounding_types = 47;
inline constexpr uint8_t part_rule_kind = 10;  // the part byte of a RayHit whose hits count one point
} // namespace hit_reaction_data

// Sound, part-hit rule, hit effect and the hit handed to the damage code.
GAME_ROUTINE(char_take_hit_effects, 0x151D4DAC, void(Out character, PtrOrNull attacker, Ptr point, Ptr second, PtrOrNull hit, uint32_t flags, Ptr direction, uint8_t tag, uint32_t group));
// Body particles, chunk ring, splats, floor scatter.
GAME_ROUTINE(char_death_burst, 0x151CFA4C, void(Ptr character, uint8_t tag, uint32_t group));

} // namespace game

#pragma once
// Ready-made effect combinations explosion, death and weapon code call with a
// point or a character: a death cry with three bursts, a fixed ranged burst,
// a blast (burst, flash light, ring), a random flash light, spray particles
// from a joint, and a room-bound character burst.
#include "game/kit.h"

namespace game {

namespace preset_burst_data {
inline constexpr vaddr death_sprite_ids = 0x800AB0B0;   // tables handed to the grouped burst
inline constexpr vaddr death_sprite_scales = 0x800AB0E0;
inline constexpr vaddr death_range_ids = 0x800AB110;
inline constexpr vaddr death_range_scales = 0x800AB114;
inline constexpr vaddr death_floats = 0x800AB118;        // floats 0x800AB118 .. 0x800AB13C
inline constexpr vaddr spray_floats = 0x800AB1D4;        // floats 0x800AB1D4 .. 0x800AB1F8
inline constexpr vaddr preset_floats = 0x800AB21C;       // floats 0x800AB21C .. 0x800AB234
inline constexpr vaddr current_room = 0x800BE9F0;        // word
inline constexpr uint32_t death_voice = 170;
inline constexpr uint16_t spray_sprite = 37;
inline constexpr uint32_t blast_ring_growth = 0x3FD20C49;  // 1.641
} // namespace preset_burst_data

// (character or 0, tag, group).
RECOMP_FUNC void type_death_voice_burst(uint8_t* rdram, recomp_context* ctx);
// (position, tag, group): 9 to 12 pieces.
RECOMP_FUNC void burst_preset_spawn(uint8_t* rdram, recomp_context* ctx);
// (position, tag, group): the preset burst, a flash light and a ring.
RECOMP_FUNC void type_spawn_blast(uint8_t* rdram, recomp_context* ctx);
// (position, tag, group): a light of range 34 to 57 for 20 to 30 ticks.
RECOMP_FUNC void light_flash_random(uint8_t* rdram, recomp_context* ctx);
// (start, direction, joint matrix, owner, sp: size scale f32, tag, group).
RECOMP_FUNC void char_spray_effect(uint8_t* rdram, recomp_context* ctx);
// (character, point A, point B, joint index, sp: size scale f32, tag, group).
RECOMP_FUNC void char_spray_at_joints(uint8_t* rdram, recomp_context* ctx);
// (character, unused): a burst in rooms 50 and 51 only.
RECOMP_FUNC void char_burst_rooms_50_51(uint8_t* rdram, recomp_context* ctx);

} // namespace game

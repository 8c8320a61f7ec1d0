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
inline constexpr float blast_ring_growth = 1.6409999f;
} // namespace preset_burst_data

// (character or 0, tag, group).
GAME_ROUTINE(type_death_voice_burst, 0x151D22B0, void(Ptr c, uint32_t tag, uint32_t group));
// (position, tag, group): 9 to 12 pieces.
GAME_ROUTINE(burst_preset_spawn, 0x151D5514, uint32_t(uint32_t position, uint32_t tag, uint32_t group));
// (position, tag, group): the preset burst, a flash light and a ring.
GAME_ROUTINE(type_spawn_blast, 0x151D5648, uint32_t(uint32_t position, uint32_t tag, uint32_t group));
// (position, tag, group): a light of range 34 to 57 for 20 to 30 ticks.
GAME_ROUTINE(light_flash_random, 0x151D3FF4, uint32_t(uint32_t position, uint32_t tag, uint32_t group));
// (start, direction, joint matrix, owner, sp: size scale f32, tag, group).
GAME_ROUTINE(char_spray_effect, 0x151D4408, uint32_t(uint32_t start, Ptr direction, Ptr matrix, Ptr owner, float w4, uint32_t tag, uint32_t group));
// (character, point A, point B, joint index, sp: size scale f32, tag, group).
GAME_ROUTINE(char_spray_at_joints, 0x151D5714, void(Ptr c, uint32_t a, uint32_t b, uint32_t joint, float scale, uint32_t tag, uint32_t group));
// (character, unused): a burst in rooms 50 and 51 only.
GAME_ROUTINE(char_burst_rooms_50_51, 0x151D6970, void(Ptr c));

} // namespace game

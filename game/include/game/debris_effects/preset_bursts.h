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

GAME_ROUTINE(type_death_voice_burst, 0x151D22B0, void(OutOrNull character, uint8_t tag, uint32_t group));
// 9 to 12 pieces.
GAME_ROUTINE(burst_preset_spawn, 0x151D5514, void(Ptr position, uint8_t tag, uint32_t group));
// The preset burst, a flash light and a ring.
GAME_ROUTINE(type_spawn_blast, 0x151D5648, void(Ptr position, uint8_t tag, uint32_t group));
// A light of range 34 to 57 for 20 to 30 ticks.
GAME_ROUTINE(light_flash_random, 0x151D3FF4, void(Ptr position, uint8_t tag, uint32_t group));
GAME_ROUTINE(char_spray_effect, 0x151D4408, void(Ptr start, Ptr direction, Ptr matrix, Ptr owner, float scale, uint8_t tag, uint32_t group));
GAME_ROUTINE(char_spray_at_joints, 0x151D5714, void(Ptr character, Ptr a, Ptr b, uint8_t joint, float scale, uint8_t tag, uint32_t group));
// A burst in rooms 50 and 51 only.
GAME_ROUTINE(char_burst_rooms_50_51, 0x151D6970, void(Ptr character, uint32_t not_read_a));

} // namespace game

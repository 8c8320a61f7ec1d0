#pragma once
// The explosion of a character blown apart: three sounds, a view shake and
// rumble, the finished mark, particles thrown off the surface the character
// was moving into (straight up when it stood still), debris pieces by its
// debris class, and in a one-view game a white flash for a player, a mark on
// the struck surface, a spray and a ring. The file's ranged-burst filler
// stands on its own.
#include "game/kit.h"

namespace game {

namespace death_explosion_data {
inline constexpr vaddr last_view_index = 0x80082FA0;  // signed word
inline constexpr vaddr player_count = 0x8008FD8C;     // signed byte
inline constexpr vaddr out_value = 0x800A0AB8, speed_min = 0x800A0ABC, speed_range = 0x800A0AC0;  // floats
inline constexpr vaddr pass_b = 0x800A0AC4, pass_d = 0x800A0AC8;                                  // floats
inline constexpr vaddr spray_scale = 0x800A0AB0, spray_base = 0x800A0AB4;                          // floats
inline constexpr uint32_t ring_growth_bits = 0x3FAFF1E9;                                           // 1.37457
inline constexpr vaddr sprite_ids = 0x800A0A30;      // three words: the explosion particles' sprites
inline constexpr vaddr class_piece_counts = 0x800A3F14;  // word per debris class
inline constexpr vaddr class_sprite_lists = 0x80089A20;  // address of a list of sprite words per debris class
inline constexpr vaddr hit_range = 0x800A0A64;        // float: a farther hit counts as none
// {speed scale, speed base, spread, spin 1 scale, base, spin 3 scale, base, gravity scale, base}
inline constexpr vaddr particle_floats = 0x800A0A68, piece_floats = 0x800A0A8C;
inline constexpr uint32_t no_debris = 99, debris_classes = 99;
inline constexpr uint32_t paint_surface = 14;
} // namespace death_explosion_data

// The whole explosion; nothing at all for a character without a debris class.
GAME_ROUTINE(char_death_explosion, 0x150D5A6C, void(Out character, uint8_t tag, uint32_t group));
// The counts, ranges and per-item values of a ranged burst, its side byte -1
// in split screen or with eight players; the angle ranges and the position
// are the caller's.
GAME_ROUTINE(ranged_burst_desc_fill, 0x150D64E8, void(Out descriptor, Out value));
// The explosion's closing pieces, each drawing its own random values: a
// particle ring of 15..19, a spray, a 150..250 decal on the hit triangle, a
// white flash of level 200..255 for 25..30 ticks.
GAME_ROUTINE(death_explosion_ring, 0x150D6388, void(Ptr centre, uint8_t tag, uint32_t group));
GAME_ROUTINE(death_explosion_spray, 0x150D6434, void(Ptr centre, uint8_t tag, uint32_t group));
GAME_ROUTINE(death_explosion_decal, 0x150D65F0, void(Ptr triangle, Ptr hit, uint8_t tag, uint32_t group));
GAME_ROUTINE(death_explosion_flash, 0x150D66A4, void(uint8_t view, uint8_t tag, uint32_t group));

} // namespace game

#pragma once
// A room's texture swaying in a circle: the vertices drawn with one texture
// in the room's first two geometry lists keep a copy of their texture
// coordinates, and every frame they move by an offset turning on a circle.
#include "game/kit.h"

namespace game {

inline constexpr vaddr texture_wobble_records = 0x800D9E60;  // word: the record
inline constexpr vaddr texture_wobble_count = 0x800D9E64;    // byte, 0 or 1
inline constexpr vaddr room_geometry_vertices = 0x800B0E10;  // word per geometry block
inline constexpr vaddr wobble_block1_texture = 0x800917B8;   // game data: asset number
inline constexpr vaddr wobble_phase_to_angle = 0x800A2CC0;   // game data float

namespace texture_wobble {
inline constexpr uint32_t size = 20;
inline constexpr uint32_t saved = 0x00;   // word per block: (s, t) pairs
inline constexpr uint32_t counts = 0x08;  // byte per block
inline constexpr uint32_t firsts = 0x0A;  // byte per block
inline constexpr uint32_t paused = 0x0C, phase = 0x0E, speed = 0x10, amplitude = 0x12;
} // namespace texture_wobble

// -> vertex count.
GAME_ROUTINE(dl_count_texture_vertices, 0x1510BF60, uint32_t(Ptr list, uint32_t texture, Out first, uint32_t skip));
// -> record, 0 when one exists.
GAME_ROUTINE(texture_wobble_setup, 0x1510C4AC, PtrOrNull(uint32_t texture, uint8_t paused, uint16_t speed, uint16_t amplitude));
GAME_ROUTINE(texture_wobble_update, 0x1510C8A8, void());

} // namespace game

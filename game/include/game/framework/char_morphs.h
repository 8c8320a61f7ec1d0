#pragma once
// Character models that change shape: a blend from one stored vertex set
// (shape) to another over a number of ticks, written into the character's
// vertex buffer, with the shapes loaded on demand into a per-model cache
// and freed four frames after their last use.
#include "game/kit.h"

namespace game {

namespace char_morph {
inline constexpr vaddr sets = 0x800A7230;            // game data: two 8-byte rows
inline constexpr uint32_t set_rows = 2;
inline constexpr vaddr mesh_counts = 0x800C4310;     // u16 per model
inline constexpr vaddr first_vertices = 0x800C4020;  // word per model -> word per mesh
inline constexpr vaddr loaded_models = 0x800D19A0;   // word per model
inline constexpr vaddr cache = 0x800DD460;           // word per row -> word per mesh -> 8 bytes per shape
inline constexpr uint32_t asset_group = 19;
inline constexpr uint8_t ages_kept = 3;
inline constexpr uint8_t writes_after_end = 3;
// The character's morph state.
inline constexpr uint32_t t = 0x0, step = 0x4, source = 0x8, destination = 0x9, writes_left = 0xA;
inline constexpr uint8_t no_shape = 0xFF;
} // namespace char_morph

// -> 0 written or finished, -1 not.
GAME_ROUTINE(char_morph_update, 0x1517AD00, int32_t(uint8_t shape, int32_t ticks, uint32_t slot));
GAME_ROUTINE(char_morph_cache_age, 0x1517ABB0, void());

} // namespace game

#pragma once
// The text printer's glyphs: run-length coded 8-bit intensity textures on
// the cartridge, decoded at start-up into texture images laid out for a
// block load, with a 4-byte header per glyph.
#include "game/kit.h"

namespace game {

namespace font_glyph_data {
inline constexpr vaddr set_ranges = 0x80082F80;   // per set: start, end (cartridge)
inline constexpr vaddr image_areas = 0x80085990;  // word per set
inline constexpr vaddr header_areas = 0x80085994; // word per set
inline constexpr uint32_t image_size = 224;       // bytes per glyph
inline constexpr uint32_t read_block_size = 0x2800;
inline constexpr vaddr text_flag = 0x800CBD4C;
} // namespace font_glyph_data

GAME_ROUTINE(font_glyphs_load, 0x15015920, void(int16_t set));
GAME_ROUTINE(font_glyph_decode, 0x15015A38, void(Ptr record, uint32_t glyph, uint32_t set));
GAME_ROUTINE(text_flag_clear, 0x15015910, void());

} // namespace game

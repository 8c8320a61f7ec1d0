#pragma once
// Debug drawing that works without the text queue: 8 × 8 markers painted
// straight into the frame buffers, a busy pause, and a monospaced 8 × 12
// debug font drawn with texture rectangles.
#include "game/kit.h"

namespace game {

namespace debug_font {
inline constexpr vaddr charset = 0x800848D0;  // game data: the 80 characters in glyph order
inline constexpr vaddr image = 0x80084930;    // game data: 64 × 128 texels, 4-bit intensity-alpha
inline constexpr uint32_t glyphs = 80;
} // namespace debug_font

// A filled red 8 × 8 square at columns 200 + x on, rows 225 to 232, in both frame buffers, with depth 0.
GAME_ROUTINE(debug_mark_block, 0x15040D9C, void(int32_t column));
// The same square's red outline, its inside cleared.
GAME_ROUTINE(debug_marker_outline, 0x15040FCC, void(int32_t column));
GAME_ROUTINE(debug_pause, 0x1504129C, void());
// The debug font's render state and texture load.
GAME_ROUTINE(debug_font_setup, 0x150412C0, Ptr(Out dl));
GAME_ROUTINE(debug_print, 0x150413FC, Ptr(Out dl, int32_t x, int32_t y, Ptr text));
// Its glyph, 80 when the font lacks it.
GAME_ROUTINE(debug_char_index, 0x15041480, int32_t(uint8_t c));
// One 8 × 12 texture rectangle.
GAME_ROUTINE(debug_glyph_draw, 0x15041508, Ptr(Out dl, int32_t x, int32_t y, int32_t glyph));

} // namespace game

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

// (column offset): a filled red 8 × 8 square at columns 200 + x on, rows
// 225 to 232, in both frame buffers, with depth 0.
RECOMP_FUNC void debug_mark_block(uint8_t* rdram, recomp_context* ctx);
// (column offset): the same square's red outline, its inside cleared.
RECOMP_FUNC void debug_marker_outline(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void debug_pause(uint8_t* rdram, recomp_context* ctx);
// (list) -> list: the debug font's render state and texture load.
RECOMP_FUNC void debug_font_setup(uint8_t* rdram, recomp_context* ctx);
// (list, x, y, text) -> list.
RECOMP_FUNC void debug_print(uint8_t* rdram, recomp_context* ctx);
// (character) -> its glyph, 80 when the font lacks it.
RECOMP_FUNC void debug_char_index(uint8_t* rdram, recomp_context* ctx);
// (list, x, y, glyph) -> list: one 8 × 12 texture rectangle.
RECOMP_FUNC void debug_glyph_draw(uint8_t* rdram, recomp_context* ctx);

} // namespace game

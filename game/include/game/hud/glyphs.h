#pragma once
// The game font on the screen: each byte of a string becomes a bitmap glyph
// drawn as a scaled texture rectangle, a blank, a control code (colours, an
// alpha pulse, a wave) or a picture glyph (a controller button or a small
// image) drawn through the sprite drawer; and the size a string will take,
// by the same rules. The host hooks the drawer to put its own button art
// into the pictures' textures.
#include "game/kit.h"

namespace game {

// Codes font_glyph_index answers besides glyph positions.
namespace glyph {
inline constexpr uint32_t blank = 0x60;
inline constexpr uint32_t first_control = 0xA1;  // 0xA1 call's colour, 0xA2-0xA5 colours, 0xA6 pulse, 0xA7 wave
inline constexpr uint32_t first_picture = 0xA8;
inline constexpr uint32_t last_picture = 0xBB;
inline constexpr uint32_t escape = 0xBC;         // a raw byte: no control action, no glyph
inline constexpr uint32_t image_bytes = 224;
} // namespace glyph

// The drawer's state.
namespace glyph_state {
inline constexpr vaddr anim_timer = 0x800CBD4E;   // u16, +64 a tick
inline constexpr vaddr code = 0x800CBD50;         // control code of the current byte, else 0xFF
inline constexpr vaddr prim_rgba = 0x800CBD57;    // 4 bytes: the primitive colour last written
inline constexpr vaddr pulse_on = 0x800CBD5B;
inline constexpr vaddr pulse_phase = 0x800CBD5C;  // byte
inline constexpr vaddr wave_on = 0x800CBD5D;
inline constexpr vaddr wave_phase = 0x800CBD5E;   // byte
} // namespace glyph_state

// Game data: the 95 characters of the font in glyph order, the words
// holding the glyph images' address (224 bytes a glyph, 8-bit intensity)
// and the metrics' address (width, height, left, top bytes a glyph), the
// wave and pulse factors, the text set-up list and the two other-mode
// words of pictures.
namespace font_data {
inline constexpr vaddr charset = 0x80085930;
inline constexpr uint32_t charset_size = 95;
inline constexpr vaddr images = 0x80085990;
inline constexpr vaddr metrics = 0x80085994;
inline constexpr vaddr wave_factor = 0x80098B10;
inline constexpr vaddr pulse_factor = 0x80098B80;
inline constexpr vaddr text_setup_dl = 0x800859A0;
inline constexpr vaddr picture_modes_a = 0x800A4B90;
inline constexpr vaddr picture_modes_b = 0x800A4B94;
// Floats of the picture metrics: raises of 0xA8/0xA9, 0xAE and 0xBA, and
// scales of 0xAA-0xAD and 0xB1.
inline constexpr vaddr raise_a8 = 0x80098AFC;
inline constexpr vaddr scale_aa = 0x80098B00;
inline constexpr vaddr raise_ae = 0x80098B04;
inline constexpr vaddr raise_ba = 0x80098B08;
inline constexpr vaddr scale_b1 = 0x80098B0C;
} // namespace font_data

// Its glyph number, 0x60 for a blank, else the byte itself; lower case folds to upper case.
GAME_ROUTINE(font_glyph_index, 0x15042C40, uint32_t(uint8_t c));
// A picture's metrics; codes outside 0xA8-0xFF answer 0 by 0, raise 0.0.
GAME_ROUTINE(func_150415E0, 0x150415E0, void(uint32_t code, Out width, Out height, Out raise, Out keep, Out scale));
// Scales of 4096.0 draw at natural size; exactly count bytes are drawn.
GAME_ROUTINE(func_150417AC, 0x150417AC, Ptr(Out dl, float x, float y, PtrOrNull text, uint8_t r, uint8_t g, uint8_t b, uint8_t a, float scale_x, float scale_y, int32_t count));
// The widest line, the total height and the largest picture raise, in screen pixels.
GAME_ROUTINE(text_measure, 0x150428D4, void(PtrOrNull text, OutTo<uint32_t> width, OutTo<uint32_t> height, OutTo<uint32_t> raise));

} // namespace game

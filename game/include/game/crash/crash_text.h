#pragma once
// The crash screen's own text output: a colour register, an 8x8 font painted
// straight into a 16-bit frame buffer, value printing in hex, decimal and
// floating point, a screen clear, and the overlay's copy of the print engine.
// Text positions are row x 32 + column.
#include "game/kit.h"

namespace game {

struct PrintEngineKit;

namespace crash_text_data {
inline constexpr vaddr frame_index = 0x16003888;     // byte: which frame buffer is drawn into
inline constexpr vaddr colour = 0x1600388C;          // halfword
inline constexpr vaddr origin_row = 0x160038A0;      // first row that may be written
inline constexpr vaddr frame_width = 0x160038A8;     // pixels per row
inline constexpr vaddr font = 0x16003CE0;            // 8 bytes per glyph, codes 0x20-0x7F
inline constexpr vaddr powers_of_ten = 0x16003B50;   // ten words 1 .. 1,000,000,000
// Two groups of float-printing strings: "NaN" at +0, "%s%s%f" at +4, and
// two empty strings at +0x0C and +0x10.
inline constexpr vaddr float_strings_first = 0x160047D0;
inline constexpr vaddr float_strings_second = 0x160047E4;
} // namespace crash_text_data

inline constexpr uint32_t crash_last_position = 832;  // row 26, column 0
inline constexpr uint16_t crash_background = 0x0001;

inline constexpr uint32_t crash_position(uint32_t row, uint32_t column) { return row * 32 + column; }

// (red, green, blue).
RECOMP_FUNC void crash_set_colour(uint8_t* rdram, recomp_context* ctx);
// (position) -> v0 = frame-buffer address of its top-left pixel.
RECOMP_FUNC void crash_text_address(uint8_t* rdram, recomp_context* ctx);
// (frame-buffer address, character) -> v0 = the next cell's address.
RECOMP_FUNC void crash_draw_char(uint8_t* rdram, recomp_context* ctx);
// (position, string or 0).
RECOMP_FUNC void crash_print_string(uint8_t* rdram, recomp_context* ctx);
// (position, mode, value): 0 hex, 1 signed decimal, 2 the bits as a float.
RECOMP_FUNC void crash_print_value(uint8_t* rdram, recomp_context* ctx);
// (position, float bits).
RECOMP_FUNC void crash_print_float_at(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void crash_clear_screen(uint8_t* rdram, recomp_context* ctx);
// (x0, y0, x1, y1): inclusive, in pixels from the text origin.
RECOMP_FUNC void crash_fill_rect(uint8_t* rdram, recomp_context* ctx);
// f12 -> v0 = 1 for a nonzero value with exponent field 0 or 255.
RECOMP_FUNC void crash_float_is_special(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void crash_memcpy(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void crash_strlen(uint8_t* rdram, recomp_context* ctx);

// The overlay's copy of the print engine.
RECOMP_FUNC void crash_sprintf(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void crash_sprintf_out(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void crash_printf_engine(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void func_160021FC(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void crash_float_convert(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void crash_float_unscale(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void crash_float_digits(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void crash_integer_convert(uint8_t* rdram, recomp_context* ctx);

// Where the overlay's engine finds its parts and constant tables.
extern const PrintEngineKit crash_print_kit;

} // namespace game

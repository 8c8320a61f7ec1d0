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

GAME_ROUTINE(crash_set_colour, 0x16001338, void(uint32_t red, uint32_t green, uint32_t blue));
// v0 = frame-buffer address of the position's top-left pixel.
GAME_ROUTINE(crash_text_address, 0x1600160C, Ptr(uint32_t position));
// v0 = the next cell's address.
GAME_ROUTINE(crash_draw_char, 0x160014F0, Ptr(Out cell, uint8_t code));
GAME_ROUTINE(crash_print_string, 0x160012B0, void(uint32_t position, PtrOrNull string));
// Modes: 0 hex, 1 signed decimal, 2 the bits as a float.
GAME_ROUTINE(crash_print_value, 0x16001044, void(uint32_t position, uint32_t mode, uint32_t value));
GAME_ROUTINE(crash_print_float_at, 0x16000F8C, void(uint32_t position, float value));
GAME_ROUTINE(crash_clear_screen, 0x16001678, void());
// Inclusive, in pixels from the text origin.
GAME_ROUTINE(crash_fill_rect, 0x16001390, void(int16_t x0, int16_t y0, int16_t x1, int16_t y1));
// v0 = 1 for a nonzero value with exponent field 0 or 255.
GAME_ROUTINE(crash_float_is_special, 0x16001A6C, uint32_t(FloatReg value));
GAME_ROUTINE(crash_memcpy, 0x16001AD0, Ptr(Out destination, Ptr source, uint32_t length));
GAME_ROUTINE(crash_strlen, 0x16001B00, uint32_t(Ptr string));

// The overlay's copy of the print engine. crash_sprintf takes as many words
// after its format as the format names: calls go through call_address, which
// checks the fixed words. v0 = the count.
GAME_ROUTINE(crash_sprintf, 0x16001B34, int32_t(OutTo<uint8_t[]> buffer, Ptr format, uint32_t first, uint32_t second, Words more));
GAME_ROUTINE(crash_sprintf_out, 0x16001B8C, Ptr(Out position, Ptr piece, uint32_t length));
GAME_ROUTINE(crash_printf_engine, 0x16001BB4, uint32_t(Ptr output, uint32_t output_argument, Ptr format, Ptr arguments));
GAME_ROUTINE(func_160021FC, 0x160021FC, void(Out field, Out arguments, uint32_t conversion, Out buffer));
GAME_ROUTINE(crash_float_convert, 0x1600288C, void(Out field, uint32_t conversion));
GAME_ROUTINE(crash_float_unscale, 0x16002D2C, int32_t(Out exponent, Out field));
GAME_ROUTINE(crash_float_digits, 0x16002DE4, void(Out field, uint32_t conversion, Ptr digits, int16_t count, int16_t exponent));
GAME_ROUTINE(crash_integer_convert, 0x160033A8, void(Out field, uint32_t conversion));

// Where the overlay's engine finds its parts and constant tables.
extern const PrintEngineKit crash_print_kit;

} // namespace game

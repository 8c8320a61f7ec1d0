#pragma once
// The frame's text queue. Callers set colour, pen, flags, scale and
// optionally an anchor object, then hand over a format in the game's printf
// dialect: the formatter turns it into one 92-byte heap record per line (or
// a picture box) and appends them to the queue; once a frame the flush draws
// every record, frees it and puts the text state back to its defaults.
#include "game/kit.h"

namespace game {

// The text state, with the values a flush leaves.
namespace text_state {
inline constexpr vaddr rgba = 0x800CBD60;         // 4 bytes [255, 255, 255, 255]
inline constexpr vaddr queue_head = 0x800CBD64;   // first TextRecord [0]
inline constexpr vaddr queue_tail = 0x800CBD68;   // last TextRecord [0]
inline constexpr vaddr second_rgba = 0x800CBD6C;  // 4 bytes [0, 0, 0, 128]
inline constexpr vaddr pen_x = 0x800CBD70;        // s16 layout units [10]
inline constexpr vaddr pen_y = 0x800CBD72;        // s16 [10]
inline constexpr vaddr flags = 0x800CBD74;        // byte [0]
inline constexpr vaddr anchor = 0x800CBD78;       // object the next text follows [0]
inline constexpr vaddr anchor_dy = 0x800CBD7C;    // s16, never reset
inline constexpr vaddr scale = 0x800CBD80;        // float [1.0]
inline constexpr vaddr flush_count = 0x80085CD0;  // s32, +1 a flush
inline constexpr int16_t home = 10;
inline constexpr int16_t line_height = 11;
} // namespace text_state

// Flag bits of the state and of a record.
namespace text_flag {
inline constexpr uint8_t centre = 0x01;  // alone (beside 0x40 and 0x80): centred on x; also "anchored"
inline constexpr uint8_t pixels = 0x40;  // already in screen pixels
inline constexpr uint8_t shadow = 0x80;  // a black copy one pixel right and down first
} // namespace text_flag

// TextRecord, 92 bytes, one heap block of owner 1 per queued line.
namespace text_record {
inline constexpr uint32_t anchor = 0x00;
inline constexpr uint32_t scale = 0x04;    // float
inline constexpr uint32_t x = 0x08;        // s16
inline constexpr uint32_t y = 0x0A;        // s16: above the anchor for anchored texts
inline constexpr uint32_t flags = 0x0C;
inline constexpr uint32_t picture = 0x0D;  // 0 text; k: entry k - 1 of text_picture_table
inline constexpr uint32_t rgba = 0x0E;     // 4 bytes
inline constexpr uint32_t second_rgba = 0x12;
inline constexpr uint32_t next = 0x18;
inline constexpr uint32_t text = 0x1C;     // 64 bytes, NUL-terminated
inline constexpr uint32_t text_bytes = 64;
inline constexpr uint32_t size = 92;
} // namespace text_record

// Game data and globals the formatter and the flush read.
namespace text_data {
// The text of one conversion, "%" up to its letter (12 bytes), and the 4
// bytes before it that lead a float conversion's format, with the two
// texts that format takes ahead of the value.
inline constexpr vaddr conv_spec = 0x80085CC4;
inline constexpr uint32_t conv_spec_bytes = 12;
inline constexpr vaddr float_format = 0x80085CC0;
inline constexpr vaddr float_text_a = 0x80098B90;
inline constexpr vaddr float_text_b = 0x80098B94;
// Human players (s8): two or more double an anchored text's scale.
inline constexpr vaddr human_count = 0x8008FD90;
// TextPictureEntry, 8 bytes: columns, rows, scale in 128ths, flags (0x01
// the previous entry as a pulsing backdrop, 0x02 16-pixel tiles), image id.
inline constexpr vaddr picture_table = 0x800859E0;
inline constexpr uint32_t animated_picture = 26;  // steps through six images
// The panel descriptor pictures are drawn with: +0 first image, +6/+8
// halfwords tile width and height.
inline constexpr vaddr picture_panel = 0x80090060;
inline constexpr vaddr setup_dl = 0x800859A0;
// The farthest an anchored text is drawn (float), and the running tick count.
inline constexpr vaddr anchor_limit = 0x80098C64;
inline constexpr vaddr tick_count = 0x800BE9AC;
} // namespace text_data

GAME_ROUTINE(print_text, 0x15042D94, void(int16_t x, int16_t y, uint8_t flags, Ptr format, Words arguments));
// At the current pen and flags.
GAME_ROUTINE(print_text_cont, 0x15042E3C, void(Ptr format, Words arguments));
// One record per line.
GAME_ROUTINE(func_15042ECC, 0x15042ECC, void(Ptr format, Ptr words));
GAME_ROUTINE(text_set_flags, 0x15042D78, void(uint8_t flags));
GAME_ROUTINE(text_set_pen, 0x150432FC, void(int16_t x, int16_t y));
GAME_ROUTINE(text_colour, 0x1504332C, void(uint8_t r, uint8_t g, uint8_t b, uint8_t a));
// For the next text only.
GAME_ROUTINE(text_set_anchor, 0x150432CC, void(Ptr object, int16_t dy));
GAME_ROUTINE(text_set_scale, 0x150432BC, void(FloatReg scale));
// Draws and frees the queue, resets the state.
GAME_ROUTINE(text_flush, 0x15043384, PtrOrNull(OutOrNull dl));
// Drops the queue without freeing it (its blocks go with the level's) and
// resets the state.
GAME_ROUTINE(text_init, 0x15042D50, void());

} // namespace game

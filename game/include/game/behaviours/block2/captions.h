#pragma once
// Captions: lines of a text split at the 0xBD separator, shown one at a time
// by a style routine and advanced by message 81. They live as simple objects
// of kind 71 and draw through the queued text.
#include "game/kit.h"

namespace game {

namespace caption {
inline constexpr uint8_t separator = 0xBD, cursor_glyph = 0xBB;
inline constexpr uint8_t kind = 71, draw_index = 5, next_message = 81;
// The caption record at object +0x28.
inline constexpr uint32_t record = 0x28, record_size = 40;
inline constexpr uint32_t id = 0x28, text = 0x2C, flags = 0x30, line_start = 0x34, line_end = 0x38, line_length = 0x3C,
                          buffer_index = 0x3D, buffers = 0x40, style_block = 0x48, style = 0x4C, message_style = 0x4D;
inline constexpr uint32_t block = 0x50;  // the style block follows the record
inline constexpr uint8_t new_line = 0x01;
inline constexpr vaddr styles = 0x800888A0, message_styles = 0x800888B0;  // routine tables, game data
inline constexpr vaddr typed_prefix = 0x800A0880, typed_rate = 0x800A0888;
inline constexpr uint32_t typed_buffer = 80;  // prefix, line, space, cursor and the zero
} // namespace caption

GAME_ROUTINE(caption_find_separator, 0x150CFD20, uint32_t(Ptr a0));  // (text) -> separator or zero
GAME_ROUTINE(text_find_end, 0x150CFD5C, uint32_t(Ptr a0));           // (text) -> its zero
GAME_ROUTINE(caption_segment_length, 0x150CFD84, uint32_t(Ptr start, Out a1));  // (start, end*) -> length
GAME_ROUTINE(caption_longest_segment, 0x150CFDB8, uint32_t(Ptr text)); // (text) -> length
GAME_ROUTINE(caption_copy_line, 0x150CFE3C, void(Ptr a0));       // (caption)
GAME_ROUTINE(caption_next_line, 0x150CFE98, void(Out o));       // (caption)
// (id, text, lifetime, style block size, style, message style, tag, group) -> caption or 0
GAME_ROUTINE(caption_create, 0x150CFF10, uint32_t(uint32_t id, Ptr text, uint32_t life, uint32_t block_size, uint32_t w4, uint32_t w5, uint32_t tag, uint32_t group));
GAME_ROUTINE(caption_draw, 0x150D0034, uint32_t(uint32_t list, Out o));     // (list, caption, view) -> list
GAME_ROUTINE(caption_message, 0x150D00C0, void(Out o, Ptr data, uint32_t message));  // (caption, data, message)
// (id, text, lifetime, tag, group)
GAME_ROUTINE(type_spawn_caption_centre, 0x150D0134, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t w4));
GAME_ROUTINE(type_spawn_caption_typed, 0x150D02B4, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t w4));
GAME_ROUTINE(type_spawn_caption_corner, 0x150D04C4, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t w4));
// (caption) -> 1
GAME_ROUTINE(caption_style_centre, 0x150D01A0, uint32_t(uint32_t a0));
GAME_ROUTINE(caption_style_typed, 0x150D032C, uint32_t(Ptr o));
GAME_ROUTINE(caption_style_corner, 0x150D0534, uint32_t(uint32_t a0));

} // namespace game

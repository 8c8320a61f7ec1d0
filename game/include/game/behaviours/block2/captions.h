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

GAME_ROUTINE(caption_find_separator, 0x150CFD20, Ptr(Ptr text));  // -> the separator or the zero
GAME_ROUTINE(text_find_end, 0x150CFD5C, Ptr(Ptr text));           // -> its zero
GAME_ROUTINE(caption_segment_length, 0x150CFD84, uint32_t(Ptr start, OutTo<uint32_t> end));
GAME_ROUTINE(caption_longest_segment, 0x150CFDB8, uint32_t(Ptr text));
GAME_ROUTINE(caption_copy_line, 0x150CFE3C, void(Ptr caption));
GAME_ROUTINE(caption_next_line, 0x150CFE98, void(Out caption));
GAME_ROUTINE(caption_create, 0x150CFF10,
             PtrOrNull(uint8_t id, Ptr text, int16_t lifetime, uint32_t block_size, int8_t style, uint8_t message_style,
                       uint8_t tag, uint32_t group));
GAME_ROUTINE(caption_draw, 0x150D0034, Ptr(Ptr dl, Out caption, int16_t view));  // -> dl unchanged
GAME_ROUTINE(caption_message, 0x150D00C0, void(Out caption, Ptr data, uint8_t message));
GAME_ROUTINE(type_spawn_caption_centre, 0x150D0134, void(uint8_t id, Ptr text, int16_t lifetime, uint8_t tag, uint32_t group));
GAME_ROUTINE(type_spawn_caption_typed, 0x150D02B4, void(uint8_t id, Ptr text, int16_t lifetime, uint8_t tag, uint32_t group));
GAME_ROUTINE(type_spawn_caption_corner, 0x150D04C4, void(uint8_t id, Ptr text, int16_t lifetime, uint8_t tag, uint32_t group));
// -> 1
GAME_ROUTINE(caption_style_centre, 0x150D01A0, uint32_t(Out caption));
GAME_ROUTINE(caption_style_typed, 0x150D032C, uint32_t(Out caption));
GAME_ROUTINE(caption_style_corner, 0x150D0534, uint32_t(Out caption));

} // namespace game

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

RECOMP_FUNC void caption_find_separator(uint8_t* rdram, recomp_context* ctx);  // (text) -> separator or zero
RECOMP_FUNC void text_find_end(uint8_t* rdram, recomp_context* ctx);           // (text) -> its zero
RECOMP_FUNC void caption_segment_length(uint8_t* rdram, recomp_context* ctx);  // (start, end*) -> length
RECOMP_FUNC void caption_longest_segment(uint8_t* rdram, recomp_context* ctx); // (text) -> length
RECOMP_FUNC void caption_copy_line(uint8_t* rdram, recomp_context* ctx);       // (caption)
RECOMP_FUNC void caption_next_line(uint8_t* rdram, recomp_context* ctx);       // (caption)
// (id, text, lifetime, style block size, style, message style, tag, group) -> caption or 0
RECOMP_FUNC void caption_create(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void caption_draw(uint8_t* rdram, recomp_context* ctx);     // (list, caption, view) -> list
RECOMP_FUNC void caption_message(uint8_t* rdram, recomp_context* ctx);  // (caption, data, message)
// (id, text, lifetime, tag, group)
RECOMP_FUNC void type_spawn_caption_centre(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void type_spawn_caption_typed(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void type_spawn_caption_corner(uint8_t* rdram, recomp_context* ctx);
// (caption) -> 1
RECOMP_FUNC void caption_style_centre(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void caption_style_typed(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void caption_style_corner(uint8_t* rdram, recomp_context* ctx);

} // namespace game

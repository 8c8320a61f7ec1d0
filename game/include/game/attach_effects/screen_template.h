#pragma once
// The screen template effect: one flat rectangle, textured or plain, drawn
// over the scene at a place given in view units, which lives, runs a
// behaviour callback and fades by its life; made from an 88-byte template
// (classes 93 and 87). Its draw lets the host widen rectangles that touch
// the screen's side edges and redraw those that start off the 4:3 screen.
#include "game/record_view.h"

namespace game {

// A screen effect, by object offset (the 88-byte template is copied to
// +0x10, the caller's payload to +0x70).
namespace screen_effect {
inline constexpr uint32_t template_size = 88, body = 0x10;
inline constexpr RecordField<float> x{0x10}, y{0x14}, scale_x{0x18}, scale_y{0x1C};  // centre, half extents
inline constexpr RecordField<uint8_t> sprite{0x20};  // texture number; 0xFF none
inline constexpr RecordField<int16_t> lifetime{0x22};
inline constexpr RecordField<uint16_t> flags{0x24};
inline constexpr RecordField<int16_t> fade_start{0x26}, fade_factor{0x28};
inline constexpr RecordField<uint8_t> overlap_kind{0x2A};    // also picks the message handler
inline constexpr uint32_t colour_a = 0x2B, colour_b = 0x2F;  // r, g, b, alpha bytes
inline constexpr RecordField<uint8_t> alpha{0x2E};           // of the first colour
inline constexpr RecordField<uint8_t> fade_level{0x33};      // the colour combiners' level
inline constexpr RecordField<uint32_t> other_bits{0x34}, geometry_set{0x38}, geometry_clear{0x3C};
inline constexpr RecordField<uint32_t> render_mode{0x40};
inline constexpr RecordField<uint8_t> combiner{0x47};
inline constexpr RecordField<uint32_t> other_bits_b{0x48}, other_bits_c{0x4C};
inline constexpr RecordField<uint8_t> prim_blend{0x50}, env_blend{0x51};
inline constexpr RecordField<uint8_t> viewport{0x54};
inline constexpr RecordField<float> repeat_s{0x58}, repeat_t{0x5C}, offset_s{0x60}, offset_t{0x64};
inline constexpr RecordField<uint8_t> routine{0x68};  // behaviour byte: low nibble picks the callback
inline constexpr uint32_t payload = 0x70;
inline constexpr uint32_t class_main = 93, class_alt = 87;
// Bits of flags.
inline constexpr uint16_t timed = 0x01, mirror_a = 0x02, mirror_b = 0x04, fades = 0x08;
inline constexpr uint16_t one_view = 0x0010, alt_class = 0x0020, no_cutscene = 0x0040, repeats = 0x0080;
inline constexpr uint16_t offsets = 0x0100, texture_phase0 = 0x0200, texture_last_3e = 0x0400, iris_view0 = 0x0800;
} // namespace screen_effect

namespace screen_effect_data {
inline constexpr vaddr screen_effect_callbacks = 0x8008ACC8;     // by the behaviour nibble
inline constexpr vaddr screen_effect_msg_handlers = 0x8008AD04;  // by the kind byte; 0 none
inline constexpr vaddr sprite_textures = 0x80090B60;             // 12-byte records: u16 width +6, height +8
inline constexpr vaddr render_mode_pairs = 0x800A4AC8;
inline constexpr vaddr screen_effect_classes = 0x800A6030;       // two class words
inline constexpr vaddr event_table_classes = 0x800A6038;         // two class words
inline constexpr vaddr tlut_mode_bits = 0x800D2C9C;
inline constexpr vaddr current_view_index = 0x80082FA4;
inline constexpr vaddr viewports = 0x800BE628;                   // pointer; 384-byte records
inline constexpr vaddr cutscene_flag = 0x800C35EA;
inline constexpr uint32_t message_kinds = 256, callbacks = 16;
} // namespace screen_effect_data

GAME_ROUTINE(effect_template_create, 0x1515548C, PtrOrNull(Ptr source, uint8_t behaviour, PtrOrNull kinds, int32_t count, uint32_t tail, uint8_t tag, int32_t group));
// -> 1 on an overlap.
GAME_ROUTINE(effect_template_overlaps, 0x151555AC, uint32_t(Ptr source, Ptr extents, Ptr kinds, int32_t count));
GAME_ROUTINE(effect_template_update, 0x15154C90, void(Out effect));
GAME_ROUTINE(effect_template_draw, 0x15154D80, Ptr(Out dl, Ptr effect, int16_t view));
GAME_ROUTINE(effect_template_message, 0x15155564, void(Out effect, Ptr data, uint8_t message));
GAME_ROUTINE(broadcast_event_table, 0x1515572C, void(Ptr data, uint8_t message));

} // namespace game

#pragma once
// Whole-screen image passes: the copy of a 16-bit screen image onto the
// colour image in 128 x 16 texture rectangles, the in-place softening of
// the pause background, the frame echo (last frame blended over this one),
// its switch, and two small services of the same code: the segments of one
// model draw and the room's effect variant.
#include "game/kit.h"

namespace game {

namespace screen_pass {
// Geometry of one copy tile: 128 x 16 texels of 16 bits fill texture memory.
inline constexpr uint32_t tile_w = 128, tile_h = 16;
// Bytes fb_pass_a writes around its tiles, and per tile.
inline constexpr uint32_t setup_bytes = 40, tile_bytes = 88, closing_bytes = 8;
// Rows of one echo strip.
inline constexpr uint32_t echo_strip_rows = 4;
// Rooms and values of the effect variant.
inline constexpr uint32_t hub_room = 0, hub_entity = 28, hub_variant = 10;
inline constexpr uint32_t kernel_flag_room = 6;
inline constexpr uint32_t segment_anim = 195;
inline constexpr vaddr segment_table_near = 0x80083740, segment_table_far = 0x800838C0;  // game data
} // namespace screen_pass

// A view-wide scrolling 64 x 64 texture tinted green and red (class 60, list
// group 1); its update and fade-out belong to the fading objects.
namespace scroll_overlay {
inline constexpr uint32_t object_class = 60, list_group = 1, object_size = 24;
inline constexpr uint32_t texture_asset = 0xA48;
inline constexpr vaddr level = 0x0E, view = 0x10, scroll = 0x12, alpha = 0x14;  // s16 offsets
inline constexpr vaddr speed = 0x16;                                            // s8
} // namespace scroll_overlay

// (cursor, image, -, -) -> cursor: the screen-sized image drawn one to one.
RECOMP_FUNC void fb_pass_a(uint8_t* rdram, recomp_context* ctx);
// (image): horizontal three-tap softening of the screen-sized image in place.
RECOMP_FUNC void fb_pass_b(uint8_t* rdram, recomp_context* ctx);
// (cursor, image, columns left out at the right, alpha) -> cursor: the echo
// image blended over the colour image.
RECOMP_FUNC void frame_echo_draw(uint8_t* rdram, recomp_context* ctx);
// (cursor) -> cursor: once per frame, the echo drawn, then the frame so far
// copied into the echo image for the next frame.
RECOMP_FUNC void screen_effect_pass(uint8_t* rdram, recomp_context* ctx);
// (enable byte, slot byte): requests the echo pass; off releases its image.
RECOMP_FUNC void screen_effect_pass_switch(uint8_t* rdram, recomp_context* ctx);
// (cursor, record, -, -, sp+0x10 flag byte) -> cursor: segments 8, 6, 7.
RECOMP_FUNC void model_segments_setup(uint8_t* rdram, recomp_context* ctx);
// (view, low 16 bits) -> the overlay or 0.
RECOMP_FUNC void scroll_overlay_create(uint8_t* rdram, recomp_context* ctx);
// (cursor, overlay, view) -> cursor: drawn only on its own view while seen.
RECOMP_FUNC void scroll_overlay_draw(uint8_t* rdram, recomp_context* ctx);
// () -> the effect variant of the current room.
RECOMP_FUNC void room_effect_variant(uint8_t* rdram, recomp_context* ctx);

} // namespace game

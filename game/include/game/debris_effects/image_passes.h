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

// -> the cursor: the screen-sized image drawn one to one.
GAME_ROUTINE(fb_pass_a, 0x151D5E90, Ptr(Out cursor, Ptr image, uint32_t not_read_a, uint32_t not_read_b));
// Horizontal three-tap softening of the screen-sized image in place.
GAME_ROUTINE(fb_pass_b, 0x151D61B0, void(Out image));
// -> the cursor: the echo image blended over the colour image; cut: the
// columns left out at the right.
GAME_ROUTINE(frame_echo_draw, 0x151D6418, Ptr(Out cursor, Ptr image, int32_t cut, uint8_t alpha));
// -> the cursor: once per frame, the echo drawn, then the frame so far
// copied into the echo image for the next frame.
GAME_ROUTINE(screen_effect_pass, 0x151D6778, Ptr(Out cursor));
// Requests the echo pass; off releases its image.
GAME_ROUTINE(screen_effect_pass_switch, 0x151D66F0, void(uint8_t enable, uint8_t slot));
// -> the cursor: segments 8, 6, 7.
GAME_ROUTINE(model_segments_setup, 0x151D710C, Ptr(Out cursor, Ptr record, uint32_t not_read_a, uint32_t not_read_b, Out flag));
GAME_ROUTINE(scroll_overlay_create, 0x151D26C0, PtrOrNull(int16_t view));
// -> the cursor: drawn only on its own view while seen.
GAME_ROUTINE(scroll_overlay_draw, 0x151D2830, Ptr(Out cursor, Ptr overlay, int16_t view));
// -> the effect variant of the current room.
GAME_ROUTINE(room_effect_variant, 0x151D8E20, uint8_t());

} // namespace game

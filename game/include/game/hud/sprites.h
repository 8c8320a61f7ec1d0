#pragma once
// Sprites: flat images loaded into texture memory from a sprite header and
// drawn as one texture rectangle, scaled, clipped at the screen's edges,
// flipped and animated, on the screen or as billboards in the world; and
// images too large for texture memory, drawn as a sheet of tiles. One
// sprite is in flight at a time: a load fills the shared descriptor and
// result words, a placement fills the placement globals, and the rectangle
// uses both before the next sprite loads. Every drawer takes the display
// list's write position in a0 and returns the position after its commands.
#include "game/kit.h"
#include "game/modes/sprite_objects.h"

namespace game {

// SpriteHeader, 12 bytes of game data (or built by a caller).
namespace sprite_header {
inline constexpr uint32_t image = 0x00;       // asset id below 0x10000000, else a frame table's address
inline constexpr uint32_t anim = 0x04;        // frames in bits 0-6; bit 7 back and forth
inline constexpr uint32_t width = 0x06;       // u16 texels
inline constexpr uint32_t height = 0x08;      // u16 texels
inline constexpr uint32_t format = 0x0A;      // 0 RGBA, 1 YUV, 2 colour-indexed, 3 IA, 4 I, 5 RGBA16 + I4
inline constexpr uint32_t texel_size = 0x0B;  // 0 4-bit, 1 8-bit, 2 16-bit, 3 32-bit
inline constexpr uint32_t size = 12;
inline constexpr uint32_t first_frame_table = 0x10000000;
} // namespace sprite_header

// SpriteDesc: the image word of one frame, width, height, format, texel
// size and animation byte.
namespace sprite_desc_field {
inline constexpr uint32_t image = 0x00;
inline constexpr uint32_t width = 0x04;
inline constexpr uint32_t height = 0x06;
inline constexpr uint32_t format = 0x08;
inline constexpr uint32_t texel_size = 0x09;
inline constexpr uint32_t anim = 0x0A;
} // namespace sprite_desc_field

// SpriteDrawParams, the caller's record of one drawn sprite.
namespace sprite_params {
inline constexpr uint32_t position = 0x00;  // s16 x, y, z in the world
inline constexpr uint32_t scale_x = 0x06;   // s16, 4096 = 1.0 at depth 4096; 0 = not drawn
inline constexpr uint32_t scale_y = 0x08;
inline constexpr uint32_t alpha = 0x0A;
inline constexpr uint32_t anim_speed = 0x0B;  // counter steps per two-tick step
inline constexpr uint32_t anim_counter = 0x0C;  // eighths of a frame; bit 7 going back
inline constexpr uint32_t flips = 0x0D;     // bit 0 mirror horizontally, bit 1 vertically
inline constexpr uint32_t desc = 0x10;      // the SpriteDesc it was last loaded with
} // namespace sprite_params

// The shared descriptor and the two words that describe the last load: the
// texture-lookup mode (0x8000 after a palette load, else 0) callers OR into
// their other-mode word, and the image address the load used (0x80000000:
// not available).
inline constexpr vaddr sprite_desc = 0x800D2C90;
inline constexpr vaddr sprite_tlut_mode = 0x800D2C9C;
inline constexpr vaddr sprite_image = 0x800D2CA0;
inline constexpr uint32_t sprite_tlut_palette = 0x8000;

// Placement of the sprite being drawn (floats): scale factors, top-left
// corner, depth and size on the screen.
inline constexpr vaddr sprite_place_scale_x = 0x800D2C70;
inline constexpr vaddr sprite_place_scale_y = 0x800D2C74;
inline constexpr vaddr sprite_place_left = 0x800D2C78;
inline constexpr vaddr sprite_place_top = 0x800D2C7C;
inline constexpr vaddr sprite_place_depth = 0x800D2C80;
inline constexpr vaddr sprite_place_width = 0x800D2C84;
inline constexpr vaddr sprite_place_height = 0x800D2C88;

// The pixel size of glyphs and sprites (floats), which the video set-up
// fits to the frame buffer.
inline constexpr vaddr draw2d_scale_x = 0x800380A0;
inline constexpr vaddr draw2d_scale_y = 0x800380A4;

// Red, green and blue of the rectangles' primitive colour (bytes); while
// sprite_tint_off is set the rectangles emit no colour of their own.
inline constexpr vaddr sprite_tint = 0x800D2DA8;
inline constexpr vaddr sprite_tint_off = 0x800D2DAB;

// Game data: the texture-load factors per texel size (a byte each):
// added to the texel count, shift to load units, bytes per texel of a tile
// line, and the texel size the image loads as.
inline constexpr vaddr tex_size_incr = 0x8009DEB0;
inline constexpr vaddr tex_size_shift = 0x8009DEB4;
inline constexpr vaddr tex_size_bytes = 0x8009DEB8;
inline constexpr vaddr tex_size_load = 0x8009DEBC;
// Game data: the set-up display lists of sprites and of pictures, and half
// the depth range a world sprite's depth maps onto.
inline constexpr vaddr sprite_setup_dl = 0x80087408;
inline constexpr vaddr picture_setup_dl = 0x800873D0;
inline constexpr vaddr sprite_world_depth_half = 0x8009DEC0;
// The largest distance a world sprite is drawn at.
inline constexpr float sprite_world_limit = 4000.0f;

// 8 bytes on: calls the sprite set-up list; rectangles emit their colour again.
GAME_ROUTINE(sprite_begin, 0x15096934, Ptr(Out dl));
// 8 bytes on: calls the picture set-up list; sprite_image = 0.
GAME_ROUTINE(picture_setup_begin, 0x15094F40, Ptr(Out dl));
// The frame in 1/256 frames: fills the shared descriptor.
GAME_ROUTINE(sprite_desc_set, 0x15095060, void(Ptr header, int32_t frame, OutOrNull params));
// The texture load.
GAME_ROUTINE(sprite_desc_draw, 0x150950D4, Ptr(Out dl, Ptr descriptor, uint32_t tmem, uint32_t tile, uint32_t strip, uint32_t s_fraction, uint32_t wrap, uint32_t s_origin, uint32_t t_origin, uint32_t keep));
GAME_ROUTINE(sprite_load_texture, 0x15094FE8, Ptr(Out dl, Ptr header, int32_t frame, OutOrNull params, uint32_t tmem, uint32_t tile, uint32_t s_fraction, uint32_t wrap, uint32_t s_origin, uint32_t t_origin, uint32_t keep));
// The load with its tile origin at texel (256, 256); no rectangle. The frame
// in 1/256 frames, as sprite_desc_set takes it.
GAME_ROUTINE(sprite_draw, 0x15094F70, Ptr(Out dl, Ptr header, int32_t frame, OutToOrNull<billboard_params::record> instance, int32_t tmem, int32_t tile, int32_t s_offset, int32_t clamp, int32_t tag));
// Where the sprite centred on (x, y) lies, and whether it reaches into the current view.
GAME_ROUTINE(sprite_screen_place, 0x15095B08, void(Ptr params, float x, float y, float depth, int32_t scale_set, OutTo<uint32_t> visible));
// The colour and texture rectangle of the last placement, and one step of the animation.
GAME_ROUTINE(sprite_rect_emit, 0x15095D34, Ptr(Out dl, Out params, uint32_t s_offset, uint32_t inset, uint32_t extra));
// Placement and, when visible, the rectangle.
GAME_ROUTINE(sprite_draw_at, 0x15095A90, Ptr(Out dl, Out instance, float x, float y, float divisor, int32_t world, int32_t s_offset, int32_t border, int32_t extra));
// sprite_draw_at at depth 4096.
GAME_ROUTINE(sprite_draw_scaled, 0x15095A48, Ptr(Out dl, OutTo<billboard_params::record> instance, float x, float y));
// The last placement's rectangle again.
GAME_ROUTINE(sprite_emit_rect, 0x15095D0C, Ptr(Out dl, Out instance));
// A billboard at the params' world position, shrinking with distance; nothing at or beyond sprite_world_limit
// or at or before the near plane.
GAME_ROUTINE(sprite_draw_at_world, 0x15095760, Ptr(Out dl, OutTo<billboard_params::record> instance));
// The billboard's placement and depth without its rectangle.
GAME_ROUTINE(sprite_world_prepare, 0x150958B0, Ptr(Out dl, Ptr instance, Out visible));
// The view's entry of sprite_view_matrices, view × projection.
GAME_ROUTINE(sprite_view_matrix_update, 0x15094EA0, void(int32_t view));
// An image of tiles centred on (x, y); flags bit 0 shared tile borders, bit 1 and bit 2 mirror.
GAME_ROUTINE(sprite_draw_transformed, 0x1509629C, Ptr(Out dl, Ptr sheet, float scale_x, float scale_y, float x, float y, int32_t width, int32_t height, int32_t flags, int32_t s_offset, int32_t extra, int32_t frame));

} // namespace game

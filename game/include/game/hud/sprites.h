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

// (list) -> list + 8: calls the sprite set-up list; rectangles emit their
// colour again.
RECOMP_FUNC void sprite_begin(uint8_t* rdram, recomp_context* ctx);
// (list) -> list + 8: calls the picture set-up list; sprite_image = 0.
RECOMP_FUNC void picture_setup_begin(uint8_t* rdram, recomp_context* ctx);
// (header, frame in 1/256 frames, params or 0): fills the shared descriptor.
RECOMP_FUNC void sprite_desc_set(uint8_t* rdram, recomp_context* ctx);
// (list, descriptor, texture-memory address, tile, strip index, s fraction,
// wrap mode, s origin, t origin, keep level) -> list: the texture load.
RECOMP_FUNC void sprite_desc_draw(uint8_t* rdram, recomp_context* ctx);
// (list, header, frame, params or 0, texture-memory address, tile, s
// fraction, wrap mode, s origin, t origin, keep level) -> list.
RECOMP_FUNC void sprite_load_texture(uint8_t* rdram, recomp_context* ctx);
// (list, header, frame, params or 0, texture-memory address, tile, s
// fraction, wrap mode, keep level) -> list: the load with its tile origin at
// texel (256, 256); no rectangle.
RECOMP_FUNC void sprite_draw(uint8_t* rdram, recomp_context* ctx);
// (params, x, y, depth, scale set, visible*): where the sprite centred on
// (x, y) lies, and whether it reaches into the current view.
RECOMP_FUNC void sprite_screen_place(uint8_t* rdram, recomp_context* ctx);
// (list, params, s offset, inset, extra width) -> list: the colour and
// texture rectangle of the last placement, and one step of the animation.
RECOMP_FUNC void sprite_rect_emit(uint8_t* rdram, recomp_context* ctx);
// (list, params, x, y, depth, scale set, s offset, inset, extra width) ->
// list: placement and, when visible, the rectangle.
RECOMP_FUNC void sprite_draw_at(uint8_t* rdram, recomp_context* ctx);
// (list, params, x, y) -> list: sprite_draw_at at depth 4096.
RECOMP_FUNC void sprite_draw_scaled(uint8_t* rdram, recomp_context* ctx);
// (list, params) -> list: the last placement's rectangle again.
RECOMP_FUNC void sprite_emit_rect(uint8_t* rdram, recomp_context* ctx);
// (list, params) -> list: a billboard at the params' world position,
// shrinking with distance; nothing at or beyond sprite_world_limit or at or
// before the near plane.
RECOMP_FUNC void sprite_draw_at_world(uint8_t* rdram, recomp_context* ctx);
// (list, params, visible*) -> list: the billboard's placement and depth
// without its rectangle.
RECOMP_FUNC void sprite_world_prepare(uint8_t* rdram, recomp_context* ctx);
// (view): the view's entry of sprite_view_matrices, view × projection.
RECOMP_FUNC void sprite_view_matrix_update(uint8_t* rdram, recomp_context* ctx);
// (list, sheet header, scale x, scale y, x, y, total width, total height,
// flags, s offset, extra width, frame) -> list: an image of tiles centred on
// (x, y); flags bit 0 shared tile borders, bit 1 and bit 2 mirror.
RECOMP_FUNC void sprite_draw_transformed(uint8_t* rdram, recomp_context* ctx);

} // namespace game

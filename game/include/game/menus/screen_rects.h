#pragma once
// Rectangles of the menus and screen effects: a view covered with a
// translucent colour, a fill rectangle cut to a view, and the texture
// rectangles of the score displays, laid out for a 320 × 240 screen and
// scaled to the frame; with the state and resources the score displays
// share.
#include "game/gfx/display_list.h"
#include "game/kit.h"

namespace game {

// Game data: layout pixels to frame pixels (floats); a horizontal factor of
// exactly 1.0 means no scaling.
inline constexpr vaddr layout_scale_x = 0x8008FE1C;
inline constexpr vaddr layout_scale_y = 0x8008FE20;

// Score displays: the scores kept for redrawing a finished round (s16 per
// team; halfwords 0 and 1 double as the two side counts), and a bit per
// player the round HUD flagged this frame.
inline constexpr vaddr mp_saved_scores = 0x800E0AA0;
inline constexpr vaddr mp_marker_players = 0x800E0BCC;
// Game data: each team's colour (red, green, blue and a byte not read), the
// digit glyphs' texel columns (4 bytes) and rows, and the 2-D set-up list.
inline constexpr vaddr team_colours = 0x800ABA90;
inline constexpr vaddr digit_columns = 0x8009006C;
inline constexpr vaddr digit_rows = 0x80090070;
inline constexpr vaddr score_setup_dl = 0x80090028;
// Assets: the digits (32 × 32 RGBA32, the mark glyph at texel (14, 16)),
// two colour-indexed 4-bit icon sheets (64 × 64, palette 2,048 bytes in) and
// the side icons (32 × 32, and two of 16 × 32, RGBA32).
namespace score_assets {
inline constexpr uint32_t digits = 3348;
inline constexpr uint32_t icons_a = 3350;
inline constexpr uint32_t icons_b = 3351;
inline constexpr uint32_t side_icons = 3344;
inline constexpr uint32_t side_icons_narrow_a = 3345;
inline constexpr uint32_t side_icons_narrow_b = 3346;
} // namespace score_assets

// -> list + 40: render state and one fill over the view's rectangle.
GAME_ROUTINE(viewport_fill_rect, 0x1517F08C, Ptr(Out list, uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue, uint32_t view));
// -> list + 8, or list when the rectangle does not overlap the view: one fill
// cut to the view; corners in any order.
GAME_ROUTINE(fill_rect_clipped, 0x1517F9F4, Ptr(Out list, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t view));
// Corners in 10.2 layout units. -> list + 24: scaled to the frame, clipped at
// the left and top.
GAME_ROUTINE(hud_texrect, 0x151E86E4, Ptr(Out list, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t tile, uint32_t s, uint32_t t, uint32_t dsdx, uint32_t dtdy));

// The score displays' texture loads into tile 0: a 32-row RGBA32 texture 16
// or 32 texels wide (after a pipe sync when asked), and a 64 × 64 4-bit icon
// sheet with its 16-colour palette 2,048 bytes in (loaded through tile 6).
void score_texture_load(DisplayListWriter& out, vaddr image, uint32_t width, bool leading_sync);
void score_icon_sheet_load(DisplayListWriter& out, vaddr sheet);

// The console's screen-clipped texture rectangle (tile 0): corners in
// quarter pixels; a left or top edge above the screen starts the texture
// further in by the clipped part, (corner × step) >> 7 on 16-bit operands,
// never against the step's direction. Starts in 10.5, steps in 5.10.
void clipped_texture_rectangle(DisplayListWriter& out, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry,
                               int32_t s, int32_t t, int32_t dsdx, int32_t dtdy);

} // namespace game

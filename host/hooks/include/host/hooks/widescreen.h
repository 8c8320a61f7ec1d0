#pragma once
// Wide-screen display-list rewriting: in a window wider than 4:3 the hooks
// put the renderer's extended commands into the game's own display lists so
// that what the game draws as screen rectangles (HUD sprites and overlays,
// fills, the iris, 2D elements and effects near the edges, full-screen
// passes) reaches the window's edges instead of stopping at the 4:3 frame.
//
// Each hook body has the translated-function shape and runs on the game
// thread at the point its slot in game/host_hooks.h describes. A rewrite is
// worked out whole before the first word of the game's list changes: every
// refusal leaves the list as the game wrote it. Positions taken from
// registers are checked to lie in console RAM before anything is read.
#include <cstdint>

#include "recomp.h"

namespace fennik {

// The frame's start: clears the extended-enabled flag, advances the matrix
// groups' frame and hands the renderer the drawn frame buffer when the
// motion-blur pass ran in the frame before.
void widescreen_frame_start(uint8_t* rdram, recomp_context* ctx);
// The motion-blur pass ran this frame.
void motion_blur_pass_mark();
// The frame's extended enable has been placed.
// Tests read it: whether the frame's extended enable was placed.
bool extended_gbi_enabled();

void widescreen_enable_extended_gbi(uint8_t* rdram, recomp_context* ctx);
void widescreen_emit_enable(uint8_t* rdram, recomp_context* ctx);
void widescreen_emit_rect(uint8_t* rdram, recomp_context* ctx);
void widescreen_offscreen_rect(uint8_t* rdram, recomp_context* ctx);

// HUD sprites left of 8 pixels: drawn shifted whole, then moved back.
void avoid_small_scale(uint8_t* rdram, recomp_context* ctx);
void widescreen_texrect_clamp_begin(uint8_t* rdram, recomp_context* ctx);
void widescreen_texrect_clamp_end(uint8_t* rdram, recomp_context* ctx);

// The HUD overlay's fills and rectangles, and the iris frame, widened to the
// window's edges through a rewritten copy in the host ring.
void hud_dl_mark_start(uint8_t* rdram, recomp_context* ctx);
void hud_dl_rewrite(uint8_t* rdram, recomp_context* ctx);
void hud_panel_mark_start(uint8_t* rdram, recomp_context* ctx);
void hud_panel_rewrite(uint8_t* rdram, recomp_context* ctx);

// Full-screen image passes, bracketed by the screen-pass mode commands.
void screen_pass_mark_start(uint8_t* rdram, recomp_context* ctx);
void screen_pass_mark_flagged(uint8_t* rdram, recomp_context* ctx);
void screen_pass_rewrite(uint8_t* rdram, recomp_context* ctx);
// The texture-edge fix of a flagged pass on the commands from start to end.
void screen_pass_fix_texture_edges(uint8_t* rdram, uint32_t start, uint32_t end);

// Installs every wide-screen, culling, display-list pool, pause-background
// and matrix-group body in its game::hooks slot. The two culling slots of the
// view set-up are filled by the 4:3-room unit, which calls the culling
// bodies under its own conditions.
void install_widescreen_hooks();

// Tests only: every flag, mark, ring and counter of these units starts again.
void reset_widescreen();

} // namespace fennik

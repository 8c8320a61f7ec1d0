#pragma once
// The first view's field of view eased toward photo mode's lens or the free
// camera's angle, the matching correction of the game's culling values, and
// the aim state the crosshair follows: when the player last aimed, when a
// button prompt was last drawn, and when a cutscene last ran.
#include <cstdint>

#include "recomp.h"

namespace hostui {
class ContextId;
}

namespace fennik {

// View set-up, once the current angles are stored: v0 = the view record, s0
// = the view index. Only view 0 changes.
void view_fov_override(uint8_t* rdram, recomp_context* ctx);
// Rescales the culling values of view 0 (record `view`) for the angles the
// override changed.
void aim_zoom_cull_fix(uint8_t* rdram, uint32_t view);
// The ratio of the tangents last applied to view 0 (1: the game's angles).
// Tests read it: the eased zoom the view hook applies.
float field_of_view_zoom_ratio();

// The aim loggers: the first-person aim view each frame (zoomed: a scope),
// and the look mode with the camera's look kind. Aiming unzoomed, or the
// look mode of kind 0x3B, stamps the aim time.
void aim_log_state(bool zoomed);
void aim_log_look_mode(uint8_t kind);
// The button-prompt glyph drawer: stamps the prompt time.
void prompt_glyph_mark(uint8_t* rdram, recomp_context* ctx);

// What photo mode and the cutscene skip publish: the photo lens in degrees
// while photo mode is open (0 otherwise), and a stamp at each run of the
// cutscene hook. Any thread.
void set_photo_mode_lens(float degrees);
float photo_mode_lens();
void cutscene_hook_mark();
bool cutscene_hook_recent(); // within the last 0.25 s
// Seconds since the cutscene hook last ran (very large before its first run).
double seconds_since_cutscene_hook();

// Whether the crosshair is wanted now: the ready flag, the option, a game
// running in single-player mode, aiming (unzoomed) within 0.1 s, and no
// cutscene or button prompt just now. Any thread.
bool crosshair_wanted();
// Counts as an unzoomed aim frame now (FENNIK_TEST_CROSSHAIR does it at
// every UI frame).
void stamp_crosshair_aim();
// Once per UI frame, on the UI thread: builds the crosshair the first time
// it is wanted, then shows or hides its context when that changes.
void crosshair_frame();
// Tests read it: the crosshair's context, to see it shown or hidden.
hostui::ContextId crosshair_context(); // null before it is built

// Tests only: the zoom and the stamps back to their start; the crosshair's
// context destroyed.
void reset_field_of_view();
void reset_crosshair();

} // namespace fennik

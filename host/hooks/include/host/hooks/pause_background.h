#pragma once
// The pause background in a wide window. When the game pauses it draws its
// last frame again as the pause screen's background; a START press on a wide
// window arms a fix, the pause's first frame latches it, the frozen frame's
// outermost columns are repaired, and the pass that copies the frame is
// redrawn in small filtered tiles between screen-pass mode commands. While
// armed, the renderer's wide-pause factor holds the wide factor of the
// arming (0 otherwise): a frame rendered to console memory draws its 3D views
// that much narrower.
//
// START arrives on the input thread, everything else on the game thread.
#include <cstdint>

#include "recomp.h"

namespace fennik {

// On the press edge of player 0's START, after the START probe.
void widescreen_pause_arm();
// Once per game frame, from the frame timing hook.
void pause_state_track(uint8_t* rdram);
// Hook bodies: the frame loop's entry, and the entry of the pass that
// prepares the pause background (a0 = the frame buffer it works on).
void pause_snapshot_hook(uint8_t* rdram, recomp_context* ctx);
void pause_background_edges(uint8_t* rdram, recomp_context* ctx);
// The screen-pass rewrite offers each unflagged pass here first; true when
// the pass was taken over (the game's list now branches into the pool).
bool pause_background_rewrite(uint8_t* rdram, uint32_t start, uint32_t end);
bool pause_fix_latched();
// Tests read it: whether the fix is armed.
bool pause_fix_armed();

} // namespace fennik

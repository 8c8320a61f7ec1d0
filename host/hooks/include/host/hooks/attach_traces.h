#pragma once
// Diagnostics of the game's attach routines and the player's animations,
// switched by environment variables (game times are vi_seconds):
//   FENNIK_TEST_ATTACH="mount:set:step2"  puts attach set `set` on the player
//       at `mount` s and calls the detach routine for it at `step2` s;
//   FENNIK_TEST_ATTACH_SWEEP="start:a,b,c" has set n on from start + 2n s
//       to start + 2n + 1.6 s;
//   FENNIK_TRACE_ANIM logs every distinct attach and detach call once, and
//       every animation started on the player.
// All run on the game thread.
#include <cstdint>

#include "recomp.h"

namespace fennik {

// The timed tests; photo mode's frame hook runs them first, every frame.
void attach_test(uint8_t* rdram, recomp_context* ctx);
void attach_sweep(uint8_t* rdram, recomp_context* ctx);
// Hooks at the entry of the attach (kind 1) and detach (kind 2) routines,
// and of the routine that starts an animation on a character.
void attach_trace(uint8_t* rdram, recomp_context* ctx, int kind);
void anim_trace(uint8_t* rdram, recomp_context* ctx);

// Installs the two traces in their slots (install_photo_hooks does it).
void install_trace_hooks();

// Tests only: the tests' progress and the seen calls forgotten.
void reset_attach_traces();

} // namespace fennik

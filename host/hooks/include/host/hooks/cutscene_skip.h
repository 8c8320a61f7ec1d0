#pragma once
// Skipping any cutscene by holding L for 1.2 s: the hook at the exit of the
// game's skip test overrides its answer (or, in the one scene where the game
// must go on by itself, starts the automatic A presses), and publishes the
// hold's progress for the "Hold to Skip" ring.
#include <cstdint>
#include <string>

#include "recomp.h"

namespace hostui {
class ContextId;
}

namespace fennik {

// At the exit of the skip test func_1501E05C: v0 = the game's answer (non-zero:
// skip now), read back. Stamps the cutscene hook (cutscene_hook_mark) on
// every run, the option on or off.
void skip_cutscene_hook(uint8_t* rdram, recomp_context* ctx);

// The current hold of L: its share of the 1.2 s (0..1), and whether it has
// already skipped a cutscene. Any thread.
float cutscene_skip_progress();
bool cutscene_skip_hold_consumed();

// The display text of the first key bound to L in the single-player keyboard
// profile (slot 0 before slot 1); empty when none is.
std::string skip_key_name();

void install_cutscene_skip_hook();

// The "Hold to Skip" ring, once per UI frame (from the overlays' driver):
// shown while L is held in a cutscene, one dot per 1/24 of the hold. What
// tests look at: its context (null before built), the dots filled, and the
// key name shown in place of "L" (empty: "L").
void skip_prompt_frame();
hostui::ContextId skip_prompt_context();
int skip_prompt_dots();
const std::string& skip_prompt_key_text();

// Tests only: the hold and the flags back to their start; the ring destroyed.
void reset_cutscene_skip();
void reset_skip_prompt();

} // namespace fennik

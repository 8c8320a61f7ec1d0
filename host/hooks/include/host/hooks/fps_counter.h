#pragma once
// The frame-rate box in the top-right corner ("240 FPS  |  Game 60": frames
// the renderer presents and frames the game draws per second, averaged over
// half a second or more), and the hook that makes objects keep their highest
// detail.
#include <cstdint>
#include <string>

#include "recomp.h"

namespace hostui {
class ContextId;
}

namespace fennik {

// Once per UI frame, on the UI thread.
void fps_counter_frame();
// Once per game frame (the frame start): one more game frame. Any thread.
void fps_frame_count();
// The renderer's count of presented frames; until a renderer sets it, none
// are counted.
void set_presented_frame_source(uint64_t (*source)());

// Tests read them: the counter's context and the text it shows.
hostui::ContextId fps_overlay_context(); // null before it is built
const std::string& fps_overlay_text();   // what the box shows; UI thread

// The object detail selection, once the game chose the level in v1: with
// "Always Highest", level 0 wherever the game lets the level vary.
void detail_always_highest_hook(uint8_t* rdram, recomp_context* ctx);
void install_fps_hooks();

// Tests only: the counts, the sample and the box back to their start.
void reset_fps_counter();

} // namespace fennik

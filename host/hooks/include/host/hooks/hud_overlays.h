#pragma once
// The host's own HUD overlays: the spinning saving icon shown for 2 s after
// the game writes a save, and the smooth air meter for swimming; their
// per-UI-frame driver, which also refreshes the key-prompt pictures; and the
// two reduce-motion hooks. Each overlay owns a UI context that never takes
// input, is built on first use and touched only when what it shows changed.
#include <cstdint>
#include <filesystem>

#include "hostui/style_types.h"
#include "recomp.h"

namespace hostui {
class ContextId;
}

namespace fennik {

// Every UI frame (the front end's frame callback), on the UI thread.
void prompt_pictures_frame();

// The last-write time of the newest ".bin" file in the saves folder; false
// when there is none, or when the folder cannot be read.
bool newest_save_time(std::filesystem::file_time_type* time);

// The bar's colour at fill f (0 empty .. 1 full): red, orange, yellow, green.
hostui::Color air_meter_colour(float fill);

// The game's air-meter draw, past its check that the meter shows: notes
// when it last drew. The camera's sway target (f2) and the motion-blur pass
// (v1 = its enable byte) with reduce motion.
void air_meter_timer(uint8_t* rdram, recomp_context* ctx);
void reduce_motion_no_sway(uint8_t* rdram, recomp_context* ctx);
void blur_pass_hook(uint8_t* rdram, recomp_context* ctx);
void install_hud_overlay_hooks();

// What tests look at: the contexts (null before built) and the bar's fill.
hostui::ContextId saving_icon_context();
hostui::ContextId air_meter_context();
float air_meter_fill();

// Tests only: both overlays destroyed and every state back to its start.
void reset_hud_overlays();

} // namespace fennik

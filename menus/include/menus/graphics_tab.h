#pragma once
// The graphics tab's options and its link to the renderer: the committed
// values go to the renderer after every load and save of the tab's store,
// and the renderer reports the device's limits and the display's refresh
// rate back into the options. Everything here goes through
// get_graphics_config, so it throws until create_graphics_tab has run.
#include <cstdint>
#include <string>

#include "recomp/config.h"

namespace hostui::config {

// The options in display order, the notes that follow them and the
// renderer link, on the graphics tab's new store.
void add_graphics_options(recomp::config::Config& config);

// The staged value when the context is Pending, the committed one otherwise.
recomp::config::ConfigValue get_graphics_option(const std::string& id, recomp::config::OptionChangeContext context);
bool get_graphics_bool(const std::string& id, recomp::config::OptionChangeContext context);
uint32_t get_graphics_enum(const std::string& id, recomp::config::OptionChangeContext context);
// The number truncated toward zero.
int32_t get_graphics_int(const std::string& id, recomp::config::OptionChangeContext context);

// Hands the committed values to the renderer.
void update_graphics_config();
// Flips the window between Windowed and Fullscreen as the row's choice
// applied would, at once: only that option is committed, shown and written.
void toggle_window_mode();
// From the renderer's thread once its context exists: greys out the MSAA
// levels the device cannot do, or the whole option without programmable
// sample positions (saying why).
void update_msaa_availability(bool sample_positions_supported);
// A stored choice the device cannot give shows as None, what is drawn; the
// stored choice stays. Run on every change of the option.
void update_msaa_in_effect();
// From the renderer's thread when the detected rate changes (never 0).
void set_display_refresh_rate(uint32_t hz);

// The note beside the downsampling choices for a resolution and factor.
std::string get_downsampling_text(uint32_t res, uint32_t ds);
void update_downsampling_text(uint32_t res, recomp::config::OptionChangeContext context);
// Windowed here: mouse aiming is never on by default on this platform.
uint32_t get_default_window_mode();

} // namespace hostui::config

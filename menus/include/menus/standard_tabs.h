#pragma once
// The standard settings tabs every game gets, as far as the settings code
// needs them today: the general tab with its own options, the graphics tab
// (menus/graphics_tab.h), the sound tab's main volume, and the controls and
// mods tabs as entries of the registry.
#include <string>

#include "recomp/config.h"

namespace hostui::config {

struct GeneralTabOptions {
    bool has_rumble_strength = false;
    bool has_gyro_sensitivity = false;
    bool has_mouse_sensitivity = false;
};

recomp::config::Config& create_general_tab(const GeneralTabOptions& options, const std::string& title);
recomp::config::Config& create_graphics_tab(const std::string& title);
recomp::config::Config& create_sound_tab(const std::string& title);
void create_controls_tab(const std::string& title);
void create_mods_tab(const std::string& title);

// Each throws until its tab exists: "General config has not been created
// yet. Call create_general_tab() first." and the like.
recomp::config::Config& get_general_config();
recomp::config::Config& get_graphics_config();
recomp::config::Config& get_sound_config();

// Whether mouse aiming is on by default, which decides the default of
// mouse_sensitivity: never on this platform.
bool mouse_enabled_by_default();
double get_main_volume();
double get_rumble_strength();
bool has_rumble_strength_option();

// The frame-rate description naming the detected refresh rate.
std::string get_refresh_rate_description(uint32_t hz);

// Part of the registry's reset for tests: the tabs count as not created.
void forget_standard_tabs();

} // namespace hostui::config

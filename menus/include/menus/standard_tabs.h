#pragma once
// The standard settings tabs every game gets, as far as the settings code
// needs them today: the general tab with its own options, the graphics tab
// (menus/graphics_tab.h), the sound tab's main volume, and the controls and
// mods tabs as entries of the registry.
#include <cstdint>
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

// The committed values of the general and sound tabs, from any thread. A
// value of another kind raises std::bad_variant_access; an option the tab
// lacks is the store's error.
uint32_t get_general_u32(const std::string& id);
double get_general_double(const std::string& id);
bool get_general_bool(const std::string& id);
double get_sound_double(const std::string& id);
bool is_background_input_enabled();
bool get_debug_mode();
// Percentages, 0 to 100.
double get_gyro_sensitivity();
double get_joystick_deadzone();
double get_mouse_sensitivity();
double get_rumble_strength();
// The three optional options exist when the tab was asked for them or when
// another part added an option of the same id.
bool has_gyro_sensitivity_option();
bool has_mouse_sensitivity_option();
bool has_rumble_strength_option();
double get_main_volume();
// The UI's frame reads the debug and background-input settings through its
// menu links.
void install_general_tab_links();

// The frame-rate description naming the detected refresh rate.
std::string get_refresh_rate_description(uint32_t hz);

// Part of the registry's reset for tests: the tabs count as not created.
void forget_standard_tabs();

} // namespace hostui::config

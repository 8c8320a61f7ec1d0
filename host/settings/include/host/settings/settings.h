#pragma once
// The game's own settings: the settings tabs in their order, the game's
// options on them, and one getter per setting for the hook code, which never
// reads configuration files itself.
//
// Mirrored getters read one atomic value kept in step by the option's change
// callback: no lock, no allocation, callable from any thread at any time
// (before the files are read they answer the defaults). The other getters
// read the store by id at each call and answer a fallback when the value is
// not what they expect.
#include <cstdint>
#include <string>

namespace fennik {

// Builds every tab, loads the files, migrates the free-camera setting and
// applies the chosen experience. Once, on the thread that owns the menus,
// before the game is registered.
void init_settings();
// At the program's end: a settings file whose last write was refused is
// written once more.
void save_settings_at_exit();

// The game tab.
bool skip_intro_requested(); // the option, or FENNIK_SKIP_INTRO present
bool aiming_crosshair_enabled();
bool skip_any_cutscene_enabled();
bool photo_mode_enabled();
bool saving_icon_enabled();
int launcher_poster_choice(); // 0..9

// The accessibility tab.
bool toggle_r_look_enabled();
bool toggle_crouch_enabled();
int walk_button_mode(); // 0 off, 1 hold L, 2 toggle L
bool invert_swimming_enabled();
int longer_breath_mode(); // 0 original, 1 longer, 2 much longer
bool air_meter_enabled();
bool ledge_grab_enabled();
bool longer_tail_spin_enabled();
bool always_show_hud_enabled();
int cash_counter_mode(); // 0 off, 1 when it changes, 2 always
bool reduce_motion_enabled();
bool pause_unfocused_enabled();

// The general and graphics tabs.
bool free_camera_enabled();
bool free_camera_uses_mouse();
int button_prompts_mode(); // 0 automatic, 1 controller, 2 keyboard and mouse
bool fennik_detail_always_highest();

// Read from the store at each call.
bool show_fps_enabled();
bool camera_invert_x();
bool camera_invert_y();
bool camera_turn_direct();
float camera_turn_speed();  // 1.0 when the value is not a number
float camera_fov_degrees(); // 50.0 when the value is not a number

// An Enum value of the graphics tab as an int; 0 when it is not an integer
// (or there is no such tab yet).
int graphics_option_int(const std::string& id);

// Tests only: forgets every tab, puts every mirror and process flag back to
// its start value and removes the input settings. Nothing may be reading or
// changing settings meanwhile.
void reset_settings();

} // namespace fennik

/*
 * Ties configuration tabs and options to the fixed texts they go by, as compile-time rows without
 * functions or run-time state. The rows are views of string literals and are constant-initialised,
 * so the initialisers of other static objects and any thread can read them. A tab pairs an id with
 * a title; an option has its kind between the two texts. A row does not say which tab its option
 * is on: the grouping below tells that in comments alone. A constant's C++ name may differ from
 * its id, and in several rows it does.
 */
#pragma once
// Keys the host's modules share: the game id, the configuration tabs, the
// ids and display names of the shared options and the texture-pack switch of
// a mod. Each is one constant for the whole program and is compared byte for
// byte. (The text of an input without a name is the input layer's own.)
#include <string_view>

namespace fennik {

// std::string_view does not convert to std::string by itself, so a call such as select_cartridge,
// which takes a const std::string&, needs std::string(game_id).
inline constexpr std::string_view game_id = "fennik.n64.us.1.0";

// Both members have the same type, so a row with id and title swapped still compiles.
struct TabKey {
    std::string_view id;    // the name of the tab's configuration
    std::string_view title; // the text shown on the tab
};

namespace tabs {
inline constexpr TabKey general{"general", "General"};
inline constexpr TabKey controls{"controls", "Controls"};
inline constexpr TabKey graphics{"graphics", "Graphics"};
inline constexpr TabKey sound{"sound", "Sound"};
inline constexpr TabKey mods{"mods", "Mods"};
// Inside this namespace a plain `fennik` is this constant, while `fennik::` still finds the
// namespace. The title has to agree with the sentence preset_lock_reason gives, which sends the
// player to the "Fennik tab".
inline constexpr TabKey fennik{"fennik", "Fennik"};
// The preset rows in presets.h number their stores separately: accessibility is group 2 there, so
// a preset that saved this store alone returns 1 << 2 = 4.
inline constexpr TabKey accessibility{"accessibility", "Accessibility"};
} // namespace tabs

// The kind has to match the type the stored value is read as: an enumeration of the general tab is
// read as an unsigned value, a number as a double. options takes these names in with `using enum`,
// so no option constant there can be called boolean, enumeration, number or percent.
enum class OptionKind { boolean, enumeration, number, percent };

// Rows are filled by position. The kind in the middle has no conversion from text, so a row that
// leaves it out does not compile, but swapped texts do.
struct OptionKey {
    std::string_view id;
    OptionKind kind;
    std::string_view display_name;
};

namespace options {
using enum OptionKind;

// General tab.
inline constexpr OptionKey debug_mode{"debug_mode", boolean, "Debug Mode"};
inline constexpr OptionKey joystick_deadzone{"joystick_deadzone", percent, "Joystick Deadzone"};
inline constexpr OptionKey background_input_mode{"background_input_mode", enumeration, "Background Input Mode"};
inline constexpr OptionKey rumble_strength{"rumble_strength", percent, "Rumble: Strength"};
inline constexpr OptionKey rumble_motor{"rumble_motor", enumeration, "Rumble: Motor"};
inline constexpr OptionKey rumble_style{"rumble_style", enumeration, "Rumble: Style"};
inline constexpr OptionKey camera_invert_turning{"camera_invert_turning", enumeration, "Camera: Invert Turning"};
// A number is held as a double, so reading this id through general_option_u32 ends in
// std::bad_variant_access.
inline constexpr OptionKey camera_turn_speed{"camera_turn_speed", number, "Camera: Turning Speed"};
inline constexpr OptionKey camera_turn_response{"camera_turn_response", enumeration, "Camera: Turning Response"};
inline constexpr OptionKey camera_field_of_view_degrees{"camera_field_of_view_degrees", number, "Camera: Field of View"};
inline constexpr OptionKey look_stick_response{"look_stick_response", enumeration, "Stick: Aiming Response"};
// One choice covers both axes. With apply_invert, 1 negates x, 2 negates y and 3 negates both, so
// the pair (0.5, 0.25) under choice 2 becomes (0.5, -0.25).
inline constexpr OptionKey look_stick_invert{"look_stick_invert", enumeration, "Stick: Invert Aiming"};
inline constexpr OptionKey mouse_sensitivity{"mouse_sensitivity", percent, "Mouse: Sensitivity"};
inline constexpr OptionKey look_mouse_response{"look_mouse_response", enumeration, "Mouse: Aiming Response"};
inline constexpr OptionKey look_mouse_invert{"look_mouse_invert", enumeration, "Mouse: Invert Aiming"};
inline constexpr OptionKey gyro_sensitivity{"gyro_sensitivity", percent, "Gyro: Sensitivity"};
inline constexpr OptionKey look_gyro_response{"look_gyro_response", enumeration, "Gyro: Aiming Response"};
inline constexpr OptionKey look_gyro_invert{"look_gyro_invert", enumeration, "Gyro: Invert Aiming"};
inline constexpr OptionKey aim_swap_sticks{"aim_swap_sticks", enumeration, "Aiming: Swap Sticks"};
inline constexpr OptionKey aim_lock_on{"aim_lock_on", enumeration, "Aiming: Lock-On"};
// An enumeration, although aim_move_while_shooting_enabled answers with a plain bool.
inline constexpr OptionKey aim_move_while_shooting{"aim_move_while_shooting", enumeration, "Aiming: Move While Shooting"};
inline constexpr OptionKey aim_face_camera{"aim_face_camera", enumeration, "Aiming: Face Where the Camera Looks"};

// Graphics tab.
inline constexpr OptionKey developer_mode{"developer_mode", boolean, "Dev Mode"};
inline constexpr OptionKey res_option{"res_option", enumeration, "Resolution"};
inline constexpr OptionKey ds_option{"ds_option", enumeration, "Downsampling Quality"};
inline constexpr OptionKey ar_option{"ar_option", enumeration, "Aspect Ratio"};
inline constexpr OptionKey wm_option{"wm_option", enumeration, "Window Mode"};
inline constexpr OptionKey rr_option{"rr_option", enumeration, "Framerate"};
inline constexpr OptionKey rr_manual_value{"rr_manual_value", number, ""};
// Preset locks treat this row apart: on a device without programmable sample positions it keeps
// its state. That is known after the renderer has reported, so update_stored_preset_locks sets the
// locks again then.
inline constexpr OptionKey msaa_option{"msaa_option", enumeration, "MS Anti-Aliasing"};
inline constexpr OptionKey hr_option{"hr_option", enumeration, "HUD Placement"};
inline constexpr OptionKey api_option{"api_option", enumeration, "Graphics API"};
inline constexpr OptionKey hpfb_option{"hpfb_option", enumeration, "High Precision Framebuffer"};
// The id carries a prefix that the constant's name lacks; a lookup with "texture_filter" would not
// match it.
inline constexpr OptionKey texture_filter{"fennik_texture_filter", enumeration, "Texture Filtering"};
inline constexpr OptionKey upscale_2d{"fennik_upscale_2d", enumeration, "2D Graphics"};
inline constexpr OptionKey screen_filter{"fennik_screen_filter", enumeration, "Screen Filter"};
inline constexpr OptionKey shading{"fennik_shading", enumeration, "Shading"};
inline constexpr OptionKey show_fps{"show_fps", enumeration, "Show FPS"};
inline constexpr OptionKey detail{"fennik_detail", enumeration, "Fennik's Detail"};

// The game's own tab.
inline constexpr OptionKey experience{"experience", enumeration, "Experience"};
inline constexpr OptionKey skip_intro{"skip_intro", boolean, "Skip Intro"};
inline constexpr OptionKey aiming_crosshair{"aiming_crosshair", boolean, "Aiming Crosshair"};
inline constexpr OptionKey skip_any_cutscene{"skip_any_cutscene", boolean, "Skip Any Cutscene"};
inline constexpr OptionKey photo_mode{"photo_mode", boolean, "Photo Mode"};
inline constexpr OptionKey saving_icon{"saving_icon", boolean, "Autosave Icon"};
inline constexpr OptionKey launcher_poster{"launcher_poster", enumeration, "Launcher Poster"};

// Accessibility tab.
inline constexpr OptionKey toggle_r_look{"toggle_r_look", boolean, "Toggle R-Look"};
inline constexpr OptionKey toggle_crouch{"toggle_crouch", boolean, "Toggle Crouch"};
inline constexpr OptionKey walk_button{"walk_button", enumeration, "Walk Button"};
inline constexpr OptionKey invert_swimming{"invert_swimming", boolean, "Invert Swimming"};
inline constexpr OptionKey longer_breath{"longer_breath", enumeration, "Longer Breath"};
inline constexpr OptionKey air_meter{"air_meter", boolean, "Air Meter"};
inline constexpr OptionKey ledge_grab{"ledge_grab", boolean, "Ledge Grab"};
inline constexpr OptionKey longer_tail_spin{"longer_tail_spin", boolean, "Longer Tail Spin"};
// The shown text says health where the id says hud. The two are independent, so the text can be
// reworded without touching the id.
inline constexpr OptionKey always_show_hud{"always_show_hud", boolean, "Always Show Health"};
inline constexpr OptionKey cash_counter{"cash_counter", enumeration, "Show Cash"};
inline constexpr OptionKey reduce_motion{"reduce_motion", boolean, "Reduce Motion Effects"};
inline constexpr OptionKey pause_unfocused{"pause_unfocused", boolean, "Pause When Unfocused"};

// The game's options on the general tab, besides the control options above.
inline constexpr OptionKey free_camera{"free_camera", enumeration, "Free Camera"};
inline constexpr OptionKey button_prompts{"button_prompts", enumeration, "Button Prompts"};

// Sound tab.
inline constexpr OptionKey main_volume{"main_volume", percent, "Main Volume"};
// This id and the two below are prefixed, unlike "main_volume".
inline constexpr OptionKey music_volume{"fennik_music_volume", percent, "Music Volume"};
inline constexpr OptionKey effects_volume{"fennik_effects_volume", percent, "Sound Effects Volume"};
inline constexpr OptionKey speech_volume{"fennik_speech_volume", percent, "Speech Volume"};
} // namespace options

// The mod option that switches a mod's texture pack.
inline constexpr std::string_view texture_pack_enabled_option = "_recomp_texture_pack_enabled";

} // namespace fennik

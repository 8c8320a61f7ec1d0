/*
 * Declares the standard settings tabs with their options and gives the rest of the program typed
 * access to the values. Each create function for general, graphics and sound raises a flag, and
 * the matching get function checks it, so reading a tab that was never created throws instead of
 * looking up an unknown id. The short getters at the end all pass through that check. Controls and
 * mods are registered as pages with no Config or flag of their own. forget_standard_tabs undoes
 * the flags and the menu links together, after which the tabs must be created again before use.
 */
#include "menus/standard_tabs.h"

#include <atomic>
#include <stdexcept>

#include "hostinput/profile_file.h"
#include "hostui/menu_links.h"
#include "menus/config_registry.h"
#include "menus/controls_page.h"
#include "recomp/app_folders.h"
#include "menus/graphics_tab.h"
#include "menus/mod_menu.h"

namespace hostui::config {

namespace {

using recomp::config::Config;

// Atomic because the getters that test these flags may run on game threads while another thread
// creates or forgets the tabs.
std::atomic<bool> general_created{false};
std::atomic<bool> graphics_created{false};
std::atomic<bool> sound_created{false};

// The flag is tested before get_config, so a call made too early fails with a message that names
// the create function to call.
Config& created(const std::atomic<bool>& flag, const char* id, const char* message) {
    if (!flag.load()) throw std::runtime_error(message);
    return get_config(id);
}

} // namespace

// Decides the default of the mouse sensitivity option: false gives 0, which that option's text
// describes as mouse aiming disabled, and true would give 50.
bool mouse_enabled_by_default() { return false; }

// The rate is written into the returned text, so a change of display needs a new call to show the
// new number.
std::string get_refresh_rate_description(uint32_t hz) {
    return "Sets the game's output framerate. This option does not affect gameplay.<br /><br />Note: If you have "
           "issues with <recomp-color primary>Display</recomp-color> mode while using an external frame limiter, "
           "use <recomp-color primary>Manual</recomp-color> mode instead and configure it to that same frame "
           "limit.<br /><br /><recomp-color primary>Detected display refresh rate: " +
           std::to_string(hz) + "hz</recomp-color>";
}

// The rumble, gyro and mouse options exist only if the caller asks for them, and the
// has_..._option functions report which were added. The ids are the keys the getters below look
// up, so the two must change together.
Config& create_general_tab(const GeneralTabOptions& options, const std::string& title) {
    general_created = true;
    Config& config = create_config_tab(title, "general", false);
    config.add_bool_option("debug_mode", "Debug Mode", "Enables debugging features.", false, true);
    if (options.has_rumble_strength) {
        config.add_percent_option("rumble_strength", "Rumble Strength",
                                  "Controls the strength of rumble when using a controller that supports it. "
                                  "<b>Setting this to zero will disable rumble.</b>",
                                  25);
    }
    if (options.has_gyro_sensitivity) {
        config.add_percent_option("gyro_sensitivity", "Gyro Sensitivity",
                                  "Controls the sensitivity of gyro aiming when using items in first person for "
                                  "controllers that support it.<b>Setting this to zero will disable gyro.</b><br "
                                  "/><br /><b>Note: To recalibrate controller gyro, set the controller down on a "
                                  "still, flat surface for 5 seconds.</b>",
                                  25);
    }
    if (options.has_mouse_sensitivity) {
        config.add_percent_option("mouse_sensitivity", "Mouse Sensitivity",
                                  "Controls the sensitivity of mouse aiming when using items in first person. "
                                  "<b>Setting this to zero will disable mouse aiming.</b><br /><br /><b>Note: This "
                                  "option does not allow mouse buttons to activate items. Mouse aiming is intended "
                                  "to be used with inputs that are mapped to mouse movement, such as gyro on Steam "
                                  "Deck.</b>",
                                  mouse_enabled_by_default() ? 50 : 0);
    }
    config.add_percent_option("joystick_deadzone", "Joystick Deadzone", "Applies a deadzone to joystick inputs.", 5);
    // The values 0 and 1 are what is_background_input_enabled compares against; the last argument
    // makes On the default.
    config.add_enum_option("background_input_mode", "Background Input Mode",
                           "Allows the game to read controller input when out of focus.<br/><b>This setting does "
                           "not affect keyboard input.</b>",
                           {{0, "Off", "Off"}, {1, "On", "On"}}, 1);
    return config;
}

Config& create_graphics_tab(const std::string& title) {
    graphics_created = true;
    Config& config = create_config_tab(title, "graphics", true);
    add_graphics_options(config);
    return config;
}

Config& create_sound_tab(const std::string& title) {
    sound_created = true;
    Config& config = create_config_tab(title, "sound", false);
    config.add_percent_option("main_volume", "Main Volume", "Controls the main volume of the game.", 100);
    return config;
}

// Nothing is returned, since the tab shows a custom page and its profiles are saved to their own
// file, not through a Config.
void create_controls_tab(const std::string& title) {
    register_tab(
        title, "controls",
        [](ContextId context, Element* parent) { context.create_element<ConfigPageControls>(parent); }, {},
        // The profiles reach the disk each time the tab is left.
        [](TabCloseContext) { hostinput::save_input_profiles(recomp::get_app_folder_path() / "controls.json"); });
}
void create_mods_tab(const std::string& title) {
    register_tab(title, "mods", [](ContextId context, Element* body) { context.create_element<ModMenu>(body); });
    request_mod_list_refresh(false);
}

Config& get_general_config() {
    return created(general_created, "general",
                   "General config has not been created yet. Call create_general_tab() first.");
}

Config& get_graphics_config() {
    return created(graphics_created, "graphics",
                   "Graphics config has not been created yet. Call create_graphics_tab() first.");
}

Config& get_sound_config() {
    return created(sound_created, "sound", "sound config has not been created yet. Call create_sound_tab() first.");
}

// Each read takes the store's lock, so game threads may read while the page
// changes a value.
uint32_t get_general_u32(const std::string& id) {
    // Enum options are read as uint32_t, percent options as double and bool options as bool.
    // std::get throws std::bad_variant_access if the option holds another type, so a getter must
    // match the add_..._option call that made its option.
    return std::get<uint32_t>(get_general_config().get_option_value(id));
}
double get_general_double(const std::string& id) { return std::get<double>(get_general_config().get_option_value(id)); }
bool get_general_bool(const std::string& id) { return std::get<bool>(get_general_config().get_option_value(id)); }
double get_sound_double(const std::string& id) { return std::get<double>(get_sound_config().get_option_value(id)); }

bool is_background_input_enabled() { return get_general_u32("background_input_mode") == 1; }
bool get_debug_mode() { return get_general_bool("debug_mode"); }
double get_gyro_sensitivity() { return get_general_double("gyro_sensitivity"); }
double get_joystick_deadzone() { return get_general_double("joystick_deadzone"); }
double get_mouse_sensitivity() { return get_general_double("mouse_sensitivity"); }
double get_rumble_strength() { return get_general_double("rumble_strength"); }
// These three throw if the general tab does not exist; false means only that the tab was created
// without the option.
bool has_gyro_sensitivity_option() { return get_general_config().has_option("gyro_sensitivity"); }
bool has_mouse_sensitivity_option() { return get_general_config().has_option("mouse_sensitivity"); }
bool has_rumble_strength_option() { return get_general_config().has_option("rumble_strength"); }
double get_main_volume() { return get_sound_double("main_volume"); }

// Stores the functions, not their values, so each call through a link reads the current setting.
// The links throw if they are called before create_general_tab.
void install_general_tab_links() {
    menu_links().get_debug_mode = get_debug_mode;
    menu_links().is_background_input_enabled = is_background_input_enabled;
}

// The links are emptied before the flags fall: a link still set once general_created is false
// would lead to a getter that throws.
void forget_standard_tabs() {
    menu_links().get_debug_mode = nullptr;
    menu_links().is_background_input_enabled = nullptr;
    general_created = false;
    graphics_created = false;
    sound_created = false;
}

} // namespace hostui::config

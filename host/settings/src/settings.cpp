// The settings model: the tabs in their order, the game's options on the
// standard tabs, the texts of the controls page, loading, the free-camera
// migration and the experience at start-up.
#include "host/settings/settings.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "host/launcher_screen.h"
#include "host/settings/control_options.h"
#include "host/settings/extra_graphics.h"
#include "host/settings/presets.h"
#include "host/settings/rumble.h"
#include "host/settings/sound_options.h"
#include "hostinput/game_input_texts.h"
#include "hostinput/host_links.h"
#include "menus/config_modal.h"
#include "menus/config_registry.h"
#include "menus/dropped_files.h"
#include "menus/launcher_menu.h"
#include "menus/mod_menu.h"
#include "menus/standard_tabs.h"
#include "mirrors.h"
#include "prism/host_values.h"
#include "recomp/app_folders.h"

namespace fennik {

namespace settings {

namespace {

// Input reads the general tab's percentages through its getters, which take
// the store's lock: the game's controller reads come from its own threads.
class GeneralInputSettings final : public hostinput::InputSettings {
public:
    double get_joystick_deadzone() override { return hostui::config::get_joystick_deadzone(); }
    double get_mouse_sensitivity() override { return hostui::config::get_mouse_sensitivity(); }
    bool has_mouse_sensitivity_option() override { return hostui::config::has_mouse_sensitivity_option(); }
    double get_gyro_sensitivity() override { return hostui::config::get_gyro_sensitivity(); }
};

GeneralInputSettings general_input_settings;

// A folder that cannot be made leaves the settings at their defaults: the
// files are neither read nor written, and start-up goes on.
void prepare_data_folder() {
    const std::filesystem::path folder = recomp::get_app_folder_path();
    if (folder.empty()) return;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "[settings] cannot create %s: %s; the settings keep their defaults\n",
                     folder.string().c_str(), error.message().c_str());
    }
}

} // namespace

void set_game_input_descriptions() {
    const struct {
        int first, last;
        const char* text;
    } texts[] = {
        {0, 3, "Moves Fennik, and the cursor in menus."},
        {4, 4, "Jump (press again in the air to hover with the tail); confirm in menus."},
        {5, 5, "Context-sensitive action, or attack with the current weapon."},
        {6, 6, "Crouch."},
        {7, 7, "Not used by the game."},
        {8, 8, "Center the camera behind Fennik."},
        {9, 9, "Pause; skips some cutscenes."},
        {10, 10, "First-person view."},
        {11, 11, "Camera distance."},
        {12, 13, "Rotate the camera."},
        {14, 17, "Not used by the game."},
    };
    for (const auto& row : texts) {
        for (int input = row.first; input <= row.last; input++) hostinput::set_game_input_description(input, row.text);
    }
}

} // namespace settings

void init_settings() {
    using namespace settings;
    prepare_data_folder();
    create_fennik_tab();
    create_accessibility_tab();

    recomp::config::Config& general = hostui::config::create_general_tab({}, text(tabs::general.title));
    add_rumble_options(general);
    add_free_camera_option(general);
    add_button_prompts_option(general);
    add_control_options(general);

    hostui::config::create_graphics_tab(text(tabs::graphics.title));
    add_extra_graphics_options();
    set_game_input_descriptions();

    hostui::config::create_controls_tab(text(tabs::controls.title));
    hostui::config::create_sound_tab(text(tabs::sound.title));
    register_sound_options();
    hostui::config::create_mods_tab(text(tabs::mods.title));

    hostui::config::finalize();
    hostui::config::install_config_modal_links();
    hostui::config::install_general_tab_links();
    hostui::install_dropped_file_links();
    hostui::install_mod_menu_links();
    // The launcher is the UI's first screen; the host dresses it.
    hostui::install_launcher_links();
    install_launcher();
    if (pending_free_camera) {
        general.set_option_value(text(options::free_camera.id), static_cast<uint32_t>(*pending_free_camera));
    }
    apply_experience_at_start();
    // Each file the start changed (or a first start made) written once.
    hostui::config::save_stores_after_start();
    hostinput::set_input_settings(&general_input_settings);
}

void save_settings_at_exit() { hostui::config::save_refused_writes(); }

void reset_settings() {
    hostinput::set_input_settings(nullptr);
    hostui::config::clear_registry();
    hostui::forget_launcher();
    forget_launcher_screen();
    settings::mirror::reset_all();
    settings::pending_free_camera.reset();
    settings::applying_preset = false;
    reset_sound_options();
    reset_rumble();
    Prism::host_values::shading.store(0);
}

} // namespace fennik

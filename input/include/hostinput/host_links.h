#pragma once
// What input reads of the UI and of the general settings, and what the event
// pump asks of the UI, the menus and the window. The UI and the menus install
// their own at start-up; until then a menu never captures input, events for
// the UI go nowhere, a window close quits at once and the settings keep the
// general tab's defaults.
#include <SDL2/SDL_events.h>

#include <filesystem>
#include <vector>

namespace hostinput {

class UiLink {
public:
    virtual ~UiLink() = default;
    // A shown menu context takes keyboard and controller input.
    virtual bool is_context_capturing_input() = 0;

    // The UI's event queue; safe from the main thread.
    virtual void queue_event(const SDL_Event&) {}
    // Switches the UI to mouse mode at once.
    virtual void activate_mouse() {}
    // Whether the UI wants the cursor shown.
    virtual bool is_mouse_active() { return true; }
    // A window close during play; without a UI to ask, the program quits.
    virtual void open_quit_game_prompt();
    // Files dropped on the window, handed to the mod installer.
    virtual void drop_files(const std::vector<std::filesystem::path>&) {}
    virtual void toggle_window_mode() {}
    // Asked once, after the game started.
    virtual void queue_mod_menu_update() {}
    // After a player assignment ended: the assign screen closes and the
    // controls page, when it exists, rebuilds its rows.
    virtual void close_assign_players_modal() {}
    virtual void queue_controls_page_update() {}

    // The window's cursor and relative mouse mode; SDL's by default, which
    // leaves relative mode with the pointer where the window system has it.
    virtual void show_cursor(bool shown);
    virtual void set_relative_mouse_mode(bool on);
};

// The general tab's percentages (0..100).
class InputSettings {
public:
    virtual ~InputSettings() = default;
    virtual double get_joystick_deadzone() = 0;
    virtual double get_mouse_sensitivity() = 0; // 0 turns mouse aiming off
    // Without the option the sensitivity is not offered and mouse aiming stays off.
    virtual bool has_mouse_sensitivity_option() { return true; }
    virtual double get_gyro_sensitivity() = 0;  // 0 turns gyro aiming off
};

// The object must outlive its use; null puts the default back.
void set_ui_link(UiLink* link);
void set_input_settings(InputSettings* settings);
// Whether something other than the default is installed.
bool ui_link_installed();
bool input_settings_installed();
UiLink& ui_link();
InputSettings& input_settings();

} // namespace hostinput

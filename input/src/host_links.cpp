#include "hostinput/host_links.h"

#include <SDL2/SDL_mouse.h>

#include <atomic>

#include "recomp/start.h"

namespace hostinput {

void UiLink::open_quit_game_prompt() { recomp::quit(); }
void UiLink::show_cursor(bool shown) { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }
void UiLink::set_relative_mouse_mode(bool on) { SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE); }

namespace {

struct NoUi final : UiLink {
    bool is_context_capturing_input() override { return false; }
};

struct GeneralDefaults final : InputSettings {
    double get_joystick_deadzone() override { return 5.0; }
    double get_mouse_sensitivity() override { return 0.0; }
    double get_gyro_sensitivity() override { return 25.0; }
};

NoUi no_ui;
GeneralDefaults general_defaults;
std::atomic<UiLink*> current_ui{&no_ui};
std::atomic<InputSettings*> current_settings{&general_defaults};

} // namespace

void set_ui_link(UiLink* link) { current_ui = link ? link : &no_ui; }
void set_input_settings(InputSettings* settings) { current_settings = settings ? settings : &general_defaults; }
bool ui_link_installed() { return current_ui.load() != &no_ui; }
bool input_settings_installed() { return current_settings.load() != &general_defaults; }
UiLink& ui_link() { return *current_ui.load(); }
InputSettings& input_settings() { return *current_settings.load(); }

} // namespace hostinput

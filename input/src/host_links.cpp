#include "hostinput/host_links.h"

#include <SDL2/SDL_mouse.h>
#include <SDL2/SDL_video.h>

#include <algorithm>
#include <atomic>

#include "recomp/start.h"

namespace hostinput {

void UiLink::open_quit_game_prompt() { recomp::quit(); }
void UiLink::show_cursor(bool shown) { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }

namespace {

// While the camera held the mouse, SDL kept a pointer of its own from the
// mouse's moves (clamped to the window, and with none of the desktop's
// acceleration); leaving relative mode it would put the pointer there, and
// its clicks would act there. The pointer is where the window system has
// it: SDL's is set to that first (in relative mode the warp moves only
// SDL's own pointer, at once), so the cursor shows where it is and the next
// click acts there, moved or not.
void take_pointer_from_window_system() {
    SDL_Window* window = SDL_GetMouseFocus();
    if (window == nullptr) window = SDL_GetKeyboardFocus();
    if (window == nullptr) return;
    int x = 0, y = 0, left = 0, top = 0, width = 0, height = 0;
    SDL_GetGlobalMouseState(&x, &y);
    SDL_GetWindowPosition(window, &left, &top);
    SDL_GetWindowSize(window, &width, &height);
    if (width <= 0 || height <= 0) return;
    SDL_WarpMouseInWindow(window, std::clamp(x - left, 0, width - 1), std::clamp(y - top, 0, height - 1));
}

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

void UiLink::set_relative_mouse_mode(bool on) {
    if (!on && SDL_GetRelativeMouseMode()) take_pointer_from_window_system();
    SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
}

void set_ui_link(UiLink* link) { current_ui = link ? link : &no_ui; }
void set_input_settings(InputSettings* settings) { current_settings = settings ? settings : &general_defaults; }
bool ui_link_installed() { return current_ui.load() != &no_ui; }
bool input_settings_installed() { return current_settings.load() != &general_defaults; }
UiLink& ui_link() { return *current_ui.load(); }
InputSettings& input_settings() { return *current_settings.load(); }

} // namespace hostinput

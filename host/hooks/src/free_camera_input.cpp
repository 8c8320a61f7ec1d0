// Where the free camera's turn and zoom come from: the player's controller
// or the runtime's bindings, the mouse wheel, and the input script.
#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "free_camera_state.h"
#include "host/controllers.h"
#include "host/hooks/free_camera.h"
#include "host/settings/settings.h"
#include "host/settings/test_harness.h"
#include "hostinput/devices.h"
#include "hostinput/players.h"

namespace fennik {

namespace {

constexpr int max_camera_players = max_pad_players;
constexpr int right_stick_x = SDL_CONTROLLER_AXIS_RIGHTX;  // 2
constexpr int right_stick_y = SDL_CONTROLLER_AXIS_RIGHTY;  // 3
constexpr int right_stick_click = SDL_CONTROLLER_BUTTON_RIGHTSTICK;  // 8
constexpr float axis_full = 32767.0f;
constexpr float dead_zone = 0.2f;

// SDL may call an event watch from another thread than the one that takes the total, so the
// counter is atomic.
std::atomic<int32_t> wheel_total{0};

float axis(SDL_GameController* controller, int which) {
    const float value = SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(which)) / axis_full;
    // The axis reaches down to -32,768, which divided by 32,767 lies just below -1.
    return std::clamp(value, -1.0f, 1.0f);
}

hostinput::InputField analog(int id) { return {hostinput::InputType::ControllerAnalog, id}; }

float outside_dead_zone(float v) {
    if (std::fabs(v) < dead_zone) return 0.0f;
    // Rescales what is left so that movement starts at zero at the edge of the dead zone instead
    // of jumping to 0.2: 0.6 becomes 0.5, and 1.0 stays 1.0.
    return std::copysign((std::fabs(v) - dead_zone) / (1.0f - dead_zone), v);
}

} // namespace

namespace free_camera {

// Reads and clears in one step, so a notch that arrives in between is kept for the next call.
int32_t take_wheel() { return wheel_total.exchange(0); }
void reset_input() { wheel_total = 0; }

} // namespace free_camera

// False means that the runtime's bindings should be read instead, and the output is then not
// written. True with a null controller means that this player has none.
bool controller_for_player(int player, SDL_GameController** controller) {
    SDL_GameController* list[max_camera_players] = {};
    int count = 0;
    if (hostinput::is_single_player_mode()) {
        count = count_connected_controllers(list);
        // With fewer than two controllers the first player is served through the bindings; other
        // players still go on to the list.
        if (count < 2 && player == 0) return false;
    } else {
        // Capped to the size of the list, which the loop fills by index.
        count = static_cast<int>(std::min<uint64_t>(hostinput::get_num_assigned_players(), max_camera_players));
        for (int i = 0; i < count; i++) list[i] = hostinput::get_player_device_slot(i, false).controller;
    }
    *controller = player >= 0 && player < count ? list[player] : nullptr;
    return true;
}

void free_camera_stick(int player, float* x, float* y) {
    SDL_GameController* controller = nullptr;
    // Both branches return up as positive: the bindings subtract down from up, while SDL's axis
    // grows downward and is negated.
    if (!controller_for_player(player, &controller)) {
        *x = hostinput::get_input_analog(0, analog(3)) - hostinput::get_input_analog(0, analog(-3));
        *y = hostinput::get_input_analog(0, analog(-4)) - hostinput::get_input_analog(0, analog(4));
        return;
    }
    *x = controller != nullptr ? axis(controller, right_stick_x) : 0.0f;
    *y = controller != nullptr ? -axis(controller, right_stick_y) : 0.0f;
}

bool free_camera_button(int player) {
    SDL_GameController* controller = nullptr;
    if (!controller_for_player(player, &controller)) {
        return hostinput::is_input_pressed(0, {hostinput::InputType::ControllerDigital, right_stick_click});
    }
    return hostinput::is_controller_button_held(controller, right_stick_click);
}

int free_camera_mouse_watch(void*, SDL_Event* event) {
    if (event->type == SDL_MOUSEWHEEL) {
        // With a flipped wheel SDL reports the opposite sign, so the sum keeps one direction on
        // all systems.
        const int32_t amount = event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event->wheel.y : event->wheel.y;
        wheel_total.fetch_add(amount);
    }
    // SDL ignores the result of an event watch; events pass on whatever is returned.
    return 1;
}

void install_free_camera_mouse_watch() { SDL_AddEventWatch(free_camera_mouse_watch, nullptr); }

void free_camera_axes(int player, float* x, float* y) {
    *x = *y = 0.0f;
    // A script's pair for player 1 takes precedence over the stick and works even with the free
    // camera switched off.
    if (player == 0 && input_script_sticks_get(x, y)) {
        // A script's pair stands as it is.
    } else if (free_camera_enabled()) {
        free_camera_stick(player, x, y);
        *x = outside_dead_zone(*x);
        *y = outside_dead_zone(*y);
    }
    // Inversion comes last and applies to script and stick alike; the mouse is inverted separately
    // in read_input.
    if (camera_invert_x()) *x = -*x;
    if (camera_invert_y()) *y = -*y;
}

} // namespace fennik

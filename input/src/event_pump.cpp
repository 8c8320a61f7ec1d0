#include "hostinput/event_pump.h"

#include <filesystem>
#include <string_view>
#include <vector>

#include "hostinput/binding_capture.h"
#include "hostinput/devices.h"
#include "hostinput/host_links.h"
#include "hostinput/hot_plug.h"
#include "hostinput/player_assignment.h"
#include "hostinput/players.h"
#include "hostinput/profiles.h"
#include "hostinput/ui_queries.h"
#include "recomp/run_state.h"
#include "recomp/start.h"

namespace hostinput {

namespace {

struct PumpState {
    bool quit_requested = false;
    bool game_start_seen = false;
    std::vector<std::filesystem::path> dropped_files;
};

PumpState pump;

// Inputs whose menu meaning a stick or the d-pad would take over.
bool is_menu_navigation_input(int input) {
    return input == TOGGLE_MENU || input == ACCEPT_MENU || input == APPLY_MENU;
}

bool is_dpad_button(uint8_t button) {
    return button >= SDL_CONTROLLER_BUTTON_DPAD_UP && button <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
}

// The menu-toggle button cancels a controller capture as Escape cancels a
// keyboard one: a button bound to TOGGLE_MENU in the controller profile the
// capture writes to.
bool is_menu_toggle_button(int player, uint8_t button) {
    if (player < 0 || static_cast<size_t>(player) >= kMaxPlayers) return false;
    const int profile = get_binding_capture_profile(player, InputDevice::Controller);
    if (profile < 0) return false;
    for (const InputField& binding : profile_store().get_bindings(profile, TOGGLE_MENU)) {
        if (binding.input_type == InputType::ControllerDigital && binding.input_id == button) return true;
    }
    return false;
}

bool toggles_window_mode(const SDL_KeyboardEvent& key) {
    return (key.keysym.scancode == SDL_SCANCODE_RETURN && (key.keysym.mod & KMOD_ALT)) ||
           key.keysym.scancode == SDL_SCANCODE_F11;
}

// A press made while a menu takes input or a binding capture runs is theirs
// until released (devices.h). It is claimed before the menu hears of it:
// the menu may close at once (a question answered), and the game reads the
// devices the next moment.
bool press_goes_to_a_menu() { return ui_is_capturing_input() || is_binding_capture_active(); }

void handle_key_down(const SDL_Event& event) {
    const SDL_KeyboardEvent& key = event.key;
    if (key.repeat && !ui_is_capturing_input()) return;
    const bool window_action = toggles_window_mode(key);
    if (window_action || press_goes_to_a_menu()) claim_input({InputType::Keyboard, key.keysym.scancode});
    // Once a press: a menu takes the key's repeats, the window mode does not.
    if (window_action && !key.repeat) ui_link().toggle_window_mode();
    if (is_binding_capture_active()) {
        if (key.keysym.scancode == SDL_SCANCODE_ESCAPE) {
            stop_binding_capture();
        } else if (get_binding_capture_device_kind() == InputDevice::Keyboard) {
            set_captured_binding({InputType::Keyboard, key.keysym.scancode});
        }
        return;
    }
    if (!is_key_suppressed(key.keysym.scancode, key.keysym.mod)) forward_event_to_ui(event);
}

void handle_mouse_button_down(const SDL_Event& event) {
    if (press_goes_to_a_menu()) claim_input({InputType::Mouse, event.button.button});
    if (!is_binding_capture_active()) {
        forward_event_to_ui(event);
        return;
    }
    const InputDevice device = get_binding_capture_device_kind();
    if (device == InputDevice::Keyboard || (device == InputDevice::Controller && is_single_player_mode())) {
        set_captured_binding({InputType::Mouse, event.button.button});
    }
}

// A stick or trigger past half travel binds its direction; the UI hears of
// the axis through a user event.
void handle_axis_motion(const SDL_Event& event) {
    const SDL_ControllerAxisEvent& motion = event.caxis;
    if (!binding_capture_accepts_controller(motion.which)) {
        forward_event_to_ui(event);
        return;
    }
    if (is_menu_navigation_input(get_binding_capture_input())) return;
    const float value = motion.value / 32768.0f;
    if (value <= 0.5f && value >= -0.5f) return;
    SDL_Event axis_event{};
    axis_event.type = SDL_USEREVENT;
    axis_event.user.code = motion.axis;
    ui_link().queue_event(axis_event);
    const int32_t id = motion.axis + 1;
    set_captured_binding({InputType::ControllerAnalog, value > 0.5f ? id : -id});
}

void handle_button_down(const SDL_Event& event) {
    const SDL_ControllerButtonEvent& press = event.cbutton;
    if (press_goes_to_a_menu()) claim_input({InputType::ControllerDigital, press.button}, press.which);
    if (!is_binding_capture_active() || !binding_capture_accepts_controller(press.which)) {
        forward_event_to_ui(event);
        return;
    }
    const BindingCaptureState capture = get_binding_capture_state();
    if (is_menu_toggle_button(capture.player, press.button)) {
        stop_binding_capture();
    } else if (!(is_menu_navigation_input(capture.game_input) && is_dpad_button(press.button))) {
        set_captured_binding({InputType::ControllerDigital, press.button});
    }
}

void handle_drop_file(const SDL_DropEvent& drop) {
    if (drop.file == nullptr) return;
    const std::string_view name{drop.file};
    pump.dropped_files.emplace_back(std::u8string{name.begin(), name.end()});
    SDL_free(drop.file);
}

// The window's close button quits at once in the launcher and asks first
// during play. True asks the pump to stop.
bool close_window() {
    if (!recomp::is_game_started()) {
        recomp::quit();
        return true;
    }
    // Mouse mode before the question, as a click enters it before it acts:
    // entering it drops the keyboard's focus, which must not be the
    // question's Cancel.
    ui_link().activate_mouse();
    ui_link().open_quit_game_prompt();
    return false;
}

// Everything but a quit; true asks the pump to stop.
bool route_event(const SDL_Event& event) {
    if (handle_controller_event(event)) return false;
    switch (event.type) {
    case SDL_QUIT:
        // Not the window's close, which comes as a window event of its own
        // (the front end keeps SDL from turning it into a quit): a request
        // from outside, SIGTERM or SIGINT, which ends the program in play
        // as in the launcher.
        recomp::quit();
        return true;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) return close_window();
        forward_event_to_ui(event);
        break;
    case SDL_KEYDOWN: handle_key_down(event); break;
    case SDL_KEYUP:
        release_input({InputType::Keyboard, event.key.keysym.scancode});
        forward_event_to_ui(event);
        break;
    case SDL_MOUSEBUTTONUP:
        release_input({InputType::Mouse, event.button.button});
        forward_event_to_ui(event);
        break;
    case SDL_MOUSEMOTION:
        if (!ui_is_capturing_input()) {
            add_mouse_motion(static_cast<float>(event.motion.xrel), static_cast<float>(event.motion.yrel));
        }
        forward_event_to_ui(event);
        break;
    case SDL_MOUSEBUTTONDOWN: handle_mouse_button_down(event); break;
    case SDL_CONTROLLERAXISMOTION: handle_axis_motion(event); break;
    case SDL_CONTROLLERBUTTONDOWN: handle_button_down(event); break;
    case SDL_CONTROLLERBUTTONUP:
        release_input({InputType::ControllerDigital, event.cbutton.button}, event.cbutton.which);
        ui_link().queue_event(event);
        break;
    case SDL_DROPBEGIN: pump.dropped_files.clear(); break;
    case SDL_DROPFILE: handle_drop_file(event.drop); break;
    case SDL_DROPCOMPLETE: ui_link().drop_files(pump.dropped_files); break;
    default: forward_event_to_ui(event); break;
    }
    return false;
}

// Mouse look hides the cursor and keeps the pointer in the window.
void update_mouse_mode() {
    InputSettings& settings = input_settings();
    const bool mouse_look = settings.has_mouse_sensitivity_option() && settings.get_mouse_sensitivity() != 0 &&
                            !ui_is_capturing_input() && recomp::is_game_started();
    ui_link().show_cursor(!mouse_look && ui_link().is_mouse_active());
    ui_link().set_relative_mouse_mode(mouse_look);
}

} // namespace

bool ui_is_capturing_input() { return ui_link().is_context_capturing_input(); }

void forward_event_to_ui(const SDL_Event& event) {
    if (!is_input_capture_active() && !binding_capture_just_ended()) ui_link().queue_event(event);
}

bool handle_event(const SDL_Event& event) {
    if (route_event(event)) return true;
    handle_player_assignment_event(event);
    return false;
}

void handle_events() {
    // A menu that opened over play since the last pass takes the mouse from
    // the camera before anything more is read: the next event may well be
    // the click meant for the menu, which must not come in relative mode.
    update_mouse_mode();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (pump.quit_requested) break;
        pump.quit_requested = handle_event(event);
        update_mouse_mode();
    }
    clear_binding_capture_ended();
    if (!pump.game_start_seen && recomp::is_game_started()) {
        pump.game_start_seen = true;
        ui_link().queue_mod_menu_update();
    }
}

namespace testing {
void reset_event_pump() { pump = {}; }
} // namespace testing

} // namespace hostinput

/*
 * Keeps the one binding capture of the process: a start records the player, game input, slot and
 * device wanted, the event handlers ask whether an input qualifies, and the first binding
 * delivered goes to a profile and ends the capture. The state sits behind one mutex and readers
 * get a copy. The ended mark outlives the capture until cleared, so the event that finished it can
 * be kept from the UI.
 */
#include "hostinput/binding_capture.h"

#include <mutex>

#include "device_state.h"
#include "hostinput/players.h"
#include "hostinput/profiles.h"

namespace hostinput {

namespace {

struct Capture {
    std::mutex mutex;
    BindingCaptureState state;
};

Capture& capture() {
    static Capture instance;
    return instance;
}

// The edit runs under a non-recursive mutex, so it must not call anything here that locks again.
template <typename Edit>
auto with_capture(Edit edit) {
    Capture& c = capture();
    std::lock_guard lock(c.mutex);
    return edit(c.state);
}

} // namespace

int get_binding_capture_profile(int player, InputDevice device) {
    // In single-player mode the game reads the single-player profiles, and
    // those are the ones the controls page shows and edits.
    if (is_single_player_mode()) {
        if (device == InputDevice::Controller) return get_sp_controller_profile_index();
        if (device == InputDevice::Keyboard) return get_sp_keyboard_profile_index();
        return -1;
    }
    return get_player_profile_index(player, device);
}

void start_binding_capture(int player, GameInput input, int slot, InputDevice device) {
    // Replaces the whole state, so a start during a running capture drops the earlier one along
    // with its ended mark.
    with_capture([&](BindingCaptureState& s) { s = {true, false, player, input, slot, device}; });
}

void stop_binding_capture() {
    with_capture([](BindingCaptureState& s) { s = {.just_ended = true}; });
}

// Works from a copy, leaving the profile lookup and the write outside the capture lock. An
// out-of-range player or input, or a profile of -1, stores nothing but still ends the capture.
void set_captured_binding(InputField binding) {
    const BindingCaptureState s = get_binding_capture_state();
    const bool valid = s.player >= 0 && static_cast<size_t>(s.player) < kMaxPlayers && s.game_input >= 0 &&
                       s.game_input < kGameInputCount;
    const int profile = valid ? get_binding_capture_profile(s.player, s.device) : -1;
    if (profile >= 0) set_binding(profile, static_cast<GameInput>(s.game_input), s.slot, binding);
    stop_binding_capture();
}

BindingCaptureState get_binding_capture_state() {
    return with_capture([](const BindingCaptureState& s) { return s; });
}

bool is_binding_capture_active() { return get_binding_capture_state().active; }
int get_binding_capture_input() { return get_binding_capture_state().game_input; }
InputDevice get_binding_capture_device_kind() { return get_binding_capture_state().device; }

bool binding_capture_accepts_controller(int32_t id) {
    const BindingCaptureState s = get_binding_capture_state();
    if (s.device != InputDevice::Controller) return false;
    if (is_single_player_mode()) return true;
    SDL_GameController* controller = get_player_device_slot(s.player, false).controller;
    return controller != nullptr && instance_id(controller) == id;
}

bool binding_capture_just_ended() { return get_binding_capture_state().just_ended; }
void clear_binding_capture_ended() {
    with_capture([](BindingCaptureState& s) { s.just_ended = false; });
}

} // namespace hostinput

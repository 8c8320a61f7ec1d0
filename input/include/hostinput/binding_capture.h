#pragma once
// The binding capture of the controls page: while it runs, the event pump
// turns the next key, mouse button, controller button or stick direction into
// the binding of one slot of one game input of one player's profile.
//
// Started by the controls page and ended by the event pump, both on the main
// thread; the UI may ask whether a capture runs from its own thread.
#include <cstdint>

#include "hostinput/bindings.h"

namespace hostinput {

struct BindingCaptureState {
    bool active = false;
    bool just_ended = false; // a capture stopped since the end of the last event pump
    int player = -1;
    int game_input = kGameInputCount;
    int slot = -1;
    InputDevice device = InputDevice::None; // which of the player's profiles receives it
};

// Starting while a capture runs replaces it.
void start_binding_capture(int player, GameInput input, int slot, InputDevice device);
// Cancels (or ends) the capture: back to the idle values with just_ended set.
void stop_binding_capture();
// The profile a capture for the player and device kind writes to: in
// single-player mode the single-player profile of the kind (the one the game
// reads), else the player's profile of the kind; -1 when there is none.
int get_binding_capture_profile(int player, InputDevice device);
// Stores the binding in the capture's slot of that profile, then stops the
// capture. A player without such a profile gets nothing written.
void set_captured_binding(InputField binding);

BindingCaptureState get_binding_capture_state();
bool is_binding_capture_active();
int get_binding_capture_input();               // kGameInputCount when idle
InputDevice get_binding_capture_device_kind(); // None when idle
// Whether a press of the controller with this joystick instance id is for
// the capture: a controller capture in single-player mode takes any
// controller, otherwise only the one assigned to the capture's player.
bool binding_capture_accepts_controller(int32_t instance_id);

bool binding_capture_just_ended();
void clear_binding_capture_ended();

} // namespace hostinput

#pragma once
// What the UI asks of input while it hands menu input on: whether input is
// being captured for the menus that assign players or record bindings, and
// which controller profile a connected controller uses.
#include <SDL2/SDL.h>

namespace hostinput {

// True while players are being assigned or a binding is being captured.
bool is_input_capture_active();

// The profile index remembered for the controller, -1 when none is (or when
// the controller is null).
int get_controller_profile_index(SDL_GameController* controller);

} // namespace hostinput

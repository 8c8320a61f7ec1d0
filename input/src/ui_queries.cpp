#include "hostinput/ui_queries.h"

#include "hostinput/players.h"

namespace hostinput {

// Binding capture has no state of its own yet: only player assignment
// captures input.
bool is_input_capture_active() { return is_assigning_players(); }

// No profile is remembered per controller yet.
int get_controller_profile_index(SDL_GameController*) { return -1; }

} // namespace hostinput

#include "hostinput/ui_queries.h"

#include "hostinput/players.h"

namespace hostinput {

// Binding capture has no state of its own yet: only player assignment
// captures input.
bool is_input_capture_active() { return is_assigning_players(); }

} // namespace hostinput

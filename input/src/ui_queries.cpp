/*
 * Treats input as captured during either player assignment or binding capture.
 */
#include "hostinput/ui_queries.h"

#include "hostinput/binding_capture.h"
#include "hostinput/players.h"

namespace hostinput {

bool is_input_capture_active() { return can_assign_more_players() || is_binding_capture_active(); }

} // namespace hostinput

#pragma once
// A player's console pad: the button word in the console's bit layout and the
// stick as two floats in [-1, 1], built from the player's controller and
// keyboard profiles.
#include <cstdint>

namespace hostinput {

// Always writes all three outputs and returns true; a menu that captures
// input gives a released pad.
bool get_n64_input(int player, uint16_t* buttons, float* stick_x, float* stick_y);

} // namespace hostinput

#pragma once
// The help text of each game input, shown beside its row on the controls
// page. The game's settings set the texts of the game's own inputs at
// start-up; the others stay empty.
#include <string>

namespace hostinput {

// Both throw std::out_of_range for an input outside 0..23.
void set_game_input_description(int input, std::string text);
std::string get_game_input_description(int input);

} // namespace hostinput

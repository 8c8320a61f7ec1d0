#pragma once
// The game-input table the controls page lists: each game input's enumerator
// text, the name and help text shown beside its row, and whether the host
// left it out. The game's settings set the help texts of the game's own
// inputs at start-up.
#include <string>

namespace hostinput {

// The getters and setters of texts throw std::out_of_range for an input
// outside 0..23 and leave the table as it was.
std::string get_game_input_name(int input);
std::string get_game_input_display_name(int input);
void set_game_input_display_name(int input, std::string text);
std::string get_game_input_description(int input);
void set_game_input_description(int input, std::string text);

// Any value may be asked or set; a disabled input is not listed.
bool is_game_input_disabled(int input);
void set_game_input_disabled(int input, bool disabled);

} // namespace hostinput

#pragma once
// The game whose mods the menus list; set by whoever opens the menus for a
// game (the launcher), empty until then. Any thread.
#include <string>

namespace hostui {

void update_game_mod_id(const std::string& id);
std::string get_game_mod_id();

} // namespace hostui

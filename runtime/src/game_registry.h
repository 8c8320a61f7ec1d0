#pragma once
// Registry internals shared by the cartridge store and the start path.
#include <string>
#include <unordered_set>

#include "recomp/game.h"
#include "recomp/mods.h"
#include "recomp/mods/context.h"

namespace recomp {

// Game ids whose stored cartridge passed the last check. Written only before
// the game can start (the start routine's re-check), read afterwards.
std::unordered_set<std::string>& valid_rom_set();

} // namespace recomp

namespace recomp {

// The entry of the game the Game Start Thread started, kept until the
// program ends (a quit does not take it away from running console threads).
// Null before any start.
const GameEntry* running_game();

} // namespace recomp

#pragma once
// The routines of other subsystems that the object lists, game modes,
// characters, player and camera routines call, by name and console address,
// so a test fakes them by the names the code uses:
//
//   test::fake_neighbours(neighbours, {"rumble_stop_all", "gfx_frame_lists_begin"});
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "support/neighbours.h"

namespace test {

struct NamedNeighbour {
    const char* name;
    uint32_t vram;
};

std::span<const NamedNeighbour> game_neighbours();

// The routines of other subsystems the character behaviours' handlers call,
// for fixtures that fake every one of them.
std::span<const uint32_t> char_behaviour_neighbours();

// The routines the scene event actions start, by their declarations' names
// (a unit of their own: their owners' headers and the debris effects' ribbon
// header define the same beam fields).
std::span<const NamedNeighbour> scene_action_neighbours();

// game::fn::char_surface_effect.address, for units that include the debris
// effects' puff header (it and the emitters' define the same fields).
uint32_t char_surface_effect_address();

// The console address of a named neighbour; an unknown name throws.
uint32_t neighbour_address(std::string_view name);

// Enters a fake that returns 0 for each named neighbour.
void fake_neighbours(Neighbours& neighbours, std::initializer_list<std::string_view> names);

// Enters the game's own routine for a named neighbour from the subsystems'
// function tables, for neighbours a test must not fake (maths whose results
// the test checks). False when no subsystem has built it yet: the test then
// skips, saying which routine it waits for.
bool enter_game_routine(std::string_view name);

} // namespace test

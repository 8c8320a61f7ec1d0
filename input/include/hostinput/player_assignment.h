#pragma once
// The assign-players step: while it runs, the first key press of the keyboard
// and the first button press of each controller claim the next free player;
// the commit makes the captured list the assignment the controller reads use
// and gives each player the profile of its device.
//
// Main thread only (the menus and the event pump); the state changes go
// through edit_player_assignment under the players' lock.
#include <SDL2/SDL_events.h>

namespace hostinput {

// Assigning on, live list emptied.
void start_player_assignment();
// Assigning off; nothing is committed and the assign screen stays.
void stop_player_assignment();
// Assigning off, and the next event closes the assign screen.
void finish_player_assignment();
// finish_player_assignment, then the live list becomes the committed one and
// every committed player gets the profile remembered for its controller
// (kept as it was when none is) or its own keyboard profile.
void commit_player_assignment();
// Appends a keyboard slot to the live list (nothing once it is full).
void add_keyboard_player();

// The assignment's look at every event the pump handled.
void handle_player_assignment_event(const SDL_Event& event);

} // namespace hostinput

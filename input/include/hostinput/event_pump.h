#pragma once
// The main thread's event pump: once a frame it drains SDL's event queue and
// hands each event to whoever it is for: the device state, controller
// hot-plug and sensors, a running binding capture, the window-mode toggle,
// the quit prompt, the mod installer (dropped files) or the UI. Between
// events it switches the mouse between pointer and relative mode.
//
// Main thread only: SDL delivers events there, and the capture and the
// assignment it ends are the menus' state.
#include <SDL2/SDL_events.h>

namespace hostinput {

// Drains the queue. After a quit in the launcher every later call takes one
// event and drops it.
void handle_events();
// Handles one event; true when it asked the program to quit (a window close
// before the game started).
bool handle_event(const SDL_Event& event);
// Queues the event to the UI unless input is being captured, or a binding
// capture ended during this pump.
void forward_event_to_ui(const SDL_Event& event);
bool ui_is_capturing_input();

namespace testing {
// Back to a fresh pump: no quit requested, the game's start not yet seen.
void reset_event_pump();
} // namespace testing

} // namespace hostinput

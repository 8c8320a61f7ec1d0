#pragma once
// The front end's view of the connected game controllers.
typedef struct _SDL_GameController SDL_GameController;

namespace fennik {

// Fills `out` with the opened SDL game controllers in joystick order, at most
// `capacity` of them, and returns their number.
int count_connected_controllers(SDL_GameController** out, int capacity);

} // namespace fennik

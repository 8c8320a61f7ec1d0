#include "host/controllers.h"

#include <SDL2/SDL.h>

namespace fennik {

int count_connected_controllers(SDL_GameController** out, int capacity) {
    int count = 0;
    const int joysticks = SDL_NumJoysticks();
    for (int i = 0; i < joysticks && count < capacity; i++) {
        if (!SDL_IsGameController(i)) continue;
        // Only controllers someone opened have a handle.
        if (SDL_GameController* controller = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i))) {
            out[count++] = controller;
        }
    }
    return count;
}

} // namespace fennik

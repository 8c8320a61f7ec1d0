#pragma once
// Controller rumble for the Rumble Pak: the game switches a port's motor on
// and off; every retrace the request is shaped into an amplitude (eased or
// exact), scaled by the strength option and sent to that player's controller
// motors. A controller whose rumble call fails once is left alone for the
// rest of the run.
#include <cstdint>

#include "recomp/config.h"

typedef struct _SDL_GameController SDL_GameController;

namespace fennik {

// The three rumble options, on the general tab before the free camera.
void add_rumble_options(recomp::config::Config& general);
// The runtime's motor callback; ports outside 0..3 are ignored.
void set_rumble_request(uint32_t port, bool on);
// Every retrace.
void rumble_vi_update();
// One amplitude in 0..1 (clamped) to the controller's chosen motors.
void rumble_device(SDL_GameController* controller, float amount);

// Tests: the eased level of a port, and a clean state.
float rumble_level(uint32_t port);
void reset_rumble();

} // namespace fennik

#pragma once
// The rumble service: a request per player (0..127), ramped up and down once
// per update and sent at the general tab's rumble strength. Nothing is sent
// while the general settings have no rumble strength option.
#include <cstdint>

typedef struct _SDL_GameController SDL_GameController;

namespace hostinput {

void set_rumble(int player, bool on);
// In single-player mode every open controller rumbles with player 0's level;
// otherwise each committed player's controller with its own.
void update_rumble();
// a to b at s = t²(3 − 2t), with std::lerp's rules.
float smooth_lerp(float a, float b, float t);

} // namespace hostinput

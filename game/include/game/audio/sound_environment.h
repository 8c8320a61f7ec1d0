#pragma once
// Sound environments: a mode (1 to 5) asked for one frame at a time or held
// by an override closes and wobbles an effect bus's low-pass filter, raises
// the music's effect send or moves game sounds to the other bus. Once a
// frame the chosen mode becomes filter and send values; only values that
// differ from the last ones sent are sent again.
#include "game/kit.h"

namespace game {

// The mode asked for this frame.
GAME_ROUTINE(sound_env_set_mode, 0x10011FA0, void(uint32_t mode));
// Clears the request, both overrides and the fade after mode 4 (room set-up).
GAME_ROUTINE(sound_env_reset, 0x10011FEC, void());
// Once a game frame: works out the mode's values, sends the changed ones to
// the music players and clears the request.
GAME_ROUTINE(func_10012020, 0x10012020, void());

} // namespace game

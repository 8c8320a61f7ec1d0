#pragma once
// The sound manager's room set-up: fresh channels and positioned sounds,
// the room's effect bus and send boost, the history of random choices and
// the level of sound groups 0 and 1 with its approach toward the room's
// target; and the pause flag that silences those groups.
#include "game/kit.h"

namespace game {

// No positioned sound, every channel empty with fresh handles, no pending stop, looping game sounds stopped,
// bus 1 and no send boost.
GAME_ROUTINE(sound_positional_reset, 0x1000F1A8, void());
// The reset, then the room's effect settings, group volume and an empty history table (taken from the heap
// for the level).
GAME_ROUTINE(sound_level_setup, 0x1000F248, void(uint32_t room));
// Pauses (non-zero) or resumes the sound manager.
GAME_ROUTINE(sound_set_paused, 0x10011E94, void(uint32_t flag));

namespace audio {
// One frame of the level of sound groups 0 and 1: silenced while paused,
// else the level reached so far, then a step toward the target.
void sound_group_volume_step(uint8_t* rdram, recomp_context* ctx);
}

} // namespace game

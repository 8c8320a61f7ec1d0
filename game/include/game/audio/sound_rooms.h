#pragma once
// The sound manager's room set-up: fresh channels and positioned sounds,
// the room's effect bus and send boost, the history of random choices and
// the level of sound groups 0 and 1 with its approach toward the room's
// target; and the pause flag that silences those groups.
#include "game/kit.h"

namespace game {

// (): no positioned sound, every channel empty with fresh handles, no
// pending stop, looping game sounds stopped, bus 1 and no send boost.
RECOMP_FUNC void sound_positional_reset(uint8_t* rdram, recomp_context* ctx);
// (room): the reset, then the room's effect settings, group volume and an
// empty history table (taken from the heap for the level).
RECOMP_FUNC void sound_level_setup(uint8_t* rdram, recomp_context* ctx);
// (flag): pauses (non-zero) or resumes the sound manager.
RECOMP_FUNC void sound_set_paused(uint8_t* rdram, recomp_context* ctx);

namespace audio {
// One frame of the level of sound groups 0 and 1: silenced while paused,
// else the level reached so far, then a step toward the target.
void sound_group_volume_step(uint8_t* rdram, recomp_context* ctx);
}

} // namespace game

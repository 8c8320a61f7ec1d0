#pragma once
// Sound group volumes, which reach the sounds already playing, and the
// effect buses' modes, which follow the bus's own mode and the output mode
// (mono, narrow pan, surround).
#include "game/kit.h"

namespace game {

// (group, level): the group's level; every playing sound of the group is
// told with a group volume event. Groups beyond the table are ignored.
RECOMP_FUNC void sound_set_group_volume(uint8_t* rdram, recomp_context* ctx);
// (bus, mode; 0 = the bus's stored mode): the bus's stereo and invert flags.
RECOMP_FUNC void fx_bus_set_mode(uint8_t* rdram, recomp_context* ctx);
// (mode): 1 mono, 3 narrow pan, 4 surround, others none; both buses' modes
// are applied again.
RECOMP_FUNC void audio_output_mode_set(uint8_t* rdram, recomp_context* ctx);

} // namespace game

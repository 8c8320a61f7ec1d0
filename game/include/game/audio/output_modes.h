#pragma once
// Sound group volumes, which reach the sounds already playing, and the
// effect buses' modes, which follow the bus's own mode and the output mode
// (mono, narrow pan, surround).
#include "game/kit.h"

namespace game {

// The group's level; every playing sound of the group is told with a group volume event. Groups beyond the
// table are ignored.
GAME_ROUTINE(sound_set_group_volume, 0x10017780, void(uint8_t group, uint16_t level));
// The bus's stereo and invert flags; mode 0 takes the bus's stored mode.
GAME_ROUTINE(fx_bus_set_mode, 0x10017944, void(uint32_t bus, uint8_t mode));
// 1 mono, 3 narrow pan, 4 surround, others none; both buses' modes are applied again.
GAME_ROUTINE(audio_output_mode_set, 0x10017870, void(uint8_t mode));

} // namespace game

#pragma once
// Scenery players move by weight or push: a board that tilts about x by the
// pushes its contacts gathered in the last contact pass, and the core of a
// wheel that the first player turns by pushing, with friction, a short
// rebound and a looping sound that follows its speed.
#include "game/kit.h"

namespace game {

GAME_ROUTINE(tilt_push_contact, 0x15115E0C, void(Out object, Ptr character));
GAME_ROUTINE(tilt_push_contact_strong, 0x15115EDC, void(Out object, Ptr character));
GAME_ROUTINE(tilt_board_update, 0x15115F68, void(Out object));
// flags bit 0 ignores backward pushes; sound 0 plays none.
GAME_ROUTINE(setpiece_sound_loop, 0x1511650C, void(Out object, uint32_t flags, int32_t sound, float factor));
GAME_ROUTINE(push_torque, 0x15116888, int32_t(int16_t x, int16_t z, Ptr not_read_a, Ptr character));

namespace board_data {
inline constexpr vaddr heading_cos_factor = 0x800A2FA0;  // float: degrees to radians
inline constexpr vaddr heading_sin_factor = 0x800A2FA4;
inline constexpr vaddr wheel_friction = 0x800A2FB8;      // double
inline constexpr vaddr sound_level_factor = 0x800A2FC0;  // float: step to level
inline constexpr vaddr sound_volume_scale = 0x800A2FC4;
inline constexpr vaddr sound_volume_base = 0x800A2FC8;
inline constexpr vaddr sound_start_step = 0x800A2FCC;
inline constexpr vaddr sound_keep_step = 0x800A2FD0;
inline constexpr int32_t rebound_ticks = 20;
} // namespace board_data

} // namespace game

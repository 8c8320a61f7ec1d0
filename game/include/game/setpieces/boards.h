#pragma once
// Scenery players move by weight or push: a board that tilts about x by the
// pushes its contacts gathered in the last contact pass, and the core of a
// wheel that the first player turns by pushing, with friction, a short
// rebound and a looping sound that follows its speed.
#include "game/kit.h"

namespace game {

// (object, character)
GAME_ROUTINE(tilt_push_contact, 0x15115E0C, float(Ptr a0, Ptr character));
GAME_ROUTINE(tilt_push_contact_strong, 0x15115EDC, float(Ptr a0, Ptr character));
GAME_ROUTINE(tilt_board_update, 0x15115F68, void(Ptr a0));
// (object, flags: bit 0 ignores backward pushes, sound id or 0, factor bits)
GAME_ROUTINE(setpiece_sound_loop, 0x1511650C, void(Ptr a0, uint32_t flags, uint32_t sound, float a3));
// (x, z, ignored, character) -> torque
GAME_ROUTINE(push_torque, 0x15116888, uint32_t(uint32_t x, uint32_t z, uint32_t a2, Ptr c));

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

#pragma once
// Scenery players move by weight or push: a board that tilts about x by the
// pushes its contacts gathered in the last contact pass, and the core of a
// wheel that the first player turns by pushing, with friction, a short
// rebound and a looping sound that follows its speed.
#include "game/kit.h"

namespace game {

// (object, character)
RECOMP_FUNC void tilt_push_contact(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void tilt_push_contact_strong(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void tilt_board_update(uint8_t* rdram, recomp_context* ctx);
// (object, flags: bit 0 ignores backward pushes, sound id or 0, factor bits)
RECOMP_FUNC void setpiece_sound_loop(uint8_t* rdram, recomp_context* ctx);
// (x, z, ignored, character) -> torque
RECOMP_FUNC void push_torque(uint8_t* rdram, recomp_context* ctx);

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

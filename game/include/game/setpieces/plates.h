#pragma once
// Objects that move between home and a second position by the four-state
// cycle of +0x73: press plates that sink when pressed (and in some rooms
// rise again when free), the contact that presses them, sliding blocks that
// slide out along their facing, wait and slide back; and objects that move
// axis by axis to a target point the script writes, with travel, cue and
// stop sounds, and the contact that starts them.
#include "game/kit.h"

namespace game {

RECOMP_FUNC void press_plate_update(uint8_t* rdram, recomp_context* ctx);
// (object, character)
RECOMP_FUNC void press_plate_contact(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void slide_out_update(uint8_t* rdram, recomp_context* ctx);
// (object, character)
RECOMP_FUNC void start_move_contact(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_when_started_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_to_target(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_to_target_cued(uint8_t* rdram, recomp_context* ctx);

namespace plate_data {
inline constexpr vaddr slide_angle_factors = 0x800A2FDC;  // six floats: cos x, sin x, cos y, sin y, cos z, sin z
inline constexpr uint32_t landing_flag = 0x57;             // PlayerState byte: 1 as animation 75 starts
} // namespace plate_data

} // namespace game

#pragma once
// Objects that move between home and a second position by the four-state
// cycle of +0x73: press plates that sink when pressed (and in some rooms
// rise again when free), the contact that presses them, sliding blocks that
// slide out along their facing, wait and slide back; and objects that move
// axis by axis to a target point the script writes, with travel, cue and
// stop sounds, and the contact that starts them.
#include "game/kit.h"

namespace game {

GAME_ROUTINE(press_plate_update, 0x151177C0, void(Out object));
GAME_ROUTINE(press_plate_contact, 0x15117D3C, void(Out object, Ptr character));
GAME_ROUTINE(slide_out_update, 0x151179BC, void(Out object));
GAME_ROUTINE(start_move_contact, 0x15116930, void(Out object, Ptr character));
GAME_ROUTINE(move_when_started_update, 0x15116984, void(Out object));
GAME_ROUTINE(move_to_target, 0x151169B4, void(Out object));
GAME_ROUTINE(move_to_target_cued, 0x15116BAC, void(Out object));

namespace plate_data {
inline constexpr vaddr slide_angle_factors = 0x800A2FDC;  // six floats: cos x, sin x, cos y, sin y, cos z, sin z
inline constexpr uint32_t landing_flag = 0x57;             // PlayerState byte: 1 as animation 75 starts
} // namespace plate_data

} // namespace game

#pragma once
// A character's feet on the ground: where a foot stands, the print it
// leaves, and the step kind of room 4.
#include "game/kit.h"

namespace game {

namespace footprint_data {
inline constexpr vaddr size_factor = 0x800A1470, angle_factor = 0x800A1474;
inline constexpr uint32_t foot1_joint = 33, foot2_joint = 29;
} // namespace footprint_data

// (out point, character, floor contact or 0, foot 1 or 2) -> 0 no foot, 1
// no contact asked, else the floor search's result.
RECOMP_FUNC void func_150EAF50(uint8_t* rdram, recomp_context* ctx);
// (character, foot, size).
RECOMP_FUNC void footprint_decal(uint8_t* rdram, recomp_context* ctx);
// (event kind, character) -> 6, 3 or -1.
RECOMP_FUNC void room4_step_kind(uint8_t* rdram, recomp_context* ctx);

} // namespace game

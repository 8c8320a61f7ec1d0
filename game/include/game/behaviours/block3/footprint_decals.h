#pragma once
// A character's feet on the ground: where a foot stands, the print it
// leaves, and the step kind of room 4.
#include "game/hud/floor_contact.h"
#include "game/kit.h"

namespace game {

namespace footprint_data {
inline constexpr vaddr size_factor = 0x800A1470, angle_factor = 0x800A1474;
inline constexpr uint32_t foot1_joint = 33, foot2_joint = 29;
} // namespace footprint_data

// -> 0 no foot, 1 no contact asked, else the floor search's result.
GAME_ROUTINE(func_150EAF50, 0x150EAF50, uint32_t(OutTo<float[3]> out, Ptr character, OutToOrNull<floor_contact::record> contact, uint8_t foot));
GAME_ROUTINE(footprint_decal, 0x150EB090, void(Ptr character, uint8_t foot, int32_t size));
// -> 6, 3 or -1.
GAME_ROUTINE(room4_step_kind, 0x150EB030, int32_t(uint32_t kind, Ptr character));

} // namespace game

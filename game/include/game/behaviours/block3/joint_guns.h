#pragma once
// Guns and glows fixed to a character's joints: a shot from a gun's own
// joint with its muzzle light and following sprite, and a light and sprite
// at one of several glow points on the character's two sides.
#include "game/kit.h"

namespace game {

namespace joint_gun_data {
inline constexpr vaddr muzzle_offsets = 0x800A1640;  // 2 x 3 floats
inline constexpr vaddr aim_offsets = 0x800A1658;     // 2 x 3 floats
inline constexpr vaddr gun_joints = 0x800A1670;      // 2 bytes
inline constexpr vaddr travel_factor = 0x800A1838, streak_spread = 0x800A183C;
inline constexpr vaddr sprite_b = 0x800A1840;        // spread, base, scale
inline constexpr vaddr sprite_a = 0x800A184C;        // spread, scale (base 628)
inline constexpr vaddr glow_offsets = 0x800A168C, glow_second_offsets = 0x800A174C;
inline constexpr vaddr glow_joints = 0x800A180C, glow_side_masks = 0x800A1810;
inline constexpr vaddr glow_sprite_b = 0x800A1898, glow_sprite_a = 0x800A18A4, glow_third = 0x800A18B0;
inline constexpr int32_t ready_count = 90;  // +0x2EC at which the gun fires
} // namespace joint_gun_data

namespace gun_c_data {
inline constexpr vaddr aim_a = 0x800A1500, aim_b = 0x800A150C;  // local to joint 2
inline constexpr vaddr muzzle_offsets = 0x800A1518, second_offsets = 0x800A1530;
inline constexpr vaddr gun_joints = 0x800A1548;
inline constexpr vaddr travel_factor = 0x800A154C;
inline constexpr vaddr sprite_b = 0x800A1550;  // spread, base, scale
inline constexpr vaddr sprite_a = 0x800A155C;  // spread, scale (base 968)
inline constexpr vaddr third_spread = 0x800A1564;
} // namespace gun_c_data

// -> the shot object or 0: aimed along joint 2's line toward the world point
// it meets, with a spread.
GAME_ROUTINE(char_gun_fire_c, 0x150EBEC0, PtrOrNull(Ptr shooter, uint8_t gun, uint8_t tag, uint32_t group));
// -> 1 for a live target kind.
GAME_ROUTINE(char_target_kind_test, 0x150EC3D4, uint32_t(Ptr character, Ptr excluded));
// Every surface-hit part, never the light.
GAME_ROUTINE(shot_hit_surface_effects, 0x150EC45C, void(Ptr shot));
// -> the shot object or 0.
GAME_ROUTINE(char_gun_fire_h, 0x150F03F8, PtrOrNull(Ptr shooter, uint8_t gun, uint8_t tag, uint32_t group));
GAME_ROUTINE(char_joint_glow, 0x150F16DC, void(Ptr character, uint8_t side, uint8_t slot, uint8_t tag, uint32_t group));

namespace joint_flash_data {
inline constexpr vaddr indexed_offset = 0x800A1920;  // 3 floats
inline constexpr vaddr green_offset = 0x800A1674, white_offset = 0x800A1680;
} // namespace joint_flash_data

// A flash 100 units around joint 19.
GAME_ROUTINE(char_joint_flash_random, 0x150F2230, void(Ptr character, uint8_t tag, uint32_t group));
// -> 1 when written (index 3..8).
GAME_ROUTINE(func_150F22D0, 0x150F22D0, uint32_t(OutTo<float[3]> out, Ptr character, uint8_t index));
// A flash at the indexed joint.
GAME_ROUTINE(char_indexed_joint_flash, 0x150F2390, void(Ptr character, uint8_t index, uint32_t not_read_a));
GAME_ROUTINE(handler_returns_14, 0x150F237C, uint32_t(uint32_t not_read_a, uint32_t not_read_b));  // -> 14
// A green light at joint 37 and a white one at joint 2.
GAME_ROUTINE(char_two_joint_lights, 0x150F0938, void(Ptr character));
} // namespace game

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

// (shooter, gun, tag, group) -> shot object or 0: aimed along joint 2's
// line toward the world point it meets, with a spread.
RECOMP_FUNC void char_gun_fire_c(uint8_t* rdram, recomp_context* ctx);
// (character, excluded) -> 1 for a live target kind.
RECOMP_FUNC void char_target_kind_test(uint8_t* rdram, recomp_context* ctx);
// (shot object): every surface-hit part, never the light.
RECOMP_FUNC void shot_hit_surface_effects(uint8_t* rdram, recomp_context* ctx);
// (shooter, gun, tag, group) -> shot object or 0.
RECOMP_FUNC void char_gun_fire_h(uint8_t* rdram, recomp_context* ctx);
// (character, side, slot, tag, group).
RECOMP_FUNC void char_joint_glow(uint8_t* rdram, recomp_context* ctx);


namespace joint_flash_data {
inline constexpr vaddr indexed_offset = 0x800A1920;  // 3 floats
inline constexpr vaddr green_offset = 0x800A1674, white_offset = 0x800A1680;
} // namespace joint_flash_data

// (character, tag, group): a flash 100 units around joint 19.
RECOMP_FUNC void char_joint_flash_random(uint8_t* rdram, recomp_context* ctx);
// (out point, character, index 3..8) -> 1 when written.
RECOMP_FUNC void func_150F22D0(uint8_t* rdram, recomp_context* ctx);
// (character, index, unused): a flash at the indexed joint.
RECOMP_FUNC void char_indexed_joint_flash(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void handler_returns_14(uint8_t* rdram, recomp_context* ctx);
// (character): a green light at joint 37 and a white one at joint 2.
RECOMP_FUNC void char_two_joint_lights(uint8_t* rdram, recomp_context* ctx);
} // namespace game

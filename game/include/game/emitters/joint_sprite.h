#pragma once
// Joint-anchored sprites: attached sprites (attachment kind 11) stretched
// between two points that ride on one joint of a character, with an
// optional visibility test, following their character over record swaps.
#include "game/kit.h"

namespace game {

namespace joint_anchor {
inline constexpr uint32_t first = 0x170, second = 0x17C, character = 0x188, joint = 0x18C, id = 0x18D, test = 0x18E;
inline constexpr uint32_t kind = 11;
inline constexpr vaddr joint_sprite_tests = 0x8008D5A0;  // (sprite, result byte*) -> 1
inline constexpr uint32_t tests = 3;
} // namespace joint_anchor

// (template, 128-byte data block, 32-byte anchor, four creation bytes) -> sprite or 0.
RECOMP_FUNC void sprite_attach_wrap(uint8_t* rdram, recomp_context* ctx);
// (sprite) -> 0 when its character is gone or the test fails, else 1.
RECOMP_FUNC void joint_sprite_follow(uint8_t* rdram, recomp_context* ctx);
// (sprite, result byte*) -> 1.
RECOMP_FUNC void joint_sprite_test_state(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void joint_sprite_test_flag_clear(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void joint_sprite_test_expression(uint8_t* rdram, recomp_context* ctx);
// (sprite, message record, code).
RECOMP_FUNC void joint_sprite_message(uint8_t* rdram, recomp_context* ctx);

} // namespace game

#pragma once
// Joint-anchored sprites: attached sprites (attachment kind 11) stretched
// between two points that ride on one joint of a character, with an
// optional visibility test, following their character over record swaps.
#include "game/debris_effects/random_effects.h"
#include "game/kit.h"

namespace game {

namespace joint_anchor {
inline constexpr uint32_t first = 0x170, second = 0x17C, character = 0x188, joint = 0x18C, id = 0x18D, test = 0x18E;
inline constexpr uint32_t kind = 11;
inline constexpr vaddr joint_sprite_tests = 0x8008D5A0;  // (sprite, result byte*) -> 1
inline constexpr uint32_t tests = 3;
} // namespace joint_anchor

GAME_ROUTINE(sprite_attach_wrap, 0x15189FF0, PtrOrNull(OutTo<sprite_template::record> templ, Out data, Ptr anchor, uint8_t b3, uint8_t b4, uint8_t b5, uint8_t b6));
// -> 0 when its character is gone or the test fails, else 1.
GAME_ROUTINE(joint_sprite_follow, 0x1518A094, uint32_t(Out sprite));
// -> 1.
GAME_ROUTINE(joint_sprite_test_state, 0x1518A214, uint32_t(Out sprite, Out result));
GAME_ROUTINE(joint_sprite_test_flag_clear, 0x1518A2E8, uint32_t(Out sprite, Out result));
GAME_ROUTINE(joint_sprite_test_expression, 0x1518A324, uint32_t(Out sprite, Out result));
GAME_ROUTINE(joint_sprite_message, 0x1518A360, void(Out sprite, Ptr message, uint8_t code));

} // namespace game

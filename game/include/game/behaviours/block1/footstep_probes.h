#pragma once
// Foot probes, reaction pickers and a footprint reaction of two character
// classes that step on other joints than the common feet.
#include "game/kit.h"

namespace game {

namespace footstep_probe_data {
inline constexpr vaddr print_size = 0x800A00D0, print_turn = 0x800A00D4, debris_speed = 0x800A00D8;  // floats
inline constexpr int32_t debris_strength = 76;
inline constexpr uint32_t debris_size_bits = 0x404ED917;  // 3.232
// The first class's splat: size factors, shade factor (of the facing) and debris speed.
inline constexpr vaddr splat_size_a = 0x800A00C0, splat_size_b = 0x800A00C4;           // floats
inline constexpr vaddr splat_shade = 0x800A00C8, splat_debris_speed = 0x800A00CC;      // floats
// The record word the script tests rewrite and its two groups of bits.
inline constexpr uint32_t script_flags = 0x84;
inline constexpr uint32_t either_test_bits = 0x00001010, third_test_bit = 0x01000000;
} // namespace footstep_probe_data

// -> 1 when a floor lies within +10/-50 of the foot's joint (1 without a
// contact).
GAME_ROUTINE(char_foot_floor_a, 0x150BE9B0, uint32_t(Out out, Ptr character, OutOrNull contact, uint8_t foot));
GAME_ROUTINE(char_foot_floor_b, 0x150BEC30, uint32_t(Out out, Ptr character, OutOrNull contact, uint8_t foot));
// Pickers -> 17 / 18 on classes 0 and 1, else -1.
GAME_ROUTINE(step_pick_17, 0x150BEAA8, int32_t(uint32_t surface_class, uint32_t not_read_a));
GAME_ROUTINE(step_pick_18, 0x150BED28, int32_t(uint32_t surface_class, uint32_t not_read_a));
// A kind-11 print, debris from 76 on.
GAME_ROUTINE(step_footprint_b, 0x150BED4C, void(Ptr character, uint32_t foot, int32_t time));
// The first class's reaction: the same print
// under joint 23/20/12/16, sized and shaded by its own factors.
GAME_ROUTINE(joint_splat_effect, 0x150BEACC, void(Ptr character, uint8_t kind, int32_t amount));
// Bits 0x1010 of +0x84 from script tests 0x4063 or else 0x4001,
// bit 0x01000000 from test 0x4069; every call rewrites both groups.
GAME_ROUTINE(object_flags_from_script_tests, 0x150BEEB0, void(Out record));

} // namespace game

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
inline constexpr vaddr script_command_call_a = 0x1509BE40;  // (count, command, argument, further) -> nonzero
// The record word the script tests rewrite and its two groups of bits.
inline constexpr uint32_t script_flags = 0x84;
inline constexpr uint32_t either_test_bits = 0x00001010, third_test_bit = 0x01000000;
} // namespace footstep_probe_data

// (out, character, FloorContact or 0, foot) -> 1 when a floor lies within
// +10/-50 of the foot's joint (1 without a contact).
RECOMP_FUNC void char_foot_floor_a(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_foot_floor_b(uint8_t* rdram, recomp_context* ctx);
// Pickers: (surface class, character) -> 17 / 18 on classes 0 and 1, else -1.
RECOMP_FUNC void step_pick_17(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void step_pick_18(uint8_t* rdram, recomp_context* ctx);
// (character, foot, time left): a kind-11 print, debris from 76 on.
RECOMP_FUNC void step_footprint_b(uint8_t* rdram, recomp_context* ctx);
// The first class's reaction (character, joint kind, amount): the same print
// under joint 23/20/12/16, sized and shaded by its own factors.
RECOMP_FUNC void joint_splat_effect(uint8_t* rdram, recomp_context* ctx);
// (record): bits 0x1010 of +0x84 from script tests 0x4063 or else 0x4001,
// bit 0x01000000 from test 0x4069; every call rewrites both groups.
RECOMP_FUNC void object_flags_from_script_tests(uint8_t* rdram, recomp_context* ctx);

} // namespace game

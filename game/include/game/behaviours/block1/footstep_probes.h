#pragma once
// Foot probes, reaction pickers and a footprint reaction of two character
// classes that step on other joints than the common feet.
#include "game/kit.h"

namespace game {

namespace footstep_probe_data {
inline constexpr vaddr print_size = 0x800A00D0, print_turn = 0x800A00D4, debris_speed = 0x800A00D8;  // floats
inline constexpr int32_t debris_strength = 76;
inline constexpr uint32_t debris_size_bits = 0x404ED917;  // 3.232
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

} // namespace game

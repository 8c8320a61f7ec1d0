#pragma once
// Per-frame steps that make an effect object float: one coordinate is a
// base plus an amplitude times the sine of a phase, the phase advances by
// its speed, and up to two further fields drift by their own rates. The four
// steps differ only in where the numbers sit in the object.
#include "game/record_view.h"

namespace game {

// Object offsets of one step's numbers (all floats); a drift field of 0
// means none.
struct BobLayout {
    uint32_t height, base, amplitude, phase, speed;
    uint32_t drift[2], rate[2];
};

namespace bob_layouts {
// Particles and templated effects keep the numbers in their template's
// velocity and gravity slots; the tail kinds in a drift record.
inline constexpr BobLayout particle{0x3C, 0x48, 0x5C, 0x44, 0x4C, {0x20, 0x28}, {0x50, 0x58}};
inline constexpr BobLayout effect{0x44, 0x5C, 0x64, 0x58, 0x60, {0, 0}, {0, 0}};
inline constexpr BobLayout tail_a{0x58, 0x134, 0x148, 0x130, 0x138, {0x120, 0x128}, {0x13C, 0x144}};
inline constexpr BobLayout tail_b{0x38, 0x110, 0x114, 0x118, 0x11C, {0x40, 0x48}, {0x120, 0x128}};
} // namespace bob_layouts

// -> 1.
GAME_ROUTINE(bob_step_particle, 0x151B8B40, uint32_t(Out object));
GAME_ROUTINE(bob_step_tail_a, 0x151B8C54, uint32_t(Out object));
GAME_ROUTINE(bob_step_tail_b, 0x151B8CFC, uint32_t(Out object));
// previous: the behaviour call's second word, handed on. -> the effect's size
// pulse step's answer.
GAME_ROUTINE(bob_step_effect, 0x151B8BE0, uint32_t(Out effect, Ptr previous));

} // namespace game

#pragma once
// A creature a player stands on and rides: after a short boarding delay it
// turns to the rider's facing; a long ride ends with a cue on the rider.
#include "game/kit.h"

namespace game {

namespace ridden_creature_data {
inline constexpr vaddr frame_steps = 0x800BE9A0;          // byte
inline constexpr vaddr current_char = 0x800D154C;         // pointer
inline constexpr vaddr current_command_word = 0x800D1580;
inline constexpr uint32_t dismount_cue = 0xFF020133;
} // namespace ridden_creature_data

GAME_ROUTINE(ridden_creature_update, 0x150E0BE0, void(Out creature));

} // namespace game

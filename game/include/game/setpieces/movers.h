#pragma once
// Small scenery movers: the empty handler, a two-phase sway, a panel that
// tips over and trembles, a timed fade to inactive, the contact that arms a
// command word, a bobbing raft that sinks once armed, and an object that
// stands where another one stands.
#include "game/kit.h"

namespace game {

RECOMP_FUNC void dbobj_handler_none(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void dbobj_sway_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void tipping_panel_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void timed_fade_update(uint8_t* rdram, recomp_context* ctx);
// (object, character)
RECOMP_FUNC void contact_arm_command(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sinking_raft_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void dbobj_follow_linked(uint8_t* rdram, recomp_context* ctx);

namespace mover_data {
inline constexpr vaddr sway_rate_a = 0x800A31EC;     // float per unit of frame time
inline constexpr vaddr sway_rate_b = 0x800A31F0;
inline constexpr vaddr panel_jerk = 0x800A3210;      // float
inline constexpr vaddr tremble_factor = 0x800A3214;  // float: tremble phase to radians
// The tipping panel's heap block.
namespace panel {
inline constexpr uint32_t size = 16;
inline constexpr uint32_t phase = 0x0, speed = 0x4, acceleration = 0x8, jerk = 0xC;
} // namespace panel
} // namespace mover_data

} // namespace game

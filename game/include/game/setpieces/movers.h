#pragma once
// Small scenery movers: the empty handler, a two-phase sway, a panel that
// tips over and trembles, a timed fade to inactive, the contact that arms a
// command word, a bobbing raft that sinks once armed, and an object that
// stands where another one stands.
#include "game/kit.h"

namespace game {

GAME_ROUTINE(dbobj_handler_none, 0x1511C540, void(Ptr object));
GAME_ROUTINE(dbobj_sway_update, 0x1511C548, void(Out object));
GAME_ROUTINE(tipping_panel_update, 0x1511DBC4, void(Out object));
GAME_ROUTINE(timed_fade_update, 0x1511F3E8, void(Out object));
GAME_ROUTINE(contact_arm_command, 0x1511F768, void(Out object, Ptr not_read_a));
GAME_ROUTINE(sinking_raft_update, 0x1511F788, void(Out object));
GAME_ROUTINE(dbobj_follow_linked, 0x1511F92C, void(Out object));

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

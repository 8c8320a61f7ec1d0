#pragma once
// Platforms that react to a player standing on them (bit 2 of +0x4F, from
// the last player update): a pad that sinks and eases back, a lift that
// steps to a target height and back with pauses at both ends, a platform
// that crumbles, falls and comes back, and a shuttle that carries a player
// to a second point and back with a travel sound.
#include "game/kit.h"

namespace game {

GAME_ROUTINE(sink_on_trigger_update, 0x151152A8, void(Out object));
GAME_ROUTINE(crumbling_platform_update, 0x15115368, void(Out object));
GAME_ROUTINE(step_lift_update, 0x151155C0, void(Out object));
GAME_ROUTINE(shuttle_platform_update, 0x1511575C, void(Out object));

namespace platform_data {
inline constexpr vaddr sink_return_rate = 0x800A2F8C;   // float per tick
inline constexpr vaddr crumble_shake_rate = 0x800A2F90;  // float: ticks to shake phase
inline constexpr vaddr crumble_restore_distance = 0x800A2F94;  // float: squared x-z distance of player 0
inline constexpr vaddr shuttle_back_fraction = 0x800A2F98;  // float: progress to fraction, back and at home
inline constexpr vaddr shuttle_out_fraction = 0x800A2F9C;   // float: progress to fraction, out
inline constexpr int32_t shuttle_stop_sound = 131;
} // namespace platform_data

} // namespace game

#pragma once
// Room 10's lift pads, which face the camera, hold a player standing in
// them, wait, sink 300 units, let go at the bottom and rise back; and the
// colour-group reveal, which fires one action of the object after it,
// switches that object off and blends a colour group of the level geometry.
#include "game/kit.h"

namespace game {

namespace lift_pad_data {
inline constexpr vaddr centre_height = 0x800A31E4;  // float, game data
inline constexpr vaddr rise_rate = 0x800A31E8;      // float, game data
inline constexpr uint32_t heights = 0x7C;  // DbObject: low half rest height, high half wait timer
inline constexpr uint32_t counter = 0x80;  // DbObject: s32
inline constexpr uint32_t speed = 0x84;    // DbObject: float
inline constexpr uint32_t hold = 0x6B, held_at = 0x6C;  // PlayerState: hold byte, three s16
inline constexpr uint32_t stay_down = 8;   // bit of +0x73
inline constexpr uint32_t mode_rest = 0, mode_rising = 1, mode_triggered = 2, mode_down = 3;
inline constexpr int16_t wait_ticks = 50;
inline constexpr float drop = 300.0f;
inline constexpr uint32_t room = 10, catch_sound = 363, bottom_sound = 421, start_sound = 420;
} // namespace lift_pad_data

namespace group_reveal_data {
inline constexpr vaddr chord_ids = 0x800A2F84;           // three s16, game data
inline constexpr uint32_t delay = 0x7C, level = 0x80;    // DbObject: s32 each
inline constexpr uint32_t no_group = 0xFF;
inline constexpr uint32_t step = 30;
} // namespace group_reveal_data

GAME_ROUTINE(sinking_pad_update, 0x1511BEBC, void(Out object));
GAME_ROUTINE(group_blend_switch_update, 0x1511C638, void(Out object));

} // namespace game

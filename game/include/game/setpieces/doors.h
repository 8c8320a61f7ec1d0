#pragma once
// Doors of the four-state swing convention (0 shut, 2 opening, 3 open,
// 1 closing; bit 2 of +0x73 the lock): the door that swings about its yaw
// and reports how far it is open, the contact that lets a character push a
// shut door open, the sliding door by variant, and the lift that moves to a
// fraction of its travel.
#include "game/kit.h"

namespace game {

GAME_ROUTINE(swing_door_update_shut, 0x1511896C, void(Out object));
GAME_ROUTINE(swing_door_update_open, 0x1511898C, void(Out object));
// request 0..3.
GAME_ROUTINE(swing_door_update, 0x151189AC, void(Out object, int32_t request));
GAME_ROUTINE(swing_door_contact_open, 0x151193AC, void(Out object, Ptr character));
GAME_ROUTINE(func_1511B07C, 0x1511B07C, void(Out object));  // the sliding door
GAME_ROUTINE(lift_update, 0x151193F4, void(Out object));

namespace door_data {
inline constexpr vaddr restitution_locked_closing = 0x800A3138;  // float
inline constexpr vaddr restitution = 0x800A313C;                 // float
inline constexpr vaddr acceleration_locked_closing = 0x800A3140;  // float
inline constexpr vaddr acceleration = 0x800A3144;                 // float
inline constexpr vaddr slide_easing = 0x800A31B8;                 // float: speed easing of the sliding door
inline constexpr int32_t slide_stop_sound = 1224;
} // namespace door_data

} // namespace game

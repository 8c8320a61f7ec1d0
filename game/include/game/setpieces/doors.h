#pragma once
// Doors of the four-state swing convention (0 shut, 2 opening, 3 open,
// 1 closing; bit 2 of +0x73 the lock): the door that swings about its yaw
// and reports how far it is open, the contact that lets a character push a
// shut door open, the sliding door by variant, and the lift that moves to a
// fraction of its travel.
#include "game/kit.h"

namespace game {

RECOMP_FUNC void swing_door_update_shut(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void swing_door_update_open(uint8_t* rdram, recomp_context* ctx);
// (object, request 0..3)
RECOMP_FUNC void swing_door_update(uint8_t* rdram, recomp_context* ctx);
// (object, character)
RECOMP_FUNC void swing_door_contact_open(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void func_1511B07C(uint8_t* rdram, recomp_context* ctx);  // the sliding door
RECOMP_FUNC void lift_update(uint8_t* rdram, recomp_context* ctx);

namespace door_data {
inline constexpr vaddr restitution_locked_closing = 0x800A3138;  // float
inline constexpr vaddr restitution = 0x800A313C;                 // float
inline constexpr vaddr acceleration_locked_closing = 0x800A3140;  // float
inline constexpr vaddr acceleration = 0x800A3144;                 // float
inline constexpr vaddr slide_easing = 0x800A31B8;                 // float: speed easing of the sliding door
inline constexpr int32_t slide_stop_sound = 1224;
} // namespace door_data

} // namespace game

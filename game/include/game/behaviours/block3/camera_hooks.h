#pragma once
// Per-camera hooks of particular rooms and levels, reached through game data
// (the level's camera routine table, once a frame per camera, with the
// camera record and, unread here, the current room). They ask script
// questions and, from the answers, push and pop saved camera modes, hold
// follow distances, set camera flag bits and hand values to script
// commands.
#include "game/kit.h"

namespace game {

namespace block3_camera_data {
// Game data of the hooks.
inline constexpr vaddr water_distance = 0x800A0F60;         // float: +0x374 in water
inline constexpr vaddr water_distance_left = 0x800A0F64;    // float: +0x374 still after water
inline constexpr vaddr fade_values = 0x80088990;            // four floats each
inline constexpr vaddr fade_targets = 0x800889A0;
inline constexpr vaddr fade_velocities = 0x800889B0;
inline constexpr vaddr fade_questions = 0x800889C0;         // command words
inline constexpr vaddr fade_outputs = 0x800889D0;           // command words
inline constexpr uint32_t fade_count = 4;
inline constexpr vaddr owner_view_on = 0x80088A90;          // word: 1 while the owner view holds
inline constexpr vaddr owner_view_distance = 0x800A1480;    // float: +0x374 of the owner view
inline constexpr uint32_t progress_switch_byte = 0x15;      // of the progress bits; bit 3 gates three switches
inline constexpr uint8_t item_view_kind = 59;               // held-item kind of the high wide view
} // namespace block3_camera_data

// (camera): closer while the followed character is in water.
RECOMP_FUNC void camera_water_distance_hook(uint8_t* rdram, recomp_context* ctx);
// (camera): the state-9 view through slot 0, and flags from script
// questions in rooms 30, 47 and 27.
RECOMP_FUNC void camera_script_flags_hook(uint8_t* rdram, recomp_context* ctx);
// (camera): flag 0x20 from one question.
RECOMP_FUNC void camera_script_flag20_hook(uint8_t* rdram, recomp_context* ctx);
// (camera): four script-driven fades sprung toward 192 or 255.
RECOMP_FUNC void camera_fade_query_hook(uint8_t* rdram, recomp_context* ctx);
// (camera): the owner view through slot 3 while two conditions hold.
RECOMP_FUNC void camera_owner_view_update(uint8_t* rdram, recomp_context* ctx);
// (camera): flags 0x1010 from one question, flag 8 cleared. (Named
// camera_flag_from_script by its own description; that name is the
// routine's at 0x150D1BD0.)
RECOMP_FUNC void func_150EC4B0(uint8_t* rdram, recomp_context* ctx);
// (camera): the flight view or the held-item view through slot 3, then
// three flag questions.
RECOMP_FUNC void camera_flyer_hook(uint8_t* rdram, recomp_context* ctx);
// (camera, on): `on` to a fixed list of script switches.
RECOMP_FUNC void camera_script_switches(uint8_t* rdram, recomp_context* ctx);
// (camera): the held-item view through slot 0 and flag 31 from two questions.
RECOMP_FUNC void camera_item59_hook(uint8_t* rdram, recomp_context* ctx);

} // namespace game

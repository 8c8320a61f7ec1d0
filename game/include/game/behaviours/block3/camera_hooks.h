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

// Closer while the followed character is in water.
GAME_ROUTINE(camera_water_distance_hook, 0x150DF820, void(Out camera));
// The state-9 view through slot 0, and flags from script questions in rooms
// 30, 47 and 27.
GAME_ROUTINE(camera_script_flags_hook, 0x150E0D90, void(Out camera));
// Flag 0x20 from one question.
GAME_ROUTINE(camera_script_flag20_hook, 0x150E1800, void(Out camera));
// Four script-driven fades sprung toward 192 or 255.
GAME_ROUTINE(camera_fade_query_hook, 0x150E1860, void(Out camera));
// The owner view through slot 3 while two conditions hold.
GAME_ROUTINE(camera_owner_view_update, 0x150EB1C0, void(Out camera));
// Flags 0x1010 from one question, flag 8 cleared. (Named
// camera_flag_from_script by its own description; that name is the
// routine's at 0x150D1BD0.)
GAME_ROUTINE(func_150EC4B0, 0x150EC4B0, void(Out camera));
// The flight view or the held-item view through slot 3, then three flag
// questions.
GAME_ROUTINE(camera_flyer_hook, 0x150F26A0, void(Out camera));
// `on` to a fixed list of script switches; the first word is the camera.
GAME_ROUTINE(camera_script_switches, 0x150F2994, void(uint32_t not_read_a, uint32_t on));
// The held-item view through slot 0 and flag 31 from two questions.
GAME_ROUTINE(camera_item59_hook, 0x150F43F0, void(Out camera));

} // namespace game

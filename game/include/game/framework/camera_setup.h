#pragma once
// One camera per player view at every room change: the room's camera table,
// the camera records and their companions, each record's starting state,
// its placement behind a character entering the room, and the level's
// camera preset (routines of the game's preset table).
#include "game/kit.h"

namespace game {

namespace camera_data {
inline constexpr vaddr room_camera_table = 0x800DC020;
inline constexpr vaddr room_camera_count = 0x80089550;  // s16
inline constexpr vaddr line_buffers = 0x800BE2B0;       // word per camera
inline constexpr vaddr second_records = 0x800DC010;
inline constexpr vaddr preset_table = 0x80082B40;       // routine address per preset, game data
inline constexpr vaddr constants = 0x800959E0;          // five floats, game data
inline constexpr vaddr entry_flag_arg = 0x800C3600;
inline constexpr vaddr entry_flag_float = 0x800C360C;
inline constexpr int32_t fixed_camera_room = 0x21;
} // namespace camera_data

GAME_ROUTINE(camera_setup, 0x15005290, void(uint32_t room, uint32_t entrance));
GAME_ROUTINE(camera_init, 0x150054C4, void(Out camera, uint8_t view, int16_t room, uint32_t entrance));
GAME_ROUTINE(camera_place_at_entry, 0x15005818, void(Out camera, Ptr character, Ptr eye));
GAME_ROUTINE(camera_apply_level_preset, 0x15005A60, void(Out camera, int16_t room));
// Presets.
GAME_ROUTINE(camera_preset_1, 0x15005AB0, void(Out camera));
GAME_ROUTINE(camera_preset_2, 0x15005BD0, void(Out camera));
GAME_ROUTINE(camera_preset_3, 0x15005DB0, void(Out camera));
GAME_ROUTINE(camera_preset_4, 0x15005E30, void(Out camera));
GAME_ROUTINE(camera_preset_5, 0x15005EA0, void(Out camera));
GAME_ROUTINE(func_15006010, 0x15006010, void(Out camera));
// The level presets camera_apply_level_preset runs from the level's
// header.
#define CAMERA_LEVEL_PRESETS(X) X(15005AF0) X(15005B00) X(15005B10) X(15005B50) X(15005B60) X(15005B70) X(15005C30) \
    X(15005C80) X(15005CF0) X(15005D00) X(15005D60) X(15005DA0) X(15005E70) X(15005EE0) X(15005F20) X(15005F60) \
    X(15005FA0) X(15005FB0) X(15006140) X(15006170)
#define CAMERA_LEVEL_PRESET_DECLARE(hex) GAME_ROUTINE_SHAPE(func_##hex, 0x##hex, void(Out camera));
CAMERA_LEVEL_PRESETS(CAMERA_LEVEL_PRESET_DECLARE)
#undef CAMERA_LEVEL_PRESET_DECLARE

} // namespace game

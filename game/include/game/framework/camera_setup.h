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
inline constexpr vaddr command_rings = 0x800DC2B0;
inline constexpr uint32_t command_ring_size = 176;
inline constexpr vaddr line_buffers = 0x800BE2B0;       // word per camera
inline constexpr vaddr second_records = 0x800DC010;
inline constexpr vaddr preset_table = 0x80082B40;       // routine address per preset, game data
inline constexpr vaddr constants = 0x800959E0;          // five floats, game data
inline constexpr vaddr entry_flag_arg = 0x800C3600;
inline constexpr vaddr entry_flag_float = 0x800C360C;
inline constexpr int32_t fixed_camera_room = 0x21;
} // namespace camera_data

// (room, entrance)
RECOMP_FUNC void camera_setup(uint8_t* rdram, recomp_context* ctx);
// (camera, view, room, entrance)
RECOMP_FUNC void camera_init(uint8_t* rdram, recomp_context* ctx);
// (camera, character, eye position*)
RECOMP_FUNC void camera_place_at_entry(uint8_t* rdram, recomp_context* ctx);
// (camera, room)
RECOMP_FUNC void camera_apply_level_preset(uint8_t* rdram, recomp_context* ctx);
// Presets: (camera).
RECOMP_FUNC void camera_preset_1(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void camera_preset_2(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void camera_preset_3(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void camera_preset_4(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void camera_preset_5(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void func_15006010(uint8_t* rdram, recomp_context* ctx);

} // namespace game

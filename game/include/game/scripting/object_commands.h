#pragma once
// The object and effect commands of scripts: set pieces, effects, lights,
// path objects and particle clusters of the current room, and the stub
// dispatchers that fill table slots. Argument wn is word n of the block.
#include "game/kit.h"

namespace game {

namespace object_commands {
inline constexpr vaddr setpiece_switch_flag = 0x800D9920;  // u8
inline constexpr vaddr attach_kinds = 0x8009F0D0;          // game data: one byte
inline constexpr vaddr burst_floor_y = 0x8009F1A8;         // f32 game data: code 34's probe height
inline constexpr vaddr burst_floor_depth = 0x8009F1A4;     // f32 game data
inline constexpr uint32_t path_handle_code = 0xE004;       // | handle << 6
inline constexpr uint32_t code_count = 52;
inline constexpr vaddr smooth_velocity = 0x800D2FC0;       // f32 per smoothing value
inline constexpr vaddr smooth_value = 0x800D2FD8;
inline constexpr vaddr smooth_set = 0x800D2FEC;            // u8 per smoothing value
inline constexpr vaddr event_records = 0x800A0960;         // game data: 16-byte event records
inline constexpr vaddr event_table3_classes = 0x800A6060;  // game data: three class numbers
} // namespace object_commands

// -> 1 for code 1, a path object's command word for 4-6, else 0.
GAME_ROUTINE(script_command_objects, 0x1509D180, int32_t(uint32_t code, Ptr block));
// Set-piece events and stops of path objects.
GAME_ROUTINE(func_1509D780, 0x1509D780, int32_t(uint32_t code, Ptr block));
// Light controllers and event broadcasts by event value.
GAME_ROUTINE(func_1509D8FC, 0x1509D8FC, int32_t(uint32_t code, int32_t value, Ptr block));
// -> a path object's position, or the watch test; 4 otherwise.
GAME_ROUTINE(path_object_query, 0x1509DBBC, int32_t(uint32_t code, int32_t value, Ptr block));
GAME_ROUTINE(script_command_true_a, 0x1509DD10, uint32_t());
GAME_ROUTINE(script_command_true_b, 0x1509DD20, uint32_t());
GAME_ROUTINE(script_command_true_c, 0x1509DD30, uint32_t());
GAME_ROUTINE(script_command_true_d, 0x1509DD40, uint32_t());
GAME_ROUTINE(script_command_particle_cluster, 0x1509DD50, int32_t(uint32_t code, Ptr block));
GAME_ROUTINE(script_command_cluster_destroy, 0x1509DDC4, int32_t(uint32_t code));
GAME_ROUTINE(script_command_cluster_move, 0x1509DDFC, int32_t(uint32_t code, int32_t value, Ptr block));
GAME_ROUTINE(script_command_cluster_attach, 0x1509DEC4, int32_t(uint32_t code, int32_t value, Ptr block));
GAME_ROUTINE(script_smooth_value_set, 0x1509DF20, int32_t(uint32_t code, Ptr block));
GAME_ROUTINE(script_command_nop, 0x1509DFB4, void());

} // namespace game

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

// (code, block) -> 1 for code 1, a path object's command word for 4-6, else 0.
RECOMP_FUNC void script_command_objects(uint8_t* rdram, recomp_context* ctx);
// (code, block): set-piece events and stops of path objects.
RECOMP_FUNC void func_1509D780(uint8_t* rdram, recomp_context* ctx);
// (code, w1, block): light controllers and event broadcasts by event value.
RECOMP_FUNC void func_1509D8FC(uint8_t* rdram, recomp_context* ctx);
// (code, w1, block) -> a path object's position, or the watch test; 4 otherwise.
RECOMP_FUNC void path_object_query(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_command_true_a(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_command_true_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_command_true_c(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_command_true_d(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_command_particle_cluster(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_command_cluster_destroy(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_command_cluster_move(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_command_cluster_attach(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_smooth_value_set(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_command_nop(uint8_t* rdram, recomp_context* ctx);

} // namespace game

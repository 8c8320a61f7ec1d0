#pragma once
// Debris and marks thrown onto the ground: a burst between two body points,
// marks scattered around a character, and an emit routine that throws one
// piece along an emitter's path.
#include "game/kit.h"

namespace game {

namespace floor_debris_data {
// Game-data floats, by their use.
inline constexpr vaddr no_floor_height = 0x800A45D8, search_top = 0x800A45DC;
inline constexpr vaddr fading_speed = 0x800A45E0, fading_scale_rate = 0x800A45E4, fading_gravity = 0x800A45E8;
inline constexpr vaddr chunk_speed = 0x800A45EC, chunk_speed_range = 0x800A45F0, chunk_gravity = 0x800A45F4;
inline constexpr vaddr chunk_parameter_range = 0x800A45F8, chunk_parameter_base = 0x800A45FC;
inline constexpr vaddr piece_speed = 0x800A4600, piece_gravity_range = 0x800A4604, piece_gravity_base = 0x800A4608;
inline constexpr vaddr splat_area = 0x800A460C, splat_count_range = 0x800A4610, splat_count_scale = 0x800A4614;
inline constexpr vaddr splat_search_depth = 0x800A4618;
inline constexpr vaddr path_speed = 0x800A4624, path_gravity_range = 0x800A4628, path_gravity_base = 0x800A462C;
} // namespace floor_debris_data

// a and b point at three floats each.
GAME_ROUTINE(debris_burst_on_floor, 0x15135DD0, void(Ptr a, Ptr b, float speed, uint8_t tag, uint32_t group));
GAME_ROUTINE(type_spawn_floor_splats, 0x15136404, void(PtrOrNull character, float radius, uint8_t tag, uint32_t group));
// Emit routine -> the piece.
GAME_ROUTINE(path_piece_emit, 0x15136AE4, PtrOrNull(FloatReg x, FloatReg y, float z, float dx, float dy, float dz, Ptr emitter));

} // namespace game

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

// (A, B, speed, tag, sp: group): A and B point at three floats each.
RECOMP_FUNC void debris_burst_on_floor(uint8_t* rdram, recomp_context* ctx);
// (character or 0, radius, tag, group).
RECOMP_FUNC void type_spawn_floor_splats(uint8_t* rdram, recomp_context* ctx);
// Emit routine: (f12 x, f14 y, z, dx, sp: dy, dz, emitter) -> the piece.
RECOMP_FUNC void path_piece_emit(uint8_t* rdram, recomp_context* ctx);

} // namespace game

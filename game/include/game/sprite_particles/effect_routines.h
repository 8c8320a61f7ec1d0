#pragma once
// Effect routines reached through routine tables by an object's kind byte:
// model piece flight and landing, falling sprites that leave a puff, puffs
// that leave floor decals, and bouncing particles.
#include "game/kit.h"

namespace game {

// ModelPiece fields (object offsets; the parameter block sits at +0x90).
namespace model_piece_object {
inline constexpr uint32_t position = 0x90, rotation = 0x9C, velocity = 0xA8, spin = 0xB4;
inline constexpr uint32_t scale_y = 0xC4, life = 0xCC, wobble_base = 0xD4;
inline constexpr uint32_t horizontal_bounce = 0xD8, vertical_bounce = 0xDC, spin_damping = 0xE0;
inline constexpr uint32_t alpha = 0xE5, wobble_phase = 0xE7, flags = 0xE8, floor_offset = 0xE9;
inline constexpr uint32_t asset = 0xEA, landing_action = 0xEB, draw_mode = 0xEC;
} // namespace model_piece_object

namespace effect_routine_data {
inline constexpr vaddr wobble_depth = 0x800A6CB0;  // floats, game data
inline constexpr vaddr yaw_unit = 0x800A6CB4, pitch_unit = 0x800A6CB8;
inline constexpr vaddr shatter_bounce = 0x800A6CBC, crumble_largest = 0x800A6CC0, spark_bounce = 0x800A6CC4;
inline constexpr vaddr air_drag = 0x800A6CC8;
inline constexpr vaddr puff_sprite = 0x8008CADC;  // word 36 of sprite_table
} // namespace effect_routine_data

GAME_ROUTINE(model_piece_fly, 0x15169C70, void(Out piece));
GAME_ROUTINE(sprite_fall_land, 0x1516A3F4, void(Out sprite));
GAME_ROUTINE(puff_leave_decal, 0x1516A538, void(Ptr puff));
// -> 1 when finished.
GAME_ROUTINE(particle_behave_bounce, 0x1516A648, uint32_t(Out particle));

} // namespace game

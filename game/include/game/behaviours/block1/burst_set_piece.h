#pragma once
// A burst of effects at a character: a class-7 effect, a volley of model
// pieces, particles, a lingering particle emitter and a short light.
#include "game/kit.h"

namespace game::burst_set_piece_at {
inline constexpr vaddr rand_u32 = 0x150ADA20;
inline constexpr vaddr effect_class7_create = 0x151B9BF0;
inline constexpr vaddr emitter_emit_models = 0x15171200;
inline constexpr vaddr emitter_emit_particles = 0x151709B4;
inline constexpr vaddr particle_emitter_create = 0x1516D99C;  // 49 arguments
inline constexpr vaddr light_at_position = 0x151602C0;
} // namespace game::burst_set_piece_at

namespace game {

namespace burst_set_piece_data {
inline constexpr vaddr model_piece_float = 0x800A0338;
} // namespace burst_set_piece_data

// (character): no result.
GAME_ROUTINE(spawn_burst_set_piece, 0x150C3D5C, void(Ptr c));

} // namespace game

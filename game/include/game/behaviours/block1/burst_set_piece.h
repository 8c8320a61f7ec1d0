#pragma once
// A burst of effects at a character: a class-7 effect, a volley of model
// pieces, particles, a lingering particle emitter and a short light.
#include "game/kit.h"

namespace game {

namespace burst_set_piece_data {
inline constexpr vaddr model_piece_float = 0x800A0338;
} // namespace burst_set_piece_data

GAME_ROUTINE(spawn_burst_set_piece, 0x150C3D5C, void(Ptr character));

} // namespace game

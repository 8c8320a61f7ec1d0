#pragma once
// Character models that change colour by vertex colours: each vertex may
// belong to one of five gradient groups whose colour follows a position
// along a list of colour stops.
#include "game/kit.h"

namespace game {

inline constexpr vaddr char_gradient_tables = 0x80084040;  // game data: 5 stop-array addresses
inline constexpr vaddr char_gradient_stops = 0x80096920;   // game data: 5 stop counts
inline constexpr vaddr char_type_vertex_counts = 0x800C57A0;  // s16 per character type

// per_group nonzero: one position per gradient.
GAME_ROUTINE(char_vertex_gradients_apply, 0x1501B660, void(Ptr character, Ptr positions, uint32_t per_group));

} // namespace game

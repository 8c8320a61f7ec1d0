#pragma once
// A character type's collision mesh, derived from its model's first display
// list the first time the type is used in a level: the vertex ranges with
// the joint matrix each is loaded under (CharMeshPart records, sorted by
// address) and the triangles as vertex offsets (game/collision/world.h).
#include "game/kit.h"

namespace game {

namespace char_type_meshes {
inline constexpr vaddr type_display_lists = 0x800C4488;  // word per type: four display lists
inline constexpr vaddr type_models = 0x800D19A0;         // word per type: base of the vertex addresses
inline constexpr uint32_t type_count = 187;
// A vertex load's offsets lie this far above the model's vertex array.
inline constexpr uint32_t model_vertex_bias = 0x38;
inline constexpr uint32_t matrix_bytes = 64;
} // namespace char_type_meshes

// -> 0 when the tables exist (built now or before), 1 when memory ran out or
// the type is not one of the 187.
GAME_ROUTINE(char_type_mesh_tables_build, 0x150028BC, uint32_t(uint32_t type));

} // namespace game

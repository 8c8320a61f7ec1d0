#pragma once
// The room's level objects (DbObject): the table built from two placement
// lists with each object's model (its own model asset or a level geometry
// group), fixed fields, id, radius and vertex buffers, the side arrays the
// placement, collision and drawing use, and the objects' starting places.
#include "game/kit.h"

namespace game {

namespace level_objects {
inline constexpr uint32_t placement_size = 68;
inline constexpr vaddr first_list_count = 0x800DBF00;    // byte
inline constexpr vaddr matrix_arrays = 0x800DBEE0;       // two words: 64 bytes per object, per frame parity
inline constexpr vaddr side_arrays = 0x800DBED0;         // four words: a word per object
inline constexpr vaddr selected = 0x800DBF88;            // byte, 0xFF = none
inline constexpr vaddr selected_list = 0x800DBF8C;
inline constexpr vaddr selected_vertices = 0x800DBF90;
inline constexpr vaddr type_table = 0x80088C90;          // 12 bytes per type, game data
inline constexpr vaddr model_params = 0x800A26C0;        // 12 bytes per model id, game data
inline constexpr vaddr parity_matrix_words = 0x80089250; // game data: per parity the word of its array
inline constexpr vaddr identities = 0x800DBF08;          // two FloatMatrix
inline constexpr vaddr dynamic_mesh_list = 0x800D37E0;   // u16
inline constexpr vaddr probe_extents = 0x800959D0;       // two floats, game data
inline constexpr uint32_t routine_type_limit = 0xFFFF;   // from here a type is a routine address
} // namespace level_objects

// Byte offsets in a 68-byte level object placement.
namespace object_placement {
inline constexpr uint32_t pos = 0x00;          // 3 s16
inline constexpr uint32_t angles = 0x06;       // 3 s16
inline constexpr uint32_t model_kind = 0x0C;   // 0 own model, 1 and 2 geometry group
inline constexpr uint32_t model = 0x10;        // model id or group index
inline constexpr uint32_t type = 0x14;
inline constexpr uint32_t params = 0x18;
inline constexpr uint32_t scale = 0x20;        // 3 floats
inline constexpr uint32_t shadow = 0x2C;       // 2 bytes
inline constexpr uint32_t radii = 0x2E;        // 2 u16
inline constexpr uint32_t collision = 0x32;
inline constexpr uint32_t id = 0x33;
inline constexpr uint32_t no_collision = 0x34;
inline constexpr uint32_t collision_data = 0x38;
inline constexpr uint32_t flags = 0x3C;
inline constexpr uint32_t tree_test = 0x3E;
inline constexpr uint32_t draw_distance = 0x40;
} // namespace object_placement

GAME_ROUTINE(dbobj_table_build, 0x150039E0, void(uint32_t room, uint32_t not_read_a));
GAME_ROUTINE(dbobj_radius_compute, 0x15004AAC, void(Out object, uint32_t not_read_a));
// Mode 0: the lowest free id of the second list; 1: the highest below 255 - F.
GAME_ROUTINE(dbobj_free_id, 0x15004BF0, uint8_t(uint32_t mode));
GAME_ROUTINE(dl_relocate_movemem, 0x15004CE0, void(Out list, Ptr base));
GAME_ROUTINE(dbobj_selected_cache, 0x15004574, void());
GAME_ROUTINE(dbobj_place_all, 0x150045C4, void(uint32_t not_read_a));
GAME_ROUTINE(dbobj_state_clear, 0x15004A4C, void());

} // namespace game

#pragma once
// The collision world: four collision sets of triangles, each with a square
// spatial tree over the ground plane (x, z), the active copies of one set's
// tables that every query reads, the shared hit list the queries fill, and
// the character mesh tables of set 3. The records live at fixed console
// addresses because game code of many subsystems reads them directly, so the
// offsets below are a memory format.
//
// Coordinates are world units held as s16; y is up. Heights in hits are s32
// with 8 fraction bits (value x 256).
#include "game/record_view.h"

namespace game {

// Per-set tables, one word per set (index = set number), and the active
// copies col_select_set fills from them.
inline constexpr uint32_t collision_set_count = 4;
inline constexpr vaddr col_set_triangles = 0x800DBDD8;  // CollisionTri table
inline constexpr vaddr col_set_xz_bounds = 0x800DBDE8;  // 8 bytes per triangle
inline constexpr vaddr col_set_y_bounds = 0x800DBDF8;   // 4 bytes per triangle
inline constexpr vaddr col_set_roots = 0x800DBE08;      // CollisionTreeNode, 0 none
inline constexpr vaddr col_set_counts = 0x800DBE18;     // triangles in the set
inline constexpr vaddr col_triangles = 0x800DBE3C;
inline constexpr vaddr col_xz_bounds = 0x800DBE40;
inline constexpr vaddr col_y_bounds = 0x800DBE44;
inline constexpr vaddr col_tree_root = 0x800DBE48;
inline constexpr vaddr col_triangle_count = 0x800DBE4C;
inline constexpr vaddr col_active_set = 0x800DBE50;

// One byte per set: the general probe uses set n only while byte n is 1.
inline constexpr vaddr collision_set_enabled = 0x80089120;
// 0 while the level's collision is being built: the point query then tests
// every triangle of the active set.
inline constexpr vaddr collision_tree_ready = 0x800DBE62;
// Address of one u32 surface word per set-0 triangle, or 0 (words read 0).
inline constexpr vaddr static_surface_words = 0x800DBE5C;
// The region (leaf number) each camera's eye was last in, s16 per camera.
inline constexpr vaddr camera_regions = 0x800DBE30;
inline constexpr vaddr collision_hits = 0x800D3300;  // 40 CollisionHits
inline constexpr uint32_t collision_hit_room = 40;
inline constexpr int32_t collision_hit_limit = 39;   // hits counted; the 40th entry is overwritten
inline constexpr vaddr dynamic_ids_a = 0x800D37E0;   // u16, room for 40
inline constexpr vaddr dynamic_ids_b = 0x800D3830;   // u16, room for 8
inline constexpr uint32_t dynamic_ids_a_room = 40;
inline constexpr uint32_t dynamic_ids_b_room = 8;
// Slot + 1 of the character whose own mesh the mesh query skips; 0 none.
inline constexpr vaddr char_mesh_excluded = 0x800D35DC;

// Surface words: the low five bits are the surface kind; higher bits are
// flags of the character passes.
inline constexpr uint32_t wall_surface_flag = 0x01000000;    // a wall whatever its slope
inline constexpr uint32_t ledge_surface_flags = 0x0E000000;  // a ledge top carries all three

// CharacterRecord flags the collision code reads.
inline constexpr uint32_t char_carries_mesh = 0x4000;
inline constexpr uint32_t char_ignores_meshes = 0x200;  // its own probes skip set 3

// Character mesh tables, indexed by character type t.
inline constexpr vaddr char_mesh_parts = 0x800C5C08;          // word: CharMeshPart list or 0
inline constexpr vaddr char_mesh_part_counts = 0x800C5EF8;    // u16
inline constexpr vaddr char_mesh_vertex_counts = 0x800C57A0;  // u16
inline constexpr vaddr char_mesh_triangle_counts = 0x800C5918;  // u16
inline constexpr vaddr char_mesh_triangles = 0x800C6070;      // word: CollisionTri table

// Game data (the game image's read-only floats).
inline constexpr vaddr col_no_floor = 0x800A2D60;          // height when nothing is found
inline constexpr vaddr col_no_ceiling = 0x800A2D64;        // start of the ceiling search
inline constexpr vaddr col_no_floor_dynamic = 0x800A2D98;  // a copy of col_no_floor
inline constexpr vaddr col_kind8_upper = 0x800A2D94;
inline constexpr vaddr col_probe_floor_b_window = 0x800A2D50;  // two floats: low, high
inline constexpr vaddr col_find_floor_window = 0x800A2D58;     // two floats: low, high
inline constexpr vaddr col_slope_scale = 0x800A2D9C;
inline constexpr vaddr dbobj_angle_scale = 0x8009F680;     // DbObject degrees to radians
inline constexpr int32_t col_no_height = -10000;           // the integer queries' "nothing"

// CollisionTri: three u32 vertex references. A corner's vertex is at
// reference + vertex base (base 0 for sets 0 and 1, the owner's world
// vertex buffer for meshes); a vertex is three s16 x, y, z.
namespace collision_tri {
inline constexpr uint32_t size = 12;
inline constexpr RecordField<uint32_t> corners{0x00};  // 3 words
} // namespace collision_tri

// Per-triangle bounds: xz (min x, min z, max x, max z) and y (min, max).
namespace tri_xz_bounds {
inline constexpr uint32_t size = 8;
inline constexpr RecordField<int16_t> min_x{0}, min_z{2}, max_x{4}, max_z{6};
} // namespace tri_xz_bounds
namespace tri_y_bounds {
inline constexpr uint32_t size = 4;
inline constexpr RecordField<int16_t> min_y{0}, max_y{2};
} // namespace tri_y_bounds

// CollisionTreeNode, in pre-order; offsets are s16 byte distances from the
// node that holds them. A leaf (child 0) is followed by its leaf list: byte 0
// ends it, a byte 1..127 adds itself to the previous index, a byte with bit 7
// starts the two-byte index ((b & 0x7F) << 8) | next byte.
namespace collision_tree_node {
inline constexpr uint32_t size = 14;
inline constexpr RecordField<int16_t> y_min_vis{0};  // low bits: a visibility flag per camera
inline constexpr RecordField<int16_t> y_max{2};
inline constexpr RecordField<int16_t> next{4};       // next node outside this subtree; 0 none
inline constexpr RecordField<uint16_t> half{6};
inline constexpr RecordField<int16_t> cx{8};
inline constexpr RecordField<int16_t> cz{10};
inline constexpr RecordField<int16_t> child{12};     // 0 marks a leaf
inline constexpr uint32_t leaf_list = 14;
} // namespace collision_tree_node

// CollisionHit, 16 bytes in collision_hits.
namespace collision_hit {
inline constexpr uint32_t size = 16;
inline constexpr RecordField<int32_t> height{0};        // x 256
inline constexpr RecordField<uint32_t> tri{4};          // CollisionTri address
inline constexpr RecordField<uint32_t> vertex_base{8};  // 0 for sets 0 and 1
inline constexpr RecordField<int32_t> owner{12};        // DbObject id (set 2), slot (set 3)
} // namespace collision_hit

// CharMeshPart, 12 bytes: a run of model vertices placed by one joint.
namespace char_mesh_part {
inline constexpr uint32_t size = 12;
inline constexpr RecordField<uint32_t> vertices{0};  // 16-byte stride
inline constexpr RecordField<uint32_t> count{4};
inline constexpr RecordField<uint32_t> joint{8};
} // namespace char_mesh_part

// Mesh vertex arrays and world buffers use a 16-byte stride; the collision
// code touches the first six bytes of each entry.
inline constexpr uint32_t mesh_vertex_stride = 16;

inline vaddr collision_hit_at(int32_t i) { return collision_hits + collision_hit::size * static_cast<uint32_t>(i); }

// Copies entry set (0..3) of the five per-set tables into the active
// copies and stores set in col_active_set.
GAME_ROUTINE(col_select_set, 0x1510F800, void(uint32_t set));
GAME_ROUTINE(col_select_set_impl, 0x150A49F4, void(uint32_t set));

} // namespace game

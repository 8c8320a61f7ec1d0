#pragma once
// Real-time character shadows: each caster is drawn, as its light sees it,
// into one 64 x 64 8-bit texture (blurred once or twice), and the level and
// scenery triangles around it are clipped to the light's frustum and drawn
// with that texture, black, fading with depth. The state block below is the
// one instance the pass, the room settings and the light set-up share.
#include "game/gfx/projector_gathers.h"
#include "game/kit.h"

namespace game {

namespace shadow {
inline constexpr vaddr vertex_budget = 0x8008D3E0;         // word: the next frame's receiver-vertex budget
inline constexpr vaddr light_positions = 0x800DDFB0;       // float[8][3], smoothed per slot
inline constexpr vaddr default_light_dir = 0x800DE010;     // float[3]
inline constexpr vaddr budget_max = 0x800DE01C;            // word
inline constexpr vaddr budget_relax = 0x800DE020;          // word
inline constexpr vaddr budget_min = 0x800DE024;            // word
inline constexpr vaddr depth = 0x800DE028;                 // float: volume length beyond the light distance
inline constexpr vaddr intensity = 0x800DE02C;             // float: alpha at the near plane
inline constexpr vaddr depth_bias = 0x800DE030;            // word, /1024
inline constexpr vaddr default_light_only = 0x800DE034;    // word
inline constexpr vaddr per_char_max = 0x800DE038;          // word
inline constexpr vaddr light_distance_scale = 0x800DE03C;  // float
inline constexpr vaddr light_raise = 0x800DE040;           // byte
inline constexpr vaddr in_view_only = 0x800DE041;          // byte
inline constexpr vaddr texture_area = 0x800DE048;          // 4,160 bytes
inline constexpr vaddr texture = 0x800DF088;               // word: the 64-aligned texture inside the area
inline constexpr vaddr viewport_copies = 0x800DF090;       // 16 bytes per view
inline constexpr vaddr persp_norms = 0x800DF0D0;           // u16[8]
inline constexpr vaddr char_mask = 0x800DF0E0;             // byte: bit n, slot n casts nothing this frame
inline constexpr vaddr shallow_mask = 0x800DF0E1;          // byte
inline constexpr vaddr look_at = 0x800DF0F8;               // FloatMatrix[8]
inline constexpr vaddr projections = 0x800DF2F8;           // FixedMatrix[8][2] (frame parity)
inline constexpr vaddr light_distance = 0x800DF6F8;        // float
// Shared with the projector gathers.
inline constexpr vaddr scale_x = projector::scale_x;
inline constexpr vaddr scale_y = projector::scale_y;
inline constexpr vaddr far_z = projector::far_z;
inline constexpr vaddr near_z = projector::near_z;
inline constexpr vaddr triangle_table = projector::triangles;
inline constexpr vaddr mark_end = projector::mask_end;
inline constexpr vaddr dynamic_count = projector::object_count;
inline constexpr vaddr receiver_bounds = projector::box;

inline constexpr uint32_t max_shadows = 8;
inline constexpr uint32_t clip_vertex_size = 20;
inline constexpr uint32_t rsp_vertex_size = 16;
inline constexpr uint32_t vertex_slack = 448;   // room for the last clipped triangle past the budget
inline constexpr int32_t receiver_half = 230;
inline constexpr uint32_t clip_capacity = 26;   // vertices per working polygon
inline constexpr uint32_t leaf_room = 16;
inline constexpr uint32_t marked_triangles = 5984;
inline constexpr uint32_t dynamic_room = 40;
inline constexpr float min_light_distance = 200.0f;
inline constexpr int32_t caster_cutoff = 2001;  // camera distance at which a caster stops
} // namespace shadow

// Game data the shadow routines read.
namespace shadow_data {
inline constexpr vaddr light_search_range = 0x800A7350;
inline constexpr vaddr light_smoothing = 0x800A7354;
inline constexpr vaddr raise_slope = 0x800A7358;
inline constexpr vaddr casting_range = 0x800A735C;
inline constexpr vaddr nearest_depth_start = 0x800A7360;
inline constexpr vaddr zero_depth = 0x800A7364;
inline constexpr vaddr min_spread = 0x800A7368;
inline constexpr vaddr angle_factor = 0x800A736C;
inline constexpr vaddr largest_entry = 0x800A7370;
inline constexpr vaddr deep_fade = 0x800A7374;
inline constexpr vaddr extent_scale = 0x800A7378;
inline constexpr vaddr depth_shrink = 0x800A737C;
inline constexpr vaddr depth_relax = 0x800A7380;
inline constexpr vaddr corner_signs = 0x8008D3F8;        // 8 x 3 signed bytes
inline constexpr vaddr silhouette_viewport = 0x8008D3E8;
inline constexpr vaddr receiver_setup_list = 0x8008D410;
inline constexpr vaddr silhouette_setup_list = 0x8008D448;
inline constexpr vaddr identity_modelview = 0x00089470;  // segment-0 form of 0x80089470
inline constexpr vaddr silhouette_parts = 0x800C48F0;    // word per character type
} // namespace shadow_data

// (cursor, view) -> cursor. View 0 only; the matrix-group hooks wrap it.
RECOMP_FUNC void shadow_pass_draw(uint8_t* rdram, recomp_context* ctx);
// (room): the nine defaults, then the room's overrides.
RECOMP_FUNC void shadow_room_setup(uint8_t* rdram, recomp_context* ctx);
// (slot, &ex, &ey, &ez)
RECOMP_FUNC void char_joint_extents(uint8_t* rdram, recomp_context* ctx);
// (slot, view, &ex, &ey, &ez) -> camera distance, or 0: no shadow.
RECOMP_FUNC void shadow_caster_extents(uint8_t* rdram, recomp_context* ctx);
// (slot, shadow slot, ex, ey, sp: ez, key) -> f0 = the next key, 0.0 to stop.
RECOMP_FUNC void shadow_light_setup(uint8_t* rdram, recomp_context* ctx);
// (cursor, slot, shadow slot, view) -> cursor.
RECOMP_FUNC void shadow_silhouette_draw(uint8_t* rdram, recomp_context* ctx);
// (x, z, half, out, matrix, sp: end) -> vertices written.
RECOMP_FUNC void shadow_receivers_static(uint8_t* rdram, recomp_context* ctx);
// (x, z, half, out, matrix, sp: end, count) -> the new vertex total.
RECOMP_FUNC void shadow_receivers_dynamic(uint8_t* rdram, recomp_context* ctx);
// (triangle, count, capacity, out, sp: counts[5], split) -> RSP vertices written.
RECOMP_FUNC void shadow_triangle_clip(uint8_t* rdram, recomp_context* ctx);
// (polygon, n, plane, out) -> the address after the last vertex written.
RECOMP_FUNC void shadow_polygon_clip_plane(uint8_t* rdram, recomp_context* ctx);

// The fan of a clipped piece of m vertices from batch index a, written at
// cursor: four-triangle commands first, then G_TRI2, then G_TRI1. Returns
// the cursor after it.
vaddr shadow_fan_write(uint8_t* rdram, vaddr cursor, uint32_t a, uint32_t m);

} // namespace game

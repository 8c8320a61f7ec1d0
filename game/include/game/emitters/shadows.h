#pragma once
// Real-time character shadows: each caster is drawn, as its light sees it,
// into one 64 x 64 8-bit texture (blurred once or twice), and the level and
// scenery triangles around it are clipped to the light's frustum and drawn
// with that texture, black, fading with depth. The state block below is the
// one instance the pass, the room settings and the light set-up share.
#include "game/gfx/display_list.h"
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

// -> cursor. View 0 only; the matrix-group hooks wrap it.
GAME_ROUTINE(shadow_pass_draw, 0x15186794, Ptr(Out cursor, uint32_t view));
// The nine defaults, then the room's overrides.
GAME_ROUTINE(shadow_room_setup, 0x151872B0, void(int32_t room));
GAME_ROUTINE(char_joint_extents, 0x15184150, void(uint32_t slot, Out x, Out y, Out z));
// -> camera distance, or 0: no shadow.
GAME_ROUTINE(shadow_caster_extents, 0x15184DF0, uint32_t(uint32_t slot, uint32_t view, OutTo<float> x, OutTo<float> y, OutTo<float> z));
// -> f0 = the next key, 0.0 to stop.
GAME_ROUTINE(shadow_light_setup, 0x15184368, float(uint32_t slot, uint32_t shadow_slot, float x, float y, float z, float key));
GAME_ROUTINE(shadow_silhouette_draw, 0x15184FA4, Ptr(Out cursor, uint32_t slot, uint32_t shadow_slot, uint32_t view));
// -> vertices written.
GAME_ROUTINE(shadow_receivers_static, 0x1518652C, uint32_t(int32_t x, int32_t z, int32_t half, Out out, Ptr matrix, uint32_t end));
// -> the new vertex total.
GAME_ROUTINE(shadow_receivers_dynamic, 0x151873E4, uint32_t(int32_t x, int32_t z, int32_t half, Out out, Ptr matrix, uint32_t end, uint32_t count));
// -> RSP vertices written.
GAME_ROUTINE(shadow_triangle_clip, 0x15185F24, uint32_t(Ptr triangle, uint32_t count, uint32_t capacity, Out out, OutTo<uint32_t[5]> counts, uint32_t split));
// -> the address after the last vertex written.
GAME_ROUTINE(shadow_polygon_clip_plane, 0x15185DD4, Ptr(Ptr in, int32_t n, uint32_t plane, Out out));

// The fan of a clipped piece of m vertices from batch index a, written at
// cursor: four-triangle commands first, then G_TRI2, then G_TRI1. Returns
// the cursor after it.
vaddr shadow_fan_write(uint8_t* rdram, vaddr cursor, uint32_t a, uint32_t m);

// The clip planes' steps, each plane's own instance of one pair of routines:
// (vertex a, vertex b, out) -> out + 20, the cut of edge ab at the plane;
// (vertex) -> 1 when it lies inside.
GAME_ROUTINE_SHAPE(shadow_clip_ymin_cut, 0x15185454, Ptr(Ptr a, Ptr b, Out out));
GAME_ROUTINE_SHAPE(shadow_clip_ymin_inside, 0x15185554, uint32_t(Ptr vertex));
GAME_ROUTINE_SHAPE(shadow_clip_xmax_cut, 0x1518557C, Ptr(Ptr a, Ptr b, Out out));
GAME_ROUTINE_SHAPE(shadow_clip_xmax_inside, 0x1518567C, uint32_t(Ptr vertex));
GAME_ROUTINE_SHAPE(shadow_clip_ymax_cut, 0x151856A8, Ptr(Ptr a, Ptr b, Out out));
GAME_ROUTINE_SHAPE(shadow_clip_ymax_inside, 0x151857B0, uint32_t(Ptr vertex));
GAME_ROUTINE_SHAPE(shadow_clip_xmin_cut, 0x151857DC, Ptr(Ptr a, Ptr b, Out out));
GAME_ROUTINE_SHAPE(shadow_clip_xmin_inside, 0x151858D4, uint32_t(Ptr vertex));
GAME_ROUTINE_SHAPE(shadow_clip_far_cut, 0x151858FC, Ptr(Ptr a, Ptr b, Out out));
GAME_ROUTINE_SHAPE(shadow_clip_far_inside, 0x151859FC, uint32_t(Ptr vertex));
GAME_ROUTINE_SHAPE(shadow_clip_near_cut, 0x15185A28, Ptr(Ptr a, Ptr b, Out out));
GAME_ROUTINE_SHAPE(shadow_clip_near_inside, 0x15185B28, uint32_t(Ptr vertex));
GAME_ROUTINE_SHAPE(shadow_split_x_cut, 0x15185B54, Ptr(Ptr a, Ptr b, Out out));
GAME_ROUTINE_SHAPE(shadow_split_x_neg_inside, 0x15185C44, uint32_t(Ptr vertex));
GAME_ROUTINE_SHAPE(shadow_split_y_cut, 0x15185C6C, Ptr(Ptr a, Ptr b, Out out));
GAME_ROUTINE_SHAPE(shadow_split_y_neg_inside, 0x15185D5C, uint32_t(Ptr vertex));
GAME_ROUTINE_SHAPE(shadow_split_x_pos_inside, 0x15185D84, uint32_t(Ptr vertex));
GAME_ROUTINE_SHAPE(shadow_split_y_pos_inside, 0x15185DAC, uint32_t(Ptr vertex));

} // namespace game

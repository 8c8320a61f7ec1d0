#pragma once
// The general collision probe: for one point, the floor under it (chosen by
// a window rule around the point and a reference height), its surface, set
// and triangle, the lowest ceiling above, and, for a character, what it
// stands on. It visits the enabled sets 0 to 3 (static trees, dynamic
// objects, character meshes). Game code calls it through three wrappers.
#include "game/collision/world.h"

namespace game {

// corners_out: nine s16; skip_object: id + 1, 0 none.
GAME_ROUTINE(col_probe, 0x1510E950, void(OutOrNull tri_out, OutOrNull corners_out, Out floor_out, OutOrNull upper_out, OutOrNull surface_out, OutOrNull set_out, float x, float y, float z, float y_ref, uint16_t skip_object, OutOrNull character, float gather_lo, float gather_hi, int32_t no_fallback));
// Arguments 1-14 of col_probe; the fallback floor allowed.
GAME_ROUTINE(col_probe_surfaces, 0x1510E7A4,
             void(OutToOrNull<uint32_t> tri_out, OutOrNull corners_out, OutTo<float> floor_out, OutOrNull upper_out, OutToOrNull<uint32_t> surface_out, OutOrNull set_out, float x, float y, float z, float y_ref, uint16_t skip_object, OutOrNull character, float gather_lo, float gather_hi));
// Arguments 1-12; the dynamic objects gathered in the game's first window.
GAME_ROUTINE(col_probe_floor_b, 0x1510E82C,
             void(OutToOrNull<uint32_t> tri_out, OutOrNull corners_out, OutTo<float> floor_out, OutOrNull upper_out, OutToOrNull<uint32_t> surface_out, OutOrNull set_out, float x, float y, float z, float y_ref, uint16_t skip_object, OutOrNull character));
// Arguments 1-12, two words it ignores, then no_fallback; the game's second
// gather window.
GAME_ROUTINE(col_find_floor, 0x1510E8BC,
             void(OutOrNull tri_out, OutOrNull corners_out, OutTo<float> floor_out, OutOrNull upper_out, OutOrNull surface_out, OutOrNull set_out, float x, float y, float z, float y_ref, uint16_t skip_object, OutOrNull character, float not_read_a, float not_read_b, int32_t no_fallback));
// (index into collision_hits) -> 1 when the hit's triangle faces up
// ((P1 - P0) x (P2 - P0) has y >= 0), 0 when it faces down or there is none.
GAME_ROUTINE(col_hit_faces_up, 0x1510E670, uint32_t(int32_t index));

} // namespace game

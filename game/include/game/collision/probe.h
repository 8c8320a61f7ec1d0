#pragma once
// The general collision probe: for one point, the floor under it (chosen by
// a window rule around the point and a reference height), its surface, set
// and triangle, the lowest ceiling above, and, for a character, what it
// stands on. It visits the enabled sets 0 to 3 (static trees, dynamic
// objects, character meshes). Game code calls it through three wrappers.
#include "game/collision/world.h"

namespace game {

// Fifteen argument words: (u32* tri_out, s16 corners_out[9], f32* floor_out,
// f32* upper_out, u32* surface_out, s16* set_out, f32 x, f32 y, f32 z,
// f32 y_ref, u16 skip_object (id + 1), CharacterRecord* ch, f32 gather_lo,
// f32 gather_hi, s32 no_fallback). Pointers other than floor_out and ch may
// be 0. No result.
RECOMP_FUNC void col_probe(uint8_t* rdram, recomp_context* ctx);
// Arguments 1-14 of col_probe; the fallback floor allowed.
RECOMP_FUNC void col_probe_surfaces(uint8_t* rdram, recomp_context* ctx);
// Arguments 1-12; the dynamic objects gathered in the game's first window.
RECOMP_FUNC void col_probe_floor_b(uint8_t* rdram, recomp_context* ctx);
// Arguments 1-12, two words it ignores, then no_fallback; the game's second
// gather window.
RECOMP_FUNC void col_find_floor(uint8_t* rdram, recomp_context* ctx);
// (index into collision_hits) -> 1 when the hit's triangle faces up
// ((P1 - P0) x (P2 - P0) has y >= 0), 0 when it faces down or there is none.
RECOMP_FUNC void col_hit_faces_up(uint8_t* rdram, recomp_context* ctx);

} // namespace game

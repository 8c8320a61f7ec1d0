#pragma once
// The level objects (DbObjects) near a point or a range, for the collision
// queries: one scan over all objects sorts the hits into dynamic_ids_a
// (gather kind 0x00, which also pass a height test) and dynamic_ids_b
// (kinds 0x40 and 0x60, any height); kind 0x20 and objects whose byte 0x6E
// is set take no part. The lists stop at their room (40 and 8 entries).
#include "game/kit.h"

namespace game {

// excluded: object index + 1, or 0. -> entries of dynamic_ids_a.
GAME_ROUTINE(col_gather_dynamic_impl, 0x150A6568, int32_t(int32_t min_x, int32_t min_z, OutTo<uint32_t> count_b, int32_t excluded, int32_t max_x, int32_t max_z, int32_t min_y, int32_t max_y));
// Objects over the point whose height range lies partly below y (and above
// -10000).
GAME_ROUTINE(col_gather_dynamic, 0x150A64C8, int32_t(int32_t x, int32_t z, OutTo<uint32_t> count_b, int32_t y));
// excluded: object index + 1, or 0; heights -10000..20000.
GAME_ROUTINE(col_gather_dynamic_all, 0x150A6500, int32_t(int32_t x, int32_t z, Out count_b, int32_t excluded));
// The return taken when there are no objects (v0 and the count already 0).
GAME_ROUTINE(gather_early_return, 0x150A64C0, void(CallerRegisters));
// Inside the scan: a0-a3 the first four arguments, t4-t7 max x, max z,
// min y and max y, t0 the object index, t1 its record, t2 and t3 the
// entries of the two lists so far, t8 the object count. _next tests the
// object, _step moves to the following one (or ends the scan).
GAME_ROUTINE(col_gather_dynamic_next, 0x150A6628, void(int32_t min_x, int32_t min_z, Out count_b, int32_t excluded));
GAME_ROUTINE(col_gather_dynamic_step, 0x150A66FC, void(int32_t min_x, int32_t min_z, Out count_b, int32_t excluded));

} // namespace game

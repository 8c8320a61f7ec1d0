#pragma once
// The character collision passes: the wall pass, which pushes a moving
// character out of the walls and ceilings of the active set, and the ledge
// search, which looks for a flat top whose edge a falling character's hands
// have just passed. Both run one engine that walks the active set near the
// motion and tests each candidate triangle against a box aligned with it.
// The character probe runs them once per collision set.
#include "game/collision/world.h"
#include "game/gfx/dbobj.h"

namespace game {

// Set by the probe's size step before the passes: the body height (the
// height of the body centre above the feet is the probe's,
// probe_data::probe_centre_height).
inline constexpr vaddr probe_body_height = 0x800CBDD8;

// Wall-pass options (bytes), set by the calling character, camera and
// player code.
inline constexpr vaddr col_wall_all_slopes = 0x800CBDD2;  // every touched triangle counts
inline constexpr vaddr col_wall_slope_push = 0x800CBDD3;  // steep-enough triangles go straight to the plane push
inline constexpr vaddr col_wall_no_clamp = 0x800CBDD4;    // no 60-unit step clamp

// What the ledge search publishes (floats unless said otherwise).
inline constexpr vaddr ledge_height_front = 0x800CBDF4;  // hang height, edge in front (-32768 none)
inline constexpr vaddr ledge_height_back = 0x800CBDF8;   // hang height, edge behind
inline constexpr vaddr ledge_hang_x = 0x800CBDFC;
inline constexpr vaddr ledge_hang_z = 0x800CBD90;
inline constexpr vaddr ledge_angle_front = 0x800CBD94;
inline constexpr vaddr ledge_angle_back = 0x800CBD98;
// u16 per character slot: 1 when the character's last search published a
// ledge. The level objects' code reads the same halfwords as the number of
// the object the character stands on.
inline constexpr vaddr ledge_found = char_standing_dbobj;

// Game data of the ledge search.
inline constexpr vaddr ledge_facing_to_radians = 0x8009F6F0;
inline constexpr vaddr ledge_flatness = 0x8009F6F4;        // a top's normal must have a larger y share
inline constexpr vaddr ledge_vertical_slope = 0x8009F6F8;  // slope of an edge along the local z axis
inline constexpr vaddr ledge_hang_distance_sq = 0x8009F6FC;
inline constexpr vaddr ledge_angle_factor = 0x8009F700;    // atan2f_positive's angle to the heading's unit

// (x, y, z: the position before the step; the character's position holds
// the wanted one) -> 1 when the character was pushed. The active set must be
// selected and the probe's size step run.
GAME_ROUTINE(col_sweep_dynamic, 0x150AB1F0, int32_t(FloatReg x, FloatReg y, float z, Out character, uint32_t mark_objects));
// (x, y, z: the position before the step) -> 0.
GAME_ROUTINE(ledge_search, 0x150AC3E4, int32_t(FloatReg x, FloatReg y, float z, Ptr character, uint32_t zero));

} // namespace game

#pragma once
// Where a particle emitter puts its next particle: a point in a disc, in a
// cylinder, in a turned box or on a vertical column, with the height range
// the particle may take.
#include "game/record_view.h"

namespace game {

#define GAME_EMITTER_SHAPE_FIELDS(X)                                            \
    X(centre_x, 0x00, int16_t, 1)                                               \
    X(base_y, 0x02, int16_t, 1)                                                 \
    X(centre_z, 0x04, int16_t, 1)                                               \
    X(radius, 0x06, int16_t, 1)       /* the box's half width along its x */    \
    X(height, 0x08, int16_t, 1)       /* half the height for a column */        \
    X(half_depth, 0x0A, int16_t, 1)   /* the box's half depth along its z */    \
    X(box_angle, 0x10, float, 1)                                                \
    X(kind, 0x15, uint8_t, 1)         /* bits 0-1 */

namespace emitter_shape {
GAME_EMITTER_SHAPE_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_EMITTER_SHAPE_FIELDS(GAME_RECORD_FIELD_INFO)};
enum Kind : uint8_t { disc = 0, cylinder = 1, box = 2, column = 3 };
} // namespace emitter_shape

// Float constants of the game's data.
namespace emitter_shape_data {
inline constexpr vaddr box_angle_scale = 0x80095B10;
inline constexpr vaddr box_random_scales = 0x80095B14;  // two floats: x, then z
inline constexpr vaddr disc_scales = 0x80095B1C;        // three floats: random, angle, radius random
inline constexpr vaddr cylinder_scales = 0x80095B28;    // the same three
} // namespace emitter_shape_data

GAME_ROUTINE(emitter_pick_position, 0x15008340, void(Ptr shape, OutTo<float> x, OutTo<float> z, OutTo<float> top, OutTo<float> bottom));

} // namespace game

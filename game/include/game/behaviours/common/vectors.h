#pragma once
// Vectors of three floats in console memory (x, y, z; y up): length, dot
// and cross products, unit vectors, closest points on lines and segments,
// and whether a point lies near a view's camera.
#include "game/gfx/matrix.h"
#include "game/kit.h"

namespace game {

// (v) -> f0 = sqrt((x x + y y) + z z).
GAME_ROUTINE(vec3_length, 0x15143E64, float(Ptr a0));
// (a, b) -> f0 = (ax bx + ay by) + az bz.
GAME_ROUTINE(vec3_dot, 0x15144A74, float(Ptr a0, Ptr a1));
// (in, out, length* or 0, inverse length* or 0) -> v0 0 for a zero vector
// (nothing written), else 1; out may be in.
GAME_ROUTINE(vec3_normalize, 0x15145128, uint32_t(Ptr in, Out out, OutOrNull length_out, OutOrNull inverse_out));
// (a, b, out): each component written before the next is computed, so out
// must not be a or b.
GAME_ROUTINE(vec3_cross, 0x151450B4, void(uint32_t a, uint32_t b, Out out));
// (origin, direction, point, out point, t* or 0) -> v0 0 for a zero
// direction (nothing written), else 1.
GAME_ROUTINE(line_closest_point, 0x1514563C, uint32_t(Ptr a0, Ptr a1, Ptr a2, Out out, Out t_out));
// As line_closest_point, the point kept between origin and origin +
// direction; t stays the line's.
GAME_ROUTINE(segment_closest_point, 0x15145548, uint32_t(Ptr origin, Ptr dir, Ptr point, Out out, uint32_t caller_t));
// (viewport, radius f32, point) -> v0 1 within the radius of its camera's eye.
GAME_ROUTINE(point_near_camera, 0x151454BC, uint32_t(uint32_t a0, float a1, Ptr a2));

// The products as the routines compute them, for routines that work on
// values they hold.
inline float dot3(const Vec3& a, const Vec3& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
inline Vec3 cross3(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Vec3 sub3(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

} // namespace game

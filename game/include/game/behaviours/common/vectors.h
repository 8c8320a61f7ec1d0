#pragma once
// Vectors of three floats in console memory (x, y, z; y up): length, dot
// and cross products, unit vectors, closest points on lines and segments,
// and whether a point lies near a view's camera.
#include "game/gfx/matrix.h"
#include "game/kit.h"

namespace game {

// (v) -> f0 = sqrt((x x + y y) + z z).
RECOMP_FUNC void vec3_length(uint8_t* rdram, recomp_context* ctx);
// (a, b) -> f0 = (ax bx + ay by) + az bz.
RECOMP_FUNC void vec3_dot(uint8_t* rdram, recomp_context* ctx);
// (in, out, length* or 0, inverse length* or 0) -> v0 0 for a zero vector
// (nothing written), else 1; out may be in.
RECOMP_FUNC void vec3_normalize(uint8_t* rdram, recomp_context* ctx);
// (a, b, out): each component written before the next is computed, so out
// must not be a or b.
RECOMP_FUNC void vec3_cross(uint8_t* rdram, recomp_context* ctx);
// (origin, direction, point, out point, t* or 0) -> v0 0 for a zero
// direction (nothing written), else 1.
RECOMP_FUNC void line_closest_point(uint8_t* rdram, recomp_context* ctx);
// As line_closest_point, the point kept between origin and origin +
// direction; t stays the line's.
RECOMP_FUNC void segment_closest_point(uint8_t* rdram, recomp_context* ctx);
// (viewport, radius f32, point) -> v0 1 within the radius of its camera's eye.
RECOMP_FUNC void point_near_camera(uint8_t* rdram, recomp_context* ctx);

// The products as the routines compute them, for routines that work on
// values they hold.
inline float dot3(const Vec3& a, const Vec3& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
inline Vec3 cross3(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Vec3 sub3(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

} // namespace game

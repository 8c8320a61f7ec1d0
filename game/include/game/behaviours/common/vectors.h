#pragma once
// Vectors of three floats in console memory (x, y, z; y up): length, dot
// and cross products, unit vectors, closest points on lines and segments,
// and whether a point lies near a view's camera.
#include "game/gfx/matrix.h"
#include "game/kit.h"

namespace game {

// sqrt((x x + y y) + z z).
GAME_ROUTINE(vec3_length, 0x15143E64, float(Ptr v));
// (ax bx + ay by) + az bz.
GAME_ROUTINE(vec3_dot, 0x15144A74, float(Ptr a, Ptr b));
// -> 0 for a zero vector (nothing written), else 1; out may be in.
GAME_ROUTINE(vec3_normalize, 0x15145128, uint32_t(Ptr in, OutTo<float[3]> out, OutToOrNull<float> length, OutToOrNull<float> inverse));
// Each component written before the next is computed, so out must not be a
// or b.
GAME_ROUTINE(vec3_cross, 0x151450B4, void(Ptr a, Ptr b, OutTo<float[3]> out));
// -> 0 for a zero direction (nothing written), else 1.
GAME_ROUTINE(line_closest_point, 0x1514563C, uint32_t(Ptr origin, Ptr direction, Ptr point, Out out, OutOrNull t));
// As line_closest_point, the point kept between origin and origin +
// direction; t stays the line's.
GAME_ROUTINE(segment_closest_point, 0x15145548, uint32_t(Ptr origin, Ptr direction, Ptr point, OutTo<float[3]> out, OutOrNull t));
// -> 1 within the radius of the viewport camera's eye.
GAME_ROUTINE(point_near_camera, 0x151454BC, uint32_t(uint8_t viewport, float radius, Ptr point));

// The products as the routines compute them, for routines that work on
// values they hold.
inline float dot3(const Vec3& a, const Vec3& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
inline Vec3 cross3(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Vec3 sub3(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// vec3_length of a vector the caller worked out, put on its stack first.
float vec3_length_of(uint8_t* rdram, recomp_context* ctx, const Vec3& v);
// vec3_cross of two vectors the caller worked out, through its stack.
Vec3 vec3_cross_of(uint8_t* rdram, recomp_context* ctx, const Vec3& a, const Vec3& b);

} // namespace game

#pragma once
// Geometric tests and frames for shots, sprays and decals: a ray or a
// segment against a sphere or a character's ellipsoid, the edge and normal
// frame of a collision triangle (nine s16), two axes perpendicular to a
// direction, points placed by three angles and a position, and a scaled
// rotation matrix in fixed point.
#include "game/kit.h"

namespace game {

// (origin, unit direction, centre, radius f32, hit 1, hit 2, t1*, t2*) ->
// v0 1 when the ray meets the sphere at or ahead of the origin. A miss
// writes nothing; crossings that both lie behind the origin are written and
// answer 0.
RECOMP_FUNC void ray_sphere_intersect(uint8_t* rdram, recomp_context* ctx);
// (origin, unit direction, centre, radius f32, length f32, the four outputs
// of ray_sphere_intersect) -> v0 1 when the segment reaches the sphere.
RECOMP_FUNC void segment_sphere_hit(uint8_t* rdram, recomp_context* ctx);
// (start, segment vector, character, hit 1, hit 2, radius* or 0, height* or
// 0, centre* or 0) -> v0 1 when the segment meets the character's second
// bounds.
RECOMP_FUNC void segment_char_hit(uint8_t* rdram, recomp_context* ctx);
// (triangle, in-plane out, edge out, normal out or 0) -> v0 0 for two equal
// corners (nothing written), else 1; nothing is normalised.
RECOMP_FUNC void triangle_normal(uint8_t* rdram, recomp_context* ctx);
// (direction, u out, w out) -> v0 0 for a zero direction (nothing written),
// else 1 with u and w unit vectors perpendicular to it and each other.
RECOMP_FUNC void vec3_perpendicular_basis(uint8_t* rdram, recomp_context* ctx);
// (placement record, contiguous input vec3s, contiguous outputs, count).
RECOMP_FUNC void point_rotate_by_angles_b(uint8_t* rdram, recomp_context* ctx);
// (fixed matrix out, horizontal scale, vertical scale, three angles in
// degrees, translation x, y, z; all f32).
RECOMP_FUNC void mtx_fixed_rot_scale2_trans(uint8_t* rdram, recomp_context* ctx);

} // namespace game

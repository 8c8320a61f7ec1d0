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
GAME_ROUTINE(ray_sphere_intersect, 0x151452C4, uint32_t(Ptr a0, Ptr a1, Ptr a2, float a3, Out hit1, Out hit2, Out t1_out, Out t2_out));
// (origin, unit direction, centre, radius f32, length f32, the four outputs
// of ray_sphere_intersect) -> v0 1 when the segment reaches the sphere.
GAME_ROUTINE(segment_sphere_hit, 0x151451F0, uint32_t(Ptr o, Ptr dir, Ptr centre, float a3, float w4, Out hit1, Out hit2, Out t1_at, Out t2_at));
// (start, segment vector, character, hit 1, hit 2, radius* or 0, height* or
// 0, centre* or 0) -> v0 1 when the segment meets the character's second
// bounds.
GAME_ROUTINE(segment_char_hit, 0x15145AD8, uint32_t(Ptr start, Ptr segment, Ptr c, Out hit1, Out hit2, Ptr radius_at, Ptr height_at, Ptr centre_at));
// (triangle, in-plane out, edge out, normal out or 0) -> v0 0 for two equal
// corners (nothing written), else 1; nothing is normalised.
GAME_ROUTINE(triangle_normal, 0x15144E80, uint32_t(Ptr triangle, Out in_plane_out, Out edge_out, OutOrNull normal_out));
// (direction, u out, w out) -> v0 0 for a zero direction (nothing written),
// else 1 with u and w unit vectors perpendicular to it and each other.
GAME_ROUTINE(vec3_perpendicular_basis, 0x15146078, uint32_t(Ptr a0, Out u_out, Out w_out));
// (placement record, contiguous input vec3s, contiguous outputs, count).
GAME_ROUTINE(point_rotate_by_angles_b, 0x15145DB4, void(Ptr placement, uint32_t inputs, uint32_t outputs, uint32_t count));
// (fixed matrix out, horizontal scale, vertical scale, three angles in
// degrees, translation x, y, z; all f32).
GAME_ROUTINE(mtx_fixed_rot_scale2_trans, 0x15142838,
             void(Ptr out, float a1, float a2, float a3, float w4, float w5, float w6, float w7, float w8));

} // namespace game

#pragma once
// Geometric tests and frames for shots, sprays and decals: a ray or a
// segment against a sphere or a character's ellipsoid, the edge and normal
// frame of a collision triangle (nine s16), two axes perpendicular to a
// direction, points placed by three angles and a position, and a scaled
// rotation matrix in fixed point.
#include "game/kit.h"

namespace game {

// -> 1 when the ray (a unit direction) meets the sphere at or ahead of the
// origin. A miss
// writes nothing; crossings that both lie behind the origin are written and
// answer 0.
GAME_ROUTINE(ray_sphere_intersect, 0x151452C4,
             uint32_t(Ptr origin, Ptr direction, Ptr centre, float radius, OutTo<float[3]> hit1, OutTo<float[3]> hit2, OutTo<float> t1, OutTo<float> t2));
// -> 1 when the segment reaches the sphere.
GAME_ROUTINE(segment_sphere_hit, 0x151451F0,
             uint32_t(Ptr origin, Ptr direction, Ptr centre, float radius, float length, OutTo<float[3]> hit1, OutTo<float[3]> hit2, OutTo<float> t1,
                      OutTo<float> t2));
// -> 1 when the segment (start + segment) meets the character's second bounds.
GAME_ROUTINE(segment_char_hit, 0x15145AD8,
             uint32_t(Ptr start, Ptr segment, Ptr character, Out hit1, Out hit2, OutOrNull radius, OutOrNull height,
                      OutOrNull centre));
// -> 0 for two equal corners (nothing written), else 1; nothing is normalised.
GAME_ROUTINE(triangle_normal, 0x15144E80, uint32_t(Ptr triangle, OutTo<float[3]> in_plane, OutTo<float[3]> edge, OutToOrNull<float[3]> normal));
// -> 0 for a zero direction (nothing written), else 1 with u and w unit
// vectors perpendicular to it and each other.
GAME_ROUTINE(vec3_perpendicular_basis, 0x15146078, uint32_t(Ptr direction, OutTo<float[3]> u, OutTo<float[3]> w));
// Contiguous input and output vectors.
GAME_ROUTINE(point_rotate_by_angles_b, 0x15145DB4, void(Ptr placement, Ptr inputs, Out outputs, int32_t count));
// A fixed-point matrix; the angles in degrees.
GAME_ROUTINE(mtx_fixed_rot_scale2_trans, 0x15142838,
             void(Out out, float horizontal_scale, float vertical_scale, float rx, float ry, float rz, float x, float y,
                  float z));

} // namespace game

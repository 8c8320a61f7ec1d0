#pragma once
// Vectors of three floats: sums, differences, scaling, unit vectors and
// directions, the yaw and byte angle of a horizontal direction, and the two
// query shapes the collision code reads (a probe box and a plane through
// three points). Each routine reads a component before it writes the same
// component, so an output may be one of the inputs.
#include "game/kit.h"

namespace game {

// Eight floats: width, height, depth, their halves, height / width and
// depth / width.
inline constexpr vaddr probe_box = 0x800CC220;
// Four floats: the (unnormalised) normal and the plane constant.
inline constexpr vaddr col_plane = 0x800CC210;

// Game-data floats: radians to degrees for the yaw (two uses), and the
// width that stands for a zero width in the probe box's ratios.
inline constexpr vaddr yaw_degrees_far = 0x80099070;
inline constexpr vaddr yaw_degrees_near = 0x80099074;
inline constexpr vaddr probe_zero_width = 0x80099080;

// (a, b, out): out = a + b, a - b, b - a.
RECOMP_FUNC void vec3_add(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void vec3_sub(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void vec3_delta(uint8_t* rdram, recomp_context* ctx);
// (v, s, out): out = v × s.
RECOMP_FUNC void vec3_scale(uint8_t* rdram, recomp_context* ctx);
// (v, out): out = v / |v|; a zero vector stays zero.
RECOMP_FUNC void vec3_normalize_to(uint8_t* rdram, recomp_context* ctx);
// (a, b, out): the unit vector from a to b.
RECOMP_FUNC void vec3_direction(uint8_t* rdram, recomp_context* ctx);
// (v) -> f0: 0 for -z, 90 for -x, 180 for +z, 270 for +x; 0 for no
// horizontal length.
RECOMP_FUNC void yaw_deg_of_vec(uint8_t* rdram, recomp_context* ctx);
// (v) -> v0: byte angle of (x, z): 0 for -z, 64 for +x, 128 for +z.
RECOMP_FUNC void byte_angle_of_xz(uint8_t* rdram, recomp_context* ctx);
// (width f12, height f14, depth a2).
RECOMP_FUNC void probe_box_set(uint8_t* rdram, recomp_context* ctx);
// (ax f12, ay f14, az, bx, by, bz, cx, cy, cz).
RECOMP_FUNC void plane_from_points(uint8_t* rdram, recomp_context* ctx);

} // namespace game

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

// out = a + b, a - b, b - a.
GAME_ROUTINE(vec3_add, 0x15048F20, void(Ptr a, Ptr b, OutTo<float[3]> out));
GAME_ROUTINE(vec3_sub, 0x15048F58, void(Ptr a, Ptr b, OutTo<float[3]> out));
GAME_ROUTINE(vec3_delta, 0x15048F90, void(Ptr a, Ptr b, OutTo<float[3]> out));
// out = v × s.
GAME_ROUTINE(vec3_scale, 0x15049148, void(Ptr v, float s, OutTo<float[3]> out));
// out = v / |v|; a zero vector stays zero.
GAME_ROUTINE(vec3_normalize_to, 0x1504917C, void(Ptr v, OutTo<float[3]> out));
// The unit vector from a to b.
GAME_ROUTINE(vec3_direction, 0x150491EC, void(Ptr a, Ptr b, OutTo<float[3]> out));
// 0 for -z, 90 for -x, 180 for +z, 270 for +x; 0 for no horizontal length.
GAME_ROUTINE(yaw_deg_of_vec, 0x15048FC8, float(Ptr v));
// Byte angle of (x, z): 0 for -z, 64 for +x, 128 for +z.
GAME_ROUTINE(byte_angle_of_xz, 0x150490A8, uint32_t(Ptr v));
GAME_ROUTINE(probe_box_set, 0x150492CC, void(FloatReg width, FloatReg height, float depth));
GAME_ROUTINE(plane_from_points, 0x15049350, void(FloatReg ax, FloatReg ay, float az, float bx, float by, float bz, float cx, float cy, float cz));

} // namespace game

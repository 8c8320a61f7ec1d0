#pragma once
// What the bursts share: a value picked from an already drawn word and a
// (minimum, range) pair, and the three-float helpers of their vectors.
#include "game/behaviours/common/random.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"

namespace game::burst_kit {

// min + u % (range + 1) in unsigned 32-bit arithmetic for a value u already
// drawn; a range of -1 (all bits set) yields the minimum, logged once,
// instead of dividing by zero.
inline uint32_t pick(uint32_t u, uint32_t min, uint32_t range) {
    return static_cast<uint32_t>(value_in_range(u, static_cast<int32_t>(min), static_cast<int32_t>(range)));
}

// (u·x + v·z + axis) × scale, component by component.
Vec3 cone_velocity(const Vec3& u, const Vec3& v, const Vec3& axis, float x, float z, float scale);

// v × s, component by component.
inline Vec3 scaled(const Vec3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }

// polar_to_xz of the game: x and z of a byte angle and a radius.
void polar(uint8_t* rdram, recomp_context* ctx, uint32_t angle, float radius, float& x, float& z);

// The surface cone of the bursts thrown off a triangle, from a record laid
// out as a surface_source: the in-plane axis, the edge and the normal that
// triangle_normal gives, each made unit length, the normal turned to the
// reference direction's side and made 1000 long.
struct SurfaceCone {
    Vec3 in_plane, edge, normal;
    float spread;
};
// False for a degenerate triangle (two equal corners, or a vector of it that
// normalises to nothing): the burst then ends before its count is drawn.
bool surface_cone(uint8_t* rdram, recomp_context* ctx, vaddr source, SurfaceCone& cone);
// A piece's direction: the angle and radius draws, (x, z) of polar_to_xz,
// then (in_plane·x + edge·z + normal) × scale.
Vec3 surface_cone_direction(uint8_t* rdram, recomp_context* ctx, const SurfaceCone& cone, float scale);

// One draw each, from the (minimum, range) fields at two offsets of a
// record, read with their own width: min + rand_unit() × range, and the
// integer draws of s16, u32 and byte fields (the caller truncates).
float float_draw(uint8_t* rdram, recomp_context* ctx, vaddr record, uint32_t min_at, uint32_t range_at);
uint32_t s16_draw(uint8_t* rdram, recomp_context* ctx, vaddr record, uint32_t min_at, uint32_t range_at);
uint32_t u32_draw(uint8_t* rdram, recomp_context* ctx, vaddr record, uint32_t min_at, uint32_t range_at);
uint32_t u8_draw(uint8_t* rdram, recomp_context* ctx, vaddr record, uint32_t min_at, uint32_t range_at);
// rand_unit() × 2J − J.
float jitter(uint8_t* rdram, recomp_context* ctx, float j);
// Three angles of rand_unit() × 360 degrees written from `out`.
void rotations(uint8_t* rdram, recomp_context* ctx, vaddr out);

// dir_from_angles of the game into `out`.
void direction(uint8_t* rdram, recomp_context* ctx, int32_t yaw, int32_t pitch, float length, vaddr out);
// The same direction worked out in place with the game's byte-angle routine
// on the angles masked to 8 bits, as the bursts that inline it do.
Vec3 byte_angle_direction(uint8_t* rdram, recomp_context* ctx, int32_t yaw, int32_t pitch, float length);

} // namespace game::burst_kit

#pragma once
// The game's matrix and vector library. A FloatMatrix is 16 row-major
// floats; points are row vectors multiplied from the left, so row 3 is the
// translation and a·b applies a first. A FixedMatrix, the form the display
// list's matrix command loads, holds 16 signed integer halves and then 16
// fraction halves of 16.16 values, in the same element order. Matrix
// builders take float degrees.
#include "game/kit.h"

namespace game {

// A float matrix or vector that a routine holds while it works on it.
struct FloatMatrix {
    float m[16];
    float& at(int row, int col) { return m[4 * row + col]; }
    float at(int row, int col) const { return m[4 * row + col]; }
};
struct Vec3 {
    float x, y, z;
};

inline FloatMatrix read_float_matrix(uint8_t* rdram, vaddr at) {
    FloatMatrix out;
    for (int i = 0; i < 16; i++) out.m[i] = read_f32(rdram, at + 4 * i);
    return out;
}
inline void write_float_matrix(uint8_t* rdram, vaddr at, const FloatMatrix& mtx) {
    for (int i = 0; i < 16; i++) write_f32(rdram, at + 4 * i, mtx.m[i]);
}
inline Vec3 read_vec3(uint8_t* rdram, vaddr at) {
    return {read_f32(rdram, at), read_f32(rdram, at + 4), read_f32(rdram, at + 8)};
}
inline void write_vec3(uint8_t* rdram, vaddr at, const Vec3& v) {
    write_f32(rdram, at, v.x);
    write_f32(rdram, at + 4, v.y);
    write_f32(rdram, at + 8, v.z);
}

// Degrees-to-radians factors of the game's data.
inline constexpr vaddr mtx_from_angles_fixed_factor = 0x8009F6B0;
inline constexpr vaddr mtx_from_angles_factor = 0x8009F6C0;
inline constexpr vaddr mtx_rotate_scale_factor = 0x8009F6D0;

// (source FloatMatrix*, destination FixedMatrix*): rounds to nearest.
RECOMP_FUNC void mtx_to_fixed(uint8_t* rdram, recomp_context* ctx);
// (matrix, x, y, z, out x*, out y*, out z*): the point (x, y, z, 1); leaves
// x, y, z in f0, f2, f4 and the matrix in a0 for the w tail.
RECOMP_FUNC void mtx_xform_point(uint8_t* rdram, recomp_context* ctx);
// As mtx_xform_point, plus out w* as the 8th argument.
RECOMP_FUNC void mtx_xform_point_w(uint8_t* rdram, recomp_context* ctx);
// Entry with the matrix in a0 and x, y, z in f0, f2, f4: stores w through
// the 8th argument.
RECOMP_FUNC void mtx_xform_point_w_tail(uint8_t* rdram, recomp_context* ctx);
// (a, b, out): out = a·b; out may be a or b.
RECOMP_FUNC void mtx_mul(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void mtx_identity_fixed(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void mtx_identity(uint8_t* rdram, recomp_context* ctx);
// (destination, three floats): the fixed builders truncate toward zero.
RECOMP_FUNC void mtx_scale_fixed(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void mtx_scale(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void mtx_translate_fixed(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void mtx_translate(uint8_t* rdram, recomp_context* ctx);
// (destination, rx, ry, rz degrees): turns about x, then y, then z.
RECOMP_FUNC void mtx_from_angles_fixed(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void mtx_from_angles(uint8_t* rdram, recomp_context* ctx);
// (a, b, out): out = a × b; out may be a or b.
RECOMP_FUNC void fast_vec3_cross(uint8_t* rdram, recomp_context* ctx);
// f0 = a·b / |v|.
RECOMP_FUNC void fast_vec3_dot(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void fast_vec3_length(uint8_t* rdram, recomp_context* ctx);

// (first FloatMatrix*, count): converts each matrix to its FixedMatrix form
// in place; column 3 becomes 0, 0, 0, 1.
RECOMP_FUNC void mtx_to_fixed_many(uint8_t* rdram, recomp_context* ctx);
// (matrix, a, b, c degrees, sx, sy, sz): writes the 3x3 part only, turning
// about x, then z, then y, row r scaled by its factor.
RECOMP_FUNC void mtx_rotate_scale(uint8_t* rdram, recomp_context* ctx);

} // namespace game

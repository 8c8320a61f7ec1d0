#pragma once
// The game's matrix and vector library. A FloatMatrix is 16 row-major
// floats; points are row vectors multiplied from the left, so row 3 is the
// translation and a·b applies a first. A FixedMatrix, the form the display
// list's matrix command loads, holds 16 signed integer halves and then 16
// fraction halves of 16.16 values, in the same element order. Matrix
// builders take float degrees.
#include "game/record_view.h"

namespace game {

#define GAME_FIXED_MATRIX_FIELDS(X) \
    X(integer, 0x00, int16_t, 16)   \
    X(fraction, 0x20, uint16_t, 16)

namespace fixed_matrix {
inline constexpr uint32_t size = 64;
GAME_FIXED_MATRIX_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_FIXED_MATRIX_FIELDS(GAME_RECORD_FIELD_INFO)};
using record = RecordBlock<size, fields>;
} // namespace fixed_matrix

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

// Rounds to nearest.
GAME_ROUTINE(mtx_to_fixed, 0x150A7790, void(Ptr source, OutTo<fixed_matrix::record> dst));
// The point (x, y, z, 1); leaves x, y, z in f0, f2, f4 and the matrix in a0
// for the w tail.
GAME_ROUTINE(mtx_xform_point, 0x150A7960, void(Ptr matrix, float x, float y, float z, OutTo<float> out_x, OutTo<float> out_y, OutTo<float> out_z));
// As mtx_xform_point, plus out w* as the 8th argument.
GAME_ROUTINE(mtx_xform_point_w, 0x150A7A00, void(Ptr matrix, float x, float y, float z, OutTo<float> out_x, OutTo<float> out_y, OutTo<float> out_z, OutTo<float> out_w));
// Entry with the matrix in a0 and x, y, z in f0, f2, f4: stores w through
// the 8th argument.
GAME_ROUTINE(mtx_xform_point_w_tail, 0x150A7A14, void(Ptr matrix, uint32_t not_read_a, uint32_t not_read_b, uint32_t not_read_c, uint32_t not_read_d, uint32_t not_read_e, uint32_t not_read_f, Out out_w));
// out = a·b; out may be a or b.
GAME_ROUTINE(mtx_mul, 0x150A7A48, void(Ptr a, Ptr b, OutTo<float[16]> out));
GAME_ROUTINE(mtx_identity_fixed, 0x150A7B80, void(Out dst));
GAME_ROUTINE(mtx_identity, 0x150A7BC0, void(OutTo<float[16]> dst));
// The fixed builders truncate toward zero.
GAME_ROUTINE(mtx_scale_fixed, 0x150A7C10, void(Out dst, float x, float y, float z));
GAME_ROUTINE(mtx_scale, 0x150A7CB0, void(OutTo<float[16]> dst, float x, float y, float z));
GAME_ROUTINE(mtx_translate_fixed, 0x150A7D00, void(Out dst, float x, float y, float z));
GAME_ROUTINE(mtx_translate, 0x150A7DA0, void(OutTo<float[16]> dst, float x, float y, float z));
// Degrees: turns about x, then y, then z.
GAME_ROUTINE(mtx_from_angles_fixed, 0x150A7DF0, void(Out dst, float rx, float ry, float rz));
GAME_ROUTINE(mtx_from_angles, 0x150A8050, void(OutTo<float[16]> dst, float rx, float ry, float rz));
// out = a × b; out may be a or b.
GAME_ROUTINE(fast_vec3_cross, 0x150AD8B0, void(Ptr a, Ptr b, OutTo<float[3]> out));
// f0 = a·b / |v|.
GAME_ROUTINE(fast_vec3_dot, 0x150AD900, float(Ptr a, Ptr b));
GAME_ROUTINE(fast_vec3_length, 0x150AD930, float(Ptr v));
// fast_vec3_length of a vector held on the host, through a copy on the
// caller's console stack.
float fast_vec3_length_of(uint8_t* rdram, recomp_context* ctx, const Vec3& v);

// Converts each matrix to its FixedMatrix form in place; column 3 becomes 0,
// 0, 0, 1.
GAME_ROUTINE(mtx_to_fixed_many, 0x150A9984, void(Out first, uint32_t count));
// Degrees: writes the 3x3 part only, turning about x, then z, then y, row r
// scaled by its factor.
GAME_ROUTINE(mtx_rotate_scale, 0x150A9B0C, void(OutTo<float[16]> dst, float a, float b, float c, float sx, float sy, float sz));

} // namespace game

/*
 * Builds, converts and applies 4 x 4 matrices for row vectors, with the translation in elements 12
 * to 14. They are stored either as 16 floats or as 16.16 fixed point, with the high halves in one
 * 32-byte block and the low halves in the next. Arguments come from the registers and stack of
 * ctx, floats as raw bits, and results go to guest memory or f0. The scale and translation
 * builders lay down an identity and then overwrite three elements. Single-precision results depend
 * on the grouping of the sums and products, so regrouping them can change the last bits.
 */
#include "game/gfx/matrix.h"

#include <cmath>

#include "game/frame.h"
#include "game/gfx/leaf_maths.h"
#include "game/kit.h"
#include "game/hud/trig.h"

namespace game {

namespace {

// Element i of a FixedMatrix from its 16.16 value.
void write_fixed(uint8_t* rdram, vaddr at, int i, int32_t v) {
    // 1.5 is 0x00018000, stored as 0x0001 here and 0x8000 32 bytes on. Negative values split the
    // same way: -0.5 is 0xFFFF8000, so the high half is -1 and the low half adds 0.5 back.
    write_u16(rdram, at + 2 * i, static_cast<uint16_t>(U32(v) >> 16));
    write_u16(rdram, at + 32 + 2 * i, static_cast<uint16_t>(v));
}

// The processor's conversions: out-of-range values and NaN give 0x80000000.
int32_t fixed_nearest(float f) { return CVT_W_S(f * 65536.0f); }
// Drops the fraction toward zero where fixed_nearest rounds: a scaled value of 1.6 gives 1 here
// and 2 there. The builders use this one and the two converters the other, so exchanging them
// changes low bits.
int32_t fixed_truncated(float f) { return TRUNC_W_S(f * 65536.0f); }

// The float identity, which the scale and translation builders also start
// from (each writes it itself: a replaced mtx_identity changes neither).
void write_identity(uint8_t* rdram, vaddr at) {
    // In a row of 16 elements the diagonal is 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; i++) write_f32(rdram, at + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
}

void clear_to_identity_fixed(uint8_t* rdram, vaddr at) {
    for (uint32_t off = 0; off < 64; off += 8) write_u64(rdram, at + off, 0);
    // Only the high halves are set: 0x0001 over a zero low half is 1.0 in 16.16.
    for (int i : {0, 5, 10, 15}) write_u16(rdram, at + 2 * i, 1);
}

// The rotation table of the library: Rx·Ry·Rz in the row-vector convention.
struct Rotation {
    // Element (row, col) is r[3 * row + col]; the builders spread it to 4 * row + col in the 4 x
    // 4.
    float r[9];
};

// With only z turned by a quarter, sz = 1 and cz = 0, so the first row is (0, 1, 0) and the second
// (-1, 0, 0): x goes to y, and y to -x.
Rotation rotation(float cx, float sx, float cy, float sy, float cz, float sz) {
    const float sxsy = sx * sy;
    const float cxsy = cx * sy;
    return {{
        cy * cz, cy * sz, -sy,
        sxsy * cz - cx * sz, sxsy * sz + cx * cz, sx * cy,
        cxsy * cz + sx * sz, cxsy * sz - sx * cz, cx * cy,
    }};
}

// Cosine then sine of each angle, as the builders call them.
template <typename Cos, typename Sin>
Rotation rotation_from_degrees(uint8_t* rdram, const recomp_context* ctx, float factor, Cos cos_of, Sin sin_of) {
    // All three angles are taken before the first call, because cos_of and sin_of run on this same
    // ctx and may overwrite its argument registers.
    const float ax = bits_float(ctx->r5) * factor;
    const float ay = bits_float(ctx->r6) * factor;
    const float az = bits_float(ctx->r7) * factor;
    const float cx = cos_of(ax), sx = sin_of(ax);
    const float cy = cos_of(ay), sy = sin_of(ay);
    const float cz = cos_of(az), sz = sin_of(az);
    return rotation(cx, sx, cy, sy, cz, sz);
}

} // namespace

RECOMP_FUNC void mtx_to_fixed(uint8_t* rdram, recomp_context* ctx) {
    // The source is read whole before the first write, so both addresses may be the same. Written
    // straight from memory, the low half of element 0 would land on float 8.
    const FloatMatrix src = read_float_matrix(rdram, U32(ctx->r4));
    const vaddr dst = U32(ctx->r5);
    for (int i = 0; i < 16; i++) write_fixed(rdram, dst, i, fixed_nearest(src.m[i]));
}

RECOMP_FUNC void mtx_xform_point(uint8_t* rdram, recomp_context* ctx) {
    const FloatMatrix m = read_float_matrix(rdram, U32(ctx->r4));
    const float x = bits_float(ctx->r5), y = bits_float(ctx->r6), z = bits_float(ctx->r7);
    // The point counts as having a w of 1, which is why element 12 is added unmultiplied; there is
    // no divide by the resulting w.
    const float ox = (m.m[0] * x + m.m[4] * y) + (m.m[8] * z + m.m[12]);
    const float oy = (m.m[1] * x + m.m[5] * y) + (m.m[9] * z + m.m[13]);
    const float oz = (m.m[2] * x + m.m[6] * y) + (m.m[10] * z + m.m[14]);
    write_f32(rdram, arg_word(rdram, ctx, 4), ox);
    write_f32(rdram, arg_word(rdram, ctx, 5), oy);
    write_f32(rdram, arg_word(rdram, ctx, 6), oz);
    // The inputs are left in these registers on purpose: mtx_xform_point_w_tail reads them from
    // here, not from its arguments.
    ctx->f0.fl = x;
    ctx->f2.fl = y;
    ctx->f4.fl = z;
}

RECOMP_FUNC void mtx_xform_point_w(uint8_t* rdram, recomp_context* ctx) {
    // Matrix, point and output addresses are all fetched first, since the inner call sets up
    // arguments of its own in the same context.
    const vaddr m = U32(ctx->r4);
    const uint32_t x = U32(ctx->r5), y = U32(ctx->r6), z = U32(ctx->r7);
    const uint32_t out[4] = {arg_word(rdram, ctx, 4), arg_word(rdram, ctx, 5), arg_word(rdram, ctx, 6),
                             arg_word(rdram, ctx, 7)};
    ctx->r25 = ctx->r31;
    fn::mtx_xform_point(rdram, ctx, ptr(m), bits_float(x), bits_float(y), bits_float(z), into(out[0]), into(out[1]),
                        into(out[2]));
    // The tail takes x, y, z where mtx_xform_point leaves them, in f0, f2, f4.
    fn::mtx_xform_point_w_tail(rdram, ctx, ptr(m), x, y, z, out[0], out[1], out[2], into(out[3]));
}

RECOMP_FUNC void mtx_xform_point_w_tail(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4);
    const float x = ctx->f0.fl, y = ctx->f2.fl, z = ctx->f4.fl;
    // Offsets 12, 28, 44 and 60 are elements 3, 7, 11 and 15, the fourth column. A matrix without
    // projection has 0, 0, 0, 1 there and gives w = 1.
    const float w = (read_f32(rdram, m + 12) * x + read_f32(rdram, m + 28) * y) +
                    (read_f32(rdram, m + 44) * z + read_f32(rdram, m + 60));
    write_f32(rdram, arg_word(rdram, ctx, 7), w);
}

RECOMP_FUNC void mtx_mul(uint8_t* rdram, recomp_context* ctx) {
    const vaddr a = U32(ctx->r4);
    const vaddr out = U32(ctx->r6);
    // Writes a times b, so a row vector meets a first and then b. The output may be the very
    // address of either input: b is copied whole, and each row of a is read before that row is
    // written.
    const FloatMatrix b = read_float_matrix(rdram, U32(ctx->r5));
    for (int r = 0; r < 4; r++) {
        float row[4];
        for (int k = 0; k < 4; k++) row[k] = read_f32(rdram, a + 16 * r + 4 * k);
        for (int c = 0; c < 4; c++) {
            const float v = ((row[0] * b.m[c] + row[1] * b.m[4 + c]) + row[2] * b.m[8 + c]) + row[3] * b.m[12 + c];
            write_f32(rdram, out + 16 * r + 4 * c, v);
        }
    }
}

RECOMP_FUNC void mtx_identity_fixed(uint8_t* rdram, recomp_context* ctx) {
    clear_to_identity_fixed(rdram, U32(ctx->r4));
}

RECOMP_FUNC void mtx_identity(uint8_t* rdram, recomp_context* ctx) {
    write_identity(rdram, U32(ctx->r4));
}

RECOMP_FUNC void mtx_scale_fixed(uint8_t* rdram, recomp_context* ctx) {
    const vaddr dst = U32(ctx->r4);
    clear_to_identity_fixed(rdram, dst);
    write_fixed(rdram, dst, 0, fixed_truncated(bits_float(ctx->r5)));
    write_fixed(rdram, dst, 5, fixed_truncated(bits_float(ctx->r6)));
    write_fixed(rdram, dst, 10, fixed_truncated(bits_float(ctx->r7)));
}

RECOMP_FUNC void mtx_scale(uint8_t* rdram, recomp_context* ctx) {
    const vaddr dst = U32(ctx->r4);
    // The three scales are copied as bit patterns, with no float arithmetic, so even a NaN arrives
    // unchanged. Offsets 0, 20 and 40 are the diagonal elements 0, 5 and 10.
    const uint32_t x = U32(ctx->r5), y = U32(ctx->r6), z = U32(ctx->r7);
    write_identity(rdram, dst);
    write_u32(rdram, dst + 0, x);
    write_u32(rdram, dst + 20, y);
    write_u32(rdram, dst + 40, z);
}

RECOMP_FUNC void mtx_translate_fixed(uint8_t* rdram, recomp_context* ctx) {
    const vaddr dst = U32(ctx->r4);
    clear_to_identity_fixed(rdram, dst);
    // Each component has to fit the signed 16-bit integer part. 40000.0 does not, and its
    // conversion result of 0x80000000 reads back as -32768.
    write_fixed(rdram, dst, 12, fixed_truncated(bits_float(ctx->r5)));
    write_fixed(rdram, dst, 13, fixed_truncated(bits_float(ctx->r6)));
    write_fixed(rdram, dst, 14, fixed_truncated(bits_float(ctx->r7)));
}

RECOMP_FUNC void mtx_translate(uint8_t* rdram, recomp_context* ctx) {
    const vaddr dst = U32(ctx->r4);
    const uint32_t x = U32(ctx->r5), y = U32(ctx->r6), z = U32(ctx->r7);
    write_identity(rdram, dst);
    write_u32(rdram, dst + 48, x);
    write_u32(rdram, dst + 52, y);
    write_u32(rdram, dst + 56, z);
}

RECOMP_FUNC void mtx_from_angles_fixed(uint8_t* rdram, recomp_context* ctx) {
    const vaddr dst = U32(ctx->r4);
    const Rotation rot = rotation_from_degrees(
        rdram, ctx, read_f32(rdram, mtx_from_angles_fixed_factor), [&](float a) { return fn::cosf(rdram, ctx, a); },
        [&](float a) { return fn::sinf(rdram, ctx, a); });
    // Cleared to zero and not to the identity, because the nine elements written next cover the
    // rest of the diagonal.
    for (uint32_t off = 0; off < 64; off += 8) write_u64(rdram, dst + off, 0);
    for (int row = 0; row < 3; row++) {
        for (int col = 0; col < 3; col++) write_fixed(rdram, dst, 4 * row + col, fixed_truncated(rot.r[3 * row + col]));
    }
    // Byte 30 is the high half of element 15, set to 1.0.
    write_u16(rdram, dst + 30, 1);
}

RECOMP_FUNC void mtx_from_angles(uint8_t* rdram, recomp_context* ctx) {
    const vaddr dst = U32(ctx->r4);
    // Uses the fast sine and cosine and a factor of its own, while the fixed-point builder calls
    // cosf and sinf, so equal angles can differ slightly between the two.
    const Rotation rot = rotation_from_degrees(
        rdram, ctx, read_f32(rdram, mtx_from_angles_factor),
        [&](float a) { return fn::fast_cosf(rdram, ctx, a); },
        [&](float a) { return fn::fast_sinf(rdram, ctx, a); });
    // Zero filling supplies the fourth row and column; only element 15 still has to be set.
    FloatMatrix m{};
    for (int row = 0; row < 3; row++) {
        for (int col = 0; col < 3; col++) m.m[4 * row + col] = rot.r[3 * row + col];
    }
    m.m[15] = 1.0f;
    write_float_matrix(rdram, dst, m);
}

RECOMP_FUNC void fast_vec3_cross(uint8_t* rdram, recomp_context* ctx) {
    const vaddr a = U32(ctx->r4), b = U32(ctx->r5), out = U32(ctx->r6);
    // Both vectors are loaded before the first store, so the output may be either input. (1, 0, 0)
    // with (0, 1, 0) gives (0, 0, 1).
    const float ax = read_f32(rdram, a), ay = read_f32(rdram, a + 4), az = read_f32(rdram, a + 8);
    const float bx = read_f32(rdram, b), by = read_f32(rdram, b + 4), bz = read_f32(rdram, b + 8);
    write_f32(rdram, out + 8, ax * by - ay * bx);
    write_f32(rdram, out + 0, ay * bz - az * by);
    write_f32(rdram, out + 4, az * bx - ax * bz);
}

RECOMP_FUNC void fast_vec3_dot(uint8_t* rdram, recomp_context* ctx) {
    const vaddr a = U32(ctx->r4), b = U32(ctx->r5);
    ctx->f0.fl = (read_f32(rdram, a) * read_f32(rdram, b) + read_f32(rdram, a + 4) * read_f32(rdram, b + 4)) +
                 read_f32(rdram, a + 8) * read_f32(rdram, b + 8);
}

RECOMP_FUNC void fast_vec3_length(uint8_t* rdram, recomp_context* ctx) {
    const vaddr v = U32(ctx->r4);
    const float x = read_f32(rdram, v), y = read_f32(rdram, v + 4), z = read_f32(rdram, v + 8);
    // A zero vector gives 0. Components beyond about 1.8e19 overflow when squared, and the length
    // becomes infinity.
    ctx->f0.fl = std::sqrt((x * x + y * y) + z * z);
}

// fast_vec3_length takes a guest address, so the host vector is first written to a temporary frame
// on the guest stack; it fills 12 of the 16 bytes.
float fast_vec3_length_of(uint8_t* rdram, recomp_context* ctx, const Vec3& v) {
    StackFrame frame(rdram, ctx, 16);
    write_vec3(rdram, frame.at(0), v);
    return fn::fast_vec3_length(rdram, ctx, ptr(frame.at(0)));
}

RECOMP_FUNC void mtx_to_fixed_many(uint8_t* rdram, recomp_context* ctx) {
    vaddr at = U32(ctx->r4);
    // A count of 0 converts nothing (the console loop would run on through
    // memory until the count wrapped round).
    for (uint32_t n = U32(ctx->r5); n != 0; n--, at += 64) {
        // Converts in place, so all the values are gathered before any is written: the halves of
        // element 0 go to offsets 0 and 32, which hold floats 0 and 8.
        int32_t v[16] = {};
        // The fourth column is not read. Elements 3, 7 and 11 become 0 and element 15 becomes 1.0
        // whatever the source holds, so this suits only matrices without projection.
        for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14}) v[i] = fixed_nearest(read_f32(rdram, at + 4 * i));
        v[15] = 0x10000;
        for (int i = 0; i < 16; i++) write_fixed(rdram, at, i, v[i]);
    }
}

// Scales first, then turns about x by a, about z by c and about y by b, an order different from
// the x, y, z of the angle builders. At zero angles the rows are just sx, sy and sz on the
// diagonal.
RECOMP_FUNC void mtx_rotate_scale(uint8_t* rdram, recomp_context* ctx) {
    const vaddr dst = U32(ctx->r4);
    const float k = read_f32(rdram, mtx_rotate_scale_factor);
    const float a = bits_float(ctx->r5) * k, b = bits_float(ctx->r6) * k, c = bits_float(ctx->r7) * k;
    const float sx = arg_float(rdram, ctx, 4), sy = arg_float(rdram, ctx, 5), sz = arg_float(rdram, ctx, 6);
    const float ca = fn::fast_cosf(rdram, ctx, a), sa = fn::fast_sinf(rdram, ctx, a);
    const float cb = fn::fast_cosf(rdram, ctx, b), sb = fn::fast_sinf(rdram, ctx, b);
    const float cc = fn::fast_cosf(rdram, ctx, c), sc = fn::fast_sinf(rdram, ctx, c);
    const float casc = ca * sc, sasc = sa * sc;
    const float rows[9] = {
        (cc * cb) * sx, sc * sx, -(cc * sb) * sx,
        (sa * sb - casc * cb) * sy, (ca * cc) * sy, (casc * sb + sa * cb) * sy,
        (sasc * cb + ca * sb) * sz, -(sa * cc) * sz, (ca * cb - sasc * sb) * sz,
    };
    // Only the 3 x 3 part is written. The fourth column and the translation row keep what dst
    // held, so the caller must have filled them.
    for (int row = 0; row < 3; row++) {
        for (int col = 0; col < 3; col++) write_f32(rdram, dst + 16 * row + 4 * col, rows[3 * row + col]);
    }
}

namespace {
// Sizes run to the next routine of the block where it is known.
const GameFunction functions[] = {
    GAME_FUNC(mtx_to_fixed, 0x150A7790, 0x1D0),
    GAME_FUNC(mtx_xform_point, 0x150A7960, 0xA0),
    GAME_FUNC(mtx_xform_point_w, 0x150A7A00, 0x14),
    GAME_FUNC(mtx_xform_point_w_tail, 0x150A7A14, 0x34),
    GAME_FUNC(mtx_mul, 0x150A7A48, 0x138),
    GAME_FUNC(mtx_identity_fixed, 0x150A7B80, 0x40),
    GAME_FUNC(mtx_identity, 0x150A7BC0, 0x50),
    GAME_FUNC(mtx_scale_fixed, 0x150A7C10, 0xA0),
    GAME_FUNC(mtx_scale, 0x150A7CB0, 0x50),
    GAME_FUNC(mtx_translate_fixed, 0x150A7D00, 0xA0),
    GAME_FUNC(mtx_translate, 0x150A7DA0, 0x50),
    GAME_FUNC(mtx_from_angles_fixed, 0x150A7DF0, 0x260),
    GAME_FUNC(mtx_from_angles, 0x150A8050, 0),
    GAME_FUNC(mtx_to_fixed_many, 0x150A9984, 0x188),
    GAME_FUNC(mtx_rotate_scale, 0x150A9B0C, 0),
    GAME_FUNC(fast_vec3_cross, 0x150AD8B0, 0x50),
    GAME_FUNC(fast_vec3_dot, 0x150AD900, 0x30),
    GAME_FUNC(fast_vec3_length, 0x150AD930, 0x30),
};
} // namespace

extern const FunctionTable matrix_functions = functions;

} // namespace game

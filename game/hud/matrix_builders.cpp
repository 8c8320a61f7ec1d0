/*
 * Builds, edits and inverts 4x4 float matrices in the game's memory, converts some of them to
 * fixed point, and tests points against a view. Points are row vectors, so rows 0 to 2 hold the
 * turned and scaled axes and row 3 the translation; element (row, col) lies at byte 16 * row + 4 *
 * col, which puts the translation at byte 48. Arguments come from r4 to r7 and then from stack
 * words 4 upward. The fixed-point builders finish a float matrix in a stack frame first and
 * convert it last.
 */
#include "game/hud/matrices.h"

#include "game/chardraw/decompose.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/trig.h"
#include "game/kernel/segment_library.h"
#include "game/kit.h"

namespace game {

namespace {

// Column 3 is left alone, so the matrix must already hold its fourth column.
void set_translation(FloatMatrix& m, float x, float y, float z) {
    m.at(3, 0) = x;
    m.at(3, 1) = y;
    m.at(3, 2) = z;
}

// The 3x3 part of a matrix from angles with its rows scaled, and a
// translation, converted into a fixed matrix.
void fixed_from_angles(uint8_t* rdram, recomp_context* ctx, vaddr fixed, float ax, float ay, float az,
                       const float (&scales)[3], const float (&translation)[3]) {
    // The 64-byte local matrix starts at 0x18 and fills the frame to its end: 0x18 + 0x40 = 0x58.
    StackFrame frame(rdram, ctx, 0x58);
    const vaddr local = frame.at(0x18);
    fn::mtx_from_angles(rdram, ctx, into(local), ax, ay, az);
    FloatMatrix m = read_float_matrix(rdram, local);
    for (int row = 0; row < 3; row++) {
        // Scaling whole rows stretches along the object's own axes, before the rotation acts.
        // Scaling columns would stretch along the outer axes instead.
        for (int col = 0; col < 3; col++) m.at(row, col) = m.at(row, col) * scales[row];
    }
    set_translation(m, translation[0], translation[1], translation[2]);
    // The conversion reads its source from game memory, so the edited copy has to go back there
    // first.
    write_float_matrix(rdram, local, m);
    fn::mtx_to_fixed(rdram, ctx, ptr(local), into(fixed));
}

} // namespace

// Rotation about a free axis. With axis (0, 0, 1) and an angle whose sine is 1 and cosine 0,
// element (0, 1) becomes 1 and (1, 0) becomes -1, so the x axis turns onto the y axis.
RECOMP_FUNC void mtx_rotate_axis_f(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4);
    const float angle = bits_float(ctx->r5);
    const uint32_t axis_words[3] = {U32(ctx->r6), U32(ctx->r7), arg_word(rdram, ctx, 4)};
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr axis = frame.at(0x18);
    // The normaliser works in place through three addresses, so the axis must lie in memory. The
    // products below are a pure rotation only for an axis of length 1.
    for (uint32_t i = 0; i < 3; i++) write_u32(rdram, axis + 4 * i, axis_words[i]);
    fn::util_normalize3(rdram, ctx, into(axis), into(axis + 4), into(axis + 8));
    const Vec3 n = read_vec3(rdram, axis);

    // The factor brings the caller's angle into the unit that sinf and cosf take.
    const float a = angle * read_f32(rdram, matrix_data::rotate_axis_factor);
    const float s = fn::sinf(rdram, ctx, a);
    const float c = fn::cosf(rdram, ctx, a);
    const float t = 1.0f - c;
    const float xy = n.x * n.y * t, yz = n.y * n.z * t, zx = n.z * n.x * t;
    // Only the nine rotation elements are set below; the fourth row and column keep their identity
    // values.
    fn::mtx_identity(rdram, ctx, into(m));
    auto set = [&](int row, int col, float v) { write_f32(rdram, m + 16 * row + 4 * col, v); };
    auto diagonal = [&](float u) { return (1.0f - u * u) * c + u * u; };
    set(0, 0, diagonal(n.x));
    set(1, 1, diagonal(n.y));
    set(2, 2, diagonal(n.z));
    set(0, 1, xy + n.z * s);
    set(1, 0, xy - n.z * s);
    set(1, 2, yz + n.x * s);
    set(2, 1, yz - n.x * s);
    set(2, 0, zx + n.y * s);
    set(0, 2, zx - n.y * s);
}

RECOMP_FUNC void mtx_rotate_axis(uint8_t* rdram, recomp_context* ctx) {
    const vaddr fixed = U32(ctx->r4);
    const float angle = bits_float(ctx->r5), x = bits_float(ctx->r6), y = bits_float(ctx->r7);
    const float z = arg_float(rdram, ctx, 4);
    StackFrame frame(rdram, ctx, 0x58);
    const vaddr local = frame.at(0x18);
    // The float version does the work in a local matrix, because in the fixed form each element is
    // split into two separate halves.
    fn::mtx_rotate_axis_f(rdram, ctx, into(local), angle, x, y, z);
    fn::mtx_to_fixed(rdram, ctx, ptr(local), into(fixed));
}

// Row scales of 1 leave the rotation unchanged, which lets this share the scaled builder. The
// translation is in stack words 4 to 6.
RECOMP_FUNC void mtx_fixed_rot_trans(uint8_t* rdram, recomp_context* ctx) {
    const float translation[3] = {arg_float(rdram, ctx, 4), arg_float(rdram, ctx, 5), arg_float(rdram, ctx, 6)};
    fixed_from_angles(rdram, ctx, U32(ctx->r4), bits_float(ctx->r5), bits_float(ctx->r6), bits_float(ctx->r7),
                      {1.0f, 1.0f, 1.0f}, translation);
}

// The scales come before the translation on the stack: words 4 to 6, then 7 to 9.
RECOMP_FUNC void mtx_fixed_rot_scale_trans(uint8_t* rdram, recomp_context* ctx) {
    const float scales[3] = {arg_float(rdram, ctx, 4), arg_float(rdram, ctx, 5), arg_float(rdram, ctx, 6)};
    const float translation[3] = {arg_float(rdram, ctx, 7), arg_float(rdram, ctx, 8), arg_float(rdram, ctx, 9)};
    fixed_from_angles(rdram, ctx, U32(ctx->r4), bits_float(ctx->r5), bits_float(ctx->r6), bits_float(ctx->r7), scales,
                      translation);
}

RECOMP_FUNC void mtx_rotate_scale_translate(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4);
    float words[9];
    // Argument 0 is the matrix. Of the nine floats after it, six go to mtx_rotate_scale and the
    // last three are the translation.
    for (unsigned i = 0; i < 9; i++) words[i] = arg_float(rdram, ctx, i + 1);
    fn::mtx_rotate_scale(rdram, ctx, into(m), words[0], words[1], words[2], words[3], words[4], words[5]);
    // The fourth column is filled in here as 0, 0, 0, 1, so the result is a complete affine matrix
    // whatever the memory held before.
    for (int row = 0; row < 3; row++) write_f32(rdram, m + 16 * row + 12, 0.0f);
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, m + 48 + 4 * i, words[6 + i]);
    write_f32(rdram, m + 60, 1.0f);
}

RECOMP_FUNC void mtx_scale_rows_set_trans(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4);
    const float scales[3] = {bits_float(ctx->r5), bits_float(ctx->r6), bits_float(ctx->r7)};
    // The translation replaces the old one and is not scaled. It is copied as raw words, since no
    // arithmetic is done on it.
    for (uint32_t i = 0; i < 3; i++) write_u32(rdram, m + 48 + 4 * i, arg_word(rdram, ctx, 4 + i));
    for (uint32_t row = 0; row < 3; row++) {
        for (uint32_t col = 0; col < 3; col++) {
            const vaddr e = m + 16 * row + 4 * col;
            write_f32(rdram, e, read_f32(rdram, e) * scales[row]);
        }
    }
}

// Reads the translation of a fixed matrix, whose signed whole halves come first and whose unsigned
// fractions follow 32 bytes later. Element 12 is thus at bytes 24 and 56. A whole part of -2 with
// fraction 0x8000 gives -2 + 0.5 = -1.5.
RECOMP_FUNC void pos_from_fixed16(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4), fixed = U32(ctx->r5);
    for (uint32_t col = 0; col < 3; col++) {
        const float whole = static_cast<float>(read_s16(rdram, fixed + 24 + 2 * col));
        const float fraction = static_cast<float>(read_u16(rdram, fixed + 56 + 2 * col));
        write_f32(rdram, out + 4 * col, whole + fraction / 65536.0f);
    }
}

RECOMP_FUNC void mtx_translate_local(uint8_t* rdram, recomp_context* ctx) {
    const vaddr at = U32(ctx->r4);
    const float x = bits_float(ctx->r5), y = bits_float(ctx->r6), z = bits_float(ctx->r7);
    FloatMatrix m = read_float_matrix(rdram, at);
    for (int col = 0; col < 3; col++) {
        // The step is taken along the matrix's own axes: with row 0 at (0, 1, 0), x = 5 moves the
        // translation by 5 in y. Rows 0 to 2 don't change.
        m.at(3, col) = m.at(3, col) + ((x * m.at(0, col) + y * m.at(1, col)) + z * m.at(2, col));
    }
    write_float_matrix(rdram, at, m);
}

RECOMP_FUNC void mtx_invert_affine(uint8_t* rdram, recomp_context* ctx) {
    // The whole source is read first, so the destination may be the source.
    const FloatMatrix src = read_float_matrix(rdram, U32(ctx->r4));
    const float a = src.at(0, 0), b = src.at(0, 1), c = src.at(0, 2);
    const float d = src.at(1, 0), e = src.at(1, 1), f = src.at(1, 2);
    const float g = src.at(2, 0), h = src.at(2, 1), i = src.at(2, 2);
    const float det = a * e * i + b * f * g + c * d * h - c * e * g - b * d * i - a * f * h;
    FloatMatrix out{};
    if (det == 0.0f) {
        // No inverse: the rotation part stays the identity and only the
        // translation is undone, so callers keep finite values.
        out.at(0, 0) = out.at(1, 1) = out.at(2, 2) = 1.0f;
    } else {
        const float s = 1.0f / det;
        // The transposed cofactors, which divided by the determinant give the inverse. For a
        // diagonal of 2, 4, 5 the determinant is 40 and the first element is 20 / 40 = 0.5.
        const float rows[9] = {
            e * i - h * f, c * h - i * b, b * f - e * c,
            f * g - i * d, a * i - g * c, c * d - f * a,
            d * h - g * e, b * g - h * a, a * e - d * b,
        };
        for (int k = 0; k < 9; k++) out.at(k / 3, k % 3) = rows[k] * s;
    }
    const float tx = src.at(3, 0), ty = src.at(3, 1), tz = src.at(3, 2);
    // Needs the finished 3x3 part, as the old translation is carried through the inverse and
    // negated. The source's fourth column is not read; it is taken to be 0, 0, 0, 1.
    for (int col = 0; col < 3; col++) {
        out.at(3, col) = -(tx * out.at(0, col) + ty * out.at(1, col) + tz * out.at(2, col));
    }
    out.at(3, 3) = 1.0f;
    write_float_matrix(rdram, U32(ctx->r5), out);
}

// Undoes the translation and rotation of src by applying the negated parts in reverse:
// translation, then z, y and x. The scales are split off but don't enter the result.
RECOMP_FUNC void attach_matrix_build(uint8_t* rdram, recomp_context* ctx) {
    const vaddr src = U32(ctx->r4), dst = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 0x140);
    const vaddr parts = frame.at(0x18);  // translation, angles, scales
    const vaddr t = frame.at(0x40), rz = frame.at(0x80), ry = frame.at(0xC0), rx = frame.at(0x100);
    fn::mtx_decompose(rdram, ctx, ptr(src), into(parts), into(parts + 4), into(parts + 8), into(parts + 12), into(parts + 16), into(parts + 20), into(parts + 24),
                      into(parts + 28), into(parts + 32));
    auto negated = [&](uint32_t offset) { return -read_f32(rdram, parts + offset); };
    fn::mtx_identity(rdram, ctx, into(t));
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, t + 48 + 4 * i, negated(4 * i));
    // One matrix per axis keeps the order under control. A single call with all three angles
    // negated would not undo the rotation, since turns about different axes don't commute.
    fn::mtx_from_angles(rdram, ctx, into(rx), negated(12), 0.0f, 0.0f);
    fn::mtx_from_angles(rdram, ctx, into(ry), 0.0f, negated(16), 0.0f);
    fn::mtx_from_angles(rdram, ctx, into(rz), 0.0f, 0.0f, negated(20));
    // The running product is written over its own first operand, so mtx_mul must allow that.
    fn::mtx_mul(rdram, ctx, ptr(t), ptr(rz), into(t));
    fn::mtx_mul(rdram, ctx, ptr(t), ptr(ry), into(t));
    fn::mtx_mul(rdram, ctx, ptr(t), ptr(rx), into(dst));
}

RECOMP_FUNC void view_cull_point(uint8_t* rdram, recomp_context* ctx) {
    const FloatMatrix m = read_float_matrix(rdram, U32(ctx->r4));
    const float x = bits_float(ctx->r5), y = bits_float(ctx->r6), z = bits_float(ctx->r7);
    const float rx = arg_float(rdram, ctx, 4), ry = arg_float(rdram, ctx, 5);
    const float near = arg_float(rdram, ctx, 6), far = arg_float(rdram, ctx, 7);
    const float lx = arg_float(rdram, ctx, 8), ly = arg_float(rdram, ctx, 9);
    auto view = [&](int col) { return ((x * m.at(0, col) + y * m.at(1, col)) + z * m.at(2, col)) + m.at(3, col); };
    // Set before the tests, so that each early return reports the point as culled.
    ctx->r2 = 0;
    // The view looks along negative z, so the sign is turned to get a depth that grows with
    // distance. Depths equal to near or far still pass.
    const float d = -view(2);
    if (d < near || far < d) return;
    const float vx = view(0);
    // The point counts as a box of half width rx against the range -lx to lx. With lx = 100 and rx
    // = 15, a point at 110 is kept because its edge reaches 95.
    if (lx < vx - rx || vx + rx < -lx) return;
    const float vy = view(1);
    if (ly < vy - ry || vy + ry < -ly) return;
    // A kept point returns its depth cut to a whole number, so 12.7 gives 12.
    ctx->r2 = (gpr)(int64_t)trunc_w_s(d);
}

namespace {
// Sizes run to the next routine the game's tables name.
const GameFunction functions[] = {
    GAME_FUNC(mtx_fixed_rot_scale_trans, 0x15043D90, 0xD8),
    GAME_FUNC(mtx_fixed_rot_trans, 0x15043E68, 0x60),
    GAME_FUNC(mtx_scale_rows_set_trans, 0x15043EC8, 0xA4),
    GAME_FUNC(mtx_rotate_scale_translate, 0x15043F6C, 0x84),
    GAME_FUNC(pos_from_fixed16, 0x15043FF0, 0xB0),
    GAME_FUNC(mtx_translate_local, 0x150442C0, 0xB0),
    GAME_FUNC(mtx_rotate_axis_f, 0x15048190, 0x180),
    GAME_FUNC(mtx_rotate_axis, 0x15048310, 0x50),
    GAME_FUNC(attach_matrix_build, 0x15048B10, 0x120),
    GAME_FUNC(view_cull_point, 0x15049440, 0x170),
    GAME_FUNC(mtx_invert_affine, 0x150499A0, 0x2A0),
};
} // namespace

// A const at namespace scope is private to its source file by default; extern lets other files
// link to the table.
extern const FunctionTable hud_matrix_functions = functions;

} // namespace game

/*
 * Splits a 4x4 float matrix into a translation, three angles and three scales, and writes each
 * through a pointer the caller supplies. The work happens on a stack copy, where the rows are
 * brought to unit length and a mirrored basis is turned over before any angle is read, because the
 * angle formulas expect a pure rotation. The second routine accepts a matrix in either fixed or
 * float format, brings it to float on its own stack and forwards it with the same output pointers.
 */
#include "game/chardraw/decompose.h"

#include "game/frame.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/hud/angles.h"
#include "game/hud/trig.h"
#include "game/hud/vectors.h"
#include "game/kernel/segment_library.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"

namespace game {

namespace {

// Moves raw 32-bit words, so float bit patterns pass through without conversion.
void copy_words(uint8_t* rdram, vaddr from, vaddr to, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) write_u32(rdram, to + 4 * i, read_u32(rdram, from + 4 * i));
}

constexpr uint32_t matrix_bytes = 64;

} // namespace

RECOMP_FUNC void mtx_decompose(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4);
    const vaddr x = U32(ctx->r5), y = U32(ctx->r6), z = U32(ctx->r7);
    const vaddr angle_x = arg_word(rdram, ctx, 4), angle_y = arg_word(rdram, ctx, 5), angle_z = arg_word(rdram, ctx, 6);
    const vaddr scale_x = arg_word(rdram, ctx, 7), scale_y = arg_word(rdram, ctx, 8), scale_z = arg_word(rdram, ctx, 9);
    StackFrame frame(rdram, ctx, 0x70);
    const vaddr l = frame.at(0x18), cross = frame.at(0x58);
    fn::memcpy(rdram, ctx, into(l), ptr(m), matrix_bytes);
    // The translation sits in the fourth row, at bytes 48, 52 and 56.
    copy_words(rdram, l + 48, x, 1);
    copy_words(rdram, l + 52, y, 1);
    copy_words(rdram, l + 56, z, 1);

    float scale[3];
    for (uint32_t row = 0; row < 3; row++) {
        const vaddr r = l + 16 * row;
        fn::fast_vec3_length(rdram, ctx, ptr(r));
        float length = ctx->f0.fl;
        // A row of zero length would divide by zero below. The substitute length is also what the
        // caller gets as that row's scale.
        if (length == 0.0f) length = read_f32(rdram, decompose_zero_length);
        scale[row] = length;
        fn::vec3_scale(rdram, ctx, ptr(r), 1.0f / length, into(r));
    }
    // The sign of row 0 dot (row 1 cross row 2) is the sign of the determinant, and a negative one
    // means the basis is mirrored.
    fn::fast_vec3_cross(rdram, ctx, ptr(l + 16), ptr(l + 32), into(cross));
    fn::fast_vec3_dot(rdram, ctx, ptr(l), ptr(cross));
    if (ctx->f0.fl < 0.0f) {
        // Negating all three rows flips the determinant of a 3x3, and negating the scales keeps
        // each row times scale unchanged. For a diagonal of 2, 2, -2 the lengths are 2, 2, 2 and
        // the product is -1, so the scales become -2, -2, -2 and the rows -1, -1, 1.
        for (uint32_t row = 0; row < 3; row++) {
            scale[row] = -scale[row];
            for (uint32_t col = 0; col < 3; col++) {
                const vaddr e = l + 16 * row + 4 * col;
                write_f32(rdram, e, -read_f32(rdram, e));
            }
        }
    }
    const FloatMatrix n = read_float_matrix(rdram, l);
    const float ay = fn::asinf_table(rdram, ctx, -n.at(0, 2));
    float ax, az;
    // The four elements used here all carry the cosine of the y angle as a factor, so at zero they
    // no longer tell x and z apart.
    if (fn::fast_cosf(rdram, ctx, ay) != 0.0f) {
        ax = fn::atan2f_positive(rdram, ctx, n.at(1, 2), n.at(2, 2));
        az = fn::atan2f_positive(rdram, ctx, n.at(0, 1), n.at(0, 0));
    } else {
        // Gimbal lock: the turn about x takes the whole turn about the
        // vertical axis.
        ax = fn::atan2f_positive(rdram, ctx, n.at(1, 0), n.at(1, 1));
        az = 0.0f;
    }
    const float degrees = read_f32(rdram, decompose_degrees);
    write_f32(rdram, angle_x, ax * degrees);
    write_f32(rdram, angle_y, ay * degrees);
    write_f32(rdram, angle_z, az * degrees);
    write_f32(rdram, scale_x, scale[0]);
    write_f32(rdram, scale_y, scale[1]);
    write_f32(rdram, scale_z, scale[2]);
}

RECOMP_FUNC void mtx_decompose_fixed(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4);
    const vaddr x = U32(ctx->r5), y = U32(ctx->r6), z = U32(ctx->r7);
    const vaddr angle_x = arg_word(rdram, ctx, 4), angle_y = arg_word(rdram, ctx, 5), angle_z = arg_word(rdram, ctx, 6);
    const vaddr scale_x = arg_word(rdram, ctx, 7), scale_y = arg_word(rdram, ctx, 8), scale_z = arg_word(rdram, ctx, 9);
    StackFrame frame(rdram, ctx, 0x58);
    const vaddr local = frame.at(0x18);
    // chars_prepare_all clears this flag at the start of each preparation, so matrices count as
    // floats until something sets it.
    if (read_u8(rdram, char_matrices_fixed) != 0) {
        fn::util_mtx_fixed_to_float(rdram, ctx, into(local), ptr(m));
    } else {
        fn::memcpy(rdram, ctx, into(local), ptr(m), matrix_bytes);
    }
    fn::mtx_decompose(rdram, ctx, ptr(local), into(x), into(y), into(z), into(angle_x), into(angle_y), into(angle_z),
                      into(scale_x), into(scale_y), into(scale_z));
}

namespace {
// Sizes run to the next routine the game's tables name.
const GameFunction functions[] = {
    GAME_FUNC(mtx_decompose, 0x1503E5F8, 0xE0C),
    GAME_FUNC(mtx_decompose_fixed, 0x1503F404, 0xAC),
};
} // namespace

// The extern gives this const object external linkage, which a const at namespace scope lacks by
// default.
extern const FunctionTable matrix_decompose_functions = functions;

} // namespace game

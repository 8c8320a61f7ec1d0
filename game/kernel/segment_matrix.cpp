/*
 * Builds, converts, multiplies and applies 4x4 matrices in two console memory formats, float and
 * 16.16 fixed point. The arithmetic is done on floats; the fixed variants unpack or build a float
 * matrix in a temporary stack frame, call the float routine, and pack the result where one is
 * needed. Points are row vectors, so translation sits in elements 12 to 14. Float routines load
 * their inputs whole before storing, which lets an output share memory with an input.
 */
#include "game/kernel/segment_library.h"

#include <array>

#include "game/frame.h"
#include "game/kit.h"

namespace game {

namespace {
using FloatMatrix = std::array<float, 16>;

// A fixed matrix holds its sixteen high halfwords first and its sixteen low halfwords from here
// on, so one element's halves lie 32 bytes apart.
constexpr vaddr fixed_fraction_offset = 32;
constexpr uint32_t matrix_bytes = 64;

// Returns a copy, so later writes to console memory do not disturb the values being worked on.
FloatMatrix load(uint8_t* rdram, vaddr m) {
    FloatMatrix out;
    for (vaddr i = 0; i < 16; i++) out[i] = read_f32(rdram, m + 4 * i);
    return out;
}

void store(uint8_t* rdram, vaddr m, const FloatMatrix& values) {
    for (vaddr i = 0; i < 16; i++) write_f32(rdram, m + 4 * i, values[i]);
}

// Reinterprets the register's low 32 bits rather than converting a number: 0x3F800000 gives 1.0.
float arg_float(gpr reg) { return __builtin_bit_cast(float, U32(reg)); }

// The offset counts from the current sp, and arguments past the fourth word start at 0x10. Read
// them before opening a frame.
float stack_float(uint8_t* rdram, recomp_context* ctx, uint32_t offset) {
    return read_f32(rdram, U32(ctx->r29) + offset);
}
} // namespace

RECOMP_FUNC void util_mtx_identity_float(uint8_t* rdram, recomp_context* ctx) {
    FloatMatrix m{};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    store(rdram, U32(ctx->r4), m);
}

RECOMP_FUNC void util_mtx_identity_fixed(uint8_t* rdram, recomp_context* ctx) {
    // Saved before the first call, which puts its own argument in r4.
    const vaddr fixed = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x18 + matrix_bytes);
    const vaddr temp = frame.at(0x18);
    fn::util_mtx_identity_float(rdram, ctx, into(temp));
    fn::util_mtx_float_to_fixed(rdram, ctx, ptr(temp), into(fixed));
}

// Maps the box l..r, b..t and -n..-f to -1..1 on each axis. With l = 0 and r = 320, m[0] is
// 0.00625 and m[12] is -1, so x = 0 gives -1 and x = 320 gives 1. Each pair of bounds must differ,
// or the divisions have a zero divisor.
RECOMP_FUNC void util_mtx_ortho_float(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4);
    const float l = arg_float(ctx->r5);
    const float r = arg_float(ctx->r6);
    const float b = arg_float(ctx->r7);
    const float t = stack_float(rdram, ctx, 0x10);
    const float n = stack_float(rdram, ctx, 0x14);
    const float f = stack_float(rdram, ctx, 0x18);
    const float scale = stack_float(rdram, ctx, 0x1C);
    fn::util_mtx_identity_float(rdram, ctx, into(out));
    FloatMatrix m = load(rdram, out);
    m[0] = 2.0f / (r - l);
    m[5] = 2.0f / (t - b);
    m[10] = -2.0f / (f - n);
    m[12] = -(r + l) / (r - l);
    m[13] = -(t + b) / (t - b);
    m[14] = -(f + n) / (f - n);
    m[15] = 1.0f;
    // Element 15 is scaled as well, so the factor cancels once a point is divided by its w.
    for (float& e : m) e *= scale;
    store(rdram, out, m);
}

RECOMP_FUNC void util_mtx_ortho_fixed(uint8_t* rdram, recomp_context* ctx) {
    const vaddr fixed = U32(ctx->r4);
    const vaddr sp = U32(ctx->r29);
    float f[7] = {bits_float(ctx->r5), bits_float(ctx->r6), bits_float(ctx->r7)};
    // The last four floats lie above the caller's sp, so they are collected before the frame below
    // is opened.
    for (vaddr i = 0; i < 4; i++) f[3 + i] = read_f32(rdram, sp + 0x10 + 4 * i);
    StackFrame frame(rdram, ctx, 0x28 + matrix_bytes);
    const vaddr m = frame.at(0x28);
    fn::util_mtx_ortho_float(rdram, ctx, into(m), f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
    fn::util_mtx_float_to_fixed(rdram, ctx, ptr(m), into(fixed));
}

// Takes the float matrix in r4 and the fixed one in r5. An element of 1.5 becomes 0x00018000,
// stored as 0x0001 and 0x8000; -0.5 becomes 0xFFFF8000. Digits finer than 1/65536 are cut off
// toward zero.
RECOMP_FUNC void util_mtx_float_to_fixed(uint8_t* rdram, recomp_context* ctx) {
    const FloatMatrix m = load(rdram, U32(ctx->r4));
    const vaddr fixed = U32(ctx->r5);
    for (vaddr i = 0; i < 16; i++) {
        // Out-of-range values and NaN convert to 0x80000000, as on the console.
        const uint32_t v = U32(TRUNC_W_S(m[i] * 65536.0f));
        write_u16(rdram, fixed + 2 * i, static_cast<uint16_t>(v >> 16));
        write_u16(rdram, fixed + fixed_fraction_offset + 2 * i, static_cast<uint16_t>(v));
    }
}

// The output comes first here, the reverse of util_mtx_float_to_fixed.
RECOMP_FUNC void util_mtx_fixed_to_float(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4);
    const vaddr fixed = U32(ctx->r5);
    FloatMatrix m;
    for (vaddr i = 0; i < 16; i++) {
        // The halves are joined unsigned and only the whole word is read as signed: 0xFFFF and
        // 0x8000 make -32768, or -0.5. Sign-extending the low half would overwrite the high one.
        const uint32_t v = (U32(read_u16(rdram, fixed + 2 * i)) << 16) | read_u16(rdram, fixed + fixed_fraction_offset + 2 * i);
        m[i] = static_cast<float>(static_cast<int32_t>(v)) / 65536.0f;
    }
    store(rdram, out, m);
}

// Computes a times b, so with row vectors a is applied first and b second. The product is stored
// only when complete, so r6 may equal either input.
RECOMP_FUNC void util_mtx_float_concat(uint8_t* rdram, recomp_context* ctx) {
    const FloatMatrix a = load(rdram, U32(ctx->r4));
    const FloatMatrix b = load(rdram, U32(ctx->r5));
    FloatMatrix out;
    for (size_t i = 0; i < 4; i++) {
        for (size_t j = 0; j < 4; j++) {
            float sum = 0.0f;
            for (size_t k = 0; k < 4; k++) sum += a[i * 4 + k] * b[k * 4 + j];
            out[i * 4 + j] = sum;
        }
    }
    store(rdram, U32(ctx->r6), out);
}

RECOMP_FUNC void util_mtx_fixed_concat(uint8_t* rdram, recomp_context* ctx) {
    const vaddr a = U32(ctx->r4);
    const vaddr b = U32(ctx->r5);
    const vaddr out = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 0x18 + 2 * matrix_bytes);
    const vaddr fa = frame.at(0x18);
    const vaddr fb = fa + matrix_bytes;
    // Both inputs are unpacked before anything is written to out, so out may be a or b.
    fn::util_mtx_fixed_to_float(rdram, ctx, into(fa), ptr(a));
    fn::util_mtx_fixed_to_float(rdram, ctx, into(fb), ptr(b));
    // The product replaces the first operand, which saves a third temporary matrix.
    fn::util_mtx_float_concat(rdram, ctx, ptr(fa), ptr(fb), into(fa));
    fn::util_mtx_float_to_fixed(rdram, ctx, ptr(fa), into(out));
}

// Treats the point as (x, y, z, 1) and drops the fourth column, so no division by w takes place.
// The three result addresses are stack words at 0x10, 0x14 and 0x18.
RECOMP_FUNC void util_mtx_float_transform_point(uint8_t* rdram, recomp_context* ctx) {
    const FloatMatrix m = load(rdram, U32(ctx->r4));
    const float x = arg_float(ctx->r5);
    const float y = arg_float(ctx->r6);
    const float z = arg_float(ctx->r7);
    const vaddr sp = U32(ctx->r29);
    for (vaddr c = 0; c < 3; c++) {
        // The terms are added in a fixed order, since float addition rounds at each step and
        // another grouping can change the last bits.
        float v = m[c] * x + m[4 + c] * y;
        v = v + m[8 + c] * z;
        v = v + m[12 + c];
        write_f32(rdram, read_u32(rdram, sp + 0x10 + 4 * c), v);
    }
}

RECOMP_FUNC void util_mtx_fixed_transform_point(uint8_t* rdram, recomp_context* ctx) {
    const vaddr fixed = U32(ctx->r4);
    const float x = arg_float(ctx->r5), y = arg_float(ctx->r6), z = arg_float(ctx->r7);
    vaddr out[3];
    // Words 4 to 6 are the result addresses, fetched while sp is still the caller's.
    for (uint32_t i = 0; i < 3; i++) out[i] = arg_word(rdram, ctx, 4 + i);
    StackFrame frame(rdram, ctx, 0x28 + matrix_bytes);
    const vaddr m = frame.at(0x28);
    fn::util_mtx_fixed_to_float(rdram, ctx, into(m), ptr(fixed));
    fn::util_mtx_float_transform_point(rdram, ctx, ptr(m), x, y, z, into(out[0]), into(out[1]), into(out[2]));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(util_mtx_ortho_float, 0x151EF800, 0x154),
    GAME_FUNC(util_mtx_ortho_fixed, 0x151EF954, 4),
    GAME_FUNC(util_mtx_float_to_fixed, 0x151EFD00, 0x100),
    GAME_FUNC(util_mtx_identity_float, 0x151EFE00, 0x88),
    GAME_FUNC(util_mtx_identity_fixed, 0x151EFE88, 0x30),
    GAME_FUNC(util_mtx_fixed_to_float, 0x151EFEB8, 0xB8),
    GAME_FUNC(util_mtx_fixed_transform_point, 0x151F0080, 0x60),
    GAME_FUNC(util_mtx_fixed_concat, 0x151F00E0, 0x60),
    GAME_FUNC(util_mtx_float_transform_point, 0x151F0140, 0xA0),
    GAME_FUNC(util_mtx_float_concat, 0x151F01E0, 4),
};
} // namespace

// Without extern this const would be visible in this file only.
extern const FunctionTable segment_matrix_functions = functions;

} // namespace game

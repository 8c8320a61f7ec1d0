/*
 * Runs a burst of shards that move out from a centre, slow down and fade. One object holds the
 * centre, scales and clock and owns a heap buffer with each shard's state and matrices. Create
 * fills both, update ages the shards and moves them, and draw turns their state into display-list
 * commands. The clock also carries the end of life: update stores the finished mark there once the
 * duration has passed, draw skips a negative clock, and an update that finds one frees the buffer
 * and then the object.
 */
#include "game/emitters/shard_burst.h"

#include "game/emitters/external_routines.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/trig.h"
#include "game/kernel/heap.h"
#include "game/kernel/segment_library.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

namespace sb = shard_burst;
namespace sp = shard_piece;
namespace sdt = shard_data;

constexpr uint32_t heap_level = 1, align_mode2 = 2, refuse_when_low = 1, object_tag = 0xFF;

uint32_t draw(uint8_t* rdram, recomp_context* ctx) { return U32(fn::rand_u32(rdram, ctx)); }
int32_t signed_draw(uint8_t* rdram, recomp_context* ctx, uint32_t mask) {
    return static_cast<int32_t>(draw(rdram, ctx) & mask);
}

void put(uint8_t* rdram, vaddr& dl, uint32_t w0, uint32_t w1) {
    write_u32(rdram, dl, w0);
    write_u32(rdram, dl + 4, w1);
    dl += 8;
}

} // namespace

// The first two floats arrive in float registers and the third as raw bits in r6. If the buffer
// cannot be had, the new object is destroyed again, so no object is left without pieces.
RECOMP_FUNC void effect_class6_create(uint8_t* rdram, recomp_context* ctx) {
    const float x = ctx->f12.fl, y = ctx->f14.fl, z = bits_float(ctx->r6);
    const int32_t speed = S32(ctx->r7);
    const uint32_t duration = arg_word(rdram, ctx, 4), mask = arg_word(rdram, ctx, 5);
    const uint32_t yz_scale = arg_word(rdram, ctx, 6), x_scale = arg_word(rdram, ctx, 7);
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr o = U32(fn::object_create(rdram, ctx, sb::object_class, sb::group, sb::size, 1u, object_tag, heap_level));
    if (o == 0) return;
    const vaddr pieces = U32(fn::heap_alloc(rdram, ctx, sb::buffer_size, heap_level, align_mode2, refuse_when_low));
    if (pieces == 0) {
        fn::object_destroy(rdram, ctx, into(o));
        return;
    }
    store(rdram, o, sb::pieces, pieces);
    store(rdram, o, sb::centre[0], x);
    store(rdram, o, sb::centre[1], y);
    store(rdram, o, sb::centre[2], z);
    store(rdram, o, sb::clock, 0);
    write_u16(rdram, o + sb::duration.offset, static_cast<uint16_t>(duration));
    // Both scales come in as raw float bits and are stored as words; converting them here would
    // spoil the values draw loads.
    write_u32(rdram, o + sb::yz_scale.offset, yz_scale);
    write_u32(rdram, o + sb::x_scale.offset, x_scale);
    for (uint32_t p = 0; p < sb::piece_count; p++) {
        const vaddr q = pieces + sp::size * p;
        const int32_t a = static_cast<int32_t>(90 * p);
        int32_t angle[3] = {};
        // Four pieces make a ring, 90 degrees apart. In ring 0, piece 1 gets angle[2] from 60 to
        // 123 and a tilt from -8 to 7. In ring 1, piece 5 has a = 450, so angle[1] runs from -120
        // to -57.
        const uint32_t ring = p / 4;
        // Each ring spreads one angle around a quarter turn per piece and
        // tilts another a little; the draws come in the order listed.
        if (ring == 0) {
            angle[0] = 7 - signed_draw(rdram, ctx, 15);
            angle[2] = signed_draw(rdram, ctx, 63) + a - 30;
        } else if (ring == 1) {
            angle[1] = signed_draw(rdram, ctx, 63) + a - 570;
            angle[2] = 7 - signed_draw(rdram, ctx, 15);
        } else {
            angle[0] = signed_draw(rdram, ctx, 63) + a - 30;
            angle[1] = 97 - signed_draw(rdram, ctx, 15);
        }
        for (uint32_t i = 0; i < 3; i++) store(rdram, q, sp::angles[i], static_cast<float>(angle[i]));
        store(rdram, q, sp::order, ring == 2 ? 1 : 0);
        // Below 4 the shift would give 0, or a negative number, as the divisor, so the speed is
        // used as it is and no random number is drawn. A speed of 20 gives 20 to 24.
        const int32_t v = speed < 4 ? speed
                                    : static_cast<int32_t>(draw(rdram, ctx) % static_cast<uint32_t>(speed >> 2)) + speed;
        store(rdram, q, sp::speed, static_cast<float>(v));
        store(rdram, q, sp::radius, static_cast<float>(signed_draw(rdram, ctx, 15)));
        store(rdram, q, sp::age, 0);
        // Shards expire at different times: duration 60 with mask 15 gives lifetimes of 45 to 60.
        store(rdram, q, sp::lifetime, static_cast<int16_t>(static_cast<int32_t>(duration) - signed_draw(rdram, ctx, mask)));
    }
}

RECOMP_FUNC void effect_class6_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    const vaddr pieces = load(rdram, o, sb::pieces);
    const int32_t clock = load(rdram, o, sb::clock);
    if (clock < 0) {
        fn::heap_free(rdram, ctx, into(pieces));
        fn::object_destroy(rdram, ctx, into(o));
        return;
    }
    const int32_t ticks = read_s32(rdram, emitters_at::frame_ticks);
    const int32_t now = clock + ticks;
    if (now > load(rdram, o, sb::duration)) {
        store(rdram, o, sb::clock, sb::finished);
        return;
    }
    store(rdram, o, sb::clock, static_cast<int16_t>(now));
    if (!in_ram(pieces, sb::buffer_size)) return;
    for (uint32_t p = 0; p < sb::piece_count; p++) {
        const vaddr q = pieces + sp::size * p;
        const int32_t life = load(rdram, q, sp::lifetime);
        int32_t age = load(rdram, q, sp::age);
        // A lifetime of 0 or less never ages, so it never divides.
        if (age >= life) continue;
        // Age stops at life, so the ratio below never passes 1.
        age = age + ticks > life ? life : age + ticks;
        store(rdram, q, sp::age, static_cast<int16_t>(age));
        // The step falls from nearly full speed to two thirds of it. Speed 30, life 60 and age 30
        // give 30 - 10 * 30 / 60 = 25. It is added once per update, whatever the tick count.
        const float speed = load(rdram, q, sp::speed);
        store(rdram, q, sp::radius,
              load(rdram, q, sp::radius) + (speed - speed / 3.0f * static_cast<float>(age) / static_cast<float>(life)));
    }
}

RECOMP_FUNC void effect_class6_draw(uint8_t* rdram, recomp_context* ctx) {
    vaddr dl = U32(ctx->r4);
    const vaddr o = U32(ctx->r5);
    // Set before the tests so that each early return hands back the display list position
    // unchanged.
    ctx->r2 = reg_of(dl);
    if (load(rdram, o, sb::clock) < 0) return;
    const vaddr pieces = load(rdram, o, sb::pieces);
    if (!in_ram(pieces, sb::buffer_size) || !in_ram(dl, sb::piece_count * sdt::dl_bytes_per_piece)) return;
    StackFrame frame(rdram, ctx, 0x20 + 3 * 64);
    const vaddr m = frame.at(0x20), r = frame.at(0x60), out = frame.at(0xA0);
    // Each matrix has two copies, picked by frame parity, so writing this frame's copy leaves the
    // previous frame's display list its own.
    const uint32_t parity = read_u8(rdram, emitters_at::frame_parity) & 1;
    const vaddr centre_matrix = o + sb::matrices + 64 * parity;
    fn::mtx_translate(rdram, ctx, into(m), read_f32(rdram, o + sb::centre[0].offset),
                      read_f32(rdram, o + sb::centre[1].offset), read_f32(rdram, o + sb::centre[2].offset));
    fn::util_mtx_float_to_fixed(rdram, ctx, ptr(m), into(centre_matrix));
    const float xs = load(rdram, o, sb::x_scale), yzs = load(rdram, o, sb::yz_scale);
    for (uint32_t p = 0; p < sb::piece_count; p++) {
        const vaddr q = pieces + sp::size * p;
        const vaddr piece_matrix = q + sp::matrices + 64 * parity;
        // Each piece writes seven 8-byte commands, 56 bytes in all. A command added to this loop
        // has to be matched in the room test above.
        put(rdram, dl, 0xDA380003, centre_matrix);
        fn::mtx_translate(rdram, ctx, into(m), read_f32(rdram, q + sp::radius.offset), 0.0f, 0.0f);
        // Bytes 0, 20 and 40 are the diagonal. The translation is left alone, so the scales resize
        // a shard without changing its distance from the centre.
        write_f32(rdram, m, read_f32(rdram, m) * xs);
        write_f32(rdram, m + 20, read_f32(rdram, m + 20) * yzs);
        write_f32(rdram, m + 40, read_f32(rdram, m + 40) * yzs);
        const float a = read_f32(rdram, q + sp::angles[0].offset), b = read_f32(rdram, q + sp::angles[1].offset),
                    c = read_f32(rdram, q + sp::angles[2].offset);
        if (load(rdram, q, sp::order) == 0) {
            fn::mtx_from_angles(rdram, ctx, into(r), a, b, c);
        } else {
            fn::func_15187D6C(rdram, ctx, into(r), a, b, c);
        }
        fn::mtx_mul(rdram, ctx, ptr(m), ptr(r), into(out));
        fn::mtx_to_fixed(rdram, ctx, ptr(out), into(piece_matrix));
        const int32_t life = load(rdram, q, sp::lifetime), age = load(rdram, q, sp::age);
        // Opacity falls with age: life 60 and age 15 give 255 * 45 / 60 = 191. A lifetime of 0 or
        // less draws at alpha 0 and avoids the division.
        const int32_t alpha = life > 0 ? low32(255 * int64_t{life - age} / life) : 0;
        put(rdram, dl, 0xFA000100, 0xFFFFFF00u | (U32(alpha) & 0xFF));
        put(rdram, dl, 0xDA380001, piece_matrix);
        put(rdram, dl, 0x01004008, sdt::piece_vertices);
        put(rdram, dl, 0x05000204, 0);
        put(rdram, dl, 0x05000206, 0);
        put(rdram, dl, 0x05000406, 0);
    }
    ctx->r2 = reg_of(dl);
}

// Builds a rotation from three angles, scaled by the stored factor before sine and cosine. For row
// vectors it turns by the second angle about y, then the first about x, then the third about z.
// With only the third set to a quarter turn, the x axis maps to y.
RECOMP_FUNC void func_15187D6C(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4);
    const float k = read_f32(rdram, sdt::degree_factor);
    const float angles[3] = {bits_float(ctx->r5) * k, bits_float(ctx->r6) * k, bits_float(ctx->r7) * k};
    StackFrame frame(rdram, ctx, 24);
    float s[3], c[3];
    for (int i = 0; i < 3; i++) {
        s[i] = fn::sinf(rdram, ctx, angles[i]);
        c[i] = fn::cosf(rdram, ctx, angles[i]);
    }
    // Only the upper 3 by 3 part is written below, so the last row and column come from this
    // identity.
    fn::util_mtx_identity_float(rdram, ctx, into(m));
    const float sa = s[0], sb_ = s[1], sc = s[2], ca = c[0], cb = c[1], cc = c[2];
    const float rows[3][3] = {{cb * cc - sa * sb_ * sc, cb * sc + sa * sb_ * cc, -sb_ * ca},
                              {-ca * sc, ca * cc, sa},
                              {sb_ * cc + sa * cb * sc, sb_ * sc - sa * cb * cc, ca * cb}};
    for (uint32_t row = 0; row < 3; row++) {
        for (uint32_t col = 0; col < 3; col++) write_f32(rdram, m + 16 * row + 4 * col, rows[row][col]);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(effect_class6_create, 0x151875E0, 920),
    GAME_FUNC(effect_class6_update, 0x15187978, 288),
    GAME_FUNC(effect_class6_draw, 0x15187A98, 724),
    GAME_FUNC(func_15187D6C, 0x15187D6C, 340),
};
} // namespace

extern const FunctionTable shard_burst_functions = functions;

} // namespace game

/*
 * Runs a short-lived effect made of several blades standing around one point. Creation fills an
 * object with a countdown, a scale and one fixed-point matrix for each blade; update counts down,
 * throws a further effect from each blade tip at one set count and destroys the object at 0.
 * Drawing derives a texture shift from the same countdown, so the blades stay put while their
 * texture slides.
 */
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/lights/external_routines.h"
#include "game/lights/quad_effects.h"
#include "game/framework/anim_surfaces.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/kernel/segment_library.h"
#include "game/modes/object_lists.h"
#include "game/modes/sprite_objects.h"
#include "game/hud/matrices.h"

namespace game {

namespace be = blade_effect;

namespace {

vaddr matrix_of(vaddr object, uint32_t blade) { return object + be::matrices + be::matrix_size * blade; }

// Each call advances the random sequence, so adding or reordering draws changes what later callers
// get.
uint32_t draw(uint8_t* rdram, recomp_context* ctx) { return U32(fn::rand_u32(rdram, ctx)); }

// The template of the class-5 effect thrown from a blade's tip.
void write_tip_template(uint8_t* rdram, recomp_context* ctx, vaddr t, const int32_t tip[3], float scale) {
    // The template is reused for each blade, and clearing all 56 bytes leaves the fields not set
    // below at 0.
    for (uint32_t i = 0; i < 56; i += 4) write_u32(rdram, t + i, 0);
    write_u32(rdram, t + 0x00, read_u32(rdram, be::tip_sprite));
    write_u32(rdram, t + 0x08, 4);
    // The random part is 0 to 127, so the value lies between 85 and 212.
    write_u16(rdram, t + 0x0E, static_cast<uint16_t>(85 + (draw(rdram, ctx) & 0x7F)));
    for (uint32_t i = 0; i < 3; i++) write_u16(rdram, t + 0x10 + 2 * i, static_cast<uint16_t>(tip[i]));
    write_u8(rdram, t + 0x1F, 5);
    // A scale of 1 gives 4000. The field has 16 bits, so the scale has to stay below 16.384.
    const uint16_t size = static_cast<uint16_t>(trunc_w_s(scale * 4000.0f));
    write_u16(rdram, t + 0x24, size);
    write_u16(rdram, t + 0x26, size);
    write_u16(rdram, t + 0x28, 512);
    for (uint32_t i = 0; i < 4; i++) write_u8(rdram, t + 0x2C + i, 255);
}

void throw_tips(uint8_t* rdram, recomp_context* ctx, vaddr object) {
    const float scale = load(rdram, object, be::scale);
    // The tips inherit the tag and group bytes of the object that throws them.
    const uint32_t tag = read_u8(rdram, object + 0x0C), group = read_u8(rdram, object + 0x01);
    StackFrame frame(rdram, ctx, 64 + 12 + 56);
    const vaddr matrix = frame.at(0), point = frame.at(64), templ = frame.at(76);
    for (uint32_t blade = 0; blade < be::blades; blade++) {
        fn::util_mtx_fixed_to_float(rdram, ctx, into(matrix), ptr(matrix_of(object, blade)));
        // The tip is a fixed point in the blade's own space. The blade matrix already carries yaw,
        // scale and position, so the result is in world space.
        fn::mtx_xform_point(rdram, ctx, ptr(matrix), -400.0f, 10.0f, 0.0f, into(point), into(point + 4), into(point + 8));
        const int32_t tip[3] = {trunc_w_s(read_f32(rdram, point)), trunc_w_s(read_f32(rdram, point + 4)),
                                trunc_w_s(read_f32(rdram, point + 8))};
        write_tip_template(rdram, ctx, templ, tip, scale);
        // A tip that cannot be made is only lost: the others still come.
        fn::object_create_from_template56(rdram, ctx, ptr(templ), 0u, 0u, 0xFFFFFFFFu, tag, group);
    }
}

} // namespace

RECOMP_FUNC void effect_class13_create(uint8_t* rdram, recomp_context* ctx) {
    const int32_t x = static_cast<int32_t>(U32(ctx->r4)), y = static_cast<int32_t>(U32(ctx->r5)),
                  z = static_cast<int32_t>(U32(ctx->r6));
    const float scale = bits_float(ctx->r7);
    const uint32_t tag = arg_word(rdram, ctx, 4) & 0xFF, group = arg_word(rdram, ctx, 5);
    const vaddr object = U32(fn::object_create(rdram, ctx, be::object_class, group, be::size, 1u, tag, 1u));
    // Leaving before the first random draw means a failed creation uses up no random numbers.
    if (object == 0) return;
    store(rdram, object, be::counter, be::lifetime);
    store(rdram, object, be::x, x);
    store(rdram, object, be::y, y);
    store(rdram, object, be::z, z);
    store(rdram, object, be::scale, scale);
    const float fx = static_cast<float>(x), fy = static_cast<float>(y), fz = static_cast<float>(z), zero = 0.0f,
                s = scale;
    // The first blade gets a yaw of 0 to 127, and each following one is turned a further 90 to
    // 153, so neighbours never coincide.
    uint32_t turn = draw(rdram, ctx) & 0x7F;
    for (uint32_t blade = 0; blade < be::blades; blade++) {
        const float yaw = static_cast<float>(turn);
        if (scale == 1.0f) {
            fn::mtx_fixed_rot_trans(rdram, ctx, into(matrix_of(object, blade)), zero, yaw, zero, fx, fy, fz);
        } else {
            fn::mtx_fixed_rot_scale_trans(rdram, ctx, into(matrix_of(object, blade)), zero, yaw, zero, s, s, s, fx, fy, fz);
        }
        turn += (draw(rdram, ctx) & 0x3F) + 90;
    }
    // Only the low 16 bits of each coordinate are passed on: -1 becomes 0xFFFF.
    fn::anim_surface_set_point(rdram, ctx, U32(x) & 0xFFFF, U32(y) & 0xFFFF, U32(z) & 0xFFFF);
}

RECOMP_FUNC void effect_class13_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const uint8_t counter = static_cast<uint8_t>(load(rdram, object, be::counter) - 1);
    store(rdram, object, be::counter, counter);
    // The tips count must not be 0, because the destroy branch would then never be reached.
    if (counter == be::tips_at) throw_tips(rdram, ctx, object);
    else if (counter == 0) fn::object_destroy(rdram, ctx, into(object));
}

RECOMP_FUNC void effect_class13_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r5);
    // The shift grows as the counter falls: 10 gives 0x1800, 5 gives 0x2000 and 0 gives 0x2800.
    // Multiplying before dividing keeps steps that counter / 10 would lose.
    const int32_t s = 0x2800 - (int32_t{load(rdram, object, be::counter)} * 4096) / 10;
    // Counters above 25 make s negative; the unsigned cast keeps its low 16 bits in the upper half
    // without disturbing t.
    const auto st = [](int32_t s_value, uint32_t t) { return (U32(s_value) << 16) | t; };
    DisplayListWriter out(rdram, U32(ctx->r4));
    for (uint32_t blade = 0; blade < be::blades; blade++) {
        // The list stores the matrix's address, so the object has to outlive the drawing of this
        // list.
        out.put(0xDA380003, matrix_of(object, blade));
        out.put(0x0100600C, be::vertices);
        // The two groups of three stay 0x800 apart in s, so the texture slides without stretching.
        const uint32_t coords[6] = {st(s, 0x2000), st(s, 0x2000), st(s, 0x2400),
                                    st(s + 0x800, 0x2000), st(s + 0x800, 0x2000), st(s + 0x800, 0x2400)};
        for (uint32_t v = 0; v < 6; v++) out.put(0x02140000 | (2 * v), coords[v]);
        for (uint32_t w0 : {0x050A0600u, 0x05040A00u, 0x0502080Au, 0x05020A04u}) out.put(w0, 0);
    }
    // The caller continues the display list from the returned position.
    ctx->r2 = reg_of(out.position());
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(effect_class13_create, 0x151669A0, 432),
    GAME_FUNC(effect_class13_update, 0x15166B50, 536),
    GAME_FUNC(effect_class13_draw, 0x15166D68, 516),
};
} // namespace

extern const FunctionTable blade_effect_functions = functions;

} // namespace game

/*
 * Makes, ages and draws a square that grows from its centre and fades out as its lifetime runs
 * down. Two creators share create() and differ in how the square stands: flat on the ground,
 * upright at a yaw, or tilted by two angles. The update routine grows the side and destroys the
 * object when its time is up. The draw routine works out the corners from the stored centre, half
 * side and mode, writes them into one of two vertex sets and appends the commands that show it.
 */
#include "game/characters/character_frame.h"
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/lights/external_routines.h"
#include "game/lights/quad_effects.h"
#include "game/screen_globals.h"
#include "game/framework/anim_surfaces.h"
#include "game/hud/angles.h"
#include "game/hud/trig.h"
#include "game/modes/object_lists.h"

namespace game {

namespace gq = growing_quad;
namespace cv = console_vertex;

namespace {

// The creators fill this by position from their argument words, so the field order must stay in
// step with both initialiser lists.
struct Placement {
    uint32_t x, y, z, growth, lifetime, spare, tag, group;
};

// Texture coordinates of the four corners: 64 texels from texel 256.
constexpr int16_t corner_st[4][2] = {{0x2000, 0x2000}, {0x2800, 0x2000}, {0x2800, 0x2800}, {0x2000, 0x2800}};

// Each object carries two sets of four vertices. frame_parity picks the one to rewrite, so the set
// that the other parity's display list points at is left alone.
vaddr vertex(vaddr object, uint32_t set, uint32_t corner) { return object + gq::vertex_sets[set] + cv::size * corner; }

// The object with everything but its mode's own fields, or 0.
vaddr create(uint8_t* rdram, recomp_context* ctx, const Placement& p, uint8_t mode) {
    const vaddr object = U32(fn::object_create(rdram, ctx, gq::object_class, p.group, gq::size, 1u, p.tag & 0xFF, 1u));
    if (object == 0) return 0;
    // Drawing writes positions only, so the texture coordinates have to be put into both sets
    // here.
    for (uint32_t set = 0; set < 2; set++) {
        for (uint32_t c = 0; c < 4; c++) {
            store(rdram, vertex(object, set, c), cv::s, corner_st[c][0]);
            store(rdram, vertex(object, set, c), cv::t, corner_st[c][1]);
        }
    }
    store(rdram, object, gq::mode, mode);
    store(rdram, object, gq::half_side, 1);
    store(rdram, object, gq::growth, p.growth);
    store(rdram, object, gq::spare, p.spare);
    store(rdram, object, gq::lifetime, p.lifetime);
    store(rdram, object, gq::initial_lifetime, p.lifetime);
    store(rdram, object, gq::x, p.x);
    store(rdram, object, gq::y, p.y);
    store(rdram, object, gq::z, p.z);
    fn::anim_surface_set_point(rdram, ctx, p.x & 0xFFFF, p.y & 0xFFFF, p.z & 0xFFFF);
    return object;
}

void place(uint8_t* rdram, vaddr v, int32_t x, int32_t y, int32_t z) {
    store(rdram, v, cv::x, x);
    store(rdram, v, cv::y, y);
    store(rdram, v, cv::z, z);
}

} // namespace

RECOMP_FUNC void effect_class4_create(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[9];
    for (unsigned i = 0; i < 9; i++) a[i] = arg_word(rdram, ctx, i);
    const uint32_t yaw = a[0];
    // Lifetime and spare keep only their low byte, so a lifetime of 300 becomes 44.
    const Placement p{a[1], a[2], a[3], a[4], a[5] & 0xFF, a[6] & 0xFF, a[7], a[8]};
    // A yaw of -1 is the mark for a flat quad and so cannot be used as an upright angle.
    const bool flat = yaw == 0xFFFFFFFF;
    const vaddr object = create(rdram, ctx, p, flat ? gq::flat : gq::upright);
    if (object == 0) return;
    if (flat) {
        // The height of a flat quad is written once, into both sets, because the flat branch of
        // the draw routine stores only x and z.
        for (uint32_t set = 0; set < 2; set++) {
            for (uint32_t c = 0; c < 4; c++) {
                store(rdram, vertex(object, set, c), cv::y, p.y);
                store(rdram, vertex(object, set, c), cv::flag, 0);
            }
        }
        return;
    }
    // The direction is kept as whole numbers scaled by 127. At yaw 0 the sine is 0 and the cosine
    // 1, which stores -127 for x and 0 for z. Drawing runs the width of the quad along this pair.
    const float angle = static_cast<float>(static_cast<int32_t>(yaw)) * read_f32(rdram, gq::yaw_to_radians);
    store(rdram, object, gq::normal_z, trunc_w_s(fn::sinf(rdram, ctx, angle) * 127.0f));
    store(rdram, object, gq::normal_x, trunc_w_s(-fn::cosf(rdram, ctx, angle) * 127.0f));
}

RECOMP_FUNC void class4_surface_effect(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[10];
    for (unsigned i = 0; i < 10; i++) a[i] = arg_word(rdram, ctx, i);
    const Placement p{a[2], a[3], a[4], a[5], a[6] & 0xFF, a[7] & 0xFF, a[8], a[9]};
    if (const vaddr object = create(rdram, ctx, p, gq::tilted)) {
        store(rdram, object, gq::tilt_a, a[0]);
        store(rdram, object, gq::tilt_b, a[1]);
    }
}

RECOMP_FUNC void effect_class4_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const int32_t ticks = read_s32(rdram, character_frame::frame_ticks);
    store(rdram, object, gq::half_side, load(rdram, object, gq::half_side) + load(rdram, object, gq::growth) * ticks);
    // The subtraction is done in 32 bits so that it can go below zero: lifetime 3 less 4 ticks is
    // -1, and the object is destroyed instead of wrapping to a long life. The object must not be
    // touched after that.
    const int32_t left = int32_t{load(rdram, object, gq::lifetime)} - ticks;
    if (left > 0) store(rdram, object, gq::lifetime, left);
    else fn::object_destroy(rdram, ctx, into(object));
}

RECOMP_FUNC void effect_class4_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4), object = U32(ctx->r5);
    const int32_t life = load(rdram, object, gq::lifetime), init = load(rdram, object, gq::initial_lifetime);
    // Set before the early return, so a quad with no life left hands the list back unchanged.
    ctx->r2 = reg_of(list);
    if (life == 0) return;
    // With an initial lifetime of 40 the fade starts below 30 and the growth slows below 20. The
    // slowing is stored in the object on each draw, not per tick: growth 30 becomes 28, and it
    // never drops below 1, so the quad keeps growing.
    const int32_t three_quarters = (3 * init) / 4;
    if (life < init / 2) {
        const int32_t slowed = (int32_t{load(rdram, object, gq::growth)} * 14) / 15;
        store(rdram, object, gq::growth, slowed <= 0 ? 1 : slowed);
    }
    // At life 15 of 40 the alpha is 15 * 255 / 30 = 127. The divisor cannot be 0 here, because
    // life is not 0 and has to be smaller than it.
    const uint32_t alpha = life < three_quarters ? U32((life * 255) / three_quarters) : 255u;

    const vaddr set = object + gq::vertex_sets[read_u8(rdram, frame_parity) != 0 ? 1 : 0];
    const int32_t s = load(rdram, object, gq::half_side);
    const int32_t X = load(rdram, object, gq::x), Y = load(rdram, object, gq::y), Z = load(rdram, object, gq::z);
    const uint8_t mode = load(rdram, object, gq::mode);
    if (mode == gq::flat) {
        const int32_t corners[4][2] = {{X - s, Z - s}, {X + s, Z - s}, {X + s, Z + s}, {X - s, Z + s}};
        for (uint32_t c = 0; c < 4; c++) {
            store(rdram, set + cv::size * c, cv::x, corners[c][0]);
            store(rdram, set + cv::size * c, cv::z, corners[c][1]);
        }
    } else if (mode == gq::upright) {
        // Scales the stored direction to the half side: 90 with s 50 gives 4500 / 127 = 35. The
        // offsets 16, 32 and 48 below step over one vertex each.
        const int32_t dx = (load(rdram, object, gq::normal_x) * s) / 127, dz = (load(rdram, object, gq::normal_z) * s) / 127;
        place(rdram, set, X - dx, Y + s, Z - dz);
        place(rdram, set + 16, X + dx, Y + s, Z + dz);
        place(rdram, set + 32, X + dx, Y - s, Z + dz);
        place(rdram, set + 48, X - dx, Y - s, Z - dz);
    } else {
        const uint32_t a = load(rdram, object, gq::tilt_a), b = load(rdram, object, gq::tilt_b);
        const float sin_a = fn::byte_angle_sinf(rdram, ctx, a);
        const float cos_a = fn::byte_angle_cosf(rdram, ctx, a);
        const float sin_b = fn::byte_angle_sinf(rdram, ctx, b);
        const float cos_b = fn::byte_angle_cosf(rdram, ctx, b);
        const float fs = static_cast<float>(s);
        const float local[4][2] = {{-fs, fs}, {fs, fs}, {fs, -fs}, {-fs, -fs}};
        // The square starts in the x-y plane, turns about the x axis by a, then about the y axis
        // by b, and only then moves to its centre. Swapping the turns gives another pose. With a
        // at a quarter turn and b at 0, the corner (s, s, 0) becomes (s, 0, s), so the square lies
        // level.
        for (uint32_t c = 0; c < 4; c++) {
            const float x = local[c][0], y = local[c][1], z = 0.0f;
            const float y1 = cos_a * y - sin_a * z, z1 = cos_a * z + sin_a * y;
            const float x2 = cos_b * x - sin_b * z1, z2 = cos_b * z1 + sin_b * x;
            place(rdram, set + cv::size * c, trunc_w_s(x2 + static_cast<float>(X)), trunc_w_s(y1 + static_cast<float>(Y)),
                  trunc_w_s(z2 + static_cast<float>(Z)));
        }
    }

    DisplayListWriter out(rdram, list);
    out.put(dl::pipe_sync());
    out.put(0xFA000000, 0xFFFFFF00 | (alpha & 0xFF));
    // The command holds the address of the vertices, not a copy, so this set must stay as it is
    // until the list has been drawn.
    out.put(0x01004008, set);
    out.put(0x05000204, 0);
    out.put(0x05000406, 0);
    ctx->r2 = reg_of(out.position());
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(effect_class4_create, 0x15165F80, 408),
    GAME_FUNC(class4_surface_effect, 0x15166118, 236),
    GAME_FUNC(effect_class4_update, 0x15166204, 100),
    GAME_FUNC(effect_class4_draw, 0x15166268, 1616),
};
} // namespace

extern const FunctionTable growing_quad_functions = functions;

} // namespace game

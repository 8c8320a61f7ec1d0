/*
 * Turns random rates into particles, effects and lights for several kinds of emitter. An update
 * adds to the credit kept in its own object with gain, returns if that leaves nothing to spend,
 * and otherwise runs its spawn loop until spend refuses. Templates are built in emulated stack
 * memory and passed by address, so their fields must be filled in before the spawn call. Region
 * sparks go through lit_spark_burst, which unpacks registers for spawn_spark. Vents need
 * vent_object_spawn first, since it stores the object, leaf and number that vent_emitter_update
 * reads.
 */
#include "emitter_kit.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/matrix_builders.h"
#include "game/collision/point_queries.h"
#include "game/collision/world.h"
#include "game/effects/particles.h"
#include "game/effects/template_effects.h"
#include "game/gfx/dbobj.h"
#include "game/kernel/standard_library.h"
#include "game/lights/light_controllers.h"

namespace game {

namespace {

namespace ef = emitter_frame;
namespace ve = volume_emitter;
namespace fp = fixed_point_emitter;
namespace se = region_spark_emitter;
namespace vt = vent;
using namespace block3_emitters;

// Byte offsets: x and z are signed halfwords in a dbobj, and leaf_views is a halfword of view bits
// in a collision leaf, which vent_emitter_update tests against its mask.
constexpr uint32_t dbobj_x = 0x10, dbobj_z = 0x14, leaf_views = 0x02;

// Floats of the spark burst.
constexpr vaddr glow_scale = 0x800A13F0, particle_w = 0x800A13F4, size_spread = 0x800A13F8;
constexpr vaddr speed_base = 0x800A13FC, speed_spread = 0x800A1400, speed_factor = 0x800A1404;
// emitter_speed is read by region_spark_emitter_update; the burst itself does not use it.
constexpr vaddr size_factor = 0x800A1408, emitter_speed = 0x800A140C;

// Makes one effect, then k particles and one light, all at the same position and with the same tag
// and group. s scales the sizes of the effect and the particles but leaves the light alone.
void spawn_spark(uint8_t* rdram, recomp_context* ctx, vaddr position, vaddr velocity, float s, uint32_t tag,
                 uint32_t group) {
    // Two templates use offset 0 in turn, so the effect must be spawned before p is written. The
    // light's data lies beyond them: 8 bytes of template and 12 of position, within the 24
    // reserved.
    StackFrame frame(rdram, ctx, particle_template::size + 4 + 24);
    const vaddr light_tpl = frame.at(particle_template::size + 4), light_pos = light_tpl + 8;
    {
        const Block t(rdram, frame.at(0), effect_template::size);
        const int32_t n = draw_range(rdram, ctx, 20, 30);
        const float u1 = draw_unit(rdram, ctx), u2 = draw_unit(rdram, ctx);
        uint32_t flags = 0x00800E05;
        if (draw_u32(rdram, ctx) & 1) flags |= 0x40;
        if (draw_u32(rdram, ctx) & 1) flags |= 0x80;
        // n is also a divisor here, so it must not be 0. The division truncates: n = 25 gives 10,
        // and 25 steps of 10 make 250, not 255.
        t.u32(0x00, 0x00200005).u16(0x08, 0x2001).u16(0x0A, n).bytes(0x14, {47, 0, 0, 255, 255, 142, 19, 255, 255, 22});
        t.u16(0x1E, n).u16(0x20, 255 / n).u16(0x22, n).f(0x24, (18.0f * u2 + 1016.0f) * f32(rdram, glow_scale));
        const float size = (608.0f * u1 + 808.0f) * s;
        t.f(0x28, size).f(0x2C, size).v3(0x30, read_vec3(rdram, position)).v3(0x48, read_vec3(rdram, velocity));
        t.u32(0x58, flags).bytes(0x60, {3, 3, 255, 255});
        fn::effect_from_template_std(rdram, ctx, ptr(t.at), 0u, 0u, tag, group);
    }
    const Block p(rdram, frame.at(0), particle_template::size + 4);
    p.f(0x04, f32(rdram, particle_w)).f(0x1C, 1.0f).f(0x20, 1.0f).f(0x24, 1.0f).u32(0x50, 0x21E8).u16(0x56, 27);
    p.u8(0x61, 1).u8(0x6A, 2).u16(0x72, 20).u16(0x74, 12);
    const int32_t k = draw_range(rdram, ctx, 5, 7);
    for (int32_t i = 0; i < k; i++) {
        p.v3(0x28, read_vec3(rdram, position));
        p.u16(0x54, draw_range(rdram, ctx, 29, 40));
        p.u8(0x60, static_cast<uint32_t>(draw_range(rdram, ctx, 180, 75)));
        // The first angle runs from 0 to 255 and the second from -64 to 0, so it keeps to one
        // sign. Drawing into named values fixes the order of the draws, which C++ leaves open
        // between the arguments of one call.
        const uint32_t r1 = draw_u32(rdram, ctx), r2 = draw_u32(rdram, ctx);
        const float u = draw_unit(rdram, ctx);
        const float speed = (u * f32(rdram, speed_spread) + f32(rdram, speed_base)) * f32(rdram, speed_factor);
        fn::dir_from_angles(rdram, ctx, r1 % 256, static_cast<uint32_t>(-static_cast<int32_t>(r2 % 65)), speed,
                            into(p.at + 0x34));
        const float size = (draw_unit(rdram, ctx) * f32(rdram, size_spread) + 1016.0f) * f32(rdram, size_factor) * s;
        p.f(0x08, size).f(0x0C, size);
        // For draws from 0 to 1 this stays negative, -206 to -107 before the factor, while the two
        // values below run from -49 to 52 and can take either sign.
        p.f(0x4C, (draw_unit(rdram, ctx) * 99.0f - 206.0f) * f32(rdram, speed_factor));
        p.f(0x40, draw_unit(rdram, ctx) * 101.0f - 49.0f);
        p.f(0x48, draw_unit(rdram, ctx) * 101.0f - 49.0f);
        fn::particle_spawn_simple(rdram, ctx, ptr(p.at), 3u, 255u, 0u, tag, group);
    }
    const Block l(rdram, light_tpl, 8);
    l.u8(0, 3).u8(1, 255).u16(2, draw_range(rdram, ctx, 8, 12)).u8(4, 0);
    const Vec3 x = read_vec3(rdram, position);
    // The light takes its position as integer words, so fractions are cut toward zero: 12.9
    // becomes 12 and -12.9 becomes -12.
    write_u32(rdram, light_pos, static_cast<uint32_t>(trunc_w_s(x.x)));
    write_u32(rdram, light_pos + 4, static_cast<uint32_t>(trunc_w_s(x.y)));
    write_u32(rdram, light_pos + 8, static_cast<uint32_t>(trunc_w_s(x.z)));
    const auto range = static_cast<uint32_t>(draw_range(rdram, ctx, 70, 30));
    fn::light_at_position(rdram, ctx, ptr(light_tpl), ptr(light_pos), range, 255u, 255u, 255u, 255u, 0u, 0u, tag, group);
}

} // namespace

RECOMP_FUNC void volume_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    // Hidden from every view: no credit builds up, so no burst later.
    if (U32(fn::object_hidden_in_all_views(rdram, ctx, ptr(load(rdram, o, ve::view_record)))) != 0) return;
    const float rate = (f32(rdram, 0x800A1570) + draw_unit(rdram, ctx) * f32(rdram, 0x800A1574)) * load(rdram, o, ve::rate);
    if (!gain(rdram, o + ve::credit.offset, rate)) return;
    StackFrame frame(rdram, ctx, 16);
    const vaddr out = frame.at(0);
    do {
        fn::entity_random_point(rdram, ctx, ptr(load(rdram, o, ve::volume)), into(out), into(out + 4), into(out + 8),
                                into(out + 12));
        const uint32_t life = static_cast<uint32_t>(draw_range(rdram, ctx, 80, 130));
        const vaddr piece = U32(fn::spawn_simple_object(rdram, ctx, life, 0xFFFFFFFFu, uint32_t{ve::piece_update},
                                                        0xFFFFFFFFu, 1u, 0u, 16u, tag_of(rdram, o), group_of(rdram, o)));
        // In a do-while, continue jumps to the spend test, so a failed spawn still costs its
        // credit and repeated failures cannot keep the loop going for ever.
        if (piece == 0) continue;
        // The piece does not keep the outputs in their own order: the fourth goes into the second
        // word, the second into the third, and the third is dropped.
        write_u32(rdram, piece + 0x28, read_u32(rdram, out));
        write_u32(rdram, piece + 0x2C, read_u32(rdram, out + 12));
        write_u32(rdram, piece + 0x30, read_u32(rdram, out + 4));
        write_f32(rdram, piece + 0x34, 0.0f);
    } while (spend(rdram, o + ve::credit.offset));
}

RECOMP_FUNC void point_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const float rate = (1352.0f + draw_unit(rdram, ctx) * f32(rdram, 0x800A1578)) * f32(rdram, 0x800A157C);
    if (!gain(rdram, o + fp::credit.offset, rate)) return;
    StackFrame frame(rdram, ctx, effect_template::size + 16);
    const Block t(rdram, frame.at(0), effect_template::size);
    // Data that goes with each effect but is not part of the template. Bytes 2 and 3 and the two
    // floats after them are redrawn each round; the float at 0x0C is set once.
    const Block tail(rdram, frame.at(effect_template::size), 16);
    t.u32(0x00, 0x00200005).u16(0x08, 0x5103).bytes(0x14, {71, 194, 0, 255, 192, 73, 0});
    t.u8(0x1C, 255).u8(0x1D, 108).u16(0x1E, 70).u16(0x20, 3).u16(0x22, 70).f(0x24, f32(rdram, 0x800A1584));
    t.v3(0x30, read_vec3(rdram, o + fp::position)).bytes(0x60, {8, 6, 22, 255, 255, 0});
    tail.f(0x0C, f32(rdram, 0x800A1580));
    do {
        tail.u8(0x02, static_cast<uint32_t>(draw_range(rdram, ctx, 4, 4)));
        tail.u8(0x03, static_cast<uint32_t>(draw_range(rdram, ctx, 4, 4)));
        tail.f(0x04, 11.0f * draw_unit(rdram, ctx)).f(0x08, 11.0f * draw_unit(rdram, ctx));
        t.f(0x54, f32(rdram, 0x800A1588) + draw_unit(rdram, ctx) * f32(rdram, 0x800A158C));
        // The flags are rebuilt from the constant each round, so mirror bits from the round before
        // do not linger.
        t.u32(0x58, 0x0080DE07u | mirror_bits(rdram, ctx));
        t.u8(0x1B, static_cast<uint32_t>(draw_range(rdram, ctx, 100, 100)));
        t.u16(0x0A, draw_range(rdram, ctx, 80, 50));
        const float size = 92.0f + 80.0f * draw_unit(rdram, ctx);
        t.f(0x28, size).f(0x2C, size);
        const vaddr e = U32(fn::effect_from_template(rdram, ctx, ptr(t.at), 0u, nullptr, 16u, tag_of(rdram, o),
                                                     group_of(rdram, o)));
        // The 16 bytes copied must match the extra size passed to the spawn call, and the copy has
        // to wait until the effect exists.
        if (e != 0) fn::memcpy(rdram, ctx, into(e + 0xA8), ptr(tail.at), 16u);
    } while (spend(rdram, o + fp::credit.offset));
}

RECOMP_FUNC void region_spark_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const float rate = load(rdram, o, se::rate) + draw_unit(rdram, ctx) * load(rdram, o, se::rate_spread);
    if (!gain(rdram, o + se::credit.offset, rate)) return;
    StackFrame frame(rdram, ctx, 24);
    const vaddr x = frame.at(0), v = frame.at(12);
    do {
        // Each burst gets its own size factor: a scale of 2 with a spread of 1 and a draw of 0.5
        // gives 2.5.
        const float s = draw_unit(rdram, ctx) * load(rdram, o, se::scale_spread) + load(rdram, o, se::scale);
        fn::func_1514470C(rdram, ctx, ptr(load(rdram, o, se::region)), into(x));
        const uint32_t r1 = draw_u32(rdram, ctx), r2 = draw_u32(rdram, ctx);
        const float u = draw_unit(rdram, ctx);
        // The second angle runs from 64 down to -64, so bursts set off to both sides, unlike the
        // particles inside a burst.
        fn::dir_from_angles(rdram, ctx, r1 % 256, static_cast<uint32_t>(64 - static_cast<int32_t>(r2 % 129)),
                            u * 600.0f * f32(rdram, emitter_speed), into(v));
        fn::lit_spark_burst(rdram, ctx, ptr(x), ptr(v), s, tag_of(rdram, o), group_of(rdram, o));
    } while (spend(rdram, o + se::credit.offset));
}

RECOMP_FUNC void lit_spark_burst(uint8_t* rdram, recomp_context* ctx) {
    // The size factor arrives as raw float bits in an integer register, the tag is cut to its low
    // byte, and the group is the fifth argument, read from the stack.
    spawn_spark(rdram, ctx, U32(ctx->r4), U32(ctx->r5), bits_float(ctx->r6), U32(ctx->r7) & 0xFF, arg_word(rdram, ctx, 4));
}

// Returns the new vent object in r2, or 0 if the index is 2 or more, the dbobj is not found or the
// spawn fails.
RECOMP_FUNC void vent_object_spawn(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t i = U32(ctx->r4) & 0xFF, tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    ctx->r2 = 0;
    if (i >= 2) return;
    const vaddr o = U32(fn::dbobj_find(rdram, ctx, uint32_t{read_u8(rdram, vt::ids + i)}));
    if (o == 0) return;
    fn::col_select_set(rdram, ctx, 0u);
    // The coordinates are sign-extended, so -5 is passed as 0xFFFFFFFB. A result of 0 does not
    // stop the spawn; it is stored as it is, and the update then treats the vent as unseen.
    const vaddr leaf = U32(fn::coltree_find_region(rdram, ctx,
                                                   static_cast<uint32_t>(int32_t{read_s16(rdram, o + dbobj_x)}),
                                                   static_cast<uint32_t>(int32_t{read_s16(rdram, o + dbobj_z)})));
    const vaddr v = U32(fn::spawn_simple_object(rdram, ctx, 300u, 0xFFFFFFFFu, uint32_t{vt::update_handler},
                                                0xFFFFFFFFu, 0u, uint32_t{vt::kind}, 16u, tag, group));
    if (v == 0) return;
    // Four words clear exactly the 16 bytes of payload asked for in the spawn call.
    zero_words(rdram, v + 0x28, 4);
    store(rdram, v, vt::number, static_cast<uint8_t>(i));
    store(rdram, v, vt::object, o);
    store(rdram, v, vt::leaf, leaf);
    store(rdram, v, vt::credit, 0.0f);
    ctx->r2 = reg_of(v);
}

RECOMP_FUNC void vent_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr v = U32(ctx->r4);
    const vaddr credit = v + vt::credit.offset;
    if (!gain(rdram, credit, (draw_unit(rdram, ctx) * 159.0f + 204.0f) * f32(rdram, 0x800A1014))) return;
    const uint32_t views = read_u32(rdram, ef::last_view_index);
    // Sets one bit for each view up to the last index: index 0 gives 1 and index 3 gives 15. Large
    // indices are handled apart because a shift by 32 or more is undefined.
    const uint32_t mask = views >= 31 ? 0xFFFFFFFFu : (2u << views) - 1;
    // A vent over no leaf of the tree counts as unseen.
    const vaddr leaf = load(rdram, v, vt::leaf);
    if (leaf == 0 || (static_cast<uint32_t>(read_s16(rdram, leaf + leaf_views)) & mask) == 0) {
        // Credit was already added above, so it is drained here without spawning; otherwise it
        // would pile up while unseen and come out as one burst.
        while (spend(rdram, credit)) {
        }
        return;
    }
    const vaddr o = load(rdram, v, vt::object);
    // Masking to one bit keeps the index inside the two entries that vent_object_spawn allows.
    const uint32_t i = load(rdram, v, vt::number) & 1;
    StackFrame frame(rdram, ctx, effect_template::size + 16 + 24);
    const vaddr lists = frame.at(effect_template::size), points = lists + 16;
    // Two input pointers followed by two output pointers. The inputs step by 12 bytes, one
    // three-float point per vent, and the results land in the 24 bytes behind the lists.
    write_u32(rdram, lists + 0, vt::nozzles + 12 * i);
    write_u32(rdram, lists + 4, vt::second_points + 12 * i);
    write_u32(rdram, lists + 8, points);
    write_u32(rdram, lists + 12, points + 12);
    fn::point_rotate_by_angles(rdram, ctx, ptr(o), ptr(lists), ptr(lists + 8), 2u);
    const Vec3 p = read_vec3(rdram, points), q = read_vec3(rdram, points + 12);
    // The vector between the two rotated points gives the direction, and its length counts too:
    // with an axis of (0, 0, 10) and k = 0.5 the velocity is (0, 0, 5).
    const Vec3 axis{q.x - p.x, q.y - p.y, q.z - p.z};
    const Block t(rdram, frame.at(0), effect_template::size);
    t.u32(0x00, 0x00200005).u16(0x08, 0x4403).bytes(0x14, {221, 211, 205, 255, 87, 85, 90});
    t.u8(0x1C, 255).u8(0x1D, 41).u16(0x1E, 33).u16(0x20, 7).u16(0x22, 39).f(0x24, f32(rdram, 0x800A101C)).v3(0x30, p);
    t.u32(0x58, 0x0001CE05).bytes(0x60, {6, 8, 16, 255, 255, 0});
    do {
        // The flags are read back from the template, so the last round's mirror bits must be
        // cleared first; without that they would add up until both stayed set.
        t.u32(0x58, (read_u32(rdram, t.at + 0x58) & ~0xC0u) | mirror_bits(rdram, ctx));
        t.u8(0x1B, 255).v3(0x3C, {0.0f, 0.0f, 0.0f});
        // The remainder is 0 to 16, so the value lies between 50 and 66.
        t.u16(0x0A, static_cast<int32_t>(draw_u32(rdram, ctx) % 17) + 50);
        const float size = draw_unit(rdram, ctx) * 165.0f + f32(rdram, 0x800A1020);
        t.f(0x28, size).f(0x2C, size);
        const float k = (draw_unit(rdram, ctx) * 195.0f + 356.0f) * f32(rdram, 0x800A1024);
        t.v3(0x48, {axis.x * k, axis.y * k, axis.z * k});
        const vaddr e = U32(fn::effect_from_template_std(rdram, ctx, ptr(t.at), 1u, 4u, tag_of(rdram, v), group_of(rdram, v)));
        if (e != 0) fn::memcpy(rdram, ctx, into(e + 0xA8), ptr(0x800A1018), 4u);
    } while (spend(rdram, credit));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(vent_object_spawn, 0x150E1060, 0),
    GAME_FUNC(vent_emitter_update, 0x150E114C, 0),
    GAME_FUNC(lit_spark_burst, 0x150E9890, 0),
    GAME_FUNC(region_spark_emitter_update, 0x150E9E34, 0),
    GAME_FUNC(volume_emitter_update, 0x150EC520, 0),
    GAME_FUNC(point_emitter_update, 0x150EC6B0, 0),
};
} // namespace

// A const at namespace scope is private to its source file by default; extern makes the table
// visible to others.
extern const FunctionTable point_emitter_functions = functions;

} // namespace game

/*
 * Blows a character apart: sounds, shaking and rumble first, then thrown pieces, a flash, a mark
 * on the surface struck, a spray and a ring. The last movement is traced to find a surface, which
 * sets the direction in which the pieces fly. One particle template on the stack is filled once,
 * and throw_piece rewrites its varying fields for each piece. The smaller effect routines draw
 * their own random sizes and times within fixed ranges. A separate routine fills a burst parameter
 * block and spawns nothing.
 */
#include "game/behaviours/block2/death_explosion.h"

#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/audio/character_sounds.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/geometry.h"
#include "game/behaviours/common/vectors.h"
#include "game/effects/debris_class.h"
#include "game/effects/particles.h"
#include "game/fire_effects/impact_effects.h"
#include "game/menus/flash_overlays.h"
#include "game/spray_effects/spray_debris.h"
#include "game/collision/segment_test.h"

namespace game {

namespace ed = death_explosion_data;

namespace {


// The ranges one kind of thrown piece draws from (floats in game data, in
// the order the draws use them).
struct Throw {
    // Each scale and base pair turns a unit draw into draw * scale + base: a draw of 0.5 with
    // scale 4 and base 15 gives 17. The spread has no base, so a piece can fly straight along the
    // throw.
    float speed_scale, speed_base, spread, spin1_scale, spin1_base, spin3_scale, spin3_base, gravity_scale, gravity_base;
};
Throw throw_at(uint8_t* rdram, vaddr a) {
    float f[9];
    for (uint32_t i = 0; i < 9; i++) f[i] = read_f32(rdram, a + 4 * i);
    // The floats are matched by position alone, so the member order of Throw has to follow the
    // data.
    return {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]};
}

// The frame the pieces fly in: two directions across the throw and the
// throw itself, 1000 long.
struct Frame {
    Vec3 e1, e2, n;
};

Vec3 scaled(const Vec3& v, float k) { return {v.x * k, v.y * k, v.z * k}; }
Vec3 plus(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// One piece: its speed, its spread across the throw, its angles and spins,
// its life, then the spawn, drawing in that order.
void throw_piece(uint8_t* rdram, recomp_context* ctx, vaddr t, vaddr xz, const Frame& f, const Throw& k, uint32_t sprite,
                 int32_t life_base, uint32_t life_span, uint32_t tag, uint32_t group) {
    const float speed = draw_unit(rdram, ctx) * k.speed_scale + k.speed_base;
    // Each of these draws has its own statement because C++ leaves the evaluation order of
    // arguments open. Swapping them would hand different random values to the angle and the
    // radius.
    const uint32_t u = draw_u32(rdram, ctx);
    const float r = draw_unit(rdram, ctx);
    fn::polar_to_xz(rdram, ctx, u & 0xFF, r * k.spread, into(xz), into(xz + 4));
    const float px = read_f32(rdram, xz), pz = read_f32(rdram, xz + 4);
    // The throw is 1000 long while e1 and e2 have length 1, so the offset tilts the direction. An
    // offset of 250 along e1 leans it by about 14 degrees before the speed scales the whole
    // vector.
    write_vec3(rdram, t + 0x34, scaled(plus(plus(scaled(f.e1, px), scaled(f.e2, pz)), f.n), speed));
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, t + 0x10 + 4 * i, draw_unit(rdram, ctx) * 360.0f);
    // The spin field between these two, at 0x44, is not written here and keeps the template's
    // zero.
    write_f32(rdram, t + 0x40, draw_unit(rdram, ctx) * k.spin1_scale + k.spin1_base);
    write_f32(rdram, t + 0x48, draw_unit(rdram, ctx) * k.spin3_scale + k.spin3_base);
    write_f32(rdram, t + 0x4C, draw_unit(rdram, ctx) * k.gravity_scale + k.gravity_base);
    // A base of 30 with a span of 21 gives lives from 30 to 50, and 40 with 41 gives 40 to 80. The
    // span must not be zero.
    write_u16(rdram, t + 0x54, static_cast<uint16_t>(S32(draw_u32(rdram, ctx) % life_span) + life_base));
    write_u16(rdram, t + 0x56, static_cast<uint16_t>(sprite));
    fn::particle_spawn_simple(rdram, ctx, ptr(t), 0u, 0u, 0u, tag, group);
}

} // namespace

RECOMP_FUNC void char_death_explosion(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 0x1C0);
    // All scratch space lies in one stack frame. The outputs of the segment test run without a gap
    // from 0x40 to 0x6F, which lets one loop clear them.
    const vaddr q = frame.at(0x20), m = frame.at(0x30), tri_word = frame.at(0x40), triangle = frame.at(0x44);
    const vaddr hit = frame.at(0x58), distance = frame.at(0x64), object = frame.at(0x68), word = frame.at(0x6C);
    const vaddr e1 = frame.at(0x70), e2 = frame.at(0x80), n = frame.at(0x90), xz = frame.at(0xA0), t = frame.at(0xB0);
    const Vec3 at_c = read_vec3(rdram, c + 0x14), before = read_vec3(rdram, c + 0x2C);
    // The effects start 50 units above the character's position, and the same point serves for the
    // shake, pieces, spray and ring.
    write_vec3(rdram, q, {at_c.x, at_c.y + 50.0f, at_c.z});
    // The step from the earlier position to the present one. Its direction is used to look for the
    // surface the character ran into.
    write_vec3(rdram, m, {at_c.x - before.x, at_c.y - before.y, at_c.z - before.z});
    const uint32_t k = U32(fn::func_15134070(rdram, ctx, ptr(c)));
    // This value ends the routine before any sound, shake or change to the character.
    if (k == ed::no_debris) return;

    const bool paint = (read_u32(rdram, c + 0x184) & 0x1F) == ed::paint_surface;
    fn::sound_play_character_once(rdram, ctx, paint ? 1076u : 1224u, ptr(c), paint ? 32000u : U32(-32000), 700u, 2000u);
    // The lowest bit picks sound 694 or 695; the next call uses two bits to pick one of 689 to
    // 692.
    fn::sound_play_character_once(rdram, ctx, 694 + (draw_u32(rdram, ctx) & 1), ptr(c), 32000u, 1000u, 3000u);
    fn::sound_play_character_once(rdram, ctx, 689 + (draw_u32(rdram, ctx) & 3), ptr(c), 32000u, 700u, 2000u);
    fn::view_shake_at_position_wrap(rdram, ctx, ptr(q), tag, group);
    fn::rumble_at_position_wrap(rdram, ctx, ptr(q), tag, group);
    // Done before the test below, so a character that gets no flying pieces is still marked as
    // finished.
    fn::char_mark_finished(rdram, ctx, into(c));
    if (read_u32(rdram, c + 0x1D4) == 0 || (read_u8(rdram, c + 0x74) & 0xF) == 0xF) return;

    // A character that has not moved gives a zero vector with no direction, and the trace is
    // skipped.
    const bool has_dir = U32(fn::vec3_normalize(rdram, ctx, ptr(m), into(m), nullptr, nullptr)) != 0;
    const Vec3 dir = read_vec3(rdram, m);
    bool struck = false;
    if (has_dir) {
        // Clears every output of the segment test, from the triangle word to the surface word.
        for (uint32_t i = 0; i < 0x30; i += 4) write_u32(rdram, tri_word + i, 0);
        // Looks from the earlier position along the motion. A surface counts as struck only when
        // it is nearer than the range held in game data.
        struck = U32(fn::col_segment_test(rdram, ctx, before.x, before.y, before.z, dir.x, dir.y, dir.z, into(tri_word),
                                          into(triangle), into(hit), into(hit + 4), into(hit + 8), into(distance), into(object), into(word), 0.0f)) != 0 &&
                 read_f32(rdram, distance) < read_f32(rdram, ed::hit_range);
    }
    Frame f{};
    // A triangle that yields no normal falls through to the next case, although struck stays true
    // for the surface mark further down.
    if (struck && U32(fn::triangle_normal(rdram, ctx, ptr(triangle), into(e1), into(e2), into(n))) != 0) {
        for (vaddr v : {e1, e2, n}) fn::vec3_normalize(rdram, ctx, ptr(v), into(v), nullptr, nullptr);
        f = {read_vec3(rdram, e1), read_vec3(rdram, e2), read_vec3(rdram, n)};
        // The dot product comes back in f0. With motion (0, -1, 0) and normal (0, -1, 0) it is 1,
        // so the normal is turned to (0, 1, 0) and the pieces fly off the surface, not into it.
        fn::vec3_dot(rdram, ctx, ptr(n), ptr(m));
        if (ctx->f0.fl > 0.0f) f.n = scaled(f.n, -1.0f);  // face back along the motion
    } else if (has_dir) {
        // With nothing usable struck, the pieces fly back against the motion, and two directions
        // at right angles to it are derived.
        write_vec3(rdram, n, scaled(dir, -1.0f));
        fn::vec3_perpendicular_basis(rdram, ctx, ptr(n), into(e1), into(e2));
        f = {read_vec3(rdram, e1), read_vec3(rdram, e2), read_vec3(rdram, n)};
    } else {
        // No motion at all: throw straight up and spread over x and z.
        f = {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}};
    }
    // Only the throw is lengthened. Scaling e1 and e2 as well would make the spread a thousand
    // times wider.
    f.n = scaled(f.n, 1000.0f);

    // Everything not set below or in throw_piece has to be zero, because the template lives on the
    // stack.
    for (uint32_t i = 0; i < particle_template::size; i += 4) write_u32(rdram, t + i, 0);
    write_f32(rdram, t + 0x00, 1.0f);
    write_f32(rdram, t + 0x04, 1.0f);
    write_f32(rdram, t + 0x08, read_f32(rdram, c + 0x14C));
    write_f32(rdram, t + 0x0C, read_f32(rdram, c + 0x150));
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, t + 0x1C + 4 * i, 1.0f);
    write_vec3(rdram, t + 0x28, read_vec3(rdram, q));
    write_u32(rdram, t + 0x50, 0x000021E8);
    write_u8(rdram, t + 0x60, 255);
    write_u8(rdram, t + 0x61, 8);
    write_u8(rdram, t + 0x68, 2);
    write_u8(rdram, t + 0x6A, 1);
    write_u32(rdram, t + 0x6C, c);
    write_u8(rdram, t + 0x70, read_u8(rdram, c + 0x3B));
    write_u16(rdram, t + 0x72, 12);
    write_u16(rdram, t + 0x74, 21);
    const Throw particles = throw_at(rdram, ed::particle_floats);
    for (uint32_t i = 0; i < 3; i++) {
        throw_piece(rdram, ctx, t, xz, f, particles, read_u32(rdram, ed::sprite_ids + 4 * i) & 0xFFFF, 30, 21, tag, group);
    }
    const uint32_t count = read_u32(rdram, ed::class_piece_counts + 4 * k);
    const vaddr list = read_u32(rdram, ed::class_sprite_lists + 4 * k);
    // The class list is used from entry 2 on, so at least three entries are needed: a count of 5
    // throws entries 2, 3 and 4. The address is checked over the full list before anything is read
    // through it.
    if (count >= 3 && in_ram(list, 4 * count)) {
        const Throw pieces = throw_at(rdram, ed::piece_floats);
        for (uint32_t i = 2; i < count; i++) {
            throw_piece(rdram, ctx, t, xz, f, pieces, read_u32(rdram, list + 4 * i) & 0xFFFF, 40, 41, tag, group);
        }
    }

    const vaddr camera = read_u32(rdram, c + 0x318);
    // The signed comparison admits the flash only while the last view index is 0 or below. The
    // view number comes from the camera record.
    if (camera != 0 && S32(read_u32(rdram, ed::last_view_index)) <= 0) {
        fn::death_explosion_flash(rdram, ctx, uint32_t{read_u8(rdram, camera + 0x23D)}, tag, group);
    }
    if (struck && camera != 0) {
        // The surface word was filled by the segment test. Its low five bits choose between a
        // decal and a random splat.
        if ((read_u32(rdram, word) & 0x1F) == ed::paint_surface) {
            fn::death_explosion_decal(rdram, ctx, ptr(triangle), ptr(hit), tag, group);
        } else {
            fn::splat_random_wrap(rdram, ctx, triangle, ptr(hit), tag, group);
        }
    }
    fn::death_explosion_spray(rdram, ctx, ptr(q), tag, group);
    fn::death_explosion_ring(rdram, ctx, ptr(q), tag, group);
}

RECOMP_FUNC void death_explosion_ring(uint8_t* rdram, recomp_context* ctx) {
    const vaddr q = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    const float r = draw_unit(rdram, ctx);
    const uint32_t u = draw_u32(rdram, ctx);
    // The first value lies around 15 to 19, and the remainder by 56 gives whole numbers from 200
    // to 255. The growth constant is kept as raw bits so that no decimal rounding changes it.
    fn::particle_ring_spawn(rdram, ctx, ptr(q), r * 4.0f + 15.0f, std::bit_cast<float>(ed::ring_growth_bits),
                            static_cast<float>(u % 56 + 200), 0.0f, tag, group);
}

RECOMP_FUNC void death_explosion_spray(uint8_t* rdram, recomp_context* ctx) {
    const vaddr q = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    // All three draws are made before the call, which fixes which value goes to which argument.
    const float r1 = draw_unit(rdram, ctx), r2 = draw_unit(rdram, ctx), r3 = draw_unit(rdram, ctx);
    fn::pulse_particle_spawn(rdram, ctx, ptr(q), r1 * 3.0f + 8.0f,
                             r2 * read_f32(rdram, ed::spray_scale) + read_f32(rdram, ed::spray_base),
                             r3 * 50.0f + 100.0f, tag, group);
}

RECOMP_FUNC void death_explosion_decal(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = U32(ctx->r4), h = U32(ctx->r5);
    const uint32_t tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    const float r = draw_unit(rdram, ctx);
    const uint32_t u1 = draw_u32(rdram, ctx), u2 = draw_u32(rdram, ctx);
    ctx->f12.fl = r * 100.0f + 150.0f;  // the decal's size travels in f12
    // The two remainders give 130 to 200 and 50 to 80.
    fn::random_decal_b(rdram, ctx, ctx->f12.fl, u1 % 71 + 130, ptr(t), ptr(h), u2 % 31 + 50, 0u, 1u, tag, group);
}

RECOMP_FUNC void death_explosion_flash(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t view = U32(ctx->r4) & 0xFF, tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    const uint32_t u1 = draw_u32(rdram, ctx), u2 = draw_u32(rdram, ctx);
    // White, with values from 200 to 255 and from 25 to 30 drawn in that order.
    fn::flash_overlay_create(rdram, ctx, 255u, 255u, 255u, u1 % 56 + 200, u2 % 6 + 25, view, tag, group);
}

RECOMP_FUNC void ranged_burst_desc_fill(uint8_t* rdram, recomp_context* ctx) {
    // Fills the caller's block at r4 and one separate float at r5. Bytes 0x08 to 0x13 of the block
    // are left as the caller had them.
    const vaddr b = U32(ctx->r4), out = U32(ctx->r5);
    write_u32(rdram, b + 0x00, 6);
    write_u32(rdram, b + 0x04, 3);
    const float floats[] = {read_f32(rdram, ed::speed_min), read_f32(rdram, ed::speed_range), 150.0f, 105.0f, 396.0f, 612.0f};
    for (uint32_t i = 0; i < 6; i++) write_f32(rdram, b + 0x14 + 4 * i, floats[i]);
    write_u32(rdram, b + 0x2C, 4);
    write_u32(rdram, b + 0x30, 3);
    const float pass[] = {25.0f, read_f32(rdram, ed::pass_b), -2.0f, read_f32(rdram, ed::pass_d)};
    for (uint32_t i = 0; i < 4; i++) write_f32(rdram, b + 0x34 + 4 * i, pass[i]);
    const int16_t halves[] = {20, 30, 100, 100, 12, 20};
    for (uint32_t i = 0; i < 6; i++) write_u16(rdram, b + 0x44 + 2 * i, static_cast<uint16_t>(halves[i]));
    // Both conditions must hold for a 0: a last view index of 1 with a count of 7 gives 0, while a
    // count of 8 gives 0xFF.
    const bool few = static_cast<int32_t>(read_u32(rdram, ed::last_view_index)) < 2 &&
                     static_cast<int8_t>(read_u8(rdram, ed::player_count)) < 8;
    write_u8(rdram, b + 0x50, few ? 0 : 0xFF);
    write_f32(rdram, out, read_f32(rdram, ed::out_value));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_death_explosion, 0x150D5A6C, 0),
    GAME_FUNC(death_explosion_ring, 0x150D6388, 0),
    GAME_FUNC(death_explosion_spray, 0x150D6434, 0),
    GAME_FUNC(ranged_burst_desc_fill, 0x150D64E8, 0),
    GAME_FUNC(death_explosion_decal, 0x150D65F0, 0),
    GAME_FUNC(death_explosion_flash, 0x150D66A4, 0),
};
} // namespace

extern const FunctionTable death_explosion_functions = functions;

} // namespace game

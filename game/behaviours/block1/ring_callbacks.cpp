/*
 * Spawns particles, streaks, chunks and bursts at the points of a ring, one callback run per
 * point. A ring callback reads its RingPoint, fills a parameter block in its own stack frame from
 * fixed values, table floats and random draws, passes that block to a creation routine and returns
 * 1. Two character routines work from the other side: they find a joint and start the rings,
 * adding effects of their own. The remaining small functions fade lit chunks, write pose entries
 * or do nothing. The blocks are addressed by byte offset, so an offset and its width must match
 * what the receiving routine reads.
 */
#include <bit>

#include "burst_records.h"
#include "game/characters/character_record.h"
#include "game/behaviours/common/lit_chunks.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/attach_effects/streak_effect.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/sprite_colours.h"
#include "game/camera/camera.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/debris_effects/rumble.h"
#include "game/effects/particles.h"
#include "game/effects/template_effects.h"
#include "game/emitters/level_effects.h"
#include "game/lights/quad_effects.h"
#include "game/attach_effects/spawn_patterns.h"
#include "game/behaviours/common/handler_objects.h"

namespace game {

namespace {

using namespace block1_bursts;
namespace dd = death_effect_data;

// A ring callback's particle, thrown along the ring's facing bent by the
// point's place on the ring; the callback always lets the ring go on.
struct Fling {
    float radius, restitution_from, speed_base, speed_range, bend, pitch_factor;
    // A value with both a base and a range comes out as base plus draw times range, while
    // spin_range alone is centred on zero.
    float spin_range, gravity_range, gravity_base, size_range, size_base;
};

void fling_particle(uint8_t* rdram, recomp_context* ctx, const RingPoint& rp, const Fill& t, const Fling& v) {
    // The point's angle acts twice: s swings the yaw away from the ring's reference, and c tips
    // the pitch. With pitch_factor 48 and c at 0.5 the pitch is 24 - 20 = 4. A bend of 0 gives
    // each point the same yaw, reference - 64.
    const float c = S(rdram, ctx, static_cast<int32_t>(rp.angle) - 64), s = S(rdram, ctx, static_cast<int32_t>(rp.angle));
    const float speed = draw_unit(rdram, ctx) * v.speed_range + v.speed_base;
    const int32_t yaw = rp.reference + trunc32(v.bend * s * rp.radius * rp.user) - 64;
    const int32_t pitch = trunc32(v.pitch_factor * c) - 20;
    t.v3(0x28, rp.p);
    // The unit direction first (at length 1 its products are exact), then
    // scaled: speed x (S(pitch) x S(yaw - 64)) rounds otherwise than
    // (speed x S(pitch)) x S(yaw - 64).
    const Vec3 d = direction(rdram, ctx, yaw, pitch, 1.0f);
    t.v3(0x34, {speed * d.x, speed * d.y, speed * d.z});
    // The two spins are drawn separately and can differ in sign. With spin_range 80 a draw of 0.25
    // gives 20 - 40 = -20.
    t.f(0x40, draw_unit(rdram, ctx) * v.spin_range - v.spin_range * 0.5f);
    t.f(0x48, draw_unit(rdram, ctx) * v.spin_range - v.spin_range * 0.5f);
    t.f(0x4C, draw_unit(rdram, ctx) * v.gravity_range + v.gravity_base);
    // One draw serves both size words, so they stay equal. The tuned callback reads the word at
    // 0x08 back afterwards.
    const float size = draw_unit(rdram, ctx) * v.size_range + v.size_base;
    t.f(0x08, size);
    t.f(0x0C, size);
}

void fling_template(const Fill& t, uint32_t flags) {
    // The base goes in first, so that the values written here and by the callers stand over
    // whatever it sets.
    particle_template_base(t);
    t.w(0x50, flags);
    t.h(0x56, 28);
    t.b(0x6A, 2);
}

} // namespace

RECOMP_FUNC void ring_cb_particle_fling(uint8_t* rdram, recomp_context* ctx) {
    const RingPoint rp(rdram, ctx);
    const auto k = [&](uint32_t offset) { return read_f32(rdram, dd::fling_floats + offset); };
    StackFrame frame(rdram, ctx, 0xA0);
    const Fill t(rdram, frame.at(0x20), particle_template::size);
    // Must come before the writes below, which put this callback's own values over the shared
    // template.
    fling_template(t, 0x9E8);
    t.f(0x00, 1.0f);
    t.copy(0x04, dd::fling_floats);
    t.h(0x54, 100);
    t.h(0x72, 1);
    t.h(0x74, 255);
    // Speed is 18 plus a draw times 31, so a draw of 0.5 throws the particle at 33.5. The bend of
    // 60 is multiplied by the ring's radius and user value, so wider rings turn their particles
    // further.
    fling_particle(rdram, ctx, rp, t, {1.0f, 0, 18.0f, 31.0f, 60.0f, 48.0f, 80.0f, k(0x04), k(0x08), 72.5f, k(0x0C)});
    fn::particle_spawn_simple(rdram, ctx, ptr(t.base), 3u, 255u, 0u, rp.tag, 0u);
    ctx->r2 = 1;
}

// The same fling with values from the tuning query (each its default).
RECOMP_FUNC void ring_cb_particle_tuned(uint8_t* rdram, recomp_context* ctx) {
    const RingPoint rp(rdram, ctx);
    struct Tuning {
        int32_t slot, minimum, maximum, fallback, number;
    };
    // Row order matters: T[i] below is picked by position, so row 0 is T[0] although its slot is
    // 6. Each fallback lies within its row's limits.
    static constexpr Tuning tunings[] = {{6, 1, 500, 300, 1858},     {7, -5000, 0, 0, 1872},  {8, -5000, 0, 0, 1874},
                                         {9, 0, 500, 0, 1882},       {10, 0, 500, 0, 1884},   {11, 0, 5000, 1000, 1889},
                                         {12, 0, 5000, 0, 1891},     {13, -255, 255, 0, 1897}, {14, -255, 255, 0, 1903}};
    float T[9];
    for (uint32_t i = 0; i < 9; i++) {
        const Tuning& q = tunings[i];
        // The tuning table's address and the value's number follow in the
        // stub's words; it reads none of them.
        T[i] = static_cast<float>(static_cast<int32_t>(fn::arg5_passthrough(
            rdram, ctx, static_cast<uint32_t>(q.slot), 0x8009F968u, static_cast<uint32_t>(q.minimum),
            static_cast<uint32_t>(q.maximum), static_cast<uint32_t>(q.fallback))));
    }
    const auto k = [&](uint32_t offset) { return read_f32(rdram, dd::tuned_floats + offset); };
    // With the fallbacks in force T is 300, five of the rows behind it are 0, and only T[5] is
    // 1000 among the rest. Both gravity values and the size range are then 0, and the size is
    // exactly 1000 times its factor.
    const float g0 = T[1] * k(0x00), g1 = T[2] * k(0x04), size_base = T[5] * k(0x08), size_range = T[6] * k(0x0C);
    StackFrame frame(rdram, ctx, 0xA0);
    const Fill t(rdram, frame.at(0x20), particle_template::size);
    fling_template(t, 0x29E9);
    t.copy(0x04, dd::tuned_floats + 0x10);
    // The fallback of 300 becomes 332 here.
    t.h(0x54, static_cast<int32_t>(T[0]) + 32);
    t.b(0x63, 5);
    t.h(0x72, 32);
    t.h(0x74, 7);
    // With the fallbacks, speed base and range are both 0, so the particle gets no velocity, and
    // its pitch stays at -20 whatever the point's angle.
    fling_particle(rdram, ctx, rp, t, {0, 0, T[3], T[4], T[7], T[8], 4.0f, g1, g0, size_range, size_base});
    // Derived from the size that fling_particle has just written at 0x08, so it cannot move above
    // that call.
    t.f(0x00, read_f32(rdram, t + 0x08) * k(0x14));
    const vaddr p = U32(fn::particle_spawn_simple(rdram, ctx, ptr(t.base), 3u, 255u, 4u, rp.tag, 0u));
    // A spawn can give back 0, and then there is nothing to write to. char_joint_sparkle puts the
    // floor height in this same word of its particles.
    if (p != 0) write_f32(rdram, p + 0x170, -18.0f);
    ctx->r2 = 1;
}

namespace {

// The class-83 block: position, direction, two factors, two palette colours.
void class83_block(uint8_t* rdram, recomp_context* ctx, const Fill& d, const Vec3& p, const Vec3& dir, float f1,
                   float f2) {
    // Fills the first 0x28 bytes, and the callers go on from 0x28. Both colours are requested
    // separately, so they may differ, and each gets a fourth byte of 255.
    d.v3(0x00, p);
    d.v3(0x0C, dir);
    d.f(0x18, f1);
    d.f(0x1C, f2);
    for (uint32_t colour : {0x20u, 0x24u}) {
        fn::random_palette_color(rdram, ctx, 8u, into(d + colour), into(d + colour + 1), into(d + colour + 2));
        d.b(colour + 3, 255);
    }
}

} // namespace

RECOMP_FUNC void ring_cb_class83_pair(uint8_t* rdram, recomp_context* ctx) {
    const RingPoint rp(rdram, ctx);
    const int32_t a = static_cast<int32_t>(rp.angle);
    const auto k = [&](uint32_t offset) { return read_f32(rdram, dd::pair_floats + offset); };
    // The point's outward direction on a tilted ring, formed before it is
    // scaled by 10.
    const float sa = S(rdram, ctx, a);
    // The ring's reference sets the heading of x and z, while the point's angle decides how much
    // of the vector goes sideways and how much goes into y.
    const Vec3 dir{10.0f * (sa * S(rdram, ctx, rp.reference - 64)), -10.0f * S(rdram, ctx, a - 64),
                   10.0f * (sa * S(rdram, ctx, rp.reference))};
    StackFrame frame(rdram, ctx, 0x60);
    const Fill d(rdram, frame.at(0x20), 60);
    // f1 and f2 are drawn in statements of their own because C++ leaves the evaluation order of
    // function arguments open. Drawn inside the call, they could swap their random values.
    const float f1 = draw_unit(rdram, ctx) * k(0x00) + k(0x04);
    const float f2 = draw_unit(rdram, ctx) * k(0x08) + k(0x0C);
    class83_block(rdram, ctx, d, rp.p, dir, f1, f2);
    d.b(0x28, 9);
    // Gives 15 to 30.
    d.h(0x2A, 15 + static_cast<int32_t>(draw_u32(rdram, ctx) & 15));
    d.h(0x2C, 0x1601);
    d.f(0x30, draw_unit(rdram, ctx) * k(0x10) + k(0x14));
    d.b(0x34, 255);
    d.h(0x36, 10);
    d.h(0x38, 25);
    // One block serves both creation calls, so the effect and the streak share position,
    // direction, colours and timing values. Only the first call is given the ring's tag.
    fn::class83_effect_create(rdram, ctx, ptr(d.base), 1u, 0u, rp.tag, 1u);
    fn::streak_effect_create_simple(rdram, ctx, ptr(d.base), 1u, 0u);
    ctx->r2 = 1;
}

RECOMP_FUNC void ring_cb_class83_spark(uint8_t* rdram, recomp_context* ctx) {
    const RingPoint rp(rdram, ctx);
    const int32_t a = static_cast<int32_t>(rp.angle);
    const float s = S(rdram, ctx, a - 64), c = S(rdram, ctx, a);
    // p runs from -30 to -10. It alone sets the y part of the direction, while the point's angle
    // sets the heading of x and z; in ring_cb_class83_pair that heading comes from the ring's
    // reference.
    const int32_t p = static_cast<int32_t>(draw_u32(rdram, ctx) % 21) - 30;
    const float sp = S(rdram, ctx, p - 64), cp = S(rdram, ctx, p);
    const auto G = [&](uint32_t i) { return read_f32(rdram, dd::class83_spark_floats + 4 * i); };
    StackFrame frame(rdram, ctx, 0x60);
    const Fill d(rdram, frame.at(0x20), 60);
    const float f1 = draw_unit(rdram, ctx) * G(0) + G(1);
    const float f2 = draw_unit(rdram, ctx) * G(2) + G(3);
    class83_block(rdram, ctx, d, rp.p, {10.0f * cp * s, -10.0f * sp, 10.0f * cp * c}, f1, f2);
    d.b(0x28, 9);
    // Gives 18 to 24, a narrower spread than the 15 to 30 of ring_cb_class83_pair.
    d.h(0x2A, 18 + static_cast<int32_t>(draw_u32(rdram, ctx) % 7));
    d.f(0x30, draw_unit(rdram, ctx) * G(4) + G(5));
    d.h(0x2C, 0x1601);
    d.b(0x34, 255);
    d.h(0x36, 8);
    d.h(0x38, 31);
    fn::class83_effect_create(rdram, ctx, ptr(d.base), 1u, 0u, rp.tag, 1u);
    ctx->r2 = 1;
}

namespace {

// The glow colours shared by the puffs and sparks of templated effects.
void glow_colours(const Fill& t) { t.bytes(0x14, {64, 11, 106, 255, 176, 160, 42}); }

uint32_t odd_bits(uint8_t* rdram, recomp_context* ctx, uint32_t flags) {
    // Each bit has its own draw, so the two are set independently. From 0xCE05 the result is
    // 0xCE05, 0xCE45, 0xCE85 or 0xCEC5.
    if (draw_u32(rdram, ctx) & 1) flags |= 0x40;
    if (draw_u32(rdram, ctx) & 1) flags |= 0x80;
    return flags;
}

} // namespace

RECOMP_FUNC void ring_cb_glow_puff(uint8_t* rdram, recomp_context* ctx) {
    const RingPoint rp(rdram, ctx);
    const auto k = [&](uint32_t offset) { return read_f32(rdram, dd::glow_payload + offset); };
    StackFrame frame(rdram, ctx, 0xA0);
    const Fill t(rdram, frame.at(0x20), effect_template::size);
    t.w(0x00, 0x00200005);
    t.h(0x08, 0xE03);
    // Gives 25 to 40; the byte at 0x1B below gets 60 to 130.
    t.h(0x0A, 25 + static_cast<int32_t>(draw_u32(rdram, ctx) & 15));
    glow_colours(t);
    t.b(0x1B, 60 + static_cast<int32_t>(draw_u32(rdram, ctx) % 71));
    t.bytes(0x1C, {255, 41});
    t.h(0x1E, 28);
    t.h(0x20, 9);
    t.h(0x22, 25);
    t.copy(0x24, dd::glow_payload + 0x14);
    // One draw scales both words, so the puff keeps equal width and height values.
    const float s = (draw_unit(rdram, ctx) * k(0x04) + k(0x08)) * k(0x0C);
    t.f(0x28, s);
    t.f(0x2C, s);
    t.v3(0x30, rp.p);
    const float v = (draw_unit(rdram, ctx) * 154.0f + 205.0f) * k(0x10);
    // Only the words at 0x48 and 0x50 are written here. The word between them, 0x4C, is left as it
    // was, so the draw affects the horizontal motion alone.
    fn::polar_to_xz(rdram, ctx, rp.angle & 0xFF, v, into(t + 0x48), into(t + 0x50));
    t.w(0x58, odd_bits(rdram, ctx, 0xCE05));
    t.bytes(0x60, {3, 3, 10, 255, 255, 0});
    const vaddr e = U32(fn::effect_from_template_std(rdram, ctx, ptr(t.base), 1u, 4u, rp.tag, 1u));
    // The first word of glow_payload is copied bit for bit, while k reads the words behind it as
    // floats. The copy needs the created effect, so it is skipped when creation gives back 0.
    if (e != 0) write_u32(rdram, e + 0xA8, read_u32(rdram, dd::glow_payload));
    ctx->r2 = 1;
}

RECOMP_FUNC void ring_cb_templated_spark(uint8_t* rdram, recomp_context* ctx) {
    const RingPoint rp(rdram, ctx);
    const int32_t a = static_cast<int32_t>(rp.angle);
    const float s = S(rdram, ctx, a - 64), c = S(rdram, ctx, a);
    StackFrame frame(rdram, ctx, 0xA0);
    const Fill t(rdram, frame.at(0x20), effect_template::size);
    t.w(0x00, 0x00200005);
    t.h(0x08, 0x0E03);
    // Gives 70 to 105, so this spark's value at 0x0A is well above the 25 to 40 of
    // ring_cb_glow_puff.
    t.h(0x0A, 70 + static_cast<int32_t>(draw_u32(rdram, ctx) % 36));
    glow_colours(t);
    t.b(0x1B, 90 + static_cast<int32_t>(draw_u32(rdram, ctx) % 52));
    t.bytes(0x1C, {255, 41});
    t.bytes(0x60, {3, 3});
    const float w = draw_unit(rdram, ctx) * 165.0f + 800.0f;
    t.f(0x28, w);
    t.f(0x2C, w);
    t.v3(0x30, rp.p);
    // p runs from -12 to -2. Unlike the puff, the spark gets all three velocity words, with y
    // taken from p and the same kk scaling each part.
    const int32_t p = static_cast<int32_t>(draw_u32(rdram, ctx) % 11) - 12;
    const float kk = draw_unit(rdram, ctx) * 11.0f + 15.0f;
    const float sp = S(rdram, ctx, p - 64), cp = S(rdram, ctx, p);
    t.v3(0x48, {kk * cp * s, -kk * sp, kk * cp * c});
    t.w(0x58, odd_bits(rdram, ctx, 0x0E05));
    t.bytes(0x62, {2, 255});
    t.h(0x1E, 22);
    t.h(0x20, 11);
    t.h(0x22, 1);
    t.copy(0x24, dd::templated_spark_floats);
    const vaddr e = U32(fn::effect_from_template_std(rdram, ctx, ptr(t.base), 0u, 4u, rp.tag, 1u));
    // The payload word sits behind the float copied to 0x24, so templated_spark_floats holds two
    // different things at offsets 0 and 4.
    if (e != 0) write_u32(rdram, e + 0xA8, read_u32(rdram, dd::templated_spark_floats + 4));
    ctx->r2 = 1;
}

// A lit spark thrown up and out along the ring direction; no collision.
RECOMP_FUNC void ring_cb_particle_spark(uint8_t* rdram, recomp_context* ctx) {
    const RingPoint rp(rdram, ctx);
    const int32_t a = static_cast<int32_t>(rp.angle & 0xFFFF);
    const auto k = [&](uint32_t offset) { return read_f32(rdram, dd::spark_floats + offset); };
    StackFrame frame(rdram, ctx, 0xA0);
    const Fill t(rdram, frame.at(0x20), particle_template::size);
    particle_template_base(t);
    t.f(0x00, 1.0f);
    t.copy(0x04, dd::spark_floats);
    t.v3(0x28, rp.p);
    // p runs from -52 to -40, and the speed is 3 plus a draw times 9. Both are drawn before
    // direction is called, which keeps their order fixed.
    const int32_t p = static_cast<int32_t>(draw_u32(rdram, ctx) % 13) - 52;
    const float v = draw_unit(rdram, ctx) * 9.0f + 3.0f;
    t.v3(0x34, direction(rdram, ctx, a, p, v));
    t.f(0x40, draw_unit(rdram, ctx) * 50.0f - 25.0f);
    t.f(0x48, draw_unit(rdram, ctx) * 50.0f - 25.0f);
    t.w(0x50, 0x9E8);
    // Gives 38 to 105.
    t.h(0x54, 38 + static_cast<int32_t>(draw_u32(rdram, ctx) % 68));
    t.h(0x56, 31);
    t.f(0x4C, draw_unit(rdram, ctx) * k(0x04) + k(0x08));
    const float size = draw_unit(rdram, ctx) * k(0x0C) + k(0x10);
    t.f(0x08, size);
    t.f(0x0C, size);
    t.h(0x72, 1);
    t.h(0x74, 255);
    fn::particle_spawn_simple(rdram, ctx, ptr(t.base), 3u, 255u, 0u, rp.tag, 0u);
    ctx->r2 = 1;
}

// One lit streak along the direction the spawner passes as its second word.
RECOMP_FUNC void ring_cb_lit_streak(uint8_t* rdram, recomp_context* ctx) {
    const RingPoint rp(rdram, ctx);
    const auto k = [&](uint32_t offset) { return read_f32(rdram, dd::streak_floats + offset); };
    StackFrame frame(rdram, ctx, 0xA0);
    // The three blocks lie end to end: 0x40 + 28 is 0x5C, 0x5C + 32 is 0x7C, and the last ends at
    // 0x9C inside the 0xA0 frame. Enlarging one means moving those behind it.
    const Fill d(rdram, frame.at(0x40), 28), h(rdram, frame.at(0x5C), 32), render(rdram, frame.at(0x7C), 32);
    write_plain_chunk_render(rdram, render.base);
    const float speed = draw_unit(rdram, ctx) * 127.0f + 85.0f;
    // Draws of 256..265 wrap to the nearly transparent 0..9, as the byte keeps them.
    const uint32_t alpha = 180 + draw_u32(rdram, ctx) % 86;
    // Gives 3 to 6, and life below gives 39 to 69. The draws are taken up front in one sequence;
    // reordering them would hand each value a different random number.
    const uint32_t trail = 3 + (draw_u32(rdram, ctx) & 3);
    const int32_t life = 39 + static_cast<int32_t>(draw_u32(rdram, ctx) % 31);
    const float size = (draw_unit(rdram, ctx) * k(0x04) + k(0x08)) * k(0x0C);
    const float tail = (draw_unit(rdram, ctx) * 356.0f + k(0x10)) * k(0x14);
    d.v3(0x00, rp.p);
    d.h(0x0C, life);
    d.h(0x0E, 1);
    d.w(0x10, 1);
    d.b(0x15, static_cast<int32_t>(trail));
    // word2 is used as an address only if all 12 bytes of a vector lie in RAM. Otherwise the
    // direction is zero and the streak is still created, but without velocity.
    const Vec3 dir = in_ram(rp.word2, 12) ? read_vec3(rdram, rp.word2) : Vec3{0.0f, 0.0f, 0.0f};
    h.f(0x00, size);
    // The direction times the speed, then times the speed factor.
    const float factor = k(0x00);
    h.v3(0x04, {dir.x * speed * factor, dir.y * speed * factor, dir.z * speed * factor});
    h.f(0x10, tail);
    h.f(0x14, rp.p.y);
    h.bytes(0x18, {8, 9, 255, static_cast<int32_t>(alpha & 0xFF)});
    fn::lit_model_chunk_create(rdram, ctx, into(d.base), ptr(h.base), 0u, 1u, 11u, 0u, 0u, 0u, 0u, 0u, 0u,
                               ptr(render.base), nullptr, rp.tag, 1u);
    ctx->r2 = 1;
}

RECOMP_FUNC void ring_cb_lit_chunk(uint8_t* rdram, recomp_context* ctx) {
    const RingPoint rp(rdram, ctx);
    const int32_t a = static_cast<int32_t>(rp.angle);
    const auto k = [&](uint32_t offset) { return read_f32(rdram, dd::sparkle_floats + offset); };
    StackFrame frame(rdram, ctx, 0xA0);
    // Same end-to-end layout as in ring_cb_lit_streak, so the block sizes and frame offsets must
    // change together.
    const Fill d(rdram, frame.at(0x40), 28), h(rdram, frame.at(0x5C), 32), render(rdram, frame.at(0x7C), 32);
    write_plain_chunk_render(rdram, render.base);
    // b runs from -63 to -51. The floats come from offset 0x20 onwards in sparkle_floats, whose
    // first words belong to char_joint_sparkle.
    const int32_t b = static_cast<int32_t>(draw_u32(rdram, ctx) % 13) - 63;
    const float v = draw_unit(rdram, ctx) * k(0x20) + 25.5f;
    d.v3(0x00, rp.p);
    // Gives 5 to 13, and the next line gives 90 to 153.
    d.b(0x15, 5 + static_cast<int32_t>(draw_u32(rdram, ctx) % 9));
    d.h(0x0C, 90 + static_cast<int32_t>(draw_u32(rdram, ctx) & 63));
    d.h(0x0E, 1);
    d.w(0x10, 1);
    h.f(0x00, draw_unit(rdram, ctx) * k(0x24) + k(0x28));
    h.v3(0x04, direction(rdram, ctx, a, b, v));
    h.f(0x10, draw_unit(rdram, ctx) * k(0x2C) + k(0x30));
    h.bytes(0x18, {40, 10, 255, 255});
    fn::lit_model_chunk_create(rdram, ctx, into(d.base), ptr(h.base), 0u, 1u, 5u, 0u, 0u, 0u, 0u, 0u, 0u,
                               ptr(render.base), nullptr, rp.tag, 0u);
    ctx->r2 = 1;
}

// A class-5 template object thrown out from the ring's centre; always tag
// 255 and group 1 (the wrapper's), whatever the spawner's tag.
RECOMP_FUNC void ring_cb_tmpl56_splash(uint8_t* rdram, recomp_context* ctx) {
    const RingPoint rp(rdram, ctx);
    const float f = rp.user;
    const double factor = std::bit_cast<double>(read_u64(rdram, dd::splash_size_double));
    StackFrame frame(rdram, ctx, 0x60);
    const Fill r(rdram, frame.at(0x20), 0x34);
    r.v3(0x00, rp.p);
    // grown is cut from the unrounded value in double precision, not from size. If f were 2.5 and
    // the factor 2, size would be 2 and grown 5, not 4.
    const int32_t size = trunc32(f), grown = static_cast<int32_t>(trunc_w_d(static_cast<double>(f) * factor));
    r.h(0x16, size);
    r.h(0x18, size);
    r.h(0x1A, grown);
    r.h(0x1C, grown);
    // Scaling by ten before the cut keeps tenths: a point 3.25 from the centre gives 32. Height
    // takes no part in the throw.
    r.h(0x1E, trunc32((rp.p.x - rp.centre.x) * 10.0f));
    r.h(0x20, trunc32((rp.p.z - rp.centre.z) * 10.0f));
    r.h(0x22, 150);
    r.h(0x24, 20);
    r.h(0x26, 600);
    // The colours are packed three bytes apart, at 0x28 and 0x2B, with no fourth byte between them
    // as class83_block has, so the pair ends right before 0x2E.
    for (uint32_t colour : {0x28u, 0x2Bu}) {
        fn::random_palette_color(rdram, ctx, 0u, into(r + colour), into(r + colour + 1), into(r + colour + 2));
    }
    r.bytes(0x2E, {255, 255});
    r.b(0x30, 12 + static_cast<int32_t>(draw_u32(rdram, ctx) & 15));
    r.b(0x31, 1);
    fn::object_create_tmpl56_wrap(rdram, ctx, ptr(r.base), 1u);
    ctx->r2 = 1;
}

RECOMP_FUNC void ring_cb_chunk_ring(uint8_t* rdram, recomp_context* ctx) {
    const RingPoint rp(rdram, ctx);
    // Shifts the point along z by 15 minus a draw times 30: a draw of 0.5 leaves it in place, and
    // 0 moves it by 15.
    const float z = rp.p.z + 15.0f - draw_unit(rdram, ctx) * 30.0f;
    StackFrame frame(rdram, ctx, 0xB0);
    const Fill r(rdram, frame.at(0x20), 136);
    r.v3(0x00, {rp.p.x, rp.p.y, z});
    r.f(0x0C, 22.0f);
    r.f(0x10, 44.0f);
    r.f(0x1C, 200.0f);
    r.f(0x20, 150.0f);
    // The yaw comes from the shifted world z and not from the point's angle, so bursts at
    // different z are turned differently.
    const int16_t yaw = static_cast<int16_t>(trunc32(z * read_f32(rdram, dd::chunk_ring_yaw)) - 64);
    const int16_t halves[] = {1, 0, yaw, 9, 0, 0, 3, 3, 40, 21};
    // Ten halfwords fill 0x24 to 0x37, right up to the bytes at 0x38. An added entry would run
    // into them.
    for (uint32_t i = 0; i < 10; i++) r.h(0x24 + 2 * i, halves[i]);
    r.bytes(0x38, {11, 1, 40});
    r.words(0x3C, {1, 4, 0, 0, 0, 0});
    r.bytes(0x54, {255, 255, 0});
    r.w(0x58, 3);
    r.w(0x5C, 255);
    shaded_chunk_block(r, 0x60);
    r.h(0x80, 12);
    r.h(0x82, 21);
    // The callback starts a ring burst itself, so each point of the outer ring becomes the origin
    // of another one.
    fn::ring_burst_sin(rdram, ctx, ptr(r.base), rp.tag, 1u);
    ctx->r2 = 1;
}

RECOMP_FUNC void ring_cb_directed_burst(uint8_t* rdram, recomp_context* ctx) {
    const RingPoint rp(rdram, ctx);
    StackFrame frame(rdram, ctx, 0x70);
    // The angle block ends at 0x20, exactly where d begins, so it has no room to grow. This
    // callback makes no draws of its own, so its points differ only in position and tag.
    const Fill angles(rdram, frame.at(0x18), 8);
    angles.h(0, 107);
    angles.h(2, 70);
    angles.h(4, -31);
    angles.h(6, 46);
    const Fill d(rdram, frame.at(0x20), 0x40);
    d.v3(0x00, rp.p);
    d.h(0x0C, 6);
    d.h(0x0E, 5);
    d.f(0x10, 30.0f);
    d.f(0x14, 35.0f);
    d.h(0x18, 100);
    d.h(0x1A, 0);
    // The three copied words follow the yaw factor that ring_cb_chunk_ring reads at
    // chunk_ring_yaw, so a change to that table's layout affects both callbacks.
    d.copy(0x1C, dd::chunk_ring_yaw + 4);
    d.copy(0x20, dd::chunk_ring_yaw + 8);
    d.b(0x24, 155);
    d.b(0x25, 100);
    d.copy(0x28, dd::chunk_ring_yaw + 12);
    d.f(0x2C, 0.0f);
    d.b(0x30, 1);
    d.b(0x31, 6);
    d.f(0x34, 0.0f);
    d.b(0x38, 1);
    d.f(0x3C, 0.0f);
    fn::effect_burst_directed(rdram, ctx, ptr(angles.base), ptr(d.base), ptr(0u), rp.tag, 1u);
    ctx->r2 = 1;
}

// A ring of 16 kind-0 spawns at the joint's foot, a flat lit ground effect
// and 5 to 12 rising particles; variants other than 0 and 1 name no joint.
RECOMP_FUNC void char_joint_sparkle(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t variant = U32(ctx->r5);
    // Leaves before anything is spawned when there is no character, no joint data or an unknown
    // variant.
    if (c == 0 || load(rdram, c, ch::joints) == 0 || variant > 1) return;
    // The mean of the two scales sizes the whole effect: scales of 1 and 2 give s = 1.5 and a ring
    // radius of 120.
    const float s = (load(rdram, c, ch::scale_h) + load(rdram, c, ch::scale_v)) * 0.5f;
    const auto k = [&](uint32_t offset) { return read_f32(rdram, dd::sparkle_floats + offset); };
    StackFrame frame(rdram, ctx, 0xC0);
    const vaddr joint = frame.at(0xB0);
    fn::joint_translation(rdram, ctx, ptr(load(rdram, c, ch::joints)), variant == 0 ? 13u : 17u, into(joint));
    const Vec3 p = read_vec3(rdram, joint);
    // Only x and z come from the joint. The height is the character's floor, which keeps the ring
    // on the ground when the foot is lifted.
    const float r = s * 80.0f, h = load(rdram, c, ch::floor);
    fn::ring_step_spawn_callback(rdram, ctx, p.x, h, p.z, r, 0u, 16u, 16u, 0u, 0u, r * 4.0f, 0u, 255u);
    const float ground = static_cast<float>(trunc32(h)) + 2.0f;
    fn::effect_class4_create(rdram, ctx, 0xFFFFFFFFu, static_cast<uint32_t>(trunc32(p.x)),
                             static_cast<uint32_t>(trunc32(ground)), static_cast<uint32_t>(trunc32(p.z)), 11u, 19u, 0u,
                             255u, 0u);
    // The template is filled once and reused for each particle. The loop rewrites just the fields
    // that vary, so the rest must be set before it.
    const Fill t(rdram, frame.at(0x30), particle_template::size);
    particle_template_base(t);
    t.copy(0x04, dd::sparkle_floats);
    t.copy(0x4C, dd::sparkle_floats + 4);
    t.w(0x50, 0x29E8);
    t.h(0x56, 5);
    t.b(0x6A, 1);
    t.w(0x6C, c);
    t.b(0x70, load(rdram, c, ch::id));
    t.h(0x72, 16);
    t.h(0x74, 15);
    const uint32_t n = (draw_u32(rdram, ctx) & 7) + 5;
    for (uint32_t i = 0; i < n; i++) {
        const int32_t a = static_cast<int32_t>(draw_u32(rdram, ctx) & 0xFF);
        // Speed grows with the character's scale, as the radius does, so larger characters get the
        // same shape at a larger size.
        const float v = (draw_unit(rdram, ctx) * k(0x0C) + k(0x08)) * 18.0f * s;
        t.h(0x54, static_cast<int32_t>(draw_u32(rdram, ctx) & 31) + 15);
        const float sa = S(rdram, ctx, a - 64), ca = S(rdram, ctx, a);
        // The particle starts on the ring itself, 2 above the floor, and flies outward as fast as
        // it rises.
        t.v3(0x28, {p.x + r * sa, h + 2.0f, p.z + r * ca});
        t.v3(0x34, {v * sa, v, v * ca});
        const float z = (draw_unit(rdram, ctx) * k(0x0C) + k(0x08)) * s * k(0x10);
        t.f(0x00, z);
        t.f(0x08, z);
        t.f(0x0C, z);
        for (uint32_t k3 = 0; k3 < 3; k3++) t.f(0x10 + 4 * k3, draw_unit(rdram, ctx) * 360.0f);
        t.f(0x40, 25.0f - draw_unit(rdram, ctx) * 50.0f);
        t.f(0x44, 25.0f - draw_unit(rdram, ctx) * 50.0f);
        const vaddr particle =
            U32(fn::particle_spawn_simple(rdram, ctx, ptr(t.base), 3u, 255u, 4u, 255u, 0u));
        // Stores the floor height in the particle, if one was created.
        if (particle != 0) write_f32(rdram, particle + 0x170, h);
    }
}

// The camera shakes and a large tilted ring of kind-8 spawns stands across
// the character's facing at one joint, with a rumble and a light flash.
RECOMP_FUNC void char_joint_ring_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF;
    if (c == 0 || load(rdram, c, ch::joints) == 0) return;
    const vaddr camera = read_u32(rdram, dd::camera_records) +
                         read_u32(rdram, dd::shake_camera_index) * camera_record::size;
    fn::camera_shake_start(rdram, ctx, ptr(camera), 6u, 1u);
    // The shift reduces the facing to 256 steps per turn, and 64 adds a quarter turn so the ring
    // stands across it. A facing of 0x4000 gives 64 + 64 = 128.
    const int32_t tilt = (load(rdram, c, ch::facing) >> 8) + 64;
    StackFrame frame(rdram, ctx, 0x70);
    // This slot stays in use until the light flash at the end, so the rumble block is kept apart
    // from it, at 0x40 to 0x47.
    const vaddr p = frame.at(0x50);
    fn::joint_point_to_world(rdram, ctx, ptr(dd::joint_ring_offset), into(p), ptr(load(rdram, c, ch::joints) + 0x640));
    const Vec3 at = read_vec3(rdram, p);
    // Gives 40 to 70 spawns.
    const uint32_t count = draw_u32(rdram, ctx) % 31 + 40;
    fn::arc_spawn_callback(rdram, ctx, at.x, at.y, at.z, 10.0f, static_cast<uint32_t>(tilt), 0u, 255u, count, 8u, 0u,
                           0.0f, 0u, tag);
    const Fill rumble(rdram, frame.at(0x40), 8);
    rumble.b(0x00, 1);  // timed: it stops when its duration runs out
    // Gives a duration of 12 to 27; the next byte gets 5 to 8.
    rumble.h(0x02, static_cast<int32_t>(draw_u32(rdram, ctx) & 15) + 12);
    rumble.b(0x04, static_cast<int32_t>(draw_u32(rdram, ctx) & 3) + 5);
    rumble.b(0x05, 1);
    rumble.b(0x06, 0xFF);
    fn::rumble_start(rdram, ctx, ptr(rumble.base), 0u, tag, 0u);
    fn::light_flash_random(rdram, ctx, ptr(p), tag, 0u);
}

// Table entries of the lit chunks, the type-33 pose and no-ops.
RECOMP_FUNC void lit_chunk_fade_cap_x8(uint8_t* rdram, recomp_context* ctx) {
    const vaddr chunk = U32(ctx->r4), tail = read_u32(rdram, chunk + 0x98);
    const int32_t v = int32_t{read_s16(rdram, chunk + 0x1C)} * 8;
    // Only ever lowers the byte. A counter of 20 gives 160, which cuts 200 to 160 but leaves 100
    // alone; from 32 upwards the product exceeds 255 and changes nothing.
    if (v < read_u8(rdram, tail + 0x1B)) write_u8(rdram, tail + 0x1B, static_cast<uint8_t>(v));
    ctx->r2 = 1;
}

namespace {
void fade_by_life(uint8_t* rdram, recomp_context* ctx) {
    const vaddr chunk = U32(ctx->r4), tail = read_u32(rdram, chunk + 0x98);
    // Unlike lit_chunk_fade_cap_x8 this overwrites the byte, so it can also raise it. Counters of
    // 32 and more hold it at 255, and 20 gives 160.
    const int32_t v = int32_t{read_s16(rdram, chunk + 0x1C)} * 8;
    write_u8(rdram, tail + 0x1B, static_cast<uint8_t>(v > 255 ? 255 : v));
    ctx->r2 = 1;
}
} // namespace

RECOMP_FUNC void lit_chunk_fade_by_life(uint8_t* rdram, recomp_context* ctx) { fade_by_life(rdram, ctx); }
RECOMP_FUNC void lit_chunk_fade_by_life_b(uint8_t* rdram, recomp_context* ctx) { fade_by_life(rdram, ctx); }

RECOMP_FUNC void type33_pose_entries(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4);
    const vaddr c = character_of_slot(U32(ctx->r5) & 0xFF);
    // Writes two pairs of halfwords, each a fixed number followed by the low 16 bits of a
    // character word, with 0x2E8 used before 0x2E4.
    write_u16(rdram, out, 104);
    write_u16(rdram, out + 2, static_cast<uint16_t>(read_u32(rdram, c + 0x2E8)));
    write_u16(rdram, out + 4, 14);
    write_u16(rdram, out + 6, static_cast<uint16_t>(read_u32(rdram, c + 0x2E4)));
    // Returns the address just past the 8 bytes written, so a caller can append its next entries
    // there.
    ctx->r2 = reg_of(out + 8);
}

// Leaves memory and registers untouched, r2 included, so it sets no return value.
RECOMP_FUNC void empty_table_entry(uint8_t*, recomp_context*) {}

// Neither word is read.
// contract: 2 words -> v0
RECOMP_FUNC void handler_return_7(uint8_t*, recomp_context* ctx) { ctx->r2 = 7; }

} // namespace game

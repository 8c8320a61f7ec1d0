/*
 * Breaks a character of type 32 into particles and debris: a full burst, a fast-falling burst, a
 * single chip or a single shed particle. Each entry point takes the character's address in r4,
 * tests the record, opens a stack frame, builds a particle template at frame offset 0x40 and
 * rewrites its varying fields before a spawn. Random draws run in statement order, so moving a
 * line that draws changes what later lines get. The two death bursts also throw debris chunks,
 * then refill the same template for larger pieces.
 */
#include "game/audio/positioned_sounds.h"
#include "game/effects/particles.h"
#include "game/modes/sprite_objects.h"
#include "game/debris_effects/debris.h"
#include "burst_records.h"

namespace game {

namespace {

using namespace block1_bursts;
namespace dd = death_effect_data;

float k_at(uint8_t* rdram, vaddr at) { return read_f32(rdram, at); }

// Shards: lit, falling and fading particles with floor handler 2.
void shard_template(const Fill& t, vaddr squash, float gravity, int16_t life) {
    // The base goes in first so that the writes below override it.
    particle_template_base(t);
    // squash is an address in game memory, not a value: the template field is copied from the
    // table.
    t.copy(0x04, squash);
    t.f(0x4C, gravity);
    t.w(0x50, 0x29E9);
    // The life may be a placeholder: type_death_shatter_b passes 0 and writes 0x54 again for each
    // shard before spawning it.
    t.h(0x54, life);
    t.h(0x56, 1);
    t.b(0x63, 2);
    t.h(0x72, 32);
    t.h(0x74, 7);
}

// Offset 0 holds the mean of the two sizes, so the three fields must be set together: sizes 4 and
// 6 give 5.
void set_sizes(const Fill& t, float a, float b) {
    t.f(0x08, a);
    t.f(0x0C, b);
    t.f(0x00, (a + b) * 0.5f);
}

void draw_rotation(uint8_t* rdram, recomp_context* ctx, const Fill& t) {
    for (uint32_t i = 0; i < 3; i++) t.f(0x10 + 4 * i, draw_unit(rdram, ctx) * 360.0f);
}

// Returns 0 when the spawn is refused. The shard loops of type_death_shatter_b and
// type_shatter_chip stop on that; the other callers drop the result.
vaddr spawn(uint8_t* rdram, recomp_context* ctx, const Fill& t) {
    return U32(fn::particle_spawn_simple(rdram, ctx, ptr(t.base), 3u, 255u, 0u, 255u, 0u));
}

// The two larger pieces' template fields: the character's own rotation,
// no floor test, a short life.
void piece_fields(uint8_t* rdram, recomp_context* ctx, const Fill& t, vaddr c) {
    // Together with the copies to 0x04 and 0x4C that both callers make first, this replaces every
    // field that shard_template, set_sizes and draw_rotation wrote, so a template used for shards
    // can be reused. The life is drawn once per call, 16 to 31, and a pair of pieces therefore
    // shares it.
    t.h(0x56, 0);
    t.h(0x54, static_cast<int32_t>(draw_u32(rdram, ctx) & 15) + 16);
    t.f(0x10, load(rdram, c, ch::rot_x));
    t.f(0x14, load(rdram, c, ch::rot_y));
    t.f(0x18, load(rdram, c, ch::rot_z));
    t.w(0x50, 0x39E8);
    t.v3(0x28, char_position(rdram, c));
    const float sh = load(rdram, c, ch::scale_h);
    // Offset 0 is not the mean that set_sizes would store: with a scale of 1 it is 20, against 2
    // and 2 for the sizes.
    t.f(0x00, sh * 20.0f);
    t.f(0x08, 2.0f * sh);
    t.f(0x0C, 2.0f * sh);
    t.b(0x63, 0);
    t.h(0x72, 16);
    t.h(0x74, 15);
}

// (position, velocity, scale, model, sp: the fourteen words).
void debris_chunk(uint8_t* rdram, recomp_context* ctx, const StackFrame& frame, const Vec3& p, const Vec3& v,
                  float scale, uint32_t model, uint32_t shade, float size, uint32_t history) {
    // The vectors end at 0x124, so a caller's frame must reach at least that far; both callers
    // open 0x130. They sit far above 0x40, where the callers keep the template they still need
    // after the chunks.
    const vaddr pos = frame.at(0x10C), vel = frame.at(0x118);
    write_vec3(rdram, pos, p);
    write_vec3(rdram, vel, v);
    fn::debris_chunk_spawn(rdram, ctx, ptr(pos), ptr(vel), scale, model, shade, size, history, 0u, 1.0f, 1.0f, 1u, 1u, nullptr,
                           16u, 15u, 0u, 255u, 0u);
}

// 1 for another type; 0 when the record is empty or of type 32.
bool shatters(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    // The type is tested before the record word, so a record of another type leaves 1 in r2 even
    // when its word is 0.
    if (load(rdram, c, ch::type) != 32) {
        ctx->r2 = 1;
        return false;
    }
    return load(rdram, c, ch::word) != 0;
}

} // namespace

// Runs in a fixed sequence: one sprite quad at the floor, 6 to 9 shards, 10 to 13 debris chunks,
// two larger pieces and one sound. Both counts are drawn before anything is spawned.
RECOMP_FUNC void type_death_shatter(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (!shatters(rdram, ctx, c)) return;
    const float rad = load(rdram, c, ch::radius), hgt = load(rdram, c, ch::height);
    const Vec3 P = char_position(rdram, c);
    const uint32_t shards = (draw_u32(rdram, ctx) & 3) + 6, chunks = (draw_u32(rdram, ctx) & 3) + 10;
    const int32_t yb = yaw_byte(rdram, c);
    const float spd = load(rdram, c, ch::speed);
    // Half of the character's speed, split over x and z by its yaw. It is added to the shards,
    // chunks and pieces alike, so the whole burst drifts the way the character was moving.
    const float fx = spd * S(rdram, ctx, yb) * 0.5f, fz = spd * S(rdram, ctx, yb + 64) * 0.5f;
    StackFrame frame(rdram, ctx, 0x130);
    {
        // The quad record and the particle template occupy the same frame offset, 0x40, so the
        // quad must be created before the template is filled.
        const Fill q(rdram, frame.at(0x40), 168);
        // The surface is looked up just for a character with joints; without them the value is
        // 255.
        const uint32_t callback =
            load(rdram, c, ch::joints) != 0 ? surface_brightness(load(rdram, c, ch::surface)) : 255u;
        const float fl = load(rdram, c, ch::floor);
        q.w(0x80, callback);
        q.h(0x8A, 0x80);
        q.h(0x8C, trunc16(P.x));
        // The floor goes in twice, here raised by 60 and below as it is, and both are cut to
        // 16-bit integers: a floor of 100.7 stores 160 and 100.
        q.h(0x8E, trunc16(fl + 60.0f));
        q.h(0x90, trunc16(P.z));
        q.h(0x92, trunc16(rad));
        q.h(0x94, trunc16(hgt));
        q.h(0x96, trunc16(fl));
        q.h(0x98, 0x34);
        q.b(0xA0, 46);
        q.b(0xA2, -1);
        fn::sprite_quad_init(rdram, ctx, into(q.base), 255u, 255u, 255u, 255u);
        fn::sprite_object_create(rdram, ctx, ptr(q.base), 255u, 0u);
    }
    const Fill t(rdram, frame.at(0x40), particle_template::size);
    shard_template(t, dd::shatter_floats, -1.5f, 120);
    const float k = k_at(rdram, dd::shatter_floats + 4);
    for (uint32_t i = 0; i < shards; i++) {
        const int32_t a = static_cast<int32_t>(draw_u32(rdram, ctx) & 0xFF);
        const float r = draw_unit(rdram, ctx) * rad;
        // The offset from the centre and the throw use separate angles, a and b, so a shard need
        // not fly straight outward from where it starts.
        const float ox = S(rdram, ctx, a) * r, oz = -S(rdram, ctx, a - 64) * r;
        const int32_t b = static_cast<int32_t>(draw_u32(rdram, ctx) & 0xFF);
        const float s = draw_unit(rdram, ctx) * 4.0f + 2.0f;
        const float dvx = S(rdram, ctx, b - 64) * s, dvz = S(rdram, ctx, b) * s;
        // Each size runs from k to 2k, since the same table float is both the span and the
        // minimum.
        const float A = draw_unit(rdram, ctx) * k + k;
        const float B = draw_unit(rdram, ctx) * k + k;
        set_sizes(t, A, B);
        draw_rotation(rdram, ctx, t);
        // The start height covers the character's height, shifted up by 5: for a height of 40, a
        // draw of 0.5 starts the shard 25 above the character's position.
        const float y = draw_unit(rdram, ctx) * hgt + P.y + 5.0f;
        t.v3(0x28, {P.x + ox, y, P.z + oz});
        t.v3(0x34, {fx + dvx, draw_unit(rdram, ctx) * 7.0f + 13.0f, fz + dvz});
        // A draw of 0 gives 25, 0.5 gives 0 and values near 1 approach -25, so both signs occur.
        t.f(0x40, 25.0f - draw_unit(rdram, ctx) * 50.0f);
        t.f(0x44, 25.0f - draw_unit(rdram, ctx) * 50.0f);
        // The result is ignored, so a refused shard does not end the loop and the remaining ones
        // still take their draws.
        spawn(rdram, ctx, t);
    }
    const float size_k = k_at(rdram, dd::shatter_floats + 8);
    for (uint32_t i = 0; i < chunks; i++) {
        const float r = draw_unit(rdram, ctx) * rad;
        const float s = draw_unit(rdram, ctx) * 7.0f + 7.0f;
        const int32_t a = static_cast<int32_t>(draw_u32(rdram, ctx) & 0xFF);
        const float y = draw_unit(rdram, ctx) * hgt + P.y + 5.0f;
        // One angle serves both the offset and the velocity of a chunk, unlike the shards with
        // their two.
        const Vec3 p{P.x + S(rdram, ctx, a) * r, y, P.z - S(rdram, ctx, a - 64) * r};
        const float vy = draw_unit(rdram, ctx) * 9.0f + 15.0f;
        const Vec3 v{S(rdram, ctx, a - 64) * s + fx, vy, S(rdram, ctx, a) * s + fz};
        // These draws go into locals because C++ leaves the evaluation order of function arguments
        // open; drawn inside the call, their order could differ between compilers.
        const uint32_t q = draw_u32(rdram, ctx), pp = draw_u32(rdram, ctx);
        const float u = draw_unit(rdram, ctx);
        const uint32_t tt = draw_u32(rdram, ctx);
        // The masks bound the arguments: model 25 to 32, shade 128 to 255, history 2 to 5. The
        // size grows with the radius from a minimum of 13.
        debris_chunk(rdram, ctx, frame, p, v, 1.6f, (q & 7) + 25, (pp & 0x7F) + 128, u * size_k * rad + 13.0f,
                     (tt & 3) + 2);
    }
    // Turns the shard template into the piece template; these two fields are the ones piece_fields
    // leaves to its caller.
    t.copy(0x04, dd::shatter_floats + 0x0C);
    t.copy(0x4C, dd::shatter_floats + 0x10);
    piece_fields(rdram, ctx, t, c);
    const float sv = load(rdram, c, ch::scale_v);
    for (int i = 0; i < 2; i++) {
        const float v = draw_unit(rdram, ctx) * 30.0f * sv + 10.0f;
        const int32_t a = static_cast<int32_t>(draw_u32(rdram, ctx) & 0x7F);
        // The second angle runs from -32 to -63 and is never zero or positive, whereas
        // type_death_shatter_b lets it take either sign.
        const int32_t b = -32 - static_cast<int32_t>(draw_u32(rdram, ctx) & 0x1F);
        const Vec3 d = direction(rdram, ctx, a, b, v);
        t.v3(0x34, {d.x + fx, d.y, d.z + fz});
        t.f(0x40, 30.0f - draw_unit(rdram, ctx) * 60.0f);
        t.f(0x44, 30.0f - draw_unit(rdram, ctx) * 60.0f);
        spawn(rdram, ctx, t);
    }
    // Played once for the whole burst, at the character's position cut to whole units.
    fn::sound_play_3d(rdram, ctx, 170u, 26000u, 0u, 0u, 0u, static_cast<uint32_t>(trunc32(P.x)),
                      static_cast<uint32_t>(trunc32(P.y)), static_cast<uint32_t>(trunc32(P.z)), 200u, 2000u);
}

// The fast-falling form: shards inherit the fall and stop at the first
// refusal; fewer chunks, a chance of two pieces, no quad and no sound.
RECOMP_FUNC void type_death_shatter_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (!shatters(rdram, ctx, c)) return;
    const float rad = load(rdram, c, ch::radius);
    const Vec3 P = char_position(rdram, c);
    const float vy0 = load(rdram, c, ch::speed_y);
    // The routines share one float table by offset: type_death_shatter uses 0x00 to 0x10, this one
    // 0x14 to 0x38 and type_shatter_chip 0x3C to 0x4C. Changing an entry therefore affects one
    // routine.
    const auto k = [&](uint32_t offset) { return k_at(rdram, dd::shatter_floats + offset); };
    const uint32_t shards = (draw_u32(rdram, ctx) & 3) + 6;
    StackFrame frame(rdram, ctx, 0x130);
    const Fill t(rdram, frame.at(0x40), particle_template::size);
    shard_template(t, dd::shatter_floats + 0x14, -1.5f, 0);
    for (uint32_t i = 0; i < shards; i++) {
        const int32_t a = static_cast<int32_t>(draw_u32(rdram, ctx) & 0xFF);
        const float r = draw_unit(rdram, ctx) * rad;
        const float ox = S(rdram, ctx, a) * r, oz = -S(rdram, ctx, a - 64) * r;
        const int32_t b = static_cast<int32_t>(draw_u32(rdram, ctx) & 0xFF);
        const float s = draw_unit(rdram, ctx) * 4.0f + 4.0f;
        t.v3(0x28, {P.x + ox, P.y, P.z + oz});
        // The vertical speed has no random part: all shards get the same fraction of the
        // character's own, while the sideways throw varies from 4 to 8.
        t.v3(0x34, {S(rdram, ctx, b - 64) * s, vy0 * k(0x18), S(rdram, ctx, b) * s});
        const float A = draw_unit(rdram, ctx) * k(0x1C) + k(0x20);
        const float B = draw_unit(rdram, ctx) * k(0x24) + k(0x28);
        set_sizes(t, A, B);
        draw_rotation(rdram, ctx, t);
        t.f(0x40, 25.0f - draw_unit(rdram, ctx) * 50.0f);
        t.f(0x44, 25.0f - draw_unit(rdram, ctx) * 50.0f);
        // Replaces the life of 0 given to shard_template with 100 to 163, drawn anew for each
        // shard.
        t.h(0x54, static_cast<int32_t>(draw_u32(rdram, ctx) & 0x3F) + 100);
        // This leaves just the shard loop; the chunks and pieces below are still tried.
        if (spawn(rdram, ctx, t) == 0) break;
    }
    const uint32_t chunks = (draw_u32(rdram, ctx) & 3) + 2;
    for (uint32_t i = 0; i < chunks; i++) {
        const float s = draw_unit(rdram, ctx) * 7.0f + 7.0f;
        const int32_t a = static_cast<int32_t>(draw_u32(rdram, ctx) & 0xFF);
        // Chunks start on the character's axis, up to 5 above its position, and with no vertical
        // speed, so unlike the shards they do not inherit the fall.
        const Vec3 p{P.x, draw_unit(rdram, ctx) * 5.0f + P.y, P.z};
        const Vec3 v{S(rdram, ctx, a - 64) * s, 0.0f, S(rdram, ctx, a) * s};
        const uint32_t q = draw_u32(rdram, ctx), pp = draw_u32(rdram, ctx);
        const float u = draw_unit(rdram, ctx);
        const uint32_t tt = draw_u32(rdram, ctx);
        debris_chunk(rdram, ctx, frame, p, v, k(0x30), (q & 7) + 25, (pp & 0x7F) + 128, u * k(0x2C) * rad + 5.0f,
                     (tt & 1) + 2);
    }
    // The sum of two random bits gives 0, 1 or 2 pieces: bits 1 and 0 give one, 1 and 1 give two.
    const uint32_t first = draw_u32(rdram, ctx) & 1;
    const uint32_t pieces = (draw_u32(rdram, ctx) & 1) + first;
    // Leaving before piece_fields also skips its life draw.
    if (pieces == 0) return;
    t.copy(0x04, dd::shatter_floats + 0x34);
    t.copy(0x4C, dd::shatter_floats + 0x38);
    piece_fields(rdram, ctx, t, c);
    for (uint32_t i = 0; i < pieces; i++) {
        const float v = draw_unit(rdram, ctx) * 5.0f + 8.0f;
        const int32_t a = static_cast<int32_t>(draw_u32(rdram, ctx) & 0x7F);
        // Runs from 32 down to -31, so pieces can be thrown to either side of zero.
        const int32_t b = 32 - static_cast<int32_t>(draw_u32(rdram, ctx) & 0x3F);
        t.v3(0x34, direction(rdram, ctx, a, b, v));
        t.f(0x40, 30.0f - draw_unit(rdram, ctx) * 60.0f);
        t.f(0x44, 30.0f - draw_unit(rdram, ctx) * 60.0f);
        spawn(rdram, ctx, t);
    }
}

// At most one shard, thrown along or against the facing.
RECOMP_FUNC void type_shatter_chip(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (!shatters(rdram, ctx, c)) return;
    const float rad = load(rdram, c, ch::radius), hgt = load(rdram, c, ch::height);
    const Vec3 P = char_position(rdram, c);
    const int32_t yb = yaw_byte(rdram, c);
    const auto k = [&](uint32_t offset) { return k_at(rdram, dd::shatter_floats + offset); };
    // Half of the calls, going by this bit, spawn nothing, though the template is still filled.
    const uint32_t n = draw_u32(rdram, ctx) & 1;
    StackFrame frame(rdram, ctx, 0xC0);
    const Fill t(rdram, frame.at(0x40), particle_template::size);
    shard_template(t, dd::shatter_floats + 0x3C, -1.0f, 150);
    for (uint32_t i = 0; i < n; i++) {
        const int32_t a = static_cast<int32_t>(draw_u32(rdram, ctx) & 0xFF);
        const float r = draw_unit(rdram, ctx) * rad;
        const float ox = S(rdram, ctx, a) * r, oz = -S(rdram, ctx, a - 64) * r;
        const float A = draw_unit(rdram, ctx) * k(0x40) + k(0x44);
        const float B = draw_unit(rdram, ctx) * k(0x48) + k(0x4C);
        set_sizes(t, A, B);
        const bool ahead = (draw_u32(rdram, ctx) & 1) != 0;
        // The heading stays within -7 to +8 steps of the yaw, and half of the draws turn it by
        // 128. With a yaw of 64 it is 57 to 72, or -71 to -56 after the turn.
        int32_t h = yb + 8 - static_cast<int32_t>(draw_u32(rdram, ctx) & 15);
        if (!ahead) h -= 128;
        const float s = draw_unit(rdram, ctx) * 5.0f + 3.0f;
        draw_rotation(rdram, ctx, t);
        const float y = draw_unit(rdram, ctx) * hgt + P.y + 4.0f;
        t.v3(0x28, {P.x + ox, y, P.z + oz});
        t.v3(0x34, {S(rdram, ctx, h - 64) * s, draw_unit(rdram, ctx) * 5.0f + 3.0f, S(rdram, ctx, h) * s});
        t.f(0x40, 25.0f - draw_unit(rdram, ctx) * 50.0f);
        t.f(0x44, 25.0f - draw_unit(rdram, ctx) * 50.0f);
        if (spawn(rdram, ctx, t) == 0) break;
    }
}

// One lit particle from inside the collision cylinder, thrown backward and
// up with half the character's speed.
RECOMP_FUNC void char_shed_particle(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // The null test must come first, as the other two read the record. These exits leave r2 alone,
    // while a wrong type below sets it to 1.
    if (c == 0 || load(rdram, c, ch::word) == 0 || load(rdram, c, ch::joints) == 0) return;
    if (load(rdram, c, ch::type) != 32) {
        ctx->r2 = 1;
        return;
    }
    const float rad = load(rdram, c, ch::radius), hgt = load(rdram, c, ch::height);
    const int32_t y = yaw_byte(rdram, c);
    const float vs = load(rdram, c, ch::speed);
    const float hx = 0.5f * vs * S(rdram, ctx, y), hz = 0.5f * vs * S(rdram, ctx, y + 64);
    const auto k = [&](uint32_t offset) { return k_at(rdram, dd::shed_floats + offset); };
    StackFrame frame(rdram, ctx, 0xC0);
    const Fill t(rdram, frame.at(0x40), particle_template::size);
    particle_template_base(t);
    t.f(0x4C, -1.0f);
    t.w(0x50, 0x29E9);
    t.h(0x56, 1);
    t.b(0x63, 2);
    t.b(0x6A, 1);
    // The template carries the character's address and, at 0x70, its id; the shard templates above
    // set neither.
    t.w(0x6C, c);
    t.b(0x70, load(rdram, c, ch::id));
    t.h(0x72, 32);
    t.h(0x74, 7);
    const int32_t a = static_cast<int32_t>(draw_u32(rdram, ctx) & 0xFF);
    const float rr = draw_unit(rdram, ctx) * rad;
    // The angle lies 32 to 95 steps behind the yaw, and the mask brings it back into 0 to 255: a
    // yaw of 10 and a draw of 20 give -42, which becomes 214.
    const int32_t b = (y - static_cast<int32_t>(draw_u32(rdram, ctx) & 63) - 32) & 0xFF;
    const float s3 = draw_unit(rdram, ctx) * 5.0f + 3.0f;
    const float A = draw_unit(rdram, ctx) * k(0x00) + k(0x04);
    const float B = draw_unit(rdram, ctx) * k(0x08) + k(0x0C);
    set_sizes(t, A, B);
    draw_rotation(rdram, ctx, t);
    const Vec3 P = char_position(rdram, c);
    const float py = P.y + draw_unit(rdram, ctx) * hgt + 4.0f;
    t.v3(0x28, {P.x + rr * S(rdram, ctx, a), py, P.z - rr * S(rdram, ctx, a - 64)});
    const float vy = draw_unit(rdram, ctx) * 5.0f + 3.0f;
    t.v3(0x34, {s3 * S(rdram, ctx, b - 64) + hx, vy, s3 * S(rdram, ctx, b) + hz});
    t.f(0x40, 25.0f - draw_unit(rdram, ctx) * 50.0f);
    t.f(0x44, 25.0f - draw_unit(rdram, ctx) * 50.0f);
    // The life, 60 to 91, and the field at 0x04 are drawn last, after the position and velocity.
    t.h(0x54, 60 + static_cast<int32_t>(draw_u32(rdram, ctx) & 31));
    t.f(0x04, draw_unit(rdram, ctx) * k(0x10) + 0.25f);
    spawn(rdram, ctx, t);
}

} // namespace game

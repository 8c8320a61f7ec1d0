/*
 * Builds the effects of dying characters: chunks, particles, rings, flashes, lines and lit pieces.
 * Most routines take a character address with tag and group words, fill parameter blocks in a
 * temporary stack frame, and hand those blocks to shared spawners. Two work in stages:
 * type_death_handler plants timed objects whose expiry runs joint_chunk_burst_expire, and
 * type_death_joint_burst measures the body, then passes the addresses of those measurements to
 * lit_piece_sphere_burst and death_bounds_flash. Random draws are taken in a fixed order
 * throughout, so moving one changes the values that later ones receive.
 */
#include <cmath>

#include "burst_records.h"
#include "game/behaviours/common/lit_chunks.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/char_bounds.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/block1/death_effects.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/joints.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/effects/debris_class.h"
#include "game/effects/particles.h"
#include "game/effects/template_effects.h"
#include "game/fire_effects/impact_effects.h"
#include "game/hud/floor_contact.h"
#include "game/modes/sprite_objects.h"
#include "game/emitters/lit_tumbler.h"
#include "game/attach_effects/spawn_patterns.h"
#include "game/debris_effects/rumble.h"

namespace game {

namespace {

using namespace block1_bursts;
namespace dd = death_effect_data;

// The handler objects the joint death burst plants, one per joint entry.
namespace joint_handler {
inline constexpr uint8_t kind = 39;
inline constexpr RecordField<uint32_t> owner{0x28};
inline constexpr RecordField<uint8_t> owner_id{0x2C}, joint{0x2D};
inline constexpr RecordField<uint8_t> tag{0x0C}, group{0x01};
} // namespace joint_handler

// A lit model chunk with the plain render block: the caller fills the
// 28-byte record at `record` and the 32-byte motion record after it.
struct ChunkRecords {
    // The three blocks lie back to back and take 28 + 32 + 32 = 92 bytes from `at`. With at = 0x40
    // they end at 0x9C, so a caller's frame must reach at least that far and keep its other data
    // clear of the range.
    Fill record, motion, render;
    ChunkRecords(uint8_t* rdram, const StackFrame& frame, uint32_t at)
        : record(rdram, frame.at(at), 28), motion(rdram, frame.at(at + 28), 32), render(rdram, frame.at(at + 60), 32) {
        write_plain_chunk_render(rdram, render.base);
    }
    // (record, motion, 0, A, B, 0, 0, 0, 0, no lights, 0, render, no vectors, tag, group) -> chunk or 0.
    vaddr create(uint8_t* rdram, recomp_context* ctx, uint32_t a, uint32_t b, uint32_t tag, uint32_t group) const {
        return U32(fn::lit_model_chunk_create(rdram, ctx, into(record.base), ptr(motion.base), 0u, a, b, 0u, 0u, 0u, 0u,
                                              0u, 0u, ptr(render.base), nullptr, tag, group));
    }
};

} // namespace

// One handler object per entry of the joint table's first record; each
// bursts its joint when its life runs out, so entries of different lives
// take the body apart joint by joint.
RECOMP_FUNC void type_death_handler(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (c == 0) return;
    namespace jh = joint_handler;
    for (uint32_t i = 0; i < read_u32(rdram, dd::death_joint_table); i++) {
        // The table holds a count and then a pointer to 4-byte entries: the joint number in byte 0
        // and a signed halfword life at byte 2.
        const vaddr e = read_u32(rdram, dd::death_joint_table + 4) + 4 * i;
        if (!in_ram(e, 4)) return;
        const vaddr h = U32(fn::spawn_simple_object_nq(rdram, ctx, int32_t{read_s16(rdram, e + 2)}, 0u, 0xFFFFFFFFu, 1u,
                                                       uint32_t{jh::kind}, 8u, 255u, 0u));
        // A failed spawn ends the loop; handlers planted in earlier rounds stay and still burst
        // their joints.
        if (h == 0) return;
        store(rdram, h, jh::owner, c);
        // The id is copied beside the address so that expiry can tell whether the record still
        // belongs to the same character.
        store(rdram, h, jh::owner_id, load(rdram, c, ch::id));
        store(rdram, h, jh::joint, read_u8(rdram, e));
    }
}

RECOMP_FUNC void joint_chunk_burst_expire(uint8_t* rdram, recomp_context* ctx) {
    namespace jh = joint_handler;
    const vaddr h = U32(ctx->r4), o = load(rdram, h, jh::owner);
    // The null test must come first, since the other tests read through the owner. A cleared
    // record, missing joints or a changed id all drop the burst without effect.
    if (o == 0 || load(rdram, o, ch::word) == 0 || load(rdram, o, ch::joints) == 0 ||
        load(rdram, h, jh::owner_id) != load(rdram, o, ch::id)) {
        return;
    }
    const uint32_t tag = load(rdram, h, jh::tag), group = load(rdram, h, jh::group);
    StackFrame frame(rdram, ctx, 0x100);
    const vaddr joint = frame.at(0xF0);
    // The joint's place is read at expiry, not when the handler was planted, so the burst appears
    // where the joint is now.
    fn::joint_translation(rdram, ctx, ptr(load(rdram, o, ch::joints)), uint32_t{load(rdram, h, jh::joint)}, into(joint));
    const Vec3 p = read_vec3(rdram, joint);
    const ChunkRecords chunk(rdram, frame, 0x40);
    chunk.record.v3(0x00, p);
    chunk.record.h(0x0E, 1);
    chunk.record.b(0x15, 4);
    chunk.motion.f(0x14, load(rdram, o, ch::floor));
    chunk.motion.bytes(0x18, {8, 0, surface_brightness(load(rdram, o, ch::surface)), 255});
    const float vb = read_f32(rdram, dd::joint_chunk_speed);
    // 12 to 20 chunks. The position, floor and brightness set above are shared by all of them; the
    // loop rewrites just the size, direction and motion values.
    const uint32_t n = draw_u32(rdram, ctx) % 9 + 12;
    for (uint32_t i = 0; i < n; i++) {
        // Each draw has its own statement because C++ leaves the order of evaluation of function
        // arguments open. Heading a covers 0 to 255 and b covers 0 to 50.
        const int32_t a = static_cast<int32_t>(draw_u32(rdram, ctx) & 0xFF);
        const int32_t b = static_cast<int32_t>((draw_u32(rdram, ctx) % 51) & 0xFF);
        const float s = draw_unit(rdram, ctx) * 0.5f + vb;
        chunk.record.h(0x0C, 35 + static_cast<int32_t>(draw_u32(rdram, ctx) & 15));
        const float m1 = draw_unit(rdram, ctx) * read_f32(rdram, dd::joint_chunk_motion) +
                         read_f32(rdram, dd::joint_chunk_motion + 4);
        const float m2 = draw_unit(rdram, ctx) * read_f32(rdram, dd::joint_chunk_motion + 8) +
                         read_f32(rdram, dd::joint_chunk_motion + 12);
        chunk.motion.f(0x00, m1);
        chunk.motion.v3(0x04, direction(rdram, ctx, a, b, s));
        chunk.motion.f(0x10, m2);
        // The result is ignored, so one failed chunk does not stop the rest.
        chunk.create(rdram, ctx, 1, 2, tag, group);
    }
    // The puff grows to m within about t ticks, then fades (routine 11).
    const float t = draw_unit(rdram, ctx) + 2.5f;
    const float m = draw_unit(rdram, ctx) * 200.0f + 600.0f;
    const Fill puff(rdram, frame.at(0x10), 56);
    puff.copy(0x00, dd::puff_sprite);
    // Growth per tick is the final size over the time: two draws of 0.5 give t = 3 and m = 700,
    // stored as 233. Both draws are made before this block is filled.
    puff.w(0x04, static_cast<uint32_t>(trunc32(m / t)));
    // The template stores position as halfwords, so the fraction of each coordinate is dropped.
    puff.h(0x10, trunc16(p.x));
    puff.h(0x12, trunc16(p.y));
    puff.h(0x14, trunc16(p.z));
    puff.h(0x1A, trunc16(m));
    puff.b(0x1F, 11);
    puff.h(0x28, 100);
    puff.bytes(0x2C, {255, 255, 255, 255});
    fn::object_create_from_template56(rdram, ctx, ptr(puff.base), 0u, 0u, 0xFFFFFFFFu, tag, group);
}

// Throws a ring and then a particle shower from a point 30 above the character's position, both
// with the caller's tag and group.
RECOMP_FUNC void type_death_ring_particles(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    Vec3 centre = char_position(rdram, c);
    centre.y += 30.0f;
    const auto k = [&](uint32_t offset) { return read_f32(rdram, dd::ring_particle_floats + offset); };
    StackFrame frame(rdram, ctx, 0xC0);
    const Fill ring(rdram, frame.at(0x20), ring_burst_size);
    fill_ring_burst(ring, {10, 7, 30, 15, {127, 75, 6, 255, 128, 83, 0}, 100, 100, 32, 7, 32, k(0x00), k(0x04),
                           200.0f, centre, 0, 255, -25, 21, 5.0f, 25.0f, k(0x08), k(0x0C), 0x00040E07, k(0x10)});
    fn::ring_effect_burst(rdram, ctx, ptr(ring.base), 255u, tag, group);
    // Reuses the frame space of the ring block, so the ring has to be spawned before this block is
    // filled.
    const Fill shower(rdram, frame.at(0x20), particle_ranges_size);
    fill_particle_ranges(shower, {36, 10, centre, 0, 255, -40, 20, 11.0f, 8.0f, k(0x14), k(0x18), 34, 15, k(0x1C),
                                  k(0x20), k(0x24)});
    fn::particle_burst_from_ranges(rdram, ctx, ptr(shower.base), ptr(dd::ring_particle_sprites),
                                   ptr(dd::ring_particle_scales), 5u, 65.0f, 0u, tag, group);
}

// Up to 30 chunks thrown up and out of a ring of radius 100; the burst
// ends at the first chunk that cannot be made.
RECOMP_FUNC void chunk_burst_sin(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF;
    if (c == 0) return;
    StackFrame frame(rdram, ctx, 0xA0);
    const ChunkRecords chunk(rdram, frame, 0x40);
    const Vec3 at = char_position(rdram, c);
    // Set once, as these fields are the same for the whole burst; what differs per chunk is
    // written inside the loop.
    chunk.record.h(0x0E, 1);
    chunk.record.w(0x10, 1);
    // Not read without flag 0x40; defined all the same.
    chunk.motion.f(0x14, load(rdram, c, ch::floor));
    chunk.motion.bytes(0x18, {40, 8, surface_brightness(load(rdram, c, ch::surface)), 255});
    for (int i = 0; i < 30; i++) {
        const int32_t a = static_cast<int32_t>(draw_u32(rdram, ctx) & 0xFF);
        // Yields -40 to -60, kept as a byte: a remainder of 5 gives -45, which is stored as 211.
        const int32_t b = static_cast<int32_t>((static_cast<uint32_t>(-40) - draw_u32(rdram, ctx) % 21) & 0xFF);
        const float v = draw_unit(rdram, ctx) * 5.0f + 10.0f;
        const float jitter = draw_unit(rdram, ctx) * 15.0f;
        // This byte ranges from 3 to 9 and the halfword below from 35 to 60.
        chunk.record.b(0x15, 3 + static_cast<int32_t>(draw_u32(rdram, ctx) % 7));
        chunk.record.h(0x0C, 35 + static_cast<int32_t>(draw_u32(rdram, ctx) % 26));
        const float m1 = draw_unit(rdram, ctx) * 6.0f + 2.0f;
        const float m2 = draw_unit(rdram, ctx) + 1.0f;
        // The two S arguments are 64 apart, a quarter of the 256-step turn. The same a is passed
        // to direction below, which ties a chunk's heading to its place on the ring.
        chunk.record.v3(0x00, {at.x + 100.0f * S(rdram, ctx, a - 64), at.y + jitter, at.z + 100.0f * S(rdram, ctx, a)});
        chunk.motion.f(0x00, m1);
        chunk.motion.v3(0x04, direction(rdram, ctx, a, b, v));
        chunk.motion.f(0x10, m2);
        if (chunk.create(rdram, ctx, 1, 3, tag, 0) == 0) return;
    }
}

namespace {

// Holds a scale within 0.5 to 1: 0.3 becomes 0.5, 0.8 stays, and 1.4 becomes 1.
float clamp_half_one(float v) { return v < 0.5f ? 0.5f : (v > 1.0f ? 1.0f : v); }

// The bouncing particle of the joint burst: one template for both joints.
void joint_particle_template(uint8_t* rdram, const Fill& t, vaddr c) {
    // The clamped scales keep tiny or huge characters from giving extreme particle sizes. Scales
    // of 0.3 and 1.4 become 0.5 and 1, so the first field is 14 * 1.5 = 21.
    const float a = clamp_half_one(load(rdram, c, ch::scale_h)), b = clamp_half_one(load(rdram, c, ch::scale_v));
    // The base goes in first, so that the values below override it. Position, velocity and the
    // floats at 0x40 and 0x44 are left for the caller to fill per joint.
    particle_template_base(t);
    t.f(0x00, 14.0f * (a + b));
    t.copy(0x04, dd::joint_burst_floats);
    t.f(0x08, 3.0f * a);
    t.f(0x0C, 3.0f * b);
    t.f(0x10, load(rdram, c, ch::rot_x));
    t.f(0x14, load(rdram, c, ch::rot_y));
    t.f(0x18, load(rdram, c, ch::rot_z));
    t.copy(0x4C, dd::joint_burst_floats + 4);
    t.w(0x50, 0x197D);
    t.h(0x54, 300);
    t.b(0x63, 1);
    t.b(0x65, 1);
    t.h(0x72, 1);
    t.h(0x74, 255);
}

// The four to eight lit chunks of `ring_burst_sin` at one joint, scaled by s.
void joint_chunk_ring(uint8_t* rdram, const Fill& r, const Vec3& centre, float s, uint32_t surface) {
    r.v3(0x00, centre);
    r.f(0x0C, 3.0f * s);
    r.f(0x10, 3.0f * s);
    r.copy(0x14, dd::joint_burst_floats + 0x0C);
    r.copy(0x18, dd::joint_burst_floats + 0x10);
    r.f(0x1C, 15.0f * s);
    r.f(0x20, 10.0f * s);
    const int16_t halves[] = {4, 4, 0, 255, -63, 75, 3, 3, 50, 20};
    // Ten halfwords fill 0x24 to 0x37, ending right where the bytes at 0x38 begin.
    for (uint32_t i = 0; i < 10; i++) r.h(0x24 + 2 * i, halves[i]);
    r.bytes(0x38, {1, 33, 72});
    r.w(0x3C, 1);
    r.bytes(0x55, {155, 100});
    r.w(0x58, 3);
    r.w(0x5C, 255);
    shaded_chunk_block(r, 0x60);
    r.h(0x80, 10);
    r.h(0x82, 25);
    r.w(0x84, surface);
}

} // namespace

// Breaks the body up in steps: find two joints and the body's bounds, scatter lit pieces and a
// flash over those bounds, ring the floor below, then send a particle and a chunk ring from each
// joint.
RECOMP_FUNC void type_death_joint_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    if (c == 0) return;
    StackFrame frame(rdram, ctx, 0x1C8);
    const vaddr j1 = frame.at(0x40), j2 = frame.at(0x4C), m = frame.at(0x58), a = frame.at(0x64), b = frame.at(0x70);
    const vaddr hb = frame.at(0x7C), rb = frame.at(0x80), q = frame.at(0x84), point = frame.at(0x88);
    const vaddr contact = frame.at(0x94);  // 36 bytes
    const vaddr model = load(rdram, c, ch::joints);
    const Vec3 pos = char_position(rdram, c);
    if (model != 0) {
        fn::joint_translation(rdram, ctx, ptr(model), 4u, into(j1));
        fn::joint_translation(rdram, ctx, ptr(model), 5u, into(j2));
    } else {
        write_vec3(rdram, j1, {pos.x + 20.0f, pos.y + 130.0f, pos.z});
        write_vec3(rdram, j2, {pos.x - 20.0f, pos.y + 130.0f, pos.z});
    }
    const int32_t y = yaw_byte(rdram, c);
    const float vs = load(rdram, c, ch::speed);
    // Splits the character's speed into x and z parts, which are added to the particles' velocity
    // further down.
    const float vx = vs * S(rdram, ctx, y), vz = vs * S(rdram, ctx, y + 64);
    if (model != 0) {
        // The matrix at model + 0x80 is the third one, as each takes 64 bytes. Three body offsets
        // go through it: the centre, a point for the height and a point for the radius.
        fn::joint_point_to_world(rdram, ctx, ptr(dd::body_offsets), into(m), ptr(model + 0x80));
        fn::joint_point_to_world(rdram, ctx, ptr(dd::body_offsets + 12), into(a), ptr(model + 0x80));
        fn::joint_point_to_world(rdram, ctx, ptr(dd::body_offsets + 24), into(b), ptr(model + 0x80));
        const Vec3 mv = read_vec3(rdram, m), av = read_vec3(rdram, a), bv = read_vec3(rdram, b);
        // The height is the vertical gap between the centre and the second point, taken without
        // sign so that a body lying upside down still gives a positive value.
        write_f32(rdram, hb, std::fabs(mv.y - av.y));
        const float dx = bv.x - av.x, dz = bv.z - av.z;
        // The radius is the level distance between the second and third points: dx = 3 and dz = 4
        // give 5.
        write_f32(rdram, rb, std::sqrt(dx * dx + dz * dz));
    } else {
        // Writes the same three frame slots as the branch above, so the code below need not know
        // which one ran.
        fn::char_bounds(rdram, ctx, ptr(c), into(m), into(rb), into(hb));
    }
    const float radius = read_f32(rdram, rb), height = read_f32(rdram, hb);
    // Height over radius is the squash for the piece burst: 75 over 50 gives 1.5. A zero radius
    // uses 1 to avoid dividing by zero.
    write_f32(rdram, q, radius == 0.0f ? 1.0f : height / radius);
    // Takes addresses, not values, so m, rb and q must be filled by now. The callee does not read
    // its second argument.
    fn::lit_piece_sphere_burst(rdram, ctx, ptr(m), hb, ptr(rb), ptr(q));
    fn::death_bounds_flash(rdram, ctx, ptr(m), ptr(hb), ptr(rb), tag, group);

    const Vec3 centre = read_vec3(rdram, m);
    // The contact is prepared from the character before the floor search reads and updates it.
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(c));
    write_vec3(rdram, point, {centre.x, centre.y + 100.0f, centre.z});
    // Searches from 100 above the centre down to 2000 below it: a centre at 50 starts at 150 and
    // stops at -1950. With no floor found the ring is skipped and the rest still runs.
    if (U32(fn::floor_find_cached(rdram, ctx, ptr(point), 0u, centre.y - 2000.0f, into(contact))) != 0) {
        const uint32_t n = draw_u32(rdram, ctx) % 11;
        // 30 to 40 spawns, placed 31 above the floor height found in the contact's first float.
        fn::ring_spawn_callback(rdram, ctx, centre.x, read_f32(rdram, contact) + 31.0f, centre.z, read_f32(rdram, rb),
                                0u, 255u, n + 30, 25u, 0u, 0.0f, 0u, tag);
    }

    const Fill t(rdram, frame.at(0xC0), particle_template::size);
    joint_particle_template(rdram, t, c);
    // Uses the raw scales, not the clamped ones of the particle template, so the chunk rings
    // follow the character's full size.
    const float s = (load(rdram, c, ch::scale_h) + load(rdram, c, ch::scale_v)) * 0.5f /
                    read_f32(rdram, dd::joint_burst_floats + 8);
    for (vaddr joint : {j1, j2}) {
        const Vec3 p = read_vec3(rdram, joint);
        const float v = draw_unit(rdram, ctx) * 30.0f * load(rdram, c, ch::scale_v) + 10.0f;
        const int32_t yaw = static_cast<int32_t>(draw_u32(rdram, ctx) & 0x7F);
        // Gives -32 to -63; the yaw drawn above spans 0 to 127, half of the 256-step turn.
        const int32_t pitch = -32 - static_cast<int32_t>(draw_u32(rdram, ctx) & 0x1F);
        const Vec3 d = direction(rdram, ctx, yaw, pitch, v);
        t.v3(0x28, p);
        // Adds the character's own level speed so that the particles carry on in the direction it
        // was moving; the vertical part is left alone.
        t.v3(0x34, {d.x + vx, d.y, d.z + vz});
        // Spreads evenly around zero: a draw of 0.25 gives 15 and one of 0.75 gives -15.
        t.f(0x40, 30.0f - draw_unit(rdram, ctx) * 60.0f);
        t.f(0x44, 30.0f - draw_unit(rdram, ctx) * 60.0f);
        fn::particle_spawn_simple(rdram, ctx, ptr(t.base), 3u, 2u, 0u, tag, 0u);
        // The 136 bytes from 0x140 end at 0x1C8, exactly the frame's size, so a larger block needs
        // a larger frame.
        const Fill ring(rdram, frame.at(0x140), 136);  // after the particle template, which both particles share
        joint_chunk_ring(rdram, ring, p, s, load(rdram, c, ch::surface));
        fn::ring_burst_sin(rdram, ctx, ptr(ring.base), tag, group);
    }
}

// Spawns one flash template sized from the body's bounds. The centre, height and radius arrive as
// addresses, and the group is the fifth argument, read from the caller's stack.
RECOMP_FUNC void death_bounds_flash(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4), hb = U32(ctx->r5), rb = U32(ctx->r6);
    const uint32_t tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    StackFrame frame(rdram, ctx, 0x90);
    const Fill t(rdram, frame.at(0x18), effect_template::size);
    t.w(0x00, 0x00200005);
    t.h(0x08, 0xE03);
    // Gives 35 to 45; the byte at 0x1B gets 100 to 150.
    t.h(0x0A, 35 + static_cast<int32_t>(draw_u32(rdram, ctx) % 11));
    t.bytes(0x14, {64, 11, 106, 255, 176, 160, 42});
    t.b(0x1B, 100 + static_cast<int32_t>(draw_u32(rdram, ctx) % 51));
    t.bytes(0x1C, {255, 41});
    t.h(0x1E, 25);
    t.h(0x20, 10);
    t.h(0x22, 40);
    t.copy(0x24, dd::bounds_flash_size);
    // Twenty times the radius goes here and twenty times the height in the next float: a radius of
    // 12 becomes 240.
    t.f(0x28, read_f32(rdram, rb) * 20.0f);
    t.f(0x2C, read_f32(rdram, hb) * 20.0f);
    t.v3(0x30, read_vec3(rdram, m));
    uint32_t flags = 0xCE01;
    // The two draws are separate, so the flags end as 0xCE01, 0xCE41, 0xCE81 or 0xCEC1. Both draws
    // are made whatever the first one gives.
    if (draw_u32(rdram, ctx) & 1) flags |= 0x40;
    if (draw_u32(rdram, ctx) & 1) flags |= 0x80;
    t.w(0x58, flags);
    t.bytes(0x60, {3, 3, 255, 255, 255, 0});
    fn::effect_from_template_std(rdram, ctx, ptr(t.base), 1u, 0u, tag, group);
}

// The dying character's debris class throws its chunks, and a ring of
// effects leaves 105 above its floor whatever its own height.
RECOMP_FUNC void type_death_debris_ring(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const Vec3 point{load(rdram, c, ch::x), load(rdram, c, ch::floor) + 70.0f, load(rdram, c, ch::z)};
    // The ring's point is read before this call, so the ring is placed from the values the
    // character had beforehand.
    fn::char_debris_effects(rdram, ctx, ptr(c), 0u, 0u, 1u, 0u, 0u, 255u, 1u);
    const auto k = [&](uint32_t offset) { return read_f32(rdram, dd::debris_ring_floats + offset); };
    StackFrame frame(rdram, ctx, 0x90);
    const Fill ring(rdram, frame.at(0x18), ring_burst_size);
    fill_ring_burst(ring, {17, 7, 40, 20, {78, 84, 123, 255, 164, 161, 200}, 155, 100, 30, 8, 30, k(0x00), k(0x04),
                           k(0x08), {point.x, point.y + 35.0f, point.z}, 0, 255, -20, 30, 15.0f, 39.0f, k(0x0C),
                           k(0x10), 0x40040E07, k(0x14)});
    fn::ring_effect_burst(rdram, ctx, ptr(ring.base), 255u, 255u, 1u);
}

// Of the landing words only the particle and the floor height are read.
// contract: 6 words -> v0
RECOMP_FUNC void particle_floor_hit_ring_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const float floor = arg_float(rdram, ctx, 4);
    // Tag and group come from the particle's own bytes, so what it spawns carries the same ones.
    const uint32_t tag = read_u8(rdram, p + 0x0C), group = read_u8(rdram, p + 0x01);
    // The height comes from the floor argument plus 20, with the particle supplying x and z: a
    // floor of 100 puts both bursts at 120.
    const Vec3 centre{read_f32(rdram, p + 0x38), floor + 20.0f, read_f32(rdram, p + 0x40)};
    const auto k = [&](uint32_t offset) { return read_f32(rdram, dd::floor_ring_floats + offset); };
    StackFrame frame(rdram, ctx, 0x98);
    const Fill shower(rdram, frame.at(0x20), particle_ranges_size);
    fill_particle_ranges(shower, {5, 4, centre, 0, 255, -64, 34, 12.0f, 8.0f, k(0x00), k(0x04), 30, 15, k(0x08),
                                  k(0x0C), k(0x10)});
    fn::particle_burst_from_ranges(rdram, ctx, ptr(shower.base), ptr(dd::floor_ring_sprite), ptr(dd::floor_ring_scale),
                                   1u, 0.0f, 1u, tag, group);
    // Takes over the shower's frame space, which is free once the shower has been spawned.
    const Fill ring(rdram, frame.at(0x20), ring_burst_size);
    fill_ring_burst(ring, {5, 8, 30, 15, {78, 84, 123, 255, 164, 161, 200}, 100, 155, 14, 18, 14, k(0x18), 218.0f,
                           k(0x1C), centre, 0, 255, -40, 40, 19.0f, 8.0f, k(0x14), k(0x14), 0x00840E07, k(0x20)});
    fn::ring_effect_burst(rdram, ctx, ptr(ring.base), 255u, tag, group);
    // The game's caller reads a result from this routine, so v0 is set to 0 explicitly, after
    // calls that may have changed it.
    ctx->r2 = 0;
}

// Sprays particles and debris from the victim, aimed by the source's yaw. Type 166 gets a flash
// and its own spray instead, and leaves before the debris.
RECOMP_FUNC void char_death_spray_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr victim = U32(ctx->r4), source = U32(ctx->r5);
    const uint32_t tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    const Vec3 p = char_position(rdram, victim);
    // The quarter turn is added and the sum wrapped to a signed byte: a yaw of 0x50 becomes 0x90,
    // which is -112.
    const int32_t f = static_cast<int8_t>(U32(fn::char_yaw_byte(rdram, ctx, ptr(source))) + 0x40);
    const auto k = [&](uint32_t offset) { return read_f32(rdram, dd::spray_floats + offset); };
    StackFrame frame(rdram, ctx, 0x100);
    const vaddr contact = frame.at(0x20), flash = frame.at(0x44), angles = frame.at(0x50);
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(victim));
    const Fill spray(rdram, frame.at(0x58), particle_ranges_size);
    if (load(rdram, victim, ch::type) == 166) {
        write_vec3(rdram, flash, {p.x, p.y + 50.0f, p.z});
        fn::flash_burst_spawn(rdram, ctx, ptr(flash), tag, group);
        fill_particle_ranges(spray, {10, 10, p, static_cast<int16_t>(f - 40), 80, -45, 26, 7.0f, 17.0f, k(0x10),
                                     k(0x14), 25, 25, k(0x18), k(0x1C), k(0x20)});
        fn::particle_burst_from_ranges(rdram, ctx, ptr(spray.base), ptr(dd::spray_floats), ptr(dd::spray_floats + 4),
                                       1u, 0.0f, 0u, tag, group);
        return;
    }
    // Start f - 40 with range 80 puts f in the middle of the spread; the debris angles below do
    // the same with f - 60 and 120.
    fill_particle_ranges(spray, {10, 10, p, static_cast<int16_t>(f - 40), 80, -21, 13, 7.0f, 17.0f, k(0x24), k(0x28),
                                 25, 25, k(0x2C), k(0x30), k(0x34)});
    fn::particle_burst_from_ranges(rdram, ctx, ptr(spray.base), ptr(dd::spray_floats + 8), ptr(dd::spray_floats + 12),
                                   1u, 0.0f, 0u, tag, group);
    const Fill turn(rdram, angles, 8);
    turn.h(0, f - 60);
    turn.h(2, 120);
    turn.h(4, -30);
    turn.h(6, 16);
    // Two bursts with equal settings apart from the byte at 0x34. The block is filled anew in each
    // round and both share the angles and contact.
    for (uint32_t kind : {0u, 1u}) {
        const Fill d(rdram, frame.at(0x98), 0x44);
        d.v3(0x00, p);
        // Six floats fill 0x0C to 0x23, up to where the halfwords start.
        for (uint32_t i = 0; i < 6; i++) d.copy(0x0C + 4 * i, dd::spray_floats + 0x38 + 4 * i);
        const int16_t halves[] = {7, 3, 3, 2, 20, 20, 155, 100};
        for (uint32_t i = 0; i < 8; i++) d.h(0x24 + 2 * i, halves[i]);
        d.b(0x34, static_cast<int32_t>(kind));
        d.f(0x38, 0.5f);
        d.h(0x3C, 16);
        d.h(0x3E, 15);
        fn::debris_burst_from_ranges(rdram, ctx, ptr(angles), ptr(d.base), ptr(contact), tag, group);
    }
}

// Pieces from a sphere squashed by the height scale (0 lays them in the
// centre's plane), thrown outwards; always tag 255, group 1.
RECOMP_FUNC void lit_piece_sphere_burst(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 centre = read_vec3(rdram, U32(ctx->r4));
    // The radius and squash arrive as addresses in r6 and r7, matching how type_death_joint_burst
    // passes its frame slots.
    const float radius = read_f32(rdram, U32(ctx->r6)), squash = read_f32(rdram, U32(ctx->r7));
    // Indexes follow the order of use, not the table's layout: F(0) reads offset 0x08 and F(3)
    // reads 0x04.
    const auto F = [&](uint32_t i) {
        static constexpr uint32_t offsets[] = {0x08, 0x0C, 0x10, 0x04, 0x00, 0x14, 0x18, 0x1C};
        return read_f32(rdram, dd::sphere_floats + offsets[i]);
    };
    StackFrame frame(rdram, ctx, 0x90);
    const vaddr position = frame.at(0x40), rotation = frame.at(0x4C), velocity = frame.at(0x58), spin = frame.at(0x64);
    const uint32_t count = 35 + draw_u32(rdram, ctx) % 26;
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t yaw = draw_u32(rdram, ctx) & 0xFF;
        // Gives -63 to -3, so the directions stay on one side of level. The signed step is needed
        // because the subtraction goes below zero before the cast back.
        const uint32_t pitch = static_cast<uint32_t>(static_cast<int32_t>(draw_u32(rdram, ctx) % 61) - 63);
        fn::dir_from_angles(rdram, ctx, yaw, pitch, radius, into(position));
        Vec3 at = read_vec3(rdram, position);
        // Just the vertical offset is squashed, before the centre is added: an offset of 40 with a
        // squash of 0.5 ends 20 from the centre.
        at = {at.x + centre.x, at.y * squash + centre.y, at.z + centre.z};
        write_vec3(rdram, position, at);
        for (uint32_t k = 0; k < 3; k++) write_f32(rdram, rotation + 4 * k, draw_unit(rdram, ctx) * 360.0f);
        const float speed = (draw_unit(rdram, ctx) * F(1) + F(2)) * F(0);
        // Reuses the yaw and pitch of the position, so a piece flies along the line it was placed
        // on, before squashing.
        fn::dir_from_angles(rdram, ctx, yaw, pitch, speed, into(velocity));
        const float sx = (draw_unit(rdram, ctx) * F(3) + F(4)) * F(0);
        const float sz = (draw_unit(rdram, ctx) * F(3) + F(4)) * F(0);
        write_vec3(rdram, spin, {sx, 0.0f, sz});
        // Drawn in separate declarators so that u, then v, then the life (75 to 125) take their
        // numbers in that order, which the argument list below would not ensure.
        const float u = draw_unit(rdram, ctx), v = draw_unit(rdram, ctx);
        const uint32_t life = 75 + draw_u32(rdram, ctx) % 51;
        fn::lit_tumbler_spawn(rdram, ctx, ptr(position), ptr(rotation), (u * 104.0f + 78.0f) * F(5), ptr(velocity), ptr(spin),
                              (v * F(6) - 1064.0f) * F(5), F(7), 1u, life, 0u, 0u, 255u, 1u);
    }
}

// The third word its caller hands it is not read.
// contract: 3 words -> none
RECOMP_FUNC void char_joint_line_spawns(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF;
    if (c == 0 || load(rdram, c, ch::joints) == 0) return;
    StackFrame frame(rdram, ctx, 0x140);
    const vaddr points = frame.at(0x40), d = frame.at(0xD0);
    // Twelve points of 12 bytes fill 0x40 to 0xCF, right up to d. They form three groups of four,
    // so the second group's third point is 48 + 24 = 72 bytes in.
    for (uint32_t i = 0; i < 12; i++) {
        fn::joint_point_to_world(rdram, ctx, ptr(dd::line_offsets + 12 * i), into(points + 12 * i),
                                 ptr(load(rdram, c, ch::joints)));
    }
    const auto point = [&](uint32_t table, uint32_t i) { return read_vec3(rdram, points + 48 * table + 12 * i); };
    // Spawns along a segment between two points of the first group. The vector in d runs from the
    // second group's point to the third group's at the same index; each call overwrites d.
    const auto line = [&](uint32_t from, uint32_t to, uint32_t across) {
        const Vec3 b = point(1, across), cc = point(2, across), s = point(0, from), e = point(0, to);
        write_vec3(rdram, d, {cc.x - b.x, cc.y - b.y, cc.z - b.z});
        // A draw of 0.5 gives 17; the count is passed on as a float.
        const float count = draw_unit(rdram, ctx) * 6.0f + 14.0f;
        fn::line_spawn_callback(rdram, ctx, s.x, s.y, s.z, e.x, e.y, e.z, count, 13u, 0u, 0.0f, d, tag);
    };
    // The two segments share point 3, giving one bent line from 2 through 3 to 0.
    line(2, 3, 2);
    line(3, 0, 3);
}

// 27 to 41 spawns of kind 7 ring the character's feet 135 out, with a
// rumble for nearby players and a light flash.
// The two words the dispatcher hands on after the character are not read.
// contract: 3 words -> none
RECOMP_FUNC void type_spawn_flash_ring(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // The height is the floor's, not the character's own, so the ring stays on the ground when the
    // character is in the air.
    const Vec3 p{load(rdram, c, ch::x), load(rdram, c, ch::floor), load(rdram, c, ch::z)};
    const uint32_t count = 27 + draw_u32(rdram, ctx) % 15;
    fn::ring_spawn_callback(rdram, ctx, p.x, p.y, p.z, 135.0f, 0u, 255u, count, 7u, 0u, 0.0f, 0u, 255u);
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr at = frame.at(0x30);
    write_vec3(rdram, at, p);
    // The factor is the reciprocal of the 3000 before it, so the two must change together.
    fn::rumble_at_position(rdram, ctx, ptr(at), 1502.0f, 3000.0f, 1.0f / 3000.0f, 12u, 15u, 255u, 0u);
    fn::light_flash_random(rdram, ctx, ptr(at), 255u, 0u);
}

} // namespace game

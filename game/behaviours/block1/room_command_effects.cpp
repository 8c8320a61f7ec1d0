/*
 * Spawns effects by filling records in a temporary stack frame and handing them to the shared
 * burst, particle and light creators. Two of the spawners build linked pairs: a particle that
 * remembers its lit object, and a handler object that remembers its character and its effect. The
 * handler's update moves the effect to a point on the character, spawns flashes and drops at a
 * rate tied to frame time, and obeys hold messages. On destruction either pair goes through a
 * release step first, which clears the stored pointer and destroys the partner only if it is still
 * in the object lists.
 */
#include "game/behaviours/block1/room_command_effects.h"

#include <algorithm>

#include "burst_records.h"
#include "game/attach_effects/char_bounds.h"
#include "game/debris_effects/debris.h"
#include "game/modes/object_lists.h"
#include "game/tables.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/audio/character_sounds.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/vectors.h"
#include "game/chardraw/attachments.h"
#include "game/effects/emitters.h"
#include "game/effects/particles.h"
#include "game/effects/template_effects.h"
#include "game/fire_effects/impact_effects.h"
#include "game/hud/floor_contact.h"
#include "game/lights/class52.h"
#include "game/scripting/entity_volumes.h"
#include "game/spray_effects/object_trails.h"
#include "game/debris_effects/drops.h"
#include "game/attach_effects/spawn_patterns.h"

namespace game {

namespace {

namespace rd = room_command_data;
using block1_bursts::Fill;
using block1_bursts::trunc32;

// The offset is in bytes, so neighbouring floats are 4 apart.
float burst_float(uint8_t* rdram, uint32_t offset) { return read_f32(rdram, rd::burst_floats + offset); }

// One column of the chunk-ring table: the fields a ring sets, each a
// minimum and a range. Floats given as an offset into the burst's floats
// are game data; the others are built in.
struct ChunkRing {
    float size, size_range, tail, tail_range, speed, speed_range;
    int16_t halves[10];  // count, yaw, pitch, trail capacity, life: minimum and range each
};

// The last field is the word at 0x84, which ends at 0x88, or 136 bytes.
constexpr uint32_t chunk_ring_size = 136;

// Writes only 0x0C to 0x37. The shared fields lie on either side of that span, so a caller can
// fill them once and call this again for each further ring.
void fill_ring_fields(const Fill& r, const ChunkRing& v) {
    r.f(0x0C, v.size);
    r.f(0x10, v.size_range);
    r.f(0x14, v.tail);
    r.f(0x18, v.tail_range);
    r.f(0x1C, v.speed);
    r.f(0x20, v.speed_range);
    for (uint32_t i = 0; i < 10; i++) r.h(0x24 + 2 * i, v.halves[i]);
}

// The fields every ring of the burst shares: sprite 11, a counting-down
// life, callbacks A 1 and B 4, full brightness and alpha, three light sets.
void fill_ring_common(const Fill& r, const Vec3& centre) {
    r.v3(0x00, centre);
    r.bytes(0x38, {11, 1, 40});
    r.words(0x3C, {1, 4, 0, 0, 0, 0});
    r.bytes(0x54, {255, 255, 0});
    r.w(0x58, 3);
    r.w(0x5C, 255);
    block1_bursts::shaded_chunk_block(r, 0x60);
    r.h(0x80, 12);
    r.h(0x82, 21);
    r.w(0x84, 0);
}

void ring(uint8_t* rdram, recomp_context* ctx, const Fill& r, uint32_t tag) {
    fn::ring_burst_sin(rdram, ctx, ptr(r.base), tag, 1u);
}

void point_line(uint8_t* rdram, recomp_context* ctx, const Vec3& from, const Vec3& to, float count, uint32_t kind,
                uint32_t tag) {
    fn::line_spawn_callback(rdram, ctx, from.x, from.y, from.z, to.x, to.y, to.z, count, kind, 0u, 0.0f, 0u, tag);
}

// Whether `o` is still an object of the lists with the tag it was made with:
// a lit object another destroyer already ended (its block freed and maybe
// reused) is then never destroyed a second time through a stale pointer.
bool still_listed(uint8_t* rdram, vaddr o, uint8_t tag) {
    // The range check comes before any read through the pointer, since a stale or damaged address
    // could lie outside memory.
    if (!in_ram(o, listed_object::size)) return false;
    const uint32_t cls = load(rdram, o, listed_object::class_no), group = load(rdram, o, listed_object::group);
    // Class and group come from the block itself, which may have been reused, and they choose the
    // list head to read. Both must be in range before they serve as indexes.
    if (cls <= object_data::retired_class || cls >= object_data::class_count || group >= object_data::group_count) {
        return false;
    }
    if (load(rdram, o, listed_object::tag) != tag) return false;
    uint32_t left = 1u << 16;  // a cycle in a damaged list ends the walk
    // Matching header fields are not enough, because a freed block can still hold its old values.
    // Only finding the address in the list proves that the object is live.
    for (vaddr at = read_u32(rdram, object_list_head(group, cls)); at != 0 && left-- != 0;
         at = read_u32(rdram, at + listed_object::next)) {
        if (at == o) return true;
        // Checked before the loop step reads the next pointer from this node.
        if (!in_ram(at, listed_object::size)) return false;
    }
    return false;
}

} // namespace

RECOMP_FUNC void type_spawn_light52(uint8_t* rdram, recomp_context* ctx) {
    // The cast keeps the low 16 bits as a signed number, so 0xFFFF in the register means -1.
    const int32_t duration = static_cast<int16_t>(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 0x28);
    const Fill b(rdram, frame.at(0x18), 8);
    b.bytes(0x00, {1, 255, 2, 0});
    b.h(0x04, duration);
    fn::light_class52_create(rdram, ctx, ptr(b.base), 0u, tag, group);
}

// Only the direction from the first point to the second matters, not the distance: from (0, 0, 0)
// to (0, 0, 200) gives a velocity of (0, 0, 80). The particle starts at the first point.
RECOMP_FUNC void type_spawn_lit_effect(uint8_t* rdram, recomp_context* ctx) {
    const vaddr from = U32(ctx->r4), to = U32(ctx->r5);
    const uint32_t tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    const Vec3 a = read_vec3(rdram, from), b = read_vec3(rdram, to);
    StackFrame frame(rdram, ctx, 0xB8);
    const vaddr d = frame.at(0x18), riding = frame.at(0x28);
    write_vec3(rdram, d, {b.x - a.x, b.y - a.y, b.z - a.z});
    // With no usable direction the function leaves before anything has been spawned, so there is
    // nothing to undo.
    if (U32(fn::vec3_normalize(rdram, ctx, ptr(d), into(d), nullptr, nullptr)) == 0) return;
    const Vec3 u = read_vec3(rdram, d);
    const Vec3 v{u.x * 80.0f, u.y * 80.0f, u.z * 80.0f};
    const Fill t(rdram, frame.at(0x38), particle_template::size);
    t.f(0x00, 1.0f);
    t.f(0x04, 1.0f);
    t.copy(0x08, rd::lit_effect_size);
    t.copy(0x0C, rd::lit_effect_size);
    t.v3(0x34, v);
    // The angles are derived from the velocity already stored in the template, so the vector at
    // 0x34 has to be written first.
    fn::angles_from_vector(rdram, ctx, ptr(t + 0x34), into(t + 0x14), into(t + 0x10));
    t.f(0x18, 0.0f);
    for (uint32_t i = 0; i < 3; i++) t.f(0x1C + 4 * i, 1.0f);
    t.v3(0x28, a);
    for (uint32_t i = 0; i < 3; i++) t.copy(0x40 + 4 * i, rd::lit_effect_spin + 4 * i);
    t.w(0x50, 0x19A0);
    t.h(0x54, 300);
    t.h(0x56, 210);
    t.b(0x58, 7);
    t.b(0x60, 255);
    t.b(0x61, 8);
    t.b(0x68, 2);
    t.h(0x72, 1);
    t.h(0x74, 255);
    const vaddr p = U32(fn::particle_spawn(rdram, ctx, ptr(t.base), 3u, 255u, nullptr, 4u, tag, group));
    if (p == 0) return;
    // The payload must not hold leftover data while the lit object is being made, because release
    // treats a nonzero word here as a pointer to destroy.
    write_u32(rdram, p + rd::lit_payload, 0);
    // The link runs both ways: the lit object is given the particle's address here, and the
    // particle receives the lit object's address once that exists.
    write_u32(rdram, riding, p);
    write_u32(rdram, riding + 4, 0);
    const vaddr lit = U32(fn::lit_object_with_effect(rdram, ctx, ptr(riding), 1u, 8u, tag, group));
    write_u32(rdram, p + rd::lit_payload, lit);
}

RECOMP_FUNC void lit_effect_particle_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    if (!in_ram(p, rd::lit_payload + 4)) return;
    const vaddr lit = read_u32(rdram, p + rd::lit_payload);
    if (lit == 0) return;
    // Clearing the word before the destroy call means a second release of the same particle finds
    // 0 and returns.
    write_u32(rdram, p + rd::lit_payload, 0);
    // Particle and lit object were created with the same tag, so the particle's own tag is the one
    // to look for.
    if (still_listed(rdram, lit, load(rdram, p, listed_object::tag))) fn::object_destroy(rdram, ctx, into(lit));
}

RECOMP_FUNC void lit_effect_particle_destroy(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    // Release reads the payload inside the particle, so it must run before the particle itself is
    // given up.
    fn::lit_effect_particle_release(rdram, ctx, into(p));
    fn::destroy_retire_group(rdram, ctx, into(p));
}

RECOMP_FUNC void lit_effect_particle_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    fn::lit_effect_particle_release(rdram, ctx, into(p));
    fn::destroy_free_group(rdram, ctx, into(p));
}

// Fires two rings and one directed burst from the same centre. The rings share one record, whose
// common part is filled once and whose ring fields are rewritten between the two calls.
RECOMP_FUNC void type_spawn_ring_burst_b(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t tag = U32(ctx->r4) & 0xFF;
    const auto k = [&](uint32_t offset) { return burst_float(rdram, offset); };
    StackFrame frame(rdram, ctx, 0x108);
    const Fill r(rdram, frame.at(0x18), chunk_ring_size);
    const Vec3 centre{k(0x00), 40.0f, k(0x04)};
    fill_ring_common(r, centre);
    // The ten halves are pairs of minimum and range. Here the count starts at 12 with a range of
    // 13, and the yaw at -160 with a range of 69.
    fill_ring_fields(r, {9.0f, k(0x10), k(0x14), 0.5f, k(0x08), k(0x0C), {12, 13, -160, 69, -60, 67, 3, 5, 50, 31}});
    ring(rdram, ctx, r, tag);
    fill_ring_fields(r, {k(0x18), 39.0f, k(0x1C), 1.0f, 100.0f, 57.5f, {2, 3, -108, 21, -22, 22, 7, 0, 48, 21}});
    ring(rdram, ctx, r, tag);

    // The frame is packed tightly: the ring record takes 0x18 to 0x9F, the four angles 0xA0 to
    // 0xA7, and the ranges start at 0xA8. Enlarging one record means moving those after it.
    const Fill angles(rdram, frame.at(0xA0), 8);
    for (uint32_t i = 0; const int32_t v : {-159, 68, -52, 38}) angles.h(2 * i++, v);
    const Fill d(rdram, frame.at(0xA8), effect_ranges::size);
    d.v3(0x00, centre);
    d.h(0x0C, 25);
    d.h(0x0E, 18);
    d.f(0x10, 40.0f);
    d.f(0x14, 35.0f);
    d.h(0x18, 25);
    d.h(0x1A, 25);
    d.f(0x1C, k(0x20));
    d.f(0x20, k(0x24));
    d.b(0x24, 155);
    d.b(0x25, 100);
    d.f(0x28, 1152.0f);
    d.f(0x2C, 848.0f);
    d.b(0x31, 6);
    d.f(0x34, 0.0f);
    d.b(0x38, 1);
    d.f(0x3C, 0.0f);
    fn::effect_burst_directed(rdram, ctx, ptr(angles.base), ptr(d.base), ptr(0u), tag, 1u);
}

// Fires a single ring shaped like the second one of type_spawn_ring_burst_b, but with its own
// centre, size and tail data and a yaw minimum of -41 instead of -108.
RECOMP_FUNC void type_spawn_ring_burst(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t tag = U32(ctx->r4) & 0xFF;
    const auto k = [&](uint32_t offset) { return burst_float(rdram, offset); };
    StackFrame frame(rdram, ctx, 0xA8);
    const Fill r(rdram, frame.at(0x18), chunk_ring_size);
    fill_ring_common(r, {k(0x28), 40.0f, k(0x2C)});
    fill_ring_fields(r, {k(0x30), 39.0f, k(0x34), 1.0f, 100.0f, 57.5f, {2, 3, -41, 21, -22, 22, 7, 0, 48, 21}});
    ring(rdram, ctx, r, tag);
}

RECOMP_FUNC void type_spawn_point_lines(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t tag = U32(ctx->r4) & 0xFF;
    const float x1 = burst_float(rdram, 0x38), x2 = burst_float(rdram, 0x3C);
    // A draw of 0.5 gives a count of 12 here and 5.5 for the second line. The second draw is made
    // after the first line has been spawned, so moving it could change the random sequence.
    const float first = draw_unit(rdram, ctx) * 8.0f + 8.0f;
    point_line(rdram, ctx, {x1, -490.0f, -328.0f}, {x1, -490.0f, 328.0f}, first, 1u, tag);
    const float second = draw_unit(rdram, ctx) * 3.0f + 4.0f;
    point_line(rdram, ctx, {x2, -560.0f, -580.0f}, {8117.0f, -560.0f, -580.0f}, second, 3u, tag);
}

RECOMP_FUNC void type_spawn_class42_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr px = U32(ctx->r4), py = U32(ctx->r5), pz = U32(ctx->r6);
    const int32_t duration = static_cast<int16_t>(ctx->r7);
    // The fifth and sixth arguments lie on the caller's stack, so they are fetched before this
    // function opens its own frame.
    const uint32_t tag = arg_word(rdram, ctx, 4) & 0xFF, group = arg_word(rdram, ctx, 5);
    StackFrame frame(rdram, ctx, 0x40);
    const Fill b(rdram, frame.at(0x18), 28);
    // The three position arguments are stored as the raw words that arrived in the registers, with
    // no conversion.
    b.words(0x00, {px, py, pz});
    b.copy(0x0C, rd::follower_floats);
    b.copy(0x10, rd::follower_floats + 4);
    b.h(0x14, duration);
    b.bytes(0x16, {5, 6, 3, 255});
    // The creator's result is passed back to the caller in r2, which the other spawners here do
    // not do.
    ctx->r2 = reg_of(fn::effect_class42_create(rdram, ctx, into(b.base), 0u, tag, group));
}

// Builds the handler object first and the effect second. If the handler cannot be made nothing
// else is created; if the effect cannot be made the handler remains, with 0 as its effect pointer.
RECOMP_FUNC void handler_effect_pair(uint8_t* rdram, recomp_context* ctx) {
    namespace ce = char_effect_handler;
    const vaddr c = U32(ctx->r4);
    const int32_t duration = static_cast<int16_t>(ctx->r5);
    const uint32_t tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    const bool unlimited = duration == -1;
    // A duration of -1 is passed on as 300 with a flag of 0, while a duration of 90 is passed as
    // 90 with a flag of 1.
    const vaddr o = U32(fn::spawn_simple_object(rdram, ctx, static_cast<uint32_t>(unlimited ? 300 : duration),
                                                0xFFFFFFFFu, uint32_t{ce::update_handler}, 0xFFFFFFFFu,
                                                unlimited ? 0u : 1u, uint32_t{ce::kind}, ce::payload_size, tag, group));
    if (o == 0) return;
    // The whole payload is cleared because the stores that follow set only some of its fields.
    for (uint32_t i = 0; i < ce::payload_size; i += 4) write_u32(rdram, o + ce::owner.offset + i, 0);
    const bool attached = read_u8(rdram, c + 0x04) == ce::attached_type;
    store(rdram, o, ce::owner, c);
    // The id byte is kept beside the pointer so that the update can tell when the character's
    // block has come to belong to another.
    store(rdram, o, ce::owner_id, read_u8(rdram, c + 0x3B));
    store(rdram, o, ce::work_a, 0.0f);
    store(rdram, o, ce::work_b, 0.0f);
    store(rdram, o, ce::attachment, attached ? ce::attached_kind : int16_t{-1});
    store(rdram, o, ce::flags, attached ? ce::use_attachment : uint8_t{0});

    StackFrame frame(rdram, ctx, 0xB0);
    const Fill tail(rdram, frame.at(0x20), ce::tail_size);
    tail.b(0x00, static_cast<int32_t>(draw_u32(rdram, ctx) & 0xFF));
    tail.b(0x01, static_cast<int32_t>(draw_u32(rdram, ctx) & 0xFF));
    // Each of these two bytes falls between 5 and 10, since the remainder runs from 0 to 5.
    tail.b(0x02, static_cast<int32_t>(draw_u32(rdram, ctx) % 6 + 5));
    tail.b(0x03, static_cast<int32_t>(draw_u32(rdram, ctx) % 6 + 5));
    tail.f(0x04, 700.0f);
    // The random part adds at most a quarter of 700, or 175, to the base taken from game data.
    tail.f(0x08, (draw_unit(rdram, ctx) * 0.25f + read_f32(rdram, rd::pair_spreads)) * 700.0f);
    tail.f(0x0C, (draw_unit(rdram, ctx) * 0.25f + read_f32(rdram, rd::pair_spreads + 4)) * 700.0f);
    const Fill t(rdram, frame.at(0x30), effect_template::size);
    t.w(0x00, 0x00200005);
    t.h(0x08, 0x2203);
    t.h(0x0A, 300);
    t.b(0x17, 255);
    t.b(0x1B, 255);
    t.b(0x1C, 255);
    // The mask picks one of four colour words, and only the low byte of that word is used.
    t.b(0x1D, static_cast<int32_t>(read_u32(rdram, rd::pair_colours + 4 * (draw_u32(rdram, ctx) & 3)) & 0xFF));
    t.h(0x1E, 1);
    t.h(0x20, 255);
    t.h(0x22, 1);
    t.f(0x24, 1.0f);
    t.f(0x28, 700.0f);
    t.f(0x2C, 700.0f);
    // The same three floats fill all three vectors.
    for (uint32_t v : {0x30u, 0x3Cu, 0x48u}) {
        for (uint32_t i = 0; i < 12; i += 4) t.copy(v + i, rd::lit_effect_spin + i);
    }
    uint32_t flags = 0xC000;
    // Two separate draws make four equally possible values: 0xC000, 0xC040, 0xC080 and 0xC0C0.
    if ((draw_u32(rdram, ctx) & 1) != 0) flags |= 0x40;
    if ((draw_u32(rdram, ctx) & 1) != 0) flags |= 0x80;
    t.w(0x58, flags);
    t.bytes(0x60, {6, 8, 38, 255, 255, 0, 255});
    t.copy(0x6C, rd::pair_payload_float);
    const vaddr effect = U32(fn::effect_from_template(rdram, ctx, ptr(t.base), 1u, nullptr, ce::tail_size, tag, group));
    store(rdram, o, ce::effect, effect);
    if (effect == 0) return;
    // The extra bytes were reserved through the size given to the creator, but they can only be
    // filled once the effect has an address.
    for (uint32_t i = 0; i < ce::tail_size; i += 4) write_u32(rdram, effect + ce::effect_tail + i, read_u32(rdram, tail + i));
}

// The handler expects its effect to live as long as it does; should the
// effect have ended first (a tag-wide destroy, say), the stored pointer is
// dropped rather than destroyed a second time.
RECOMP_FUNC void char_effect_handler_release(uint8_t* rdram, recomp_context* ctx) {
    namespace ce = char_effect_handler;
    const vaddr o = U32(ctx->r4);
    const vaddr effect = load(rdram, o, ce::effect);
    if (effect == 0) return;
    // Cleared before the destroy call, so releasing the same handler again does nothing.
    store(rdram, o, ce::effect, 0u);
    if (still_listed(rdram, effect, load(rdram, o, listed_object::tag))) fn::object_destroy(rdram, ctx, into(effect));
}

RECOMP_FUNC void char_effect_handler_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    // The effect pointer lives inside the handler, so it has to be dealt with while the handler is
    // still intact.
    fn::char_effect_handler_release(rdram, ctx, into(o));
    fn::simple_object_destroy_retire(rdram, ctx, into(o));
}

RECOMP_FUNC void char_effect_handler_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    fn::char_effect_handler_release(rdram, ctx, into(o));
    fn::simple_object_destroy_free(rdram, ctx, ptr(o));
}

// The point on the character the effect sits at: an attachment point
// stepping along four offsets as the character's level rises, or one of
// three joints as its timer runs; false when the attachment is missing.
static bool pair_point(uint8_t* rdram, recomp_context* ctx, vaddr o, vaddr c, vaddr out, vaddr offset, vaddr lists) {
    namespace ce = char_effect_handler;
    // Writes entry n of a table of 12-byte vectors, scaled by f, to the offset buffer that both
    // branches use.
    const auto scaled = [&](vaddr table, int32_t n, float f) {
        const Vec3 v = read_vec3(rdram, table + 12 * static_cast<uint32_t>(n));
        write_vec3(rdram, offset, {v.x * f, v.y * f, v.z * f});
    };
    if ((load(rdram, o, ce::flags) & ce::use_attachment) != 0) {
        const vaddr a = U32(fn::char_find_attachment(rdram, ctx, ptr(c),
                                                     static_cast<uint32_t>(int32_t{load(rdram, o, ce::attachment)}), 0u));
        if (a == 0) return false;
        const float level = read_u32(rdram, c + 0x2EC) != 0 ? read_f32(rdram, c + 0x2DC) * read_f32(rdram, c + 0x2D8) : 0.0f;
        // Splits the level into four steps and a fraction within the step. A level of 0.6 gives n
        // = 2 and a scale of 0.4; a level of 1.0 is clamped to n = 3 and gives a scale of 1.0, the
        // end of the last step.
        const int32_t n = std::clamp(trunc32(level * 4.0f), 0, 3);
        scaled(rd::pair_attachment_offsets, n, (level - static_cast<float>(n) * 0.25f) * 4.0f);
        // The position call takes lists of pointers, so each list here is a single word, and the
        // count passed is 1.
        write_u32(rdram, lists, offset);
        write_u32(rdram, lists + 4, out);
        const uint32_t joint = read_u8(rdram, rd::pair_attachment_joints + static_cast<uint32_t>(n));
        if (U32(fn::char_attachment_world_positions(rdram, ctx, ptr(c), ptr(a), joint, ptr(lists), ptr(lists + 4), 1u)) == 0) {
            // When the call returns 0 the point falls back to 800 units above the character's
            // position, and the function still reports success.
            const Vec3 p = read_vec3(rdram, c + 0x14);
            write_vec3(rdram, out, {p.x, p.y + 800.0f, p.z});
        }
        return true;
    }
    const int32_t timer = S32(read_u32(rdram, c + 0x2E4)), start = S32(read_u32(rdram, c + 0x2E8));
    // A start of 0 would divide by zero, so it counts as a full level, which selects the last
    // joint.
    const float level = start != 0 ? static_cast<float>(timer) / static_cast<float>(start) : 1.0f;
    const int32_t n = std::clamp(trunc32(level * 3.0f), 0, 2);
    scaled(rd::pair_joint_offsets, n, (level - static_cast<float>(n) * read_f32(rdram, rd::pair_floats)) * 3.0f);
    const uint32_t joint = read_u8(rdram, rd::pair_joints + static_cast<uint32_t>(n));
    // The character's joint matrices are 64 bytes each. The pointer to them is not tested here;
    // the update has already returned if it was 0.
    fn::joint_point_to_world(rdram, ctx, ptr(offset), into(out), ptr(read_u32(rdram, c + 0x1D4) + 64 * joint));
    return true;
}

RECOMP_FUNC void char_effect_pair_update(uint8_t* rdram, recomp_context* ctx) {
    namespace ce = char_effect_handler;
    const vaddr o = U32(ctx->r4);
    const vaddr c = load(rdram, o, ce::owner);
    // The furthest owner field read is the word at 0x2EC, hence the size 0x2F0. An owner that is
    // out of range, has a zero first word or carries a different id is not used any further.
    if (!in_ram(c, 0x2F0) || read_u32(rdram, c) == 0 || read_u8(rdram, c + 0x3B) != load(rdram, o, ce::owner_id)) {
        write_u16(rdram, o + 0x0E, 0xFFFF);
        return;
    }
    const vaddr effect = load(rdram, o, ce::effect);
    const bool shown_effect = in_ram(effect, ce::effect_tail);
    // While held down, or without joint matrices, the handler only changes the effect's byte at
    // 0x74. The two accumulators stand still, so no backlog of spawns is released afterwards.
    if (read_u32(rdram, c + 0x1D4) == 0 || (load(rdram, o, ce::flags) & ce::held_down) != 0) {
        if (shown_effect) write_u8(rdram, effect + 0x74, 3);
        return;
    }
    const uint32_t tag = load(rdram, o, listed_object::tag), group = load(rdram, o, listed_object::group);
    const auto k = [&](uint32_t offset) { return read_f32(rdram, rd::pair_floats + offset); };
    StackFrame frame(rdram, ctx, 0x90);
    const vaddr contact = frame.at(0x40), p = frame.at(0x68), offset = frame.at(0x74), lists = frame.at(0x80),
                velocity = frame.at(0x18);
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(c));
    // Once a nonzero result is stored the voice is not requested again; a result of 0 means
    // another try on the next update.
    if (load(rdram, o, ce::sound) == 0) {
        store(rdram, o, ce::sound, U32(fn::sound_play_character_voice(rdram, ctx, 150u, into(c), 14000u, 400u, 17000u)));
    }
    write_vec3(rdram, p, read_vec3(rdram, c + 0x14));
    if (!pair_point(rdram, ctx, o, c, p, offset, lists)) return;
    if (shown_effect) {
        write_u8(rdram, effect + 0x74, 0xFF);
        write_vec3(rdram, effect + 0x40, read_vec3(rdram, p));
    }
    const float dt = read_f32(rdram, rd::frame_time);
    const vaddr records = 0x800CC2D0;
    // Character records are 812 bytes apart, so an address 1624 bytes past the base is slot 2. An
    // address below the base counts as slot 0.
    const uint32_t slot = c >= records ? (c - records) / 812 : 0;
    // Flashes appear freely in every room but number 2, where the entity test must pass as well.
    // When they are not allowed, work_a keeps its value.
    if (S32(read_u32(rdram, rd::current_room)) != 2 ||
        U32(fn::entity_test_for_player(rdram, ctx, slot, 0x4065u)) != 0) {
        float acc = load(rdram, o, ce::work_a) + (k(0x04) + draw_unit(rdram, ctx) * k(0x08)) * dt;
        // Whole units become flashes and the remainder is saved for the next update. With 2.25
        // accumulated, two are spawned and 0.25 is kept; exactly 1.0 still waits.
        for (; acc > 1.0f; acc -= 1.0f) fn::flash_burst_spawn_b(rdram, ctx, ptr(p), tag, group);
        store(rdram, o, ce::work_a, acc);
    }
    float acc = load(rdram, o, ce::work_b) + (k(0x0C) + draw_unit(rdram, ctx) * k(0x10)) * dt;
    if (acc > 1.0f) {
        // The drift is looked up only when at least one drop is due, and it serves all drops of
        // this update.
        const Vec3 drift = read_vec3(rdram, char_attachment_drift(rdram, ctx, c, rd::lit_effect_spin));
        const float pull = k(0x14);
        for (; acc > 1.0f; acc -= 1.0f) {
            const uint32_t yaw = draw_u32(rdram, ctx) & 0xFF;
            // The pitch lies between -64 and -40.
            const int32_t pitch = static_cast<int32_t>(draw_u32(rdram, ctx) % 25) - 64;
            const float u = draw_unit(rdram, ctx);
            fn::dir_from_angles(rdram, ctx, yaw, static_cast<uint32_t>(pitch), u * k(0x18) + k(0x1C), into(velocity));
            const Vec3 v = read_vec3(rdram, velocity);
            // Drift is taken off the horizontal parts only; the vertical speed stays as drawn.
            write_vec3(rdram, velocity, {v.x - drift.x * pull, v.y, v.z - drift.z * pull});
            // The draws are separate statements because C++ does not fix the order in which
            // arguments are evaluated, and the random sequence depends on that order.
            const float d = draw_unit(rdram, ctx);
            const uint32_t e = draw_u32(rdram, ctx), g = draw_u32(rdram, ctx);
            const float h = draw_unit(rdram, ctx), chance = draw_unit(rdram, ctx);
            // The two integer values range from 60 to 100 and from 200 to 255.
            fn::drop_effect_create(rdram, ctx, ptr(p), ptr(velocity), 12u, d * k(0x20) + k(0x24), 60 + e % 41,
                                   200 + g % 56, h * 160.0f + 121.0f, chance < k(0x28) ? 1u : 0u, 1.0f, 1.0f, 0u,
                                   ptr(contact), 1u, 1u, tag, group);
        }
    }
    store(rdram, o, ce::work_b, acc);
}

// Codes 85 and 86 only clear or set the held-down flag; the effect itself changes when the update
// next runs. Other codes go to the default handling, which is given the addresses of the owner
// fields and not their values.
RECOMP_FUNC void char_effect_handler_message(uint8_t* rdram, recomp_context* ctx) {
    namespace ce = char_effect_handler;
    const vaddr o = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    const uint8_t flags = load(rdram, o, ce::flags);
    if (code == 85) return store(rdram, o, ce::flags, static_cast<uint8_t>(flags & ~ce::held_down));
    if (code == 86) return store(rdram, o, ce::flags, static_cast<uint8_t>(flags | ce::held_down));
    fn::effect_message_default(rdram, ctx, ptr(data), code, into(o + ce::owner.offset), into(o + ce::owner_id.offset),
                               into(o));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(handler_effect_pair, 0x150C4120, 900),
    GAME_FUNC(char_effect_pair_update, 0x150C44A4, 0),
    GAME_FUNC(char_effect_handler_release, 0x150C4AD8, 48),
    GAME_FUNC(char_effect_handler_destroy_retire, 0x150C4B08, 44),
    GAME_FUNC(char_effect_handler_destroy_free, 0x150C4B34, 44),
    GAME_FUNC(char_effect_handler_message, 0x150C4B60, 144),
    GAME_FUNC(type_spawn_light52, 0x150AF738, 88),
    GAME_FUNC(type_spawn_lit_effect, 0x150B0094, 556),
    GAME_FUNC(lit_effect_particle_release, 0x150B02C0, 48),
    GAME_FUNC(lit_effect_particle_destroy, 0x150B02F0, 44),
    GAME_FUNC(lit_effect_particle_free, 0x150B031C, 44),
    GAME_FUNC(type_spawn_ring_burst_b, 0x150C1F60, 816),
    GAME_FUNC(type_spawn_ring_burst, 0x150C2290, 404),
    GAME_FUNC(type_spawn_point_lines, 0x150C2424, 248),
    GAME_FUNC(type_spawn_class42_b, 0x150C2804, 148),
};
} // namespace

// A const at namespace scope is private to its file unless declared extern, so the keyword is what
// lets other files link to this table.
extern const FunctionTable room_command_effect_functions = functions;

} // namespace game

/*
 * Makes ribbons that trail a character or a moving object, and a body burst whose flying pieces
 * each carry one. streak_create builds the object with a payload and a ring of points; the record
 * step adds a point as the anchor moves, the trim and wave step shortens the ring and bends it,
 * and func_151CF380 draws the result. The payload ties the steps together, holding the owner, the
 * anchor, the side vector and the wave's phase. A piece that carries a ribbon keeps its address,
 * and the carrier's end routines destroy the ribbon before the piece.
 */
#include "game/debris_effects/wavy_ribbons.h"

#include <cmath>

#include "game/attach_effects/bursts.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/ribbon_strip.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/tables.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/behaviours/common/vectors.h"
#include "game/hud/floor_contact.h"
#include "game/hud/trig.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"
#include "game/kernel/standard_library.h"

namespace game {

namespace {
namespace lo = lit_object;
namespace ld = lit_object_desc;
namespace cr = character_record;
namespace wr = wavy_ribbon;
namespace wp = wavy_ribbon_payload;
namespace pt = wavy_ribbon_point;
namespace wd = wavy_ribbon_data;
namespace bd = body_break_data;
namespace et = effect_template;
namespace cone = spray_cone;
using point_ring::Ring;

constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4;

float data_f(uint8_t* rdram, vaddr a, uint32_t i = 0) { return read_f32(rdram, a + 4 * i); }
// The tail field holds the payload's address, not the payload itself.
vaddr payload_of(uint8_t* rdram, vaddr r) { return load(rdram, r, lo::tail); }

// The owner's slot still holds the character the ribbon was given.
bool owner_kept(uint8_t* rdram, vaddr owner, uint8_t id) {
    // The address is checked before it is read. Comparing ids catches a slot that was emptied and
    // filled again: a ribbon given id 7 doesn't follow a newcomer with id 9 at the same address.
    return in_ram(owner, cr::size) && read_u32(rdram, owner) != 0 && load(rdram, owner, cr::id) == id;
}

// Supplies the shared strip drawer with this ribbon's render states and with the two edges at each
// recorded point.
class RibbonLook final : public ribbon_strip::Look {
public:
    vaddr states(uint8_t* rdram, recomp_context* ctx, vaddr dl, vaddr sync) const override {
        // Each call returns the list position after its own commands. That value must be handed on
        // to the next call, or later commands would overwrite earlier ones.
        dl = U32(fn::rs_set_env_color(rdram, ctx, into(dl), 237u, 210u, 133u, 200u, into(sync)));
        dl = U32(fn::rs_set_geometry_mode(rdram, ctx, into(dl), wd::geometry_set, wd::geometry_clear));
        dl = U32(fn::rs_set_combine(rdram, ctx, into(dl), wd::combiner, into(sync)));
        return U32(fn::rs_set_othermode(rdram, ctx, into(dl),
                                        read_u32(rdram, wd::texture_lookup_mode) | wd::othermode_high,
                                        read_u32(rdram, wd::othermode_words + 4) | read_u32(rdram, wd::othermode_words),
                                        into(sync)));
    }
    // The edges lie half the ribbon's width to either side of the point,
    // then the wave shifts both along its unit side.
    StripPair pair(uint8_t* rdram, const Ring& ring, int i) const override {
        const vaddr p = ring.at(i);
        const float w = load(rdram, p, pt::wave);
        StripPair pair{read_vec3(rdram, p), {load(rdram, p, pt::side_x), 0.0f, load(rdram, p, pt::side_z)}, 0.0f, 0, 255};
        // Moving both edges by the same amount bends the ribbon without changing its width. A
        // point at z 100 with side z 10, unit z 1 and wave 6 has its edges at 96 and 116.
        pair.shift = {load(rdram, p, pt::unit_x) * w, 0.0f, load(rdram, p, pt::unit_z) * w};
        return pair;
    }
};

// The ribbon's vertices carry no texture: s and t 0, shade white.
constexpr StripTexture ribbon_texture{0, 0, true, 0, false, false, 0.0f, 0.0f, false, true, 0xFFFFFFFF, true};

void end_carrier(uint8_t* rdram, recomp_context* ctx, const auto& end) {
    const vaddr o = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x18);
    // The ribbon goes first, while the carrier still exists and its ribbon field can be read. The
    // carrier's address was saved beforehand because calls are free to change r4.
    fn::destroy_companion_ribbon(rdram, ctx, ptr(o));
    end(rdram, ctx, into(o));
}

void fill_spray_ranges(uint8_t* rdram, vaddr d, const Vec3& origin) {
    // The same buffer later holds the chunk ranges, whose layout differs, so each filler clears
    // its own extent before writing. The block must keep to the offsets that effect_burst_in_cone
    // reads.
    for (uint32_t i = 0; i < 0x40; i += 4) write_u32(rdram, d + i, 0);
    write_vec3(rdram, d, origin);
    write_u16(rdram, d + 0x0C, 6);
    write_u16(rdram, d + 0x0E, 8);
    write_f32(rdram, d + 0x10, data_f(rdram, bd::spray_speed, 0));
    write_f32(rdram, d + 0x14, data_f(rdram, bd::spray_speed, 1));
    write_u16(rdram, d + 0x18, 30);
    write_u16(rdram, d + 0x1A, 30);
    write_f32(rdram, d + 0x1C, data_f(rdram, bd::spray_size, 0));
    write_f32(rdram, d + 0x20, data_f(rdram, bd::spray_size, 1));
    write_u8(rdram, d + 0x24, 155);
    write_u8(rdram, d + 0x25, 100);
    write_f32(rdram, d + 0x28, data_f(rdram, bd::spray_float, 0));
    write_f32(rdram, d + 0x2C, data_f(rdram, bd::spray_float, 1));
    write_u8(rdram, d + 0x30, 1);
    write_u8(rdram, d + 0x31, 2);
    write_u8(rdram, d + 0x38, 1);
}

void fill_chunk_ranges(uint8_t* rdram, vaddr d, const Vec3& origin) {
    // The 0x44 bytes cleared here are the larger of the two extents. In body_break_burst they end
    // at frame offset 0xDC, just short of the piece template at 0xE0, so there is little room to
    // grow.
    for (uint32_t i = 0; i < 0x44; i += 4) write_u32(rdram, d + i, 0);
    write_vec3(rdram, d, origin);
    write_f32(rdram, d + 0x0C, 10.0f);
    write_f32(rdram, d + 0x10, 25.0f);
    write_f32(rdram, d + 0x14, data_f(rdram, bd::chunk_size, 0));
    write_f32(rdram, d + 0x18, data_f(rdram, bd::chunk_size, 1));
    write_f32(rdram, d + 0x1C, data_f(rdram, bd::chunk_speed, 0));
    write_f32(rdram, d + 0x20, data_f(rdram, bd::chunk_speed, 1));
    const uint16_t halves[] = {15, 8, 3, 2, 30, 25, 155, 100};
    for (uint32_t i = 0; i < 8; i++) write_u16(rdram, d + 0x24 + 2 * i, halves[i]);
    write_u8(rdram, d + 0x34, 2);
    write_u16(rdram, d + 0x3C, 16);
    write_u16(rdram, d + 0x3E, 15);
}

// Sets what the pieces of one burst have in common. Velocity and vertical acceleration stay 0 here
// and are filled in for each piece by the loop in body_break_burst.
void fill_piece_template(uint8_t* rdram, vaddr t, const Vec3& origin, int16_t timer) {
    for (uint32_t i = 0; i < et::size; i += 4) write_u32(rdram, t + i, 0);
    store(rdram, t, et::geometry_set, 0x00200005u);
    write_u16(rdram, t + et::combiner.offset, 0x2203);
    store(rdram, t, et::timer, timer);
    store(rdram, t, et::colour_a_alpha, 255);
    store(rdram, t, et::intensity, 255);
    store(rdram, t, et::animation, 62);
    store(rdram, t, et::fade_start, 1);
    store(rdram, t, et::fade_rate, 255);
    store(rdram, t, et::resize_start, 1);
    store(rdram, t, et::resize_factor, 1.0f);
    write_vec3(rdram, t + et::position, origin);
    write_vec3(rdram, t + et::draw_offset, read_vec3(rdram, bd::zero_vector));
    store(rdram, t, et::flags, 0xC007u);
    store(rdram, t, et::colour_mode_a, 6);
    store(rdram, t, et::colour_mode_b, 8);
    store(rdram, t, et::update_callback, -1);
    store(rdram, t, et::expire_callback, -1);
    store(rdram, t, et::draw_callback, -1);
    store(rdram, t, et::sub_kind, 11);
    store(rdram, t, et::viewport_mask, 255);
    store(rdram, t, et::max_screen_size, data_f(rdram, bd::piece_max_screen));
}

} // namespace

RECOMP_FUNC void ribbon_anchor_position(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4), owner = U32(ctx->r5), anchor = U32(ctx->r6);
    ctx->r2 = 1;
    // With neither given the point keeps what it held.
    if (anchor != 0) write_vec3(rdram, out, read_vec3(rdram, anchor + 0x40));
    else if (owner != 0) write_vec3(rdram, out, read_vec3(rdram, owner + cr::pos.offset));
}

// Either the owner or the anchor may be null. The descriptor and payload are prepared in the
// frame, and the new object's address is returned, or 0 if it couldn't be made.
RECOMP_FUNC void streak_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr owner = U32(ctx->r4), anchor = U32(ctx->r5);
    const bool mitred = (U32(ctx->r6) & 0xFF) != 0;
    const uint32_t tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    StackFrame frame(rdram, ctx, 0x90);
    const vaddr desc = frame.at(0x30), payload = frame.at(0x50);
    for (uint32_t i = 0; i < ld::size; i += 4) write_u32(rdram, desc + i, 0);  // its pad is copied too
    write_vec3(rdram, desc, {0.0f, 0.0f, 0.0f});
    // With neither an owner nor an anchor this leaves the position at the zeros just written.
    fn::ribbon_anchor_position(rdram, ctx, into(desc), ptr(owner), ptr(anchor));
    for (uint32_t i = 0; i < wr::payload_size; i += 4) write_u32(rdram, payload + i, 0);
    store(rdram, payload, wp::owner, owner);
    // The id is taken now so that later steps can tell whether the slot still holds this
    // character.
    store(rdram, payload, wp::owner_id, owner != 0 ? load(rdram, owner, cr::id) : uint8_t{0});
    store(rdram, payload, wp::anchor, anchor);
    // A default side along z serves the points recorded before the first horizontal move, for
    // example while the anchor rises straight up.
    store(rdram, payload, wp::side_z, 1.0f);
    store(rdram, payload, wp::unit_z, 1.0f);
    store(rdram, payload, wp::bits, mitred ? wp::mitred : uint8_t{0});
    const float length_draw = draw_unit(rdram, ctx);
    // The longest trail lies between 400 and 800 units; a draw of 0.25 gives 500. The length is
    // drawn before the phase, and swapping them would hand each the other's random number.
    store(rdram, payload, wp::max_length, 400.0f + length_draw * 400.0f);
    const float phase_draw = draw_unit(rdram, ctx);
    store(rdram, payload, wp::wave_phase, phase_draw * 2.0f * data_f(rdram, wd::phase_turn));
    store(rdram, desc, ld::timer, 300);
    store(rdram, desc, ld::flags, wr::flags);
    store(rdram, desc, ld::kind, wr::kind);
    store(rdram, desc, ld::third, static_cast<int8_t>(wr::third_stage));
    store(rdram, desc, ld::part_count, wr::capacity);
    store(rdram, desc, ld::light_word, 0u);
    const vaddr o = U32(fn::lit_object_create(rdram, ctx, ptr(desc), wr::payload_size, wr::point_size, 0u,
                                              uint32_t{wr::second_stage}, uint32_t{wr::draw}, 0u, 0u, nullptr, tag,
                                              group));
    // The payload can be copied only after creation, since its place belongs to the new object.
    if (o != 0) fn::memcpy(rdram, ctx, into(payload_of(rdram, o)), ptr(payload), wr::payload_size);
    ctx->r2 = reg_of(o);
}

// Returns 0 once the owner's slot no longer holds the same character, and 1 otherwise, even when
// no point is added. A ribbon without an owner doesn't end here.
RECOMP_FUNC void wavy_ribbon_record_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4), p = payload_of(rdram, r);
    const vaddr owner = load(rdram, p, wp::owner);
    ctx->r2 = 0;
    if (owner != 0 && !owner_kept(rdram, owner, load(rdram, p, wp::owner_id))) return;
    ctx->r2 = 1;
    // No time has passed, so nothing is sampled and the ribbon lives on.
    if (read_s32(rdram, frame_ticks) <= 0) return;
    StackFrame frame(rdram, ctx, 0x20);
    // The old position must be saved before the next call overwrites it in the object.
    Vec3 old = read_vec3(rdram, r + lo::position);
    fn::ribbon_anchor_position(rdram, ctx, into(r + lo::position), ptr(owner), ptr(load(rdram, p, wp::anchor)));
    const Vec3 now = read_vec3(rdram, r + lo::position);
    const uint16_t flags = load(rdram, r, lo::flags);
    uint8_t bits = load(rdram, p, wp::bits);
    if (!(flags & wr::sampled)) {
        // The first sample has nothing to be compared with. Making the old position equal to the
        // new gives a move of zero instead of a jump from the starting position.
        old = now;
        store(rdram, r, lo::flags, static_cast<uint16_t>(flags | wr::sampled));
    } else if (!(bits & wp::side_set)) {
        // The side vector comes from the first horizontal move, once.
        const float dx = now.x - old.x, dz = now.z - old.z, h = std::sqrt(dx * dx + dz * dz);
        if (h != 0.0f) {
            // This is the horizontal move turned by a quarter and scaled to length 1: a move of dx
            // 3, dz 4 has h 5 and gives (-0.8, 0.6). A purely vertical move leaves the flag clear,
            // so the next step tries again.
            const float ux = -dz / h, uz = dx / h;
            store(rdram, p, wp::unit_x, ux);
            store(rdram, p, wp::unit_z, uz);
            store(rdram, p, wp::side_x, ux * wr::side_scale);
            store(rdram, p, wp::side_z, uz * wr::side_scale);
            bits |= wp::side_set;
            store(rdram, p, wp::bits, bits);
        }
    }
    const Vec3 d{now.x - old.x, now.y - old.y, now.z - old.z};
    const vaddr d_at = frame.at(0x10);
    write_vec3(rdram, d_at, d);
    const float dist = fn::vec3_length(rdram, ctx, ptr(d_at));
    ctx->r2 = 1;  // the result again: the call may have changed v0
    // The move is measured from the previous step, not from the last recorded point, so a run of
    // tiny moves doesn't add up to a new point. Written this way, the test also turns away a
    // distance that isn't a number.
    if (!(dist > read_f32(rdram, wd::min_move))) return;

    Ring ring = point_ring::ring_of(rdram, r, wr::point_size);
    // The ring is a local copy: the point is written into the next slot, push makes it the newest,
    // and store_ring puts the counters back in the object. Without that last step the point would
    // be lost.
    const vaddr e = ring.at(ring.next);
    write_vec3(rdram, e, now);
    store(rdram, e, pt::length, dist);
    const float h = std::sqrt(d.x * d.x + d.z * d.z);
    // A vertical move has no horizontal length, and 1 stands in to avoid dividing by zero.
    store(rdram, e, pt::inverse, h == 0.0f ? 1.0f : 1.0f / h);
    store(rdram, e, pt::wave, 0.0f);
    store(rdram, e, pt::side_x, load(rdram, p, wp::side_x));
    store(rdram, e, pt::side_z, load(rdram, p, wp::side_z));
    store(rdram, e, pt::unit_x, load(rdram, p, wp::unit_x));
    store(rdram, e, pt::unit_z, load(rdram, p, wp::unit_z));
    ring.push();
    point_ring::store_ring(rdram, r, ring);

    // A mitred corner needs a neighbour on both sides, so the middle one of the three newest
    // points is corrected. The newest keeps the payload's side until another point follows it.
    if ((bits & wp::mitred) && ring.count >= 3) {
        const vaddr n = ring.at(ring.newest()), m = ring.at(ring.previous(ring.newest()));
        const vaddr o = ring.at(ring.previous(ring.previous(ring.newest())));
        const ribbon_strip::Mitre side =
            ribbon_strip::floor_mitre(read_vec3(rdram, n), read_vec3(rdram, m), read_vec3(rdram, o), load(rdram, n, pt::inverse),
                                      load(rdram, m, pt::inverse), read_f32(rdram, wd::min_mitre),
                                      ribbon_strip::Unit::by_reciprocal);
        store(rdram, m, pt::unit_x, side.x);
        store(rdram, m, pt::unit_z, side.z);
        store(rdram, m, pt::side_x, side.x * wr::side_scale);
        store(rdram, m, pt::side_z, side.z * wr::side_scale);
    }
}

// Trimming comes first and is stored at once, so the wave is worked out only for points that
// remain.
RECOMP_FUNC void wavy_ribbon_trim_wave_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4), p = payload_of(rdram, r);
    Ring ring = point_ring::ring_of(rdram, r, wr::point_size);
    ring.trim_to_length(rdram, load(rdram, p, wp::max_length));
    point_ring::store_ring(rdram, r, ring);
    if (ring.count >= 2) {
        // The amplitude starts at 0, which holds the newest point on the anchor's path and lets
        // the wave widen towards the tail.
        float amplitude = 0.0f, phase = load(rdram, p, wp::wave_phase);
        const float per_length = read_f32(rdram, wd::amplitude_per_length);
        const float phase_per_length = read_f32(rdram, wd::phase_per_length);
        ring.walk_newest_first([&](int i) {
            const vaddr e = ring.at(i);
            // A point's wave is set before its own length is added. With lengths of 10 and 20 at
            // the two newest points, the three newest get amplitudes of 0, 10 and 30 times the
            // factor.
            store(rdram, e, pt::wave, fn::sinf(rdram, ctx, phase) * amplitude);
            const float length = load(rdram, e, pt::length);
            amplitude += length * per_length;
            phase += length * phase_per_length;
        });
    }
    // Only time moves the stored phase; the phase advanced along the ribbon is local to the walk.
    // This makes the wave travel from frame to frame, and it runs even with fewer than two points.
    store(rdram, p, wp::wave_phase,
          load(rdram, p, wp::wave_phase) + read_f32(rdram, wd::phase_per_time) * read_f32(rdram, frame_time));
    ctx->r2 = 1;
}

RECOMP_FUNC void func_151CF380(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4), list = U32(ctx->r5);
    const vaddr owner = load(rdram, payload_of(rdram, r), wp::owner);
    // When nothing is drawn the caller gets its display list position back unchanged.
    ctx->r2 = reg_of(list);
    // An owner not drawn yet has no joints to follow: nothing this frame.
    if (owner != 0 && (!in_ram(owner, cr::size) || load(rdram, owner, cr::joints) == 0)) return;
    const RibbonLook look;
    ribbon_strip::draw(rdram, ctx, r, list, static_cast<int16_t>(ctx->r6), wr::point_size, ribbon_texture, look);
}

// Passes a message on for ribbons that have an owner. The helper receives the addresses of the
// payload's owner and id fields rather than their values, so it can change them in place.
RECOMP_FUNC void func_151CF844(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    const vaddr p = payload_of(rdram, r);
    if (load(rdram, p, wp::owner) == 0) return;
    StackFrame frame(rdram, ctx, 0x20);
    fn::object_message_owner_helper(rdram, ctx, ptr(data), code, into(p + wp::owner.offset),
                                    into(p + wp::owner_id.offset), into(r));
}

// Throws a spray, then chunks, then pieces with ribbons, out along a line between two points fixed
// to one joint. The floor contact is found once and serves both bursts. Without joint matrices
// nothing is made.
RECOMP_FUNC void body_break_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    const vaddr joints = load(rdram, character, cr::joints);
    if (joints == 0) return;
    StackFrame frame(rdram, ctx, 0x1C0);
    const vaddr offsets = frame.at(0x18), outs = frame.at(0x20), a = frame.at(0x28), b = frame.at(0x34);
    const vaddr floor = frame.at(0x40), cone_at = frame.at(0x68), ranges = frame.at(0x98), t = frame.at(0xE0);
    write_u32(rdram, offsets, bd::offset_a);
    write_u32(rdram, offsets + 4, bd::offset_b);
    write_u32(rdram, outs, a);
    write_u32(rdram, outs + 4, b);
    // One call transforms both offsets through the same joint's 64-byte matrix; the lists hold
    // addresses, and their order must match.
    fn::joint_points_to_world(rdram, ctx, ptr(offsets), ptr(outs), ptr(joints + 64 * bd::joint), 2u);
    const Vec3 pa = read_vec3(rdram, a), pb = read_vec3(rdram, b);
    fn::floor_contact_from_object(rdram, ctx, into(floor), ptr(character));

    for (uint32_t i = 0; i < cone::size; i += 4) write_u32(rdram, cone_at + i, 0);
    // The cone opens from the first point towards the second, and its length is the distance
    // between them.
    write_vec3(rdram, cone_at + cone::axis, {pb.x - pa.x, pb.y - pa.y, pb.z - pa.z});
    write_vec3(rdram, cone_at + cone::u, read_vec3(rdram, bd::zero_vector));
    write_vec3(rdram, cone_at + cone::v, read_vec3(rdram, bd::zero_vector));
    store(rdram, cone_at, cone::spread, read_f32(rdram, bd::spread));
    fill_spray_ranges(rdram, ranges, pa);
    fn::effect_burst_in_cone(rdram, ctx, into(cone_at), ptr(ranges), ptr(floor), tag, group);
    // The burst before this receives the cone as writable, so the spread is set afresh for the
    // next one.
    store(rdram, cone_at, cone::spread, read_f32(rdram, bd::spread));
    fill_chunk_ranges(rdram, ranges, pa);
    fn::debris_chunk_burst_b(rdram, ctx, into(cone_at), ptr(ranges), ptr(floor), tag, group);
    // If the cone can't be prepared, only the pieces are dropped; the two bursts have already been
    // made.
    if (U32(fn::cone_prepare(rdram, ctx, into(cone_at))) == 0) return;
    // Set after the preparation, so this spread reaches only the random directions drawn for the
    // pieces.
    store(rdram, cone_at, cone::spread, 1000.0f);

    // This gives 5 to 10 pieces: a draw of 13 leaves remainder 1 and makes 6. The timer below is
    // from 40 to 50 and is drawn once, so the pieces of a burst share it.
    const uint32_t pieces = 5 + draw_u32(rdram, ctx) % 6;
    const auto timer = static_cast<int16_t>(40 + draw_u32(rdram, ctx) % 11);
    fill_piece_template(rdram, t, pa, timer);
    for (uint32_t k = 0; k < pieces; k++) {
        const float speed = draw_unit(rdram, ctx) * data_f(rdram, bd::spray_speed) + data_f(rdram, bd::piece_speed);
        // The velocity goes straight into the shared template, so it must be rewritten before each
        // piece is created.
        fn::cone_random_direction(rdram, ctx, ptr(cone_at), speed, into(t + et::velocity));
        const float accel = draw_unit(rdram, ctx) * data_f(rdram, bd::piece_accel, 1) + data_f(rdram, bd::piece_accel);
        store(rdram, t, et::vertical_acceleration, accel);
        const vaddr piece = U32(fn::effect_from_template(rdram, ctx, ptr(t), 1u, nullptr, 4u, tag, group));
        // A piece that couldn't be made gets no ribbon, and the loop tries the rest.
        if (piece == 0) continue;
        // The ribbon has no owner and follows the piece as its anchor, so the owner check in the
        // record step doesn't apply to it.
        const vaddr ribbon = U32(fn::streak_create(rdram, ctx, nullptr, ptr(piece), 0u, tag, group));
        // The address is stored even when it is 0, which destroy_companion_ribbon takes to mean no
        // ribbon.
        write_u32(rdram, piece + wr::carrier_ribbon, ribbon);
    }
}

RECOMP_FUNC void destroy_companion_ribbon(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ribbon = read_u32(rdram, U32(ctx->r4) + wr::carrier_ribbon);
    if (ribbon != 0) fn::object_destroy(rdram, ctx, into(ribbon));
}

// This routine and the next differ only in how the carrier itself ends; both take its ribbon down
// first.
RECOMP_FUNC void ribbon_carrier_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    end_carrier(rdram, ctx, fn::destroy_retire_wrap_b);
}

RECOMP_FUNC void ribbon_carrier_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    end_carrier(rdram, ctx, fn::destroy_free_wrap);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(streak_create, 0x151CEAAC, 356),
    GAME_FUNC(ribbon_anchor_position, 0x151CEC10, 68),
    GAME_FUNC(wavy_ribbon_record_step, 0x151CEC54, 1228),
    GAME_FUNC(wavy_ribbon_trim_wave_step, 0x151CF120, 608),
    GAME_FUNC(func_151CF380, 0x151CF380, 1220),
    GAME_FUNC(func_151CF844, 0x151CF844, 84),
    GAME_FUNC(body_break_burst, 0x151D09A8, 1328),
    GAME_FUNC(destroy_companion_ribbon, 0x151D0ED8, 48),
    GAME_FUNC(ribbon_carrier_destroy_retire, 0x151D0F08, 44),
    GAME_FUNC(ribbon_carrier_destroy_free, 0x151D0F34, 44),
};
} // namespace

extern const FunctionTable wavy_ribbon_functions = functions;

} // namespace game

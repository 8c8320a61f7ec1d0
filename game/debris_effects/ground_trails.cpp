/*
 * Lays fading ribbons on the floor behind moving characters. A follower samples a point on its
 * character at each update and holds a trail object only while the movement suits one. The trail's
 * update adds the follower's latest point to a ring, the shape step trims and tapers that ring,
 * and the draw routine turns it into a textured strip. Follower and trail point at each other, so
 * whichever side lets go has to clear both links. A released trail takes no more points and fades
 * by its own timer.
 */
#include "game/debris_effects/ground_trails.h"

#include <cmath>

#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/ribbon_strip.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/tables.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/behaviours/common/vectors.h"
#include "game/collision/height_queries.h"
#include "game/kernel/standard_library.h"

namespace game {

namespace {
namespace lo = lit_object;
namespace ld = lit_object_desc;
namespace so = simple_object;
namespace cr = character_record;
namespace gf = ground_trail_follower;
namespace gt = ground_trail;
namespace gp = ground_trail_payload;
namespace pt = ground_trail_point;
namespace gd = ground_trail_data;
using point_ring::Ring;

constexpr vaddr frame_ticks = 0x800BE9E4;

vaddr payload_of(uint8_t* rdram, vaddr t) { return load(rdram, t, lo::tail); }

// The getter the index names fills out; an empty table entry is a failed
// sample rather than a call through nothing.
bool sample(uint8_t* rdram, recomp_context* ctx, uint32_t getter, vaddr character, vaddr out) {
    const vaddr routine = read_u32(rdram, gd::getters + 4 * getter);
    if (routine == 0) return false;
    return U32(call_address(rdram, ctx, routine, character, out)) != 0;
}

// Shared by the two getters that differ only in their offset number; the result goes back in r2,
// where sample looks for success.
void root_joint(uint8_t* rdram, recomp_context* ctx, uint32_t n) {
    ctx->r2 = reg_of(fn::anchor_point_root_joint(rdram, ctx, ptr(U32(ctx->r4)), into(U32(ctx->r5)), n));
}

// Surface kinds on which a follower gives up its trail, however the character is moving.
bool stops_trails(uint32_t surface_kind) {
    switch (surface_kind) {
    case 5: case 6: case 9: case 13: case 14: return true;
    default: return false;
    }
}

// Supplies the ribbon drawer with the trail's render states and with each point's position, side
// vector and alpha.
class TrailLook final : public ribbon_strip::Look {
public:
    explicit TrailLook(uint8_t alpha) : alpha_(alpha) {}
    // Each call returns the place in the display list where the next one must continue, so dl has
    // to be passed along the whole chain.
    vaddr states(uint8_t* rdram, recomp_context* ctx, vaddr dl, vaddr sync) const override {
        dl = U32(fn::rs_set_texture(rdram, ctx, into(dl), ptr(gd::texture_record), 0u, 0u, 0u, 0u, gd::texture_number,
                                    0u, nullptr, into(sync), 3u));
        dl = U32(fn::rs_set_geometry_mode(rdram, ctx, into(dl), gd::geometry_set, gd::geometry_clear));
        dl = U32(fn::rs_set_combine(rdram, ctx, into(dl), gd::combiner, into(sync)));
        return U32(fn::rs_set_othermode(rdram, ctx, into(dl),
                                        read_u32(rdram, gd::texture_lookup_mode) | gd::othermode_high,
                                        read_u32(rdram, gd::othermode_words) | read_u32(rdram, gd::othermode_words + 4),
                                        into(sync)));
    }
    StripPair pair(uint8_t* rdram, const Ring& ring, int i) const override {
        const vaddr p = ring.at(i);
        const float w = load(rdram, p, pt::half_width);
        // The side vector has no height, which keeps the strip level across its width. Point alpha
        // is scaled by the trail's own alpha: 200 with a trail alpha of 128 gives 25600 >> 8 =
        // 100.
        StripPair pair{read_vec3(rdram, p), {load(rdram, p, pt::unit_x) * w, 0.0f, load(rdram, p, pt::unit_z) * w}, 0.0f,
                       0, static_cast<uint8_t>((uint32_t{load(rdram, p, pt::alpha)} * alpha_) >> 8)};
        pair.texel = load(rdram, p, pt::texel);
        return pair;
    }

private:
    uint32_t alpha_;
};

// Lies flat along the points' sides; t runs along the trail and wraps at 8192.
constexpr StripTexture trail_texture{0x7FF, 0, false, 0x2000, false, false, 0.0f, 0.0f, true, true, 0xFFFFFFFF, true};

} // namespace

// Builds the follower's data on the stack first and copies it over once the object exists, so a
// failed spawn leaves nothing to undo.
RECOMP_FUNC void ground_trail_follower_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    const uint32_t getter = U32(ctx->r5) & 0xFF, tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    StackFrame frame(rdram, ctx, 0x70);
    // Field offsets count from the start of the object, while the stack copy holds only the
    // payload. Taking off the character field's offset makes payload + gf::character land exactly
    // on frame.at(0x30).
    const vaddr payload = frame.at(0x30) - gf::character.offset;  // laid out as the object holds it
    for (uint32_t i = 0; i < gf::payload_size; i += 4) write_u32(rdram, frame.at(0x30) + i, 0);
    // A failed first sample starts the follower at the zero vector instead of refusing to create
    // it.
    if (!sample(rdram, ctx, getter, character, payload + gf::current)) {
        write_vec3(rdram, payload + gf::current, read_vec3(rdram, gd::zero_vector));
    }
    // Previous starts equal to current so that the new follower has no movement yet.
    write_vec3(rdram, payload + gf::previous, read_vec3(rdram, payload + gf::current));
    write_vec3(rdram, payload + gf::move, read_vec3(rdram, gd::zero_vector));
    store(rdram, payload, gf::move_length, 0.0f);
    store(rdram, payload, gf::trail, 0u);
    store(rdram, payload, gf::character, character);
    // The id is kept beside the address so that the update can tell when the record has passed to
    // another character.
    store(rdram, payload, gf::character_id, load(rdram, character, cr::id));
    store(rdram, payload, gf::getter, static_cast<uint8_t>(getter));
    const vaddr f = U32(fn::spawn_simple_object(rdram, ctx, 300u, 0xFFFFFFFFu, uint32_t{gf::update}, 0xFFFFFFFFu, 0u,
                                                uint32_t{gf::kind}, gf::payload_size, tag, group));
    if (f != 0) fn::memcpy(rdram, ctx, into(f + so::payload), ptr(frame.at(0x30)), gf::payload_size);
}

// Takes x and z from the character but the height from its floor, raised by 8: a floor at 120
// gives 128. It cannot fail, so it reports 1 every time.
RECOMP_FUNC void anchor_point_floor(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), out = U32(ctx->r5);
    const Vec3 p = read_vec3(rdram, c + cr::pos.offset);
    write_vec3(rdram, out, {p.x, load(rdram, c, cr::floor_y) + 8.0f, p.z});
    ctx->r2 = 1;
}

RECOMP_FUNC void body_point_0(uint8_t* rdram, recomp_context* ctx) {
    root_joint(rdram, ctx, 0);
}

RECOMP_FUNC void anchor_point_root_joint_1(uint8_t* rdram, recomp_context* ctx) {
    root_joint(rdram, ctx, 1);
}

// Turns one of the joint offsets, 12 bytes apart, into a world position using the first joint.
// Without joints it returns 0 and leaves the output alone, which sample passes on as a failure.
RECOMP_FUNC void anchor_point_root_joint(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), out = U32(ctx->r5);
    const uint32_t n = U32(ctx->r6) & 0xFF;
    const vaddr joints = load(rdram, c, cr::joints);
    ctx->r2 = 0;
    if (joints == 0) return;
    fn::joint_point_to_world(rdram, ctx, ptr(gd::joint_offsets + 12 * n), into(out), ptr(joints));
    // Set after the call because the routine called uses the same result register.
    ctx->r2 = 1;
}

// Measures how far the sampled point moved since the last update, then decides whether the
// follower should hold a trail.
RECOMP_FUNC void ground_trail_controller_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr f = U32(ctx->r4), c = load(rdram, f, gf::character);
    // The range test comes first, since the other two read the record. An empty record or a
    // changed id means the character is gone, and the follower's timer is set to -1 without
    // touching anything else.
    if (!in_ram(c, cr::size) || read_u32(rdram, c) == 0 || load(rdram, c, cr::id) != load(rdram, f, gf::character_id)) {
        store(rdram, f, so::timer, -1);
        return;
    }
    StackFrame frame(rdram, ctx, 0x20);
    const Vec3 previous = read_vec3(rdram, f + gf::current);
    write_vec3(rdram, f + gf::previous, previous);
    bool stop = false;
    if (!sample(rdram, ctx, load(rdram, f, gf::getter), c, f + gf::current)) {
        // Putting the old point back makes the movement zero, so whatever a failed getter wrote is
        // not taken for a jump.
        write_vec3(rdram, f + gf::current, previous);
        stop = true;
    }
    const Vec3 now = read_vec3(rdram, f + gf::current);
    const Vec3 move{now.x - previous.x, now.y - previous.y, now.z - previous.z};
    write_vec3(rdram, f + gf::move, move);
    const float length = fn::vec3_length(rdram, ctx, ptr(f + gf::move));
    store(rdram, f, gf::move_length, length);
    const uint32_t kind = U32(fn::col_surface_kind(rdram, ctx, load(rdram, c, cr::floor_word)));
    // A move that is too long would stretch the ribbon across the gap, and one of zero adds
    // nothing. Writing the second test as !(length > 0) also stops on a NaN. The rest require the
    // character to be standing on dry floor of a suitable kind.
    stop = stop || length > gf::longest_move || !(length > 0.0f) || load(rdram, c, cr::floor_dist) != 0.0f ||
           load(rdram, c, cr::water) != 0 || stops_trails(kind);
    // Releasing without a trail does nothing, so this may run at every update. After a stop the
    // next good move starts a separate trail while the old one is still fading.
    if (stop) fn::ground_trail_release(rdram, ctx, into(f));
    else if (load(rdram, f, gf::trail) == 0) fn::ground_trail_create(rdram, ctx, into(f));
}

// The trail must be released before the follower is destroyed, because the release reads the
// follower's link and clears the trail's pointer back to it.
RECOMP_FUNC void ground_trail_controller_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr f = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x18);
    fn::ground_trail_release_wrap(rdram, ctx, into(f));
    fn::simple_object_destroy_retire(rdram, ctx, into(f));
}

// Same order as the retiring variant: release first, while the follower can still be read.
RECOMP_FUNC void ground_trail_controller_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr f = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x18);
    fn::ground_trail_release_wrap(rdram, ctx, into(f));
    fn::simple_object_destroy_free(rdram, ctx, ptr(f));
}

// Detaches the trail from its follower and leaves it to fade alone. With no trail held it returns
// at once, so repeated calls are harmless.
RECOMP_FUNC void ground_trail_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr f = U32(ctx->r4), t = load(rdram, f, gf::trail);
    if (t == 0) return;
    store(rdram, t, lo::second, 0);
    // Both flags are needed: the shape step ties alpha to the timer only when the trail is
    // released and counting down.
    store(rdram, t, lo::flags,
          static_cast<uint16_t>((load(rdram, t, lo::flags) & ~gt::attached) | gt::released | lo::counts_down));
    store(rdram, t, lo::timer, gt::fade_ticks);
    // With the follower cleared, ground_trail_update returns before adding a point and the shape
    // step keeps the last scale it read.
    store(rdram, payload_of(rdram, t), gp::follower, 0u);
    store(rdram, f, gf::trail, 0u);
}

RECOMP_FUNC void ground_trail_release_wrap(uint8_t* rdram, recomp_context* ctx) {
    fn::ground_trail_release(rdram, ctx, into(U32(ctx->r4)));
}

// Chooses the trail's proportions from the character type and the number of views, creates the
// object, then fills its payload and links the two together.
RECOMP_FUNC void ground_trail_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr f = U32(ctx->r4), c = load(rdram, f, gf::character);
    StackFrame frame(rdram, ctx, 0x70);
    const vaddr desc = frame.at(0x30), payload = frame.at(0x50);
    for (uint32_t i = 0; i < ld::size; i += 4) write_u32(rdram, desc + i, 0);  // its pad is copied too
    const bool wide = load(rdram, c, cr::type) == gt::wide_type;
    const bool split = read_s32(rdram, gd::last_view_index) > 0;
    for (uint32_t i = 0; i < gt::payload_size; i += 4) write_u32(rdram, payload + i, 0);
    store(rdram, payload, gp::follower, f);
    store(rdram, payload, gp::alpha, 255);
    // The wide type keeps 800 whatever the views; otherwise a view index above 0 shortens the
    // trail from 500 to 260.
    store(rdram, payload, gp::max_length, wide ? 800.0f : split ? 260.0f : 500.0f);
    // far_width is the half width at the oldest end and growth is what is added by the newest: at
    // scale 1, 36 widens to 86 for the wide type and 40 to 80 for the others.
    store(rdram, payload, gp::far_width, wide ? 36.0f : 40.0f);
    store(rdram, payload, gp::growth, wide ? 50.0f : 40.0f);
    store(rdram, payload, gp::alpha_factor, wide ? 200.0f : 180.0f);
    store(rdram, payload, gp::scale, load(rdram, c, cr::scale_x));
    write_vec3(rdram, desc, read_vec3(rdram, f + gf::current));
    store(rdram, desc, ld::timer, 300);
    store(rdram, desc, ld::flags, gt::flags);
    store(rdram, desc, ld::kind, gt::kind);
    store(rdram, desc, ld::third, static_cast<int8_t>(gt::third_stage));
    store(rdram, desc, ld::part_count, gt::capacity);
    store(rdram, desc, ld::light_word, 0u);
    const vaddr t = U32(fn::lit_object_create(rdram, ctx, ptr(desc), gt::payload_size, gt::point_size, 0u,
                                              uint32_t{gt::second_stage}, uint32_t{gt::draw}, 0u, 0u, nullptr,
                                              uint32_t{read_u8(rdram, f + 0x0C)}, uint32_t{read_u8(rdram, f + 0x01)}));
    // The follower's link stays 0 after a failure, so the controller tries again at its next
    // update that allows a trail.
    if (t == 0) return;
    fn::memcpy(rdram, ctx, into(payload_of(rdram, t)), ptr(payload), gt::payload_size);
    store(rdram, f, gf::trail, t);
}

// Appends the follower's current point to the ring and then corrects the direction of the point
// before it.
RECOMP_FUNC void ground_trail_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = U32(ctx->r4), p = payload_of(rdram, t), f = load(rdram, p, gp::follower);
    ctx->r2 = 1;
    // No point is added when no ticks have passed, nor once the trail has been released.
    if (read_s32(rdram, frame_ticks) <= 0 || f == 0) return;
    const Vec3 now = read_vec3(rdram, f + gf::current);
    write_vec3(rdram, t + lo::position, now);
    store(rdram, t, lo::flags, static_cast<uint16_t>(load(rdram, t, lo::flags) | gt::sampled));
    Ring ring = point_ring::ring_of(rdram, t, gt::point_size);
    // The slot is filled before push makes it count as the newest point.
    const vaddr e = ring.at(ring.next);
    const Vec3 move = read_vec3(rdram, f + gf::move);
    const float length = load(rdram, f, gf::move_length);
    const float h = std::sqrt(move.x * move.x + move.z * move.z);
    // A purely vertical move has no horizontal direction; 1 stands in to avoid dividing by zero,
    // and the side vector is set to zero below.
    const float inverse = h == 0.0f ? 1.0f : 1.0f / h;
    write_vec3(rdram, e, now);
    store(rdram, e, pt::length, length);
    store(rdram, e, pt::inverse, inverse);
    // Starting values only: the shape step replaces width and alpha once the ring has two points.
    store(rdram, e, pt::half_width, 100.0f);
    store(rdram, e, pt::alpha, 255);
    // The point takes the running texture coordinate before this step's length is added. Wrapping
    // then keeps that running value bounded however long the character moves.
    store(rdram, e, pt::texel, load(rdram, p, gp::texel));
    StackFrame frame(rdram, ctx, 0x18);
    store(rdram, p, gp::texel,
          fn::wrap_float_range(rdram, ctx, load(rdram, p, gp::texel) + length * read_f32(rdram, gd::texel_per_length),
                               gd::texel_span, 0.0f));
    // The move turned a quarter in the floor plane and brought to unit length: for x = 3, z = 4, h
    // is 5 and the side is (-0.8, 0.6).
    store(rdram, e, pt::unit_x, h != 0.0f ? -move.z * inverse : 0.0f);
    store(rdram, e, pt::unit_z, h != 0.0f ? move.x * inverse : 0.0f);
    ring.push();
    // The ring is a local copy, so its new state has to be written back to the object.
    point_ring::store_ring(rdram, t, ring);

    if (ring.count >= 3) {
        // Only now does the middle of the last three points have a segment on both sides, so its
        // side vector can be mitred to fit both. The newest keeps its plain perpendicular until
        // the next point arrives.
        const int ni = ring.newest(), mi = ring.previous(ni), oi = ring.previous(mi);
        const vaddr n = ring.at(ni), m = ring.at(mi), o = ring.at(oi);
        // A segment of zero length has no direction to mitre with.
        if (load(rdram, n, pt::length) != 0.0f && load(rdram, m, pt::length) != 0.0f) {
            const ribbon_strip::Mitre side =
                ribbon_strip::floor_mitre(read_vec3(rdram, n), read_vec3(rdram, m), read_vec3(rdram, o), load(rdram, n, pt::inverse),
                                          load(rdram, m, pt::inverse), read_f32(rdram, gd::min_mitre),
                                          ribbon_strip::Unit::divided);
            store(rdram, m, pt::unit_x, side.x);
            store(rdram, m, pt::unit_z, side.z);
        }
    }
    ctx->r2 = 1;  // again after the texture-coordinate calls
}

// Trims the trail to its greatest length and sets every point's width and alpha from its distance
// along what remains.
RECOMP_FUNC void ground_trail_shape_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = U32(ctx->r4), p = payload_of(rdram, t), f = load(rdram, p, gp::follower);
    if (f != 0) {
        const vaddr c = load(rdram, f, gf::character);
        if (in_ram(c, cr::size)) store(rdram, p, gp::scale, load(rdram, c, cr::scale_x));
    }
    Ring ring = point_ring::ring_of(rdram, t, gt::point_size);
    const float total = ring.trim_to_length(rdram, load(rdram, p, gp::max_length));
    point_ring::store_ring(rdram, t, ring);
    if (ring.count >= 2) {
        // A total of zero gives a factor of 0, so all points get the far width and alpha 0 without
        // a division by zero.
        const float scale = load(rdram, p, gp::scale), inv = total == 0.0f ? 0.0f : 1.0f / total;
        const float g = load(rdram, p, gp::growth) * scale * inv, a = load(rdram, p, gp::alpha_factor) * inv;
        const float far = load(rdram, p, gp::far_width) * scale;
        // Length left between the point and the old end, starting at the newest. With scale 1,
        // growth 40, far width 40, alpha factor 180 and total 400, u = 400 gives half width 80 and
        // alpha 180; u = 100 gives 50 and 45.
        float u = total;
        ring.walk_newest_first([&](int i) {
            const vaddr e = ring.at(i);
            store(rdram, e, pt::half_width, far + u * g);
            store(rdram, e, pt::alpha, static_cast<uint8_t>(truncation_to_unsigned(u * a)));
            // Subtracted after use, because a point's length is the distance back to the older
            // one, which is visited next.
            u -= load(rdram, e, pt::length);
        });
    }
    const uint16_t flags = load(rdram, t, lo::flags);
    if ((flags & lo::counts_down) && (flags & gt::released)) {
        // The product must fit a byte: a timer of 42 gives 252, while 43 would wrap round to 2.
        // The fade time set on release is bound by this.
        store(rdram, p, gp::alpha, static_cast<uint8_t>(load(rdram, t, lo::timer) * 6));
    }
    ctx->r2 = 1;
}

RECOMP_FUNC void ground_trail_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = U32(ctx->r4), list = U32(ctx->r5);
    const TrailLook look(load(rdram, payload_of(rdram, t), gp::alpha));
    ribbon_strip::draw(rdram, ctx, t, list, static_cast<int16_t>(ctx->r6), gt::point_size, trail_texture, look);
}

// Cuts the links starting from the trail, the counterpart of ground_trail_release, which starts
// from the follower.
RECOMP_FUNC void ground_trail_unlink_follower(uint8_t* rdram, recomp_context* ctx) {
    // The follower's whole extent is checked to lie in RAM before its trail field is read.
    const vaddr t = U32(ctx->r4), p = payload_of(rdram, t), f = load(rdram, p, gp::follower);
    // A follower that has since taken another trail keeps it.
    if (f == 0 || !in_ram(f, so::payload + gf::payload_size) || load(rdram, f, gf::trail) != t) return;
    store(rdram, f, gf::trail, 0u);
    store(rdram, p, gp::follower, 0u);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(ground_trail_follower_create, 0x151D0F60, 276),
    GAME_FUNC(anchor_point_floor, 0x151D1074, 48),
    GAME_FUNC(body_point_0, 0x151D10A4, 32),
    GAME_FUNC(anchor_point_root_joint_1, 0x151D10C4, 32),
    GAME_FUNC(anchor_point_root_joint, 0x151D10E4, 84),
    GAME_FUNC(ground_trail_controller_update, 0x151D1138, 496),
    GAME_FUNC(ground_trail_release_wrap, 0x151D1368, 32),
    GAME_FUNC(ground_trail_controller_destroy_retire, 0x151D1388, 44),
    GAME_FUNC(ground_trail_controller_destroy_free, 0x151D13B4, 44),
    GAME_FUNC(ground_trail_release, 0x151D13E0, 104),
    GAME_FUNC(ground_trail_create, 0x151D1448, 392),
    GAME_FUNC(ground_trail_update, 0x151D15D0, 940),
    GAME_FUNC(ground_trail_shape_step, 0x151D197C, 796),
    GAME_FUNC(ground_trail_draw, 0x151D1C98, 1444),
    GAME_FUNC(ground_trail_unlink_follower, 0x151D223C, 28),
};
} // namespace

extern const FunctionTable ground_trail_functions = functions;

} // namespace game

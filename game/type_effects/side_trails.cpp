/*
 * Lays, ages and draws ribbons that trail from points on either side of a moving character. A
 * holder object names the character and keeps a trail slot and a watcher slot for kind 6 and for
 * kind 7. A trail is a lit object: its tail holds the settings, and its parts form a ring of
 * points that laying extends at the newest end, ageing cuts from the oldest end, and drawing walks
 * from newest to oldest. Release only detaches a trail from its holder; its points go on ageing
 * until fewer than two are left. A watcher polls until the character has joints, then creates a
 * new trail for its side and retires.
 */
#include "game/type_effects/side_trails.h"

#include <cmath>

#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/gfx/matrix.h"
#include "game/kernel/heap.h"
#include "game/modes/object_lists.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/debris_effects/image_passes.h"
#include "game/hud/floor_contact.h"

namespace game {

namespace {
namespace th = trail_holder;
namespace st = side_trail;
namespace sp = side_trail_point;
namespace sd = side_trail_data;
namespace lo = lit_object;
namespace lod = lit_object_desc;
namespace so = simple_object;
namespace cr = character_record;

constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4;
constexpr RecordField<uint32_t> watch_holder{0x28};
constexpr RecordField<uint8_t> watch_side{0x2C};

bool holder_ok(uint8_t* rdram, vaddr h) { return effect_holder_live(rdram, h); }

vaddr tail_of(uint8_t* rdram, vaddr trail) { return load(rdram, trail, lo::tail); }
// Gives 0 for a holder that is gone as well as for a released trail, so callers need a single test
// before they touch the slots.
vaddr holder_of(uint8_t* rdram, vaddr trail) {
    const vaddr h = load(rdram, tail_of(rdram, trail), st::holder);
    return holder_ok(rdram, h) ? h : 0;
}
uint32_t kind_of(uint8_t* rdram, vaddr trail) { return U32(load(rdram, trail, lo::kind)); }

// The holder's trail slot of a kind (its watcher slot follows it); 0 for
// kinds beside 6 and 7, which never enter a slot.
uint32_t slot_of_kind(uint32_t kind) { return kind == 6 ? th::trail_6 : kind == 7 ? th::trail_7 : 0; }

// Clears the holder's slot of the trail's kind when it still names this
// trail: a newer trail started since keeps its slot.
void unhook(uint8_t* rdram, vaddr trail) {
    const vaddr h = holder_of(rdram, trail);
    const uint32_t slot = slot_of_kind(kind_of(rdram, trail));
    // A slot of 0 would address the holder's own first word, so kinds without a slot must drop out
    // before the compare.
    if (h != 0 && slot != 0 && read_u32(rdram, h + slot) == trail) write_u32(rdram, h + slot, 0);
}

// The id must equal the one kept in the holder, so a different character found at the same address
// does not count as live. The range test comes first because the two loads after it depend on it.
bool character_live(uint8_t* rdram, vaddr h, vaddr ch) {
    return in_ram(ch, character_record::size) && load(rdram, ch, cr::class_word) != 0 &&
           load(rdram, ch, cr::id) == load(rdram, h, th::character_id);
}

// The angle is in byte units, 256 to a full turn, and the mask lets callers pass values such as a
// - 64 that fall below zero. The callee leaves its result in f0.
float cos_byte(uint8_t* rdram, recomp_context* ctx, uint32_t a) {
    fn::cos_byte_angle(rdram, ctx, a & 0xFF);
    return ctx->f0.fl;
}

// Working copy of a trail's point ring. Live points run from oldest up to, but not including,
// next, so the newest is at next - 1. With capacity 8, oldest 6 and count 4, the points are 6, 7,
// 0, 1 and next is 2. Changes to this copy are lost unless store_ring writes them back.
struct Ring {
    vaddr points;
    int count, oldest, next, capacity;
    vaddr at(int i) const { return points + st::point_size * U32(i); }
    // The remainder of a negative number is negative in C++, hence the added capacity: with
    // capacity 8, -1 gives -1, then 7.
    int wrap(int i) const { return ((i % capacity) + capacity) % capacity; }
};

Ring ring_of(uint8_t* rdram, vaddr trail) {
    // A part count of zero or less becomes 1 below, which keeps wrap from dividing by zero.
    const int capacity = load(rdram, trail, lo::part_count);
    return {load(rdram, trail, lo::parts), load(rdram, trail, lo::live), load(rdram, trail, lo::first_part),
            load(rdram, trail, lo::end_part), capacity > 0 ? capacity : 1};
}

// The three values go back as signed bytes, so a ring index has to stay within 127.
void store_ring(uint8_t* rdram, vaddr trail, const Ring& r) {
    store(rdram, trail, lo::live, static_cast<int8_t>(r.count));
    store(rdram, trail, lo::first_part, static_cast<int8_t>(r.oldest));
    store(rdram, trail, lo::end_part, static_cast<int8_t>(r.next));
}

// Looks for a floor at x, z, starting at height from and bounded by limit. The contact is written
// into the trail itself, which overwrites the previous one, and its first float is the height. On
// failure the height argument is left as the caller set it.
bool floor_under(uint8_t* rdram, recomp_context* ctx, vaddr trail, float x, float from, float z, float limit,
                 float* height) {
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr q = frame.at(0x18);
    write_vec3(rdram, q, {x, from, z});
    if (fn::floor_find_cached_dynamic(rdram, ctx, ptr(q), 0u, limit, into(trail + lo::floor_contact)) == 0) {
        return false;
    }
    *height = read_f32(rdram, trail + lo::floor_contact);
    return true;
}

void release_watch(uint8_t* rdram, recomp_context* ctx, vaddr h, uint32_t slot) {
    const vaddr w = read_u32(rdram, h + slot);
    if (w == 0) return;
    // Unlinking reads the holder and side out of the watcher and clears the slot, so it has to run
    // before the object is destroyed.
    fn::side_trail_watch_unlink(rdram, ctx, ptr(w));
    fn::object_destroy(rdram, ctx, into(w));
}

// The trail's anchor could not be placed: it lets go, and a waiting
// handler object makes a new one once the character has joints again.
void wait_for_joints(uint8_t* rdram, recomp_context* ctx, vaddr trail, vaddr h) {
    const uint8_t side = static_cast<uint8_t>(kind_of(rdram, trail));
    // Release zeroes the holder in the tail, so from here on only the h passed in leads back to
    // the slots.
    fn::side_trail_release(rdram, ctx, into(trail));
    const vaddr w = U32(fn::spawn_simple_object_nq(rdram, ctx, 300u, 0xFFFFFFFFu, uint32_t{sd::watch_update}, 0u,
                                                   uint32_t{sd::watch_kind}, 8u, 255u, 0u));
    if (w == 0) return;
    store(rdram, w, watch_holder, h);
    store(rdram, w, watch_side, side);
    // The watcher slot is the word after the trail slot. Recording the watcher there is what lets
    // side_trail_pair_stop find and destroy it.
    if (slot_of_kind(side) != 0) write_u32(rdram, h + slot_of_kind(side) + 4, w);
}

// One cross-section of the ribbon, copied out of a point so that drawing can put the live anchor
// in place of the newest one without altering the ring.
struct Section {
    float x, y, z, w;
    int16_t s;
    uint8_t alpha;
};

Section section_of(uint8_t* rdram, vaddr p) {
    // Both factors run up to 255 and the product is divided by 256, so full strength gives 254,
    // and a fade of 255 with an alpha of 128 gives 127.
    const int32_t a = (int32_t{load(rdram, p, sp::fade)} * load(rdram, p, sp::alpha)) >> 8;
    return {load(rdram, p, sp::x), load(rdram, p, sp::y), load(rdram, p, sp::z), load(rdram, p, sp::width),
            load(rdram, p, sp::s), static_cast<uint8_t>(a)};
}

// Positions are cut to whole units and kept as halfwords, so coordinates have to fit in -32768 to
// 32767. Colour is plain white and only alpha differs between vertices.
void put_vertex(uint8_t* rdram, vaddr v, float x, float y, float z, int16_t s, int16_t t, uint8_t alpha) {
    write_u16(rdram, v + 0, static_cast<uint16_t>(trunc_w_s(x)));
    write_u16(rdram, v + 2, static_cast<uint16_t>(trunc_w_s(y)));
    write_u16(rdram, v + 4, static_cast<uint16_t>(trunc_w_s(z)));
    write_u16(rdram, v + 6, 0);
    write_u16(rdram, v + 8, static_cast<uint16_t>(s));
    write_u16(rdram, v + 10, static_cast<uint16_t>(t));
    write_u8(rdram, v + 12, 255);
    write_u8(rdram, v + 13, 255);
    write_u8(rdram, v + 14, 255);
    write_u8(rdram, v + 15, alpha);
}

struct Across {
    int16_t plus, centre, minus;
};

// Writes three vertices across the ribbon and returns the place for the next. dx, dz times f is
// the unit direction, turned a quarter to point sideways, and w reaches to each side of the
// centre. With dx 0, dz 10, f 0.1 and w 4 the vertices lie at x - 4, x and x + 4. The outer two
// have alpha 0, so the ribbon fades out towards its edges.
vaddr put_section(uint8_t* rdram, vaddr v, const Section& c, float dx, float dz, float f, const Across& t) {
    const float ox = -dz * f * c.w, oz = dx * f * c.w;
    put_vertex(rdram, v, c.x + ox, c.y, c.z + oz, c.s, t.plus, 0);
    put_vertex(rdram, v + dl_vertex::size, c.x, c.y, c.z, c.s, t.centre, c.alpha);
    put_vertex(rdram, v + 2 * dl_vertex::size, c.x - ox, c.y, c.z - oz, c.s, t.minus, 0);
    return v + 3 * dl_vertex::size;
}

} // namespace

// Trails keep the holder's address until released: this guards the slots
// against a holder that went first or was made without them.
bool effect_holder_live(uint8_t* rdram, vaddr h) {
    // The address has to be in range before the class byte is read, and the heap block must reach
    // slots_end so that a slot write stays inside it.
    return h >= ram_start + 12 && in_ram(h, th::slots_end) && read_u8(rdram, h + listed_object::class_no) == th::object_class &&
           heap::data_size(rdram, h) >= th::slots_end;
}

// Puts the point beside the character at the holder's distance into the address in r6. Returns 1
// in r2, or 0 with the output untouched when the holder is not live, the character is out of range
// or it has no joints. The tail in r4 may be one still being built on the stack, as
// side_trail_create does.
RECOMP_FUNC void wake_anchor_point(uint8_t* rdram, recomp_context* ctx) {
    const vaddr tail = U32(ctx->r4), out = U32(ctx->r6);
    const uint8_t side = static_cast<uint8_t>(ctx->r5);
    ctx->r2 = 0;
    const vaddr h = load(rdram, tail, st::holder);
    if (!holder_ok(rdram, h)) return;
    const vaddr ch = load(rdram, h, th::character);
    if (!in_ram(ch, character_record::size) || load(rdram, ch, cr::joints) == 0) return;
    const Vec3 p = read_vec3(rdram, ch + cr::pos);
    const float dx = p.x - load(rdram, tail, st::ref_x), dz = p.z - load(rdram, tail, st::ref_z);
    const float e = read_f32(rdram, sd::turn_step);
    float u, v;
    // Sideways is taken from the movement since the stored reference position. Moving along +z
    // gives u 1 and v 0, so with a distance of 20 side 6 lands at x + 20 and side 7 at x - 20.
    if (std::fabs(dx) > e || std::fabs(dz) > e) {
        const float l = std::sqrt(dx * dx + dz * dz);
        u = dz / l;
        v = -dx / l;
    } else {
        // With too little movement to give a direction, and a length too near zero to divide by,
        // the character's own heading is used. The cosine a quarter turn back is the sine, so
        // heading 0 gives u 1 and v 0, the same as moving along +z.
        StackFrame frame(rdram, ctx, 24);
        const uint32_t a = U32(fn::byte_angle_from_halfword(rdram, ctx, ptr(ch)));
        u = cos_byte(rdram, ctx, a);
        v = -cos_byte(rdram, ctx, a - 64);
    }
    const float d = load(rdram, h, th::distance), s = side == 6 ? d : -d;
    const float surface = load(rdram, ch, cr::water_y);
    // The water height is used unless it lies below dry_height, in which case the character's own
    // height stands in.
    write_vec3(rdram, out, {p.x + s * u, surface < read_f32(rdram, sd::dry_height) ? p.y : surface, p.z + s * v});
    ctx->r2 = 1;
}

// Creates one trail for side r5 of holder r4 and returns its address, or 0 on failure. It does not
// write the holder's slot; the callers store the result there. The tail is first built on the
// stack so that the anchor can be worked out before the object exists.
RECOMP_FUNC void side_trail_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr h = U32(ctx->r4);
    const uint8_t side = static_cast<uint8_t>(ctx->r5);
    ctx->r2 = 0;
    if (!holder_ok(rdram, h)) return;
    const vaddr ch = load(rdram, h, th::character);
    if (!in_ram(ch, character_record::size)) return;
    StackFrame frame(rdram, ctx, 0x30 + st::tail_size + lod::size + 12);
    // One frame holds the tail, then the object descriptor, then 12 bytes for the anchor.
    const vaddr t = frame.at(0x30), desc = t + st::tail_size, found = desc + lod::size;
    const uint32_t variant = U32(fn::room_effect_variant(rdram, ctx)) & 0xFF;
    // Clears the tail and the descriptor together, so the running values not set below, such as
    // owed and age_carry, start from zero.
    for (uint32_t i = 0; i < st::tail_size + lod::size; i += 4) write_u32(rdram, t + i, 0);
    store(rdram, t, st::holder, h);
    store(rdram, t, st::flags, st::fade_oldest | st::fade_newest);
    store(rdram, t, st::density, read_f32(rdram, sd::density));
    store(rdram, t, st::ref_x, load(rdram, ch, cr::pos[0]));
    store(rdram, t, st::ref_z, load(rdram, ch, cr::pos[2]));
    // The colour table has three bytes per variant, so variant 2 reads bytes 6 to 8.
    for (uint32_t i = 0; i < 3; i++) store(rdram, t, st::colour[i], read_u8(rdram, sd::colours + 3 * variant + i));
    store(rdram, t, st::life, 200);
    store(rdram, t, st::alpha, 255);
    // Hold, decay and alpha work together. At one tick per pass a point keeps alpha 255 for 40
    // passes, then loses 25 a pass: 5 is left after ten more and the eleventh takes it to -20,
    // which ends it well before its life of 200 runs out.
    store(rdram, t, st::hold, 40);
    store(rdram, t, st::decay, 25);
    store(rdram, t, st::half_width, read_f32(rdram, sd::half_width));
    store(rdram, t, st::growth, 1.0f);
    store(rdram, t, st::old_count, 3);
    store(rdram, t, st::old_step, 85);
    store(rdram, t, st::new_count, 3);
    store(rdram, t, st::new_step, 85);
    store(rdram, t, st::s_step, 136);
    store(rdram, t, st::s_spread, 196);
    store(rdram, t, st::t_scroll, 6);
    store(rdram, t, st::t_span, 805);
    store(rdram, t, st::drift, 1.5f);
    uint16_t flags = lo::second_class | st::attached;
    // Without an anchor the trail is still created but lacks the placed flag, and laying then sets
    // its starting position from the first anchor it gets.
    if (fn::wake_anchor_point(rdram, ctx, ptr(t), uint32_t{side}, into(found)) != 0) {
        const Vec3 p = read_vec3(rdram, found);
        write_vec3(rdram, t + st::last, p);
        write_vec3(rdram, desc + lod::position, p);
        flags |= st::placed;
    }
    store(rdram, desc, lod::flags, flags);
    store(rdram, desc, lod::timer, 300);
    store(rdram, desc, lod::kind, int32_t{side});
    store(rdram, desc, lod::part_count, st::capacity);
    const vaddr trail = U32(fn::lit_object_create(rdram, ctx, ptr(desc), st::tail_size, st::point_size,
                                                  uint32_t{st::routine}, uint32_t{st::routine}, uint32_t{st::routine},
                                                  0u, 0u, ptr(h + th::contact), 255u, 1u));
    if (trail != 0) {
        // The object's own tail exists only after creation, so the stack copy is moved over here.
        const vaddr into = tail_of(rdram, trail);
        for (uint32_t i = 0; i < st::tail_size; i += 4) write_u32(rdram, into + i, read_u32(rdram, t + i));
    }
    ctx->r2 = reg_of(trail);
}

// Starts both sides. The slots are overwritten without a look at what they named, so an earlier
// pair has to be stopped first. A trail slot is left at 0 when its creation fails.
RECOMP_FUNC void wake_arms_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr h = U32(ctx->r4);
    if (!holder_ok(rdram, h)) return;
    StackFrame frame(rdram, ctx, 24);
    store(rdram, h, th::trail_6, U32(fn::side_trail_create(rdram, ctx, ptr(h), 6u)));
    store(rdram, h, th::watch_6, 0u);
    store(rdram, h, th::trail_7, U32(fn::side_trail_create(rdram, ctx, ptr(h), 7u)));
    store(rdram, h, th::watch_7, 0u);
}

// Releases both trails and destroys any waiting watchers, which would otherwise start a new trail
// later. Nothing is zeroed here because release and unlink clear the slots themselves.
RECOMP_FUNC void side_trail_pair_stop(uint8_t* rdram, recomp_context* ctx) {
    const vaddr h = U32(ctx->r4);
    if (!holder_ok(rdram, h)) return;
    StackFrame frame(rdram, ctx, 24);
    for (uint32_t slot : {th::trail_6.offset, th::trail_7.offset}) {
        const vaddr t = read_u32(rdram, h + slot);
        if (t != 0) fn::side_trail_release(rdram, ctx, into(t));
    }
    release_watch(rdram, ctx, h, th::watch_6);
    release_watch(rdram, ctx, h, th::watch_7);
}

// Detaches a trail from its holder without destroying it. Dropping the attached flag makes drawing
// begin at the newest laid point instead of the live anchor, and the released flag lets ageing
// report the end once fewer than two points are left.
RECOMP_FUNC void side_trail_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4);
    const vaddr t = tail_of(rdram, trail);
    if (load(rdram, t, st::holder) != 0) {
        // Must come before the holder is zeroed, since unhook finds the slot through it. A
        // repeated release skips both steps.
        unhook(rdram, trail);
        store(rdram, t, st::holder, 0u);
    }
    store(rdram, trail, lo::flags, static_cast<uint16_t>(load(rdram, trail, lo::flags) & ~st::attached));
    store(rdram, trail, lo::second, 0);
    store(rdram, t, st::flags, load(rdram, t, st::flags) | st::released);
}

// Moves, widens and fades the points and drops those that are spent. Returns 0 in r2 once a
// released trail has fewer than two points, and 1 otherwise, so an attached trail carries on even
// with an empty ring.
RECOMP_FUNC void wake_arm_age_points(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4);
    const vaddr t = tail_of(rdram, trail);
    Ring r = ring_of(rdram, trail);
    ctx->r2 = 0;
    if (r.count < 2 && (load(rdram, t, st::flags) & st::released)) return;
    // Life, hold, alpha and texture scroll count in whole ticks, while width and drift use the
    // frame time.
    const int32_t ticks = read_s32(rdram, frame_ticks);
    const float dt = read_f32(rdram, frame_time), bound = read_f32(rdram, sd::age_bound);
    const float growth = load(rdram, t, st::growth);
    const int16_t decay = load(rdram, t, st::decay);
    // Runs from the newest point to the oldest and stops at the first one that has expired, so
    // anything older is dropped with it.
    for (int i = 0; i < r.count; i++) {
        const int index = r.wrap(r.next - 1 - i);
        const vaddr p = r.at(index);
        const auto life = static_cast<int16_t>(load(rdram, p, sp::life) - ticks);
        store(rdram, p, sp::life, life);
        bool expired = life < 0;
        // Drawing lowers this value and, at the newest end, multiplies what is already there.
        // Without the reset the fades would build up from frame to frame.
        store(rdram, p, sp::fade, 255);
        // Alpha stands still while hold is above zero. The pass that takes hold to zero or below
        // does not touch alpha; the loss begins on the next one.
        if (load(rdram, p, sp::hold) > 0) store(rdram, p, sp::hold, static_cast<int16_t>(load(rdram, p, sp::hold) - ticks));
        else store(rdram, p, sp::alpha, static_cast<int16_t>(load(rdram, p, sp::alpha) - decay * ticks));
        store(rdram, p, sp::width, load(rdram, p, sp::width) + growth * dt);
        const float x = load(rdram, p, sp::x) + load(rdram, p, sp::vx) * dt;
        const float z = load(rdram, p, sp::z) + load(rdram, p, sp::vz) * dt;
        store(rdram, p, sp::x, x);
        store(rdram, p, sp::z, z);
        const float y = load(rdram, p, sp::y);
        float found = y;
        // The bounds are tested first, so the floor is not queried for a point outside them. The
        // query starts 30 above the point's old height with a limit 30 below it, and a point that
        // finds no floor expires.
        if (std::fabs(x) > bound || std::fabs(z) > bound || !floor_under(rdram, ctx, trail, x, y + 30.0f, z, y - 30.0f, &found)) {
            expired = true;
        } else {
            store(rdram, p, sp::y, found);
        }
        if (load(rdram, p, sp::alpha) < 0) expired = true;
        if (expired) {
            // The expired point stays as the new oldest with alpha 0, which gives the ribbon a
            // transparent end. If the fourth newest of ten expires, i is 3 and the count becomes
            // 4.
            r.oldest = index;
            r.count = i + 1;
            store(rdram, p, sp::alpha, 0);
            break;
        }
    }
    store_ring(rdram, trail, r);
    // This sum is kept in a halfword and keeps growing; side_trail_draw brings it down again when
    // adding the span would overflow.
    store(rdram, t, st::t_offset, static_cast<int16_t>(load(rdram, t, st::t_offset) + load(rdram, t, st::t_scroll) * ticks));
    const vaddr oldest = r.at(r.oldest);
    // The object's light position follows the oldest point, or goes to the origin when the ring is
    // empty.
    write_vec3(rdram, trail + lo::light_position,
               r.count > 0 ? Vec3{load(rdram, oldest, sp::x), load(rdram, oldest, sp::y), load(rdram, oldest, sp::z)}
                           : Vec3{0.0f, 0.0f, 0.0f});
    ctx->r2 = 1;
}

// Extends the trail from the last laid position towards the current anchor. Distance times density
// adds to a debt of points, which is paid off one point at a time along the way. Returns 0 in r2
// when the holder, the character or its joints are missing, and 1 otherwise, also when no point
// was due.
RECOMP_FUNC void wake_arm_lay_points(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4);
    const vaddr t = tail_of(rdram, trail);
    ctx->r2 = 0;
    const vaddr h = holder_of(rdram, trail);
    if (h == 0) return;
    const vaddr ch = load(rdram, h, th::character);
    if (!character_live(rdram, h, ch) || load(rdram, ch, cr::joints) == 0) return;
    const uint32_t kind = kind_of(rdram, trail);
    if (fn::wake_anchor_point(rdram, ctx, ptr(t), kind & 0xFF, into(trail + lo::position)) == 0) {
        wait_for_joints(rdram, ctx, trail, h);
        ctx->r2 = 1;
        return;
    }
    const Vec3 anchor = read_vec3(rdram, trail + lo::position);
    const uint16_t flags = load(rdram, trail, lo::flags);
    // On the first placement the last position is set to the anchor, so that no streak is drawn
    // from wherever it stood before.
    if (!(flags & st::placed)) {
        write_vec3(rdram, t + st::last, anchor);
        store(rdram, trail, lo::flags, static_cast<uint16_t>(flags | st::placed));
    }
    // The reference moves only after the anchor has been worked out. Done earlier, the movement
    // would come out as zero and the anchor would fall back on the character's heading.
    store(rdram, t, st::ref_x, load(rdram, ch, cr::pos[0]));
    store(rdram, t, st::ref_z, load(rdram, ch, cr::pos[2]));
    const Vec3 last = read_vec3(rdram, t + st::last);
    const Vec3 d{anchor.x - last.x, anchor.y - last.y, anchor.z - last.z};
    const float m = read_f32(rdram, sd::move_step);
    float length = 0.0f;
    float owed = load(rdram, t, st::owed);
    if (std::fabs(d.x) > m || std::fabs(d.y) > m || std::fabs(d.z) > m) {
        length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // The fraction carries over to the next pass. With a density of 0.5 and a length of 7,
        // starting from zero, 3.5 points are owed; the loop lays three and leaves 0.5.
        owed += length * load(rdram, t, st::density);
        store(rdram, t, st::owed, owed);
    }
    ctx->r2 = 1;
    // A debt of exactly 1 is not yet paid. The negated compare also turns away a NaN before n is
    // used as a divisor.
    if (!(owed > 1.0f)) return;
    const float n = owed, dt = read_f32(rdram, frame_time);
    // Points laid in one pass are treated as if laid at even moments since the carried time, the
    // first being the oldest. With n 4, age 2 and growth 1, three points get ages 2, 1.5 and 1,
    // are wider than half_width by the same amounts, and leave 0.5 to carry.
    float age = load(rdram, t, st::age_carry) + dt;
    const float age_step = age / n, growth = load(rdram, t, st::growth);
    float width = load(rdram, t, st::half_width) + growth * age;
    const float width_step = -(growth * age) / n;
    Vec3 cursor = last;
    const Vec3 step{d.x / n, d.y / n, d.z / n};
    const float spread = load(rdram, t, st::drift);
    float sx = 0.0f, sz = 0.0f;
    if (length > 0.0f) {
        // Drift is at right angles to the movement and points away from the character on both
        // sides: moving along +z with a drift of 1.5, kind 6 gets +1.5 in x and kind 7 gets -1.5.
        // The length test above keeps a standing trail from dividing by zero.
        sx = (kind == 7 ? -d.z : d.z) / length * spread;
        sz = (kind == 7 ? d.x : -d.x) / length * spread;
    }
    Ring r = ring_of(rdram, trail);
    if (r.count != 0 && r.wrap(r.next - 1) != r.oldest) {
        const vaddr p = r.at(r.wrap(r.next - 2));
        store(rdram, p, sp::vx, (load(rdram, p, sp::vx) + sx) * 0.5f);
        store(rdram, p, sp::vz, (load(rdram, p, sp::vz) + sz) * 0.5f);
    }
    const float surface = load(rdram, ch, cr::water_y);
    const float h0 = surface < read_f32(rdram, sd::lay_dry_height) ? load(rdram, ch, cr::pos[1]) : surface;
    const float bound = read_f32(rdram, sd::lay_bound);
    while (owed > 1.0f) {
        const vaddr p = r.at(r.next);
        // The point starts as far out as its drift would have taken it over its age, in line with
        // the extra width.
        const float x = cursor.x + sx * age, z = cursor.z + sz * age;
        store(rdram, p, sp::vx, sx);
        store(rdram, p, sp::vz, sz);
        store(rdram, p, sp::x, x);
        store(rdram, p, sp::z, z);
        store(rdram, p, sp::width, width);
        store(rdram, p, sp::life, load(rdram, t, st::life));
        store(rdram, p, sp::alpha, load(rdram, t, st::alpha));
        store(rdram, p, sp::hold, load(rdram, t, st::hold));
        store(rdram, p, sp::fade, 255);
        store(rdram, p, sp::s, load(rdram, t, st::s_next));
        const int32_t advance = draw_range(rdram, ctx, load(rdram, t, st::s_step), load(rdram, t, st::s_spread));
        // The texture position along the ribbon moves on by a random amount, even when the point
        // is then dropped for want of a floor.
        store(rdram, t, st::s_next, static_cast<int16_t>(load(rdram, t, st::s_next) + advance));
        float y = 0.0f;
        // The cell is already filled, but it only joins the ring when next moves past it. If the
        // floor test fails, the following point overwrites it.
        if (std::fabs(x) <= bound && std::fabs(z) <= bound &&
            floor_under(rdram, ctx, trail, x, h0 + 100.0f, z, h0 - 100.0f, &y)) {
            store(rdram, p, sp::y, y);
            r.next = r.wrap(r.next + 1);
            r.count++;
            // A full ring would look empty, as next would equal oldest, so the oldest point is
            // given up. With capacity 8 the eighth point pushes out the first and the count stays
            // at 7.
            if (r.next == r.oldest) {
                r.oldest = r.wrap(r.oldest + 1);
                r.count--;
            }
        }
        cursor = {cursor.x + step.x, cursor.y + step.y, cursor.z + step.z};
        width += width_step;
        age -= age_step;
        owed -= 1.0f;
    }
    store_ring(rdram, trail, r);
    store(rdram, t, st::owed, owed);
    write_vec3(rdram, t + st::last, cursor);
    store(rdram, t, st::age_carry, age);
}

// Adds the ribbon's commands to the display list in r5 and returns the new end of the list in r2.
// With fewer than two points, or without scratch memory for the vertices, the list comes back
// unchanged.
RECOMP_FUNC void side_trail_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4), list = U32(ctx->r5);
    const auto view = static_cast<int16_t>(ctx->r6);
    // Nothing drawn: the list goes on where it was.
    const auto unchanged = [&] { ctx->r2 = reg_of(list); };
    Ring r = ring_of(rdram, trail);
    if (r.count < 2) return unchanged();
    const vaddr t = tail_of(rdram, trail);
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr out = frame.at(0x30), flag = frame.at(0x34);
    write_u32(rdram, out, 0);
    // Asks for room for capacity sections plus 288 bytes. The loop at the end can write two
    // sections more than capacity: the starting one and one for the live anchor's extra segment.
    fn::frame_scratch_get(rdram, ctx, into(trail + lo::scratch_slots), int32_t{view}, dl_vertex::size * 3 * U32(r.capacity) + 288,
                          into(out), nullptr);
    vaddr v = read_u32(rdram, out);
    if (v == 0) return unchanged();
    const uint8_t tail_flags = load(rdram, t, st::flags);
    if (tail_flags & st::fade_oldest) {
        // With the values set at creation, the three oldest points get fades of 0, 85 and 170, so
        // the ribbon's end comes in gradually.
        uint8_t level = 0;
        int index = r.oldest;
        for (int n = 0; n < load(rdram, t, st::old_count) && index != r.next; n++) {
            store(rdram, r.at(index), sp::fade, int16_t{level});
            level = static_cast<uint8_t>(level + load(rdram, t, st::old_step));
            index = r.wrap(index + 1);
        }
    }
    if (tail_flags & st::fade_newest) {
        uint8_t level = 0;
        int index = r.wrap(r.next - 1);
        for (int n = 0; n < load(rdram, t, st::new_count) && index != r.next; n++) {
            const vaddr p = r.at(index);
            // Multiplying keeps the fade of the oldest end where a short ribbon has both on one
            // point. From a full 255, the three newest points come to 0, 84 and 169.
            store(rdram, p, sp::fade, static_cast<int16_t>((int32_t{load(rdram, p, sp::fade)} * level) >> 8));
            level = static_cast<uint8_t>(level + load(rdram, t, st::new_step));
            index = r.wrap(index - 1);
        }
    }
    write_u8(rdram, flag, 1);
    vaddr dl = list;
    dl = U32(
        fn::rs_set_texture(rdram, ctx, into(dl), ptr(sd::sprite), 0u, 0u, 0u, 0u, 57u, 0u, nullptr, into(flag), 62u));
    dl = U32(fn::rs_set_geometry_mode(rdram, ctx, into(dl), 1u, 0x00160600u));
    dl = U32(fn::rs_set_env_color(rdram, ctx, into(dl), uint32_t{load(rdram, t, st::colour[0])},
                                  uint32_t{load(rdram, t, st::colour[1])}, uint32_t{load(rdram, t, st::colour[2])},
                                  255u, into(flag)));
    dl = U32(fn::rs_set_prim_color(rdram, ctx, into(dl), 0u, 0u, 255u, 255u, 255u, 0u, into(flag)));
    dl = U32(fn::rs_set_combine(rdram, ctx, into(dl), 7u, into(flag)));
    dl = U32(fn::rs_set_othermode(rdram, ctx, into(dl), read_u32(rdram, sd::texture_lut_mode) | 0x00082CA0u,
                                  0x005049D8u, into(flag)));

    int far = r.wrap(r.next - 1);
    Section near_s = section_of(rdram, r.at(far));
    // An attached ribbon begins at the live anchor, so it keeps up with the character between laid
    // points; the newest point then lends only its texture position and alpha. A detached one
    // begins at the newest point, and the far end moves one point back.
    if (load(rdram, trail, lo::flags) & st::attached) {
        const Vec3 live = read_vec3(rdram, trail + lo::position);
        near_s = {live.x, live.y, live.z, load(rdram, t, st::half_width), near_s.s, near_s.alpha};
    } else {
        far = r.wrap(far - 1);
    }
    Section far_s = section_of(rdram, r.at(far));
    float dx = far_s.x - near_s.x, dz = far_s.z - near_s.z;
    const float still = read_f32(rdram, sd::draw_still);
    // Two sections almost on the same spot would divide by nearly zero; a factor of 1 gives a
    // section of almost no width instead.
    float f = std::fabs(dx) <= still && std::fabs(dz) <= still ? 1.0f : 1.0f / std::sqrt(dx * dx + dz * dz);

    int16_t u0 = load(rdram, t, st::t_offset);
    auto u1 = static_cast<int16_t>(u0 + load(rdram, t, st::t_span));
    // A smaller u1 means the halfword sum overflowed. At offset 32000 with span 805 the sum wraps
    // to -32731, so the offset is cut to 32000 % 1024 = 256 and u1 becomes 1061.
    if (u1 < u0) {
        u0 = static_cast<int16_t>(u0 % 1024);
        store(rdram, t, st::t_offset, u0);
        u1 = static_cast<int16_t>(u0 + load(rdram, t, st::t_span));
    }
    const auto centre = static_cast<int16_t>((int32_t{u0} + u1) >> 1);
    // The two kinds run the texture across in opposite directions, so the sides mirror each other.
    const Across across = kind_of(rdram, trail) == 6 ? Across{u0, centre, u1} : Across{u1, centre, u0};

    DisplayListWriter w(rdram, dl);
    v = put_section(rdram, v, near_s, dx, dz, f, across);
    // The walk normally ends at the oldest point; the count is a limit that also keeps the
    // vertices within the scratch block.
    for (int segments = 0; segments < r.capacity + 1; segments++) {
        v = put_section(rdram, v, far_s, dx, dz, f, across);
        // Loads the last six vertices, which are the previous section and the one just written, so
        // neighbouring segments share a section. The four triangles below join the two.
        w.put(0x0100600C, v - 6 * dl_vertex::size);
        for (uint32_t tri : {0x05000608u, 0x05000802u, 0x0502080Au, 0x05020A04u}) w.put(tri, 0);
        if (far == r.oldest) break;
        near_s = far_s;
        far = r.wrap(far - 1);
        far_s = section_of(rdram, r.at(far));
        dx = far_s.x - near_s.x;
        dz = far_s.z - near_s.z;
        f = dx == 0.0f && dz == 0.0f ? 1.0f : 1.0f / std::sqrt(dx * dx + dz * dz);
    }
    ctx->r2 = reg_of(w.position());
}

RECOMP_FUNC void side_trail_destroy(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4);
    // Has to come first: it reads the trail's kind and holder, which cannot be relied on once the
    // object is destroyed.
    unhook(rdram, trail);
    fn::lit_object_destroy_retire(rdram, ctx, ptr(trail));
}

// Clears the slot in the same way as side_trail_destroy but ends in the freeing variant of the
// object's destroy call.
RECOMP_FUNC void wake_arm_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4);
    unhook(rdram, trail);
    fn::lit_object_destroy_free(rdram, ctx, ptr(trail));
}

RECOMP_FUNC void side_trail_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4), data = U32(ctx->r5);
    if ((U32(ctx->r6) & 0xFF) != sd::release_message) return;
    const vaddr h = holder_of(rdram, trail);
    if (h == 0 || !in_ram(data, 5)) return;
    // The message data holds a character address followed by an id byte, hence the five bytes
    // checked above. A match on either one releases the trail.
    if (read_u32(rdram, data) == load(rdram, h, th::character) || load(rdram, h, th::character_id) == read_u8(rdram, data + 4)) {
        fn::side_trail_release(rdram, ctx, into(trail));
    }
}

// Waits while the character is live but has no joints. Once it has them, a new trail goes into the
// holder's slot; if the holder or the character is gone, the watcher ends without making one.
RECOMP_FUNC void side_trail_watch_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr w = U32(ctx->r4);
    const vaddr h = load(rdram, w, watch_holder);
    const uint8_t side = load(rdram, w, watch_side);
    StackFrame frame(rdram, ctx, 24);
    if (holder_ok(rdram, h)) {
        const vaddr ch = load(rdram, h, th::character);
        if (character_live(rdram, h, ch)) {
            if (load(rdram, ch, cr::joints) == 0) return;
            const vaddr trail = U32(fn::side_trail_create(rdram, ctx, ptr(h), uint32_t{side}));
            if (slot_of_kind(side) != 0) write_u32(rdram, h + slot_of_kind(side), trail);
        }
    }
    fn::side_trail_watch_unlink(rdram, ctx, ptr(w));
    // The watcher does not destroy itself inside its own update; it sets an expired timer and
    // turns counting on.
    store(rdram, w, so::timer, -1);
    store(rdram, w, so::flags, static_cast<uint8_t>(load(rdram, w, so::flags) | so::counts_down));
}

RECOMP_FUNC void side_trail_watch_unlink(uint8_t* rdram, recomp_context* ctx) {
    const vaddr w = U32(ctx->r4);
    const vaddr h = load(rdram, w, watch_holder);
    if (!holder_ok(rdram, h)) return;
    const uint32_t slot = slot_of_kind(load(rdram, w, watch_side));
    // The slot is cleared only while it still names this watcher, so a later one keeps its place.
    if (slot != 0 && read_u32(rdram, h + slot + 4) == w) write_u32(rdram, h + slot + 4, 0);
}

// Removes the watcher when the character it waits for is removed, matched by address or by the id
// byte that follows it in the data.
RECOMP_FUNC void side_trail_watch_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr w = U32(ctx->r4), data = U32(ctx->r5);
    if ((U32(ctx->r6) & 0xFF) != sd::removed_message || !in_ram(data, 5)) return;
    const vaddr h = load(rdram, w, watch_holder);
    if (!holder_ok(rdram, h)) return;
    const vaddr ch = load(rdram, h, th::character);
    if (read_u32(rdram, data) == ch || (in_ram(ch, character_record::size) && load(rdram, ch, cr::id) == read_u8(rdram, data + 4))) {
        StackFrame frame(rdram, ctx, 24);
        fn::side_trail_watch_unlink(rdram, ctx, ptr(w));
        fn::object_destroy(rdram, ctx, into(w));
    }
}

namespace {
// The last value is the routine's length in bytes: 0x1519EF90 plus 376 gives 0x1519F108, the
// address of the next entry.
const GameFunction functions[] = {
    GAME_FUNC(wake_anchor_point, 0x1519EF90, 376),
    GAME_FUNC(side_trail_destroy, 0x1519F108, 96),
    GAME_FUNC(wake_arm_destroy_free, 0x1519F168, 96),
    GAME_FUNC(side_trail_create, 0x1519F1C8, 496),
    GAME_FUNC(wake_arms_start, 0x1519F3B8, 72),
    GAME_FUNC(side_trail_pair_stop, 0x1519F400, 140),
    GAME_FUNC(side_trail_release, 0x1519F48C, 100),
    GAME_FUNC(wake_arm_age_points, 0x1519F4F0, 768),
    GAME_FUNC(wake_arm_lay_points, 0x1519F7F0, 1660),
    GAME_FUNC(side_trail_draw, 0x1519FE6C, 2528),
    GAME_FUNC(side_trail_watch_update, 0x151A084C, 220),
    GAME_FUNC(side_trail_watch_unlink, 0x151A0928, 40),
    GAME_FUNC(side_trail_message, 0x151A0950, 100),
    GAME_FUNC(side_trail_watch_message, 0x151A09B4, 92),
};
} // namespace

// A const at namespace scope is private to its source file by default; extern makes the table
// visible to others.
extern const FunctionTable side_trail_functions = functions;

} // namespace game

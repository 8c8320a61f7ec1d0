/*
 * Keeps trails of points that stream from one joint of a character. A trail is built from a table
 * row, then one routine adds points to its ring as the joint moves while another moves them,
 * shrinks their life and cuts off the expired end. Messages stop a trail or hand it to another
 * character. Small watcher objects recreate a trail when the joints return, or start trails 3 and
 * 4 after a held animation, with one game-data word keeping a second wait from starting.
 * Characters are remembered by address and id, and the updates check both before using the record.
 */
#include <algorithm>

#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/refusal_log.h"
#include "game/kernel/standard_library.h"
#include "game/modes/object_lists.h"
#include "game/type_effects/joint_effects.h"
#include "game/type_effects/point_ring.h"
#include "game/attach_effects/attach_list.h"
#include "game/behaviours/common/joints.h"
#include "game/gfx/leaf_maths.h"

namespace game {

namespace {
namespace jt = joint_trail;
namespace je = joint_trail_entry;
namespace jp = joint_trail_point_field;
namespace jd = joint_trail_data;
namespace tw = trail_watch;
namespace lo = lit_object;
namespace lod = lit_object_desc;
namespace so = simple_object;
namespace cr = character_record;

// Integer timers count in frame_ticks, rates are scaled by the float frame_time, and its inverse
// turns a distance moved in one frame into a velocity.
constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4, frame_time_inverse = 0x800BE9A8;

RefusalLog trail_log("joint trail number past the trail table: refused");

// A trail is two blocks: lo fields are offsets from the object itself, jt fields are offsets from
// the tail it points to. Mixing the two bases reads the wrong memory.
vaddr tail_of(uint8_t* rdram, vaddr trail) { return load(rdram, trail, lo::tail); }

using point_ring::Ring;
using point_ring::store_ring;
// The Ring is a local copy of the indices. Changes to next, oldest or count are lost unless
// store_ring writes them back.
Ring ring_of(uint8_t* rdram, vaddr s) { return point_ring::ring_of(rdram, s, jt::point_size); }

Vec3 add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 scale(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }

// Checks the address only: the whole record must lie in RAM. Whether the record is in use is a
// question for same_character.
bool record_ok(vaddr ch) { return ch != 0 && in_ram(ch, character_record::size); }

// The character is still the one the payload names.
bool same_character(uint8_t* rdram, vaddr ch, uint8_t id) {
    // The address test comes first so that the reads after it stay in RAM. Comparing the id
    // catches a record at the same address that now holds a different character.
    return record_ok(ch) && read_u32(rdram, ch) != 0 && load(rdram, ch, cr::id) == id;
}

// Returns false when the joint can't be reached, and out is then left as it was. A zero base with
// factor 1 yields the joint's own world position, as 0 + (p - 0) * 1.
bool anchor(uint8_t* rdram, recomp_context* ctx, vaddr t, vaddr out, Vec3 base, float factor) {
    StackFrame frame(rdram, ctx, 0x20);
    return fn::joint_anchor_lerp(rdram, ctx, ptr(t), into(out), base.x, base.y, base.z, factor) != 0;
}

// A handler object ends itself: the class destroys it once its timer is
// found negative after the update.
void finish(uint8_t* rdram, vaddr o) {
    // The flag is set along with the timer because the object may have been spawned without a
    // countdown, and a negative timer alone would not end it.
    store(rdram, o, so::flags, static_cast<uint8_t>(load(rdram, o, so::flags) | so::counts_down));
    store(rdram, o, so::timer, -1);
}

// Message 45 hands the payload's character over to the other record.
void exchange(uint8_t* rdram, vaddr o, RecordField<uint32_t> who, RecordField<uint8_t> id, vaddr data) {
    // The payload holds two record addresses at 0 and 4 and their ids at 8 and 9. Address and id
    // must change together, or same_character would reject the new owner. An owner that is neither
    // of the two stays.
    const vaddr a = read_u32(rdram, data), b = read_u32(rdram, data + 4);
    const vaddr owner = load(rdram, o, who);
    if (owner == a) {
        store(rdram, o, who, b);
        store(rdram, o, id, read_u8(rdram, data + 9));
    } else if (owner == b) {
        store(rdram, o, who, a);
        store(rdram, o, id, read_u8(rdram, data + 8));
    }
}

bool names(uint8_t* rdram, vaddr o, RecordField<uint32_t> who, RecordField<uint8_t> id, vaddr data) {
    // Either match is enough: the address at 0 or the id byte at 4.
    return read_u32(rdram, data) == load(rdram, o, who) || read_u8(rdram, data + 4) == load(rdram, o, id);
}

void watch_message(uint8_t* rdram, recomp_context* ctx, bool clears_delay) {
    const vaddr o = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    // Ten bytes is the extent of the exchange payload, whose last id sits at offset 9. The shorter
    // payloads are held to the same limit.
    if (!in_ram(data, 10)) return;
    if (code == jd::message_exchange) {
        exchange(rdram, o, tw::character, tw::character_id, data);
    } else if (code == jd::message_owner_gone && names(rdram, o, tw::character, tw::character_id, data)) {
        fn::object_destroy(rdram, ctx, into(o));
        // Without this the word would still name the destroyed watcher, and trail_pair_delay_start
        // would refuse each later wait.
        if (clears_delay) write_u32(rdram, jd::trail_pair_delay, 0);
    }
}

void remove_nodes(uint8_t* rdram, recomp_context* ctx, vaddr owner, vaddr ch) {
    // The attachment node is looked up through the character, so an owner whose record address is
    // unusable is skipped.
    if (record_ok(ch)) fn::char_attachment_remove(rdram, ctx, owner, into(ch));
}

} // namespace

// Finds the world position of the trail's offset point on its joint and writes base + (point -
// base) * factor. With base x 10, point x 20 and factor 0.25, out x becomes 12.5. The result is 1
// on success; on 0, out is untouched.
RECOMP_FUNC void joint_anchor_lerp(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = U32(ctx->r4), out = U32(ctx->r5);
    const Vec3 base{arg_float(rdram, ctx, 2), arg_float(rdram, ctx, 3), arg_float(rdram, ctx, 4)};
    const float factor = arg_float(rdram, ctx, 5);
    ctx->r2 = 0;
    const vaddr ch = load(rdram, t, jt::character);
    // A character can exist without joint matrices for a while, so a null joints pointer is an
    // ordinary failure that callers handle by waiting or by stopping the trail.
    if (!record_ok(ch) || load(rdram, ch, cr::joints) == 0) return;
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr p = frame.at(0x18);
    fn::joint_point_to_world(rdram, ctx, ptr(t + jt::offset), into(p),
                             ptr(load(rdram, ch, cr::joints) + character_record::joint_matrix_size * load(rdram, t, jt::joint)));
    // The base came in by value, so out may be the very field the caller read it from, as it is in
    // joint_trail_emit.
    write_vec3(rdram, out, add(base, scale(sub(read_vec3(rdram, p), base), factor)));
    ctx->r2 = 1;
}

// Builds the tail and the descriptor in the stack frame, creates the lit object from them, then
// copies the tail in. Returns the trail, or 0 for a bad character, a number past the table or a
// failed creation.
RECOMP_FUNC void joint_trail_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    const uint32_t n = U32(ctx->r5);
    const auto lifetime = static_cast<int16_t>(ctx->r6);
    const bool timed = (U32(ctx->r7) & 0xFF) != 0;
    const uint32_t tag = arg_word(rdram, ctx, 4) & 0xFF, group = arg_word(rdram, ctx, 5);
    ctx->r2 = 0;
    if (!record_ok(ch)) return;
    if (n >= jd::table_rows) {
        trail_log.report();
        return;
    }
    const vaddr e = jd::table + je::row_size * n;
    StackFrame frame(rdram, ctx, 0x30 + jt::tail_size + lod::size);
    // The descriptor lies directly behind the tail image, which is what lets the single loop below
    // clear both.
    const vaddr t = frame.at(0x30), desc = t + jt::tail_size;
    // Fields not set later rely on this zero, among them owed, age_carry and phase, so a trail
    // starts with no points due.
    for (uint32_t i = 0; i < jt::tail_size + lod::size; i += 4) write_u32(rdram, t + i, 0);
    store(rdram, t, jt::character, ch);
    store(rdram, t, jt::character_id, load(rdram, ch, cr::id));
    store(rdram, t, jt::joint, load(rdram, e, je::joint));
    store(rdram, t, jt::state, jt::soft_start);
    for (uint32_t i = 0; i < 3; i++) {
        store(rdram, t, jt::offset[i], load(rdram, e, je::offset[i]));
        // The starting point for the ride-along in joint_trail_emit, which shifts the points by
        // the character's movement since this position.
        store(rdram, t, jt::char_pos[i], load(rdram, ch, cr::pos[i]));
    }
    store(rdram, t, jt::gravity, load(rdram, e, je::gravity));
    store(rdram, t, jt::rate, load(rdram, e, je::rate));
    store(rdram, t, jt::drag, load(rdram, e, je::drag));
    store(rdram, t, jt::growth, load(rdram, e, je::growth));
    store(rdram, t, jt::size, load(rdram, e, je::size));
    store(rdram, t, jt::follow, load(rdram, e, je::follow));
    store(rdram, t, jt::draw_byte, load(rdram, e, je::draw_byte));
    store(rdram, t, jt::life, load(rdram, e, je::life));
    store(rdram, t, jt::delay, load(rdram, e, je::delay));
    store(rdram, t, jt::life_loss, load(rdram, e, je::life_loss));
    store(rdram, t, jt::phase_step, load(rdram, e, je::phase_step));
    store(rdram, t, jt::phase_range, load(rdram, e, je::phase_range));
    store(rdram, t, jt::number, static_cast<uint8_t>(n));
    for (uint32_t i = 0; i < 4; i++) store(rdram, t, jt::draw_bytes[i], load(rdram, e, je::draw_bytes[i]));
    uint16_t flags = static_cast<uint16_t>((timed ? jt::timed : 0) | jt::live_head);
    // The anchor call works on the tail image in the frame because it needs just the character,
    // joint and offset. If it fails, placed stays clear and joint_trail_emit tries again on its
    // next call.
    if (anchor(rdram, ctx, t, desc + lod::position, {0, 0, 0}, 1.0f)) {
        write_vec3(rdram, t + jt::last, read_vec3(rdram, desc + lod::position));
        flags |= jt::placed;
    }
    store(rdram, desc, lod::timer, lifetime);
    store(rdram, desc, lod::flags, flags);
    store(rdram, desc, lod::kind, jt::kind);
    // Only the low byte of the capacity is kept, so a row value of 256 would become 0.
    store(rdram, desc, lod::part_count, static_cast<uint8_t>(load(rdram, e, je::capacity) & 0xFF));
    const vaddr trail = U32(fn::lit_object_create(rdram, ctx, ptr(desc), jt::tail_size, jt::point_size,
                                                  uint32_t{jt::routine}, uint32_t{jt::routine}, uint32_t{jt::routine},
                                                  0u, 0u, nullptr, tag, group));
    if (trail == 0) return;
    // The object's tail exists only after creation, so the prepared image is copied over now.
    fn::memcpy(rdram, ctx, into(tail_of(rdram, trail)), ptr(t), jt::tail_size);
    // Set last, because called functions return through the same register.
    ctx->r2 = reg_of(trail);
}

// Walks the points from newest to oldest, moves them and cuts the ring at the first one whose life
// has run out. Returns 0 once a stopped trail has fewer than two points left, otherwise 1.
RECOMP_FUNC void joint_trail_age(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4);
    const vaddr t = tail_of(rdram, trail);
    Ring r = ring_of(rdram, trail);
    ctx->r2 = 0;
    // The test is below 2, not 0, because the cut further down keeps the expired point as the end
    // of the trail, so ageing alone never empties the ring.
    if (r.count < 2 && (load(rdram, t, jt::state) & jt::stopped)) return;
    const float dt = read_f32(rdram, frame_time), gravity = load(rdram, t, jt::gravity);
    const float drag = load(rdram, t, jt::drag), growth = load(rdram, t, jt::growth);
    const int32_t ticks = read_s32(rdram, frame_ticks);
    const int32_t loss = load(rdram, t, jt::life_loss) * ticks;
    for (int i = 0, n = r.count; i < n; i++) {
        // next is the slot to be filled next, so i = 0 is the newest point. With next 2, i = 3
        // gives -2, which wrap brings back into the ring.
        const int index = r.wrap(r.next - 1 - i);
        const vaddr p = r.at(index);
        store(rdram, p, jp::alpha, 255);
        Vec3 vel = read_vec3(rdram, p + jp::vel);
        // Drag multiplies the sideways speed once per call, whatever the frame time, while gravity
        // is scaled by dt. The new velocity, not the old one, then moves the point.
        vel = {vel.x * drag, vel.y + gravity * dt, vel.z * drag};
        write_vec3(rdram, p + jp::vel, vel);
        write_vec3(rdram, p + jp::pos, add(read_vec3(rdram, p + jp::pos), scale(vel, dt)));
        // Life falls only after the delay is used up, and overshoot isn't carried over: a delay of
        // 2 with 3 ticks becomes -1, and life starts to drop on the next call.
        if (load(rdram, p, jp::delay) > 0) {
            store(rdram, p, jp::delay, static_cast<int16_t>(load(rdram, p, jp::delay) - ticks));
        } else {
            store(rdram, p, jp::life, static_cast<int16_t>(load(rdram, p, jp::life) - loss));
        }
        store(rdram, p, jp::size, load(rdram, p, jp::size) + dt * growth);
        // Points get the same life and delay when made, so those behind an expired one are no
        // younger and can be dropped unseen. With ten points and a hit at i = 4, count becomes 5,
        // and the fifth stays with life 0.
        if (load(rdram, p, jp::life) < 0) {
            // The soft start lasts until the first point expires, that is, until the trail has
            // reached its full length.
            store(rdram, t, jt::state, static_cast<uint8_t>(load(rdram, t, jt::state) & ~jt::soft_start));
            r.oldest = index;
            r.count = i + 1;
            store(rdram, p, jp::life, 0);
            break;
        }
    }
    store_ring(rdram, trail, r);
    // The light sits at the oldest remaining point, or at the origin when there are no points.
    write_vec3(rdram, trail + lo::light_position,
               r.count > 0 ? read_vec3(rdram, r.at(r.oldest) + jp::pos) : Vec3{0, 0, 0});
    ctx->r2 = 1;
}

// Moves the head towards the joint, adds the points due since the last call along the path, and
// shifts the whole ring with the character. Returns 0 only when the character is no longer the
// same; a trail still waiting for its joints returns 1.
RECOMP_FUNC void joint_trail_emit(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4);
    const vaddr t = tail_of(rdram, trail);
    const vaddr ch = load(rdram, t, jt::character);
    ctx->r2 = 0;
    if (!same_character(rdram, ch, load(rdram, t, jt::character_id))) return;
    const uint16_t flags = load(rdram, trail, lo::flags);
    Vec3 old_head;
    if (!(flags & jt::placed)) {
        // First placement goes straight to the joint. The old head and last are set to the same
        // spot, so the first points have no path to spread over and no inherited speed.
        if (!anchor(rdram, ctx, t, trail + lo::position, {0, 0, 0}, 1.0f)) {
            ctx->r2 = 1;
            return;
        }
        old_head = read_vec3(rdram, trail + lo::position);
        write_vec3(rdram, t + jt::last, old_head);
        store(rdram, trail, lo::flags, static_cast<uint16_t>(flags | jt::placed));
    } else {
        old_head = read_vec3(rdram, trail + lo::position);
        // follow is the share of the way covered per call: 1 lands on the joint, 0.5 halves the
        // distance.
        if (!anchor(rdram, ctx, t, trail + lo::position, old_head, load(rdram, t, jt::follow))) {
            // The joints are gone: this trail fades, and a re-attacher makes
            // a new one once they are back.
            StackFrame frame(rdram, ctx, 0x28);
            fn::joint_trail_stop(rdram, ctx, into(trail));
            // The re-attacher takes over the remaining timer and the timed flag, so the new trail
            // continues the old lifetime rather than starting it afresh.
            const vaddr w = U32(fn::spawn_simple_object_nq(rdram, ctx,
                                                           static_cast<int32_t>(load(rdram, trail, lo::timer)),
                                                           0xFFFFFFFFu, uint32_t{jd::reattach_update},
                                                           (flags & jt::timed) ? 1u : 0u, uint32_t{jd::reattach_kind},
                                                           12u, 255u, 0u));
            ctx->r2 = 1;
            if (w == 0) return;
            store(rdram, w, tw::character, ch);
            store(rdram, w, tw::character_id, load(rdram, t, jt::character_id));
            // streak_starter_update reads this word as the table number of the trail to create.
            store(rdram, w, tw::word, int32_t{load(rdram, t, jt::number)});
            // The re-attacher joins the character's effect list only if the trail was in it, so
            // the link survives the gap without being invented for unattached trails.
            if (fn::attachment_list_find(rdram, ctx, ptr(load(rdram, ch, cr::effect_list)), trail, nullptr) != 0) {
                fn::char_attachment_add(rdram, ctx, into(w), into(ch), jd::reattach_node_kind);
            }
            // Written again because the calls since the first write return through r2 as well.
            ctx->r2 = 1;
            return;
        }
    }
    const Vec3 head = read_vec3(rdram, trail + lo::position);
    const float dt = read_f32(rdram, frame_time), inverse = read_f32(rdram, frame_time_inverse);
    // The fraction of a point left over is carried between calls. With 0.4 owed, rate 60 and dt
    // 0.05 the sum is 3.4: three points are made and 0.4 remains. A sum of exactly 1 makes none
    // yet.
    float owed = load(rdram, t, jt::owed) + load(rdram, t, jt::rate) * dt;
    if (owed > 1.0f) {
        // The steps divide by the starting amount, so it is kept apart from owed, which the loop
        // counts down.
        const float n = owed;
        float age = load(rdram, t, jt::age_carry) + dt;
        const float age_step = age / n, growth = load(rdram, t, jt::growth), gravity = load(rdram, t, jt::gravity);
        Vec3 path = read_vec3(rdram, t + jt::last);
        const Vec3 move = sub(head, path);
        const Vec3 path_step{move.x / n, move.y / n, move.z / n};
        // The first point of a batch is the oldest and has already grown. With size 10, growth 20
        // and age 0.1 it starts at 12, and size_step leads later ones back towards 10.
        float size = load(rdram, t, jt::size) + growth * age;
        const float size_step = -(growth * age) / n;
        // Points inherit the head's sideways speed only; their vertical speed comes from gravity
        // over their age.
        const Vec3 inherited{(head.x - old_head.x) * inverse, 0.0f, (head.z - old_head.z) * inverse};
        const int32_t spread = load(rdram, t, jt::phase_range);
        while (owed > 1.0f) {
            // The slot at next is filled completely before push counts it in, and the ring is
            // stored on each pass because the next pass loads it anew.
            Ring r = ring_of(rdram, trail);
            const vaddr p = r.at(r.next);
            store(rdram, p, jp::size, size);
            store(rdram, p, jp::life, load(rdram, t, jt::life));
            store(rdram, p, jp::delay, load(rdram, t, jt::delay));
            store(rdram, p, jp::alpha, 255);
            store(rdram, p, jp::phase, load(rdram, t, jt::phase));
            // The draw runs from 0 to spread inclusive. The + 1 also keeps a range of 0 from
            // dividing by zero.
            const uint32_t draw = U32(fn::rand_u32(rdram, ctx)) % (U32(spread) + 1);
            // The phase is a byte and wraps: 250 with step 10 and draw 3 gives 263, stored as 7.
            store(rdram, t, jt::phase,
                  static_cast<uint8_t>(load(rdram, t, jt::phase) + load(rdram, t, jt::phase_step) + draw));
            const Vec3 vel{inherited.x, inherited.y + gravity * age, inherited.z};
            write_vec3(rdram, p + jp::vel, vel);
            // The point is put where it would be had it been flying for its age already, which
            // avoids clumps when many are made in one frame.
            write_vec3(rdram, p + jp::pos, add(path, scale(vel, age)));
            r.push();
            store_ring(rdram, trail, r);
            path = add(path, path_step);
            size += size_step;
            age -= age_step;
            owed -= 1.0f;
        }
        // The path stops short of the head by the fraction still owed, and the next batch picks up
        // from there.
        write_vec3(rdram, t + jt::last, path);
        store(rdram, t, jt::age_carry, age);
    }
    store(rdram, t, jt::owed, owed);
    // The points ride along with the character.
    const Vec3 now = read_vec3(rdram, ch + cr::pos);
    // Applies to the points just made as well as the old ones. char_pos must be updated
    // afterwards, or the same movement would be added again on the next call.
    const Vec3 moved = sub(now, read_vec3(rdram, t + jt::char_pos));
    const Ring r = ring_of(rdram, trail);
    for (int i = 0; i < r.count; i++) {
        const vaddr p = r.at(r.wrap(r.next - 1 - i));
        write_vec3(rdram, p + jp::pos, add(read_vec3(rdram, p + jp::pos), moved));
    }
    write_vec3(rdram, t + jt::char_pos, now);
    ctx->r2 = 1;
}

// Stops a trail without destroying it: the points stay and run out in joint_trail_age. A second
// stop changes nothing further.
RECOMP_FUNC void joint_trail_stop(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4);
    const vaddr t = tail_of(rdram, trail);
    store(rdram, trail, lo::second, 0);
    store(rdram, trail, lo::flags, static_cast<uint16_t>(load(rdram, trail, lo::flags) & ~jt::live_head));
    store(rdram, t, jt::state, static_cast<uint8_t>(load(rdram, t, jt::state) | jt::stopped | jt::fade_newest));
}

RECOMP_FUNC void joint_trail_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    // Checked before any branch, so a stop message whose data lies outside RAM is ignored too.
    if (!in_ram(data, 10)) return;
    const vaddr t = tail_of(rdram, trail);
    if (code == jd::message_owner_gone || code == jd::message_stop_owner) {
        if (names(rdram, t, jt::character, jt::character_id, data)) fn::joint_trail_stop(rdram, ctx, into(trail));
    } else if (code == jd::message_stop_number) {
        // Compares the number alone, so a stop by number reaches matching trails of whichever
        // character.
        if (read_u8(rdram, data) == load(rdram, t, jt::number)) fn::joint_trail_stop(rdram, ctx, into(trail));
    } else if (code == jd::message_exchange) {
        exchange(rdram, t, jt::character, jt::character_id, data);
    }
}

RECOMP_FUNC void joint_trail_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4);
    // The nodes must go first, because the character's address is in the tail, which has to be
    // still there to read.
    remove_nodes(rdram, ctx, trail, load(rdram, tail_of(rdram, trail), jt::character));
    fn::lit_object_destroy_retire(rdram, ctx, ptr(trail));
}

RECOMP_FUNC void joint_trail_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4);
    remove_nodes(rdram, ctx, trail, load(rdram, tail_of(rdram, trail), jt::character));
    fn::lit_object_destroy_free(rdram, ctx, ptr(trail));
}

RECOMP_FUNC void streak_stop_kind(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t number = static_cast<uint8_t>(ctx->r4);
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr data = frame.at(0x18);
    // Clears the whole word so that the bytes after the number are 0 and not leftovers from the
    // stack.
    write_u32(rdram, data, 0);
    write_u8(rdram, data, number);
    fn::broadcast_event_b(rdram, ctx, ptr(data), jd::message_stop_number);
}

RECOMP_FUNC void streak_stop_pair(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 0x18);
    fn::streak_stop_kind(rdram, ctx, 3u);
    fn::streak_stop_kind(rdram, ctx, 4u);
}

// Stops trails 3 and 4 and sends the pair-end message, which makes an object using
// trail_pair_end_message destroy itself.
RECOMP_FUNC void trail_pair_cancel(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 0x18);
    fn::streak_stop_kind(rdram, ctx, 3u);
    fn::streak_stop_kind(rdram, ctx, 4u);
    fn::broadcast_event_b(rdram, ctx, ptr(0u), jd::message_pair_end);
}

// Replaces a running pair with a new one. The cancel has to come first: it stops by number, so
// after the creates it would stop the new trails.
RECOMP_FUNC void trail_pair_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    const auto lifetime = static_cast<int16_t>(ctx->r5);
    const uint32_t tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    StackFrame frame(rdram, ctx, 0x28);
    fn::trail_pair_cancel(rdram, ctx);
    fn::joint_trail_create(rdram, ctx, ptr(ch), 3u, 300u, 0u, tag, group);
    fn::joint_trail_create(rdram, ctx, ptr(ch), 4u, 300u, 0u, tag, group);
    // The caller's lifetime goes to this counting object. The two trails are created untimed, so
    // the 300 they are given isn't meant to end them.
    fn::spawn_simple_object_nq(rdram, ctx, int32_t{lifetime}, uint32_t{jd::end_expire}, 0xFFFFFFFFu, 1u,
                               uint32_t{jd::end_kind}, 0u, tag, group);
}

RECOMP_FUNC void trail_pair_delay_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x28);
    fn::trail_pair_cancel(rdram, ctx);
    // A nonzero word means a wait is already under way, and a second is not started. The cancel
    // above has run by then in either case.
    if (read_u32(rdram, jd::trail_pair_delay) != 0 || !record_ok(ch)) return;
    const vaddr w = U32(fn::spawn_simple_object_nq(rdram, ctx, 300u, 0xFFFFFFFFu, uint32_t{jd::delay_update}, 0u,
                                                   uint32_t{jd::delay_kind}, 12u, 255u, 0u));
    // Stored before the check, so a failed spawn leaves 0 and a later call may try again.
    write_u32(rdram, jd::trail_pair_delay, w);
    if (w == 0) return;
    store(rdram, w, tw::character, ch);
    store(rdram, w, tw::character_id, load(rdram, ch, cr::id));
    store(rdram, w, tw::word, 0);
}

RECOMP_FUNC void trail_pair_end_message(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t code = U32(ctx->r6) & 0xFF;
    // No payload is read here, which is why trail_pair_cancel can send a null one.
    if (code == jd::message_owner_gone || code == jd::message_pair_end) fn::object_destroy(rdram, ctx,
                                                                                           into(U32(ctx->r4)));
}

// Waits for the character's joints, makes the trail with the remaining time, then ends itself. If
// the character has changed it ends without a trail.
RECOMP_FUNC void streak_starter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr w = U32(ctx->r4);
    const vaddr ch = load(rdram, w, tw::character);
    if (same_character(rdram, ch, load(rdram, w, tw::character_id))) {
        // Returning before finish is what keeps the object waiting for its next update.
        if (load(rdram, ch, cr::joints) == 0) return;
        StackFrame frame(rdram, ctx, 0x20);
        const vaddr trail = U32(fn::joint_trail_create(rdram, ctx, ptr(ch), U32(load(rdram, w, tw::word)),
                                                       static_cast<int32_t>(load(rdram, w, so::timer)),
                                                       U32(load(rdram, w, so::flags) & so::counts_down),
                                                       uint32_t{load(rdram, w, listed_object::tag)},
                                                       uint32_t{load(rdram, w, listed_object::group)}));
        // The new trail takes a place in the effect list only if this object holds one, completing
        // the handover begun in joint_trail_emit.
        if (trail != 0 && fn::attachment_list_find(rdram, ctx, ptr(load(rdram, ch, cr::effect_list)), w, nullptr) != 0) {
            fn::char_attachment_add(rdram, ctx, into(trail), into(ch), jd::restarted_node_kind);
        }
    }
    // Reached even when the creation returned 0, so there is a single attempt.
    finish(rdram, w);
}

// Passes false because this object is not the one recorded in trail_pair_delay.
RECOMP_FUNC void streak_starter_message(uint8_t* rdram, recomp_context* ctx) { watch_message(rdram, ctx, false); }

RECOMP_FUNC void streak_starter_destroy(uint8_t* rdram, recomp_context* ctx) {
    const vaddr w = U32(ctx->r4);
    remove_nodes(rdram, ctx, w, load(rdram, w, tw::character));
    fn::simple_object_destroy_retire(rdram, ctx, into(w));
}

RECOMP_FUNC void attach_owner_destroy(uint8_t* rdram, recomp_context* ctx) {
    const vaddr w = U32(ctx->r4);
    remove_nodes(rdram, ctx, w, load(rdram, w, tw::character));
    fn::simple_object_destroy_free(rdram, ctx, ptr(w));
}

// The pair starts once the character leaves the held animation after more
// than 200 ticks in it; leaving it sooner ends the wait without a pair.
RECOMP_FUNC void streak_watcher_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr w = U32(ctx->r4);
    const vaddr ch = load(rdram, w, tw::character);
    if (same_character(rdram, ch, load(rdram, w, tw::character_id))) {
        // Ticks are added before the animation test, so the frame in which the character leaves
        // the animation still counts.
        const int32_t counter = load(rdram, w, tw::word) + read_s32(rdram, frame_ticks);
        store(rdram, w, tw::word, counter);
        if (load(rdram, ch, cr::anim_id) == jd::held_animation) return;
        if (counter > jd::held_ticks) {
            StackFrame frame(rdram, ctx, 0x20);
            fn::trail_pair_start(rdram, ctx, ptr(ch), 300u, uint32_t{load(rdram, w, listed_object::tag)},
                                 uint32_t{load(rdram, w, listed_object::group)});
        }
    }
    // Cleared on both ways out, changed character or finished hold, so that a new wait can begin.
    write_u32(rdram, jd::trail_pair_delay, 0);
    finish(rdram, w);
}

RECOMP_FUNC void streak_watcher_message(uint8_t* rdram, recomp_context* ctx) { watch_message(rdram, ctx, true); }

// Destroying the watcher by this route must also release trail_pair_delay, or the word would go on
// blocking new waits.
RECOMP_FUNC void sequence_watch_destroy(uint8_t* rdram, recomp_context* ctx) {
    write_u32(rdram, jd::trail_pair_delay, 0);
    fn::simple_object_destroy_retire(rdram, ctx, into(U32(ctx->r4)));
}

RECOMP_FUNC void streak_watcher_free(uint8_t* rdram, recomp_context* ctx) {
    write_u32(rdram, jd::trail_pair_delay, 0);
    fn::simple_object_destroy_free(rdram, ctx, ptr(U32(ctx->r4)));
}

RECOMP_FUNC void func_1519CD64(uint8_t* rdram, recomp_context* ctx) {
    const vaddr w = U32(ctx->r4);
    const vaddr ch = load(rdram, w, tw::character);
    // The object lives on while its character is the same and the byte at offset 4 is not 255;
    // otherwise it ends.
    if (same_character(rdram, ch, load(rdram, w, tw::character_id)) && read_u8(rdram, ch + 0x04) != 255) return;
    finish(rdram, w);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_1519CD64, 0x1519CD64, 76),
    GAME_FUNC(streak_stop_kind, 0x1519CF70, 48),
    GAME_FUNC(joint_trail_stop, 0x1519CFA0, 48),
    GAME_FUNC(joint_trail_destroy_retire, 0x1519CFD0, 48),
    GAME_FUNC(joint_trail_destroy_free, 0x1519D000, 48),
    GAME_FUNC(joint_trail_create, 0x1519D030, 528),
    GAME_FUNC(joint_trail_age, 0x1519D240, 532),
    GAME_FUNC(joint_trail_emit, 0x1519D454, 1440),
    GAME_FUNC(joint_trail_message, 0x1519E1F4, 272),
    GAME_FUNC(joint_anchor_lerp, 0x1519E304, 184),
    GAME_FUNC(trail_pair_start, 0x1519E3BC, 168),
    GAME_FUNC(streak_starter_update, 0x1519E464, 268),
    GAME_FUNC(streak_starter_message, 0x1519E570, 172),
    GAME_FUNC(trail_pair_end_message, 0x1519E61C, 64),
    GAME_FUNC(streak_stop_pair, 0x1519E65C, 44),
    GAME_FUNC(trail_pair_cancel, 0x1519E688, 52),
    GAME_FUNC(trail_pair_delay_start, 0x1519E6BC, 152),
    GAME_FUNC(streak_watcher_update, 0x1519E754, 196),
    GAME_FUNC(streak_watcher_message, 0x1519E818, 180),
    GAME_FUNC(streak_starter_destroy, 0x1519E8CC, 44),
    GAME_FUNC(attach_owner_destroy, 0x1519E8F8, 44),
    GAME_FUNC(sequence_watch_destroy, 0x1519E924, 36),
    GAME_FUNC(streak_watcher_free, 0x1519E948, 40),
};
} // namespace

extern const FunctionTable char_joint_trail_functions = functions;

} // namespace game

/*
 * Runs streams of points that trail from a character's joint. Creation copies a table row into a
 * tail, makes a lit object around it and runs the start, spread and post-create hooks. After that,
 * joint_stream_emit lays new points between the joint's previous and current places, and
 * joint_stream_particles_step moves, ages and fades them, then runs the frame and emitter hooks.
 * These share the tail and a point ring kept in the object; a Ring is a working copy, so changes
 * count once store_ring has written them back. Message handlers stop or destroy a stream when its
 * owner is named.
 */
#include <algorithm>
#include <cmath>

#include "game/behaviours/common/lit_objects.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/refusal_log.h"
#include "game/modes/object_lists.h"
#include "game/type_effects/joint_effects.h"
#include "game/type_effects/point_ring.h"
#include "game/audio/listeners.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/common/joints.h"
#include "game/characters/attacks.h"
#include "game/gfx/leaf_maths.h"
#include "game/behaviours/common/scalars.h"
#include "game/emitters/attached_emitter.h"

namespace game {

namespace {
namespace js = joint_stream;
namespace je = joint_stream_entry;
namespace jp = joint_stream_point;
namespace jd = joint_stream_data;
namespace lo = lit_object;
namespace lod = lit_object_desc;
namespace cr = character_record;

// Delay and life are counted in whole ticks from the first of these, while movement, growth and
// emission scale by the float in the second.
constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4;

RefusalLog stream_log("joint stream number past the stream table: refused");

vaddr tail_of(uint8_t* rdram, vaddr s) { return load(rdram, s, lo::tail); }

using point_ring::Ring;
using point_ring::store_ring;
Ring ring_of(uint8_t* rdram, vaddr s) { return point_ring::ring_of(rdram, s, js::point_size); }

// The routine at a signed index of a hook table; 0 for none.
vaddr hook_at(uint8_t* rdram, vaddr table, int8_t index) {
    // A negative index means no hook. A table entry that is itself 0 reads the same way to the
    // callers.
    if (index < 0 || !in_ram(table + 4 * U32(index), 4)) return 0;
    return read_u32(rdram, table + 4 * U32(index));
}

// A missing hook answers 1, which the per-frame step takes as leave to carry on, since it gives up
// on a 0 from the emitter hook.
gpr run_hook(uint8_t* rdram, recomp_context* ctx, vaddr table, int8_t index, vaddr arg) {
    const vaddr f = hook_at(rdram, table, index);
    return f != 0 ? call_address(rdram, ctx, f, arg) : 1;
}

// These hooks answer in the float register f0, not in r2. Without a hook the spread is 0, so new
// points get no speed along the line from A to B.
float spread_of(uint8_t* rdram, recomp_context* ctx, vaddr s, int8_t index) {
    const vaddr f = hook_at(rdram, jd::spread_fns, index);
    if (f == 0) return 0.0f;
    call_address(rdram, ctx, f, s);
    return ctx->f0.fl;
}

// The character's joint matrices, or 0 when it has none (or is no record).
vaddr joints_of(uint8_t* rdram, vaddr ch) {
    return ch != 0 && in_ram(ch, character_record::size) ? load(rdram, ch, cr::joints) : 0;
}

// The offset is in the joint's own space, and the joint number picks one matrix from the
// character's array.
void joint_point(uint8_t* rdram, recomp_context* ctx, vaddr offset, vaddr out, vaddr joints, uint8_t joint) {
    fn::joint_point_to_world(rdram, ctx, ptr(offset), into(out), ptr(joints + character_record::joint_matrix_size * joint));
}

Vec3 add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 scale(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }

// Inside a character's body: its radius, height and base offset stretch a
// sphere into the body's shape.
bool in_body(uint8_t* rdram, vaddr ch, Vec3 p, float margin) {
    // The vertical distance is scaled by half of 1 + r / h. With r 30 and h 60 the factor is 0.75,
    // so the body reaches 40 units up or down from its centre; with r equal to h it is a plain
    // sphere. A height of 0 gives infinity or NaN, and the test then fails.
    const Vec3 k = read_vec3(rdram, ch + cr::pos);
    const float r = read_s16(rdram, ch + 0xE4), h = read_s16(rdram, ch + 0xE6), y0 = read_s16(rdram, ch + 0xE8);
    const float dx = p.x - k.x, dz = p.z - k.z;
    const float dy = (p.y - (k.y + y0)) * (1.0f + r / h) * 0.5f;
    // The margin is added to the squared radius, so it is not a distance: radius 30 and margin 100
    // reach about 31.6 units.
    return dx * dx + dy * dy + dz * dz < r * r + margin;
}

// Message 45 hands the stream to the other record of the exchange.
void exchange_owner(uint8_t* rdram, vaddr t, vaddr data) {
    // The data holds two record addresses, then their ids at bytes 8 and 9. Address and id must
    // change together because names_owner accepts a match on either. The else keeps a stream that
    // has just moved to b from being moved back.
    const vaddr a = read_u32(rdram, data), b = read_u32(rdram, data + 4);
    const vaddr owner = load(rdram, t, js::character);
    if (owner == a) {
        store(rdram, t, js::character, b);
        store(rdram, t, js::character_id, read_u8(rdram, data + 9));
    } else if (owner == b) {
        store(rdram, t, js::character, a);
        store(rdram, t, js::character_id, read_u8(rdram, data + 8));
    }
}

// Owner messages are laid out differently from the exchange: a record address, then its id at byte
// 4.
bool names_owner(uint8_t* rdram, vaddr t, vaddr data) {
    return read_u32(rdram, data) == load(rdram, t, js::character) ||
           read_u8(rdram, data + 4) == load(rdram, t, js::character_id);
}

void destroy_hooks(uint8_t* rdram, recomp_context* ctx, vaddr s) {
    const vaddr t = tail_of(rdram, s);
    // Both indices are read before either hook runs, so the first hook cannot change which second
    // hook is called.
    const int8_t a = load(rdram, t, js::destroy_a), b = load(rdram, t, js::destroy_b);
    StackFrame frame(rdram, ctx, 24);
    run_hook(rdram, ctx, jd::destroy_a_fns, a, s);
    run_hook(rdram, ctx, jd::destroy_b_fns, b, s);
}

void registered_flag(uint8_t* rdram, vaddr s, uint8_t value) {
    const vaddr owner = load(rdram, tail_of(rdram, s), js::character);
    if (!in_ram(owner, character_record::size)) return;
    const uint8_t id = load(rdram, owner, cr::id);
    // The id and object tables run in parallel. The first matching id ends the search, even when
    // its object address is not in RAM and nothing is written.
    for (uint32_t i = 0; i < 6; i++) {
        if (read_u8(rdram, jd::registered_ids + i) != id) continue;
        const vaddr o = read_u32(rdram, jd::registered_objects + 4 * i);
        if (in_ram(o, 0x15)) write_u8(rdram, o + 0x14, value);
        return;
    }
}

} // namespace

RECOMP_FUNC void joint_stream_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    const uint32_t n = U32(ctx->r5), tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    // Set first, so every early return below reports failure.
    ctx->r2 = 0;
    // The comparison is unsigned, so a negative number passed in the register is refused too.
    if (n >= jd::table_rows) {
        stream_log.report();
        return;
    }
    const vaddr joints = joints_of(rdram, ch);
    if (joints == 0) return;
    const vaddr e = jd::table + je::row_size * n;
    StackFrame frame(rdram, ctx, 0x30 + js::tail_size + lod::size);
    // The tail is assembled on the stack because the object does not exist yet. The descriptor
    // follows it directly, which lets one loop clear both.
    const vaddr t = frame.at(0x30), desc = t + js::tail_size;
    for (uint32_t i = 0; i < js::tail_size + lod::size; i += 4) write_u32(rdram, t + i, 0);
    store(rdram, t, js::character, ch);
    store(rdram, t, js::character_id, load(rdram, ch, cr::id));
    const uint8_t joint = load(rdram, e, je::joint);
    store(rdram, t, js::joint, joint);
    // A new stream starts with its oldest end faded; the step drops this flag when the first point
    // runs out of life.
    store(rdram, t, js::state, js::fade_oldest);
    store(rdram, t, js::spread_fn, load(rdram, e, je::spread_fn));
    for (uint32_t i = 0; i < 3; i++) {
        store(rdram, t, js::offset_a[i], load(rdram, e, je::offset_a[i]));
        store(rdram, t, js::offset_b[i], load(rdram, e, je::offset_b[i]));
    }
    store(rdram, t, js::gravity, load(rdram, e, je::gravity));
    store(rdram, t, js::rate, load(rdram, e, je::rate));
    store(rdram, t, js::grey, load(rdram, e, je::grey));
    store(rdram, t, js::life_loss, load(rdram, e, je::life_loss));
    store(rdram, t, js::life, load(rdram, e, je::life));
    store(rdram, t, js::delay, load(rdram, e, je::delay));
    store(rdram, t, js::growth, load(rdram, e, je::growth));
    store(rdram, t, js::size, load(rdram, e, je::size));
    // This order must match the hook order in the table row, as the loop below pairs the two by
    // position alone.
    const RecordField<int8_t> hooks[] = {js::post_create, js::emitter, js::destroy_b, js::start,
                                         js::frame_a,     js::destroy_a, js::frame_b};
    for (uint32_t i = 0; i < 7; i++) store(rdram, t, hooks[i], load(rdram, e, je::hooks[i]));
    store(rdram, t, js::spark_kind, load(rdram, e, je::spark_kind));
    store(rdram, t, js::spark_below, load(rdram, e, je::spark_below));
    store(rdram, t, js::spark_rate, load(rdram, e, je::spark_rate));
    store(rdram, t, js::chunk_kind, load(rdram, e, je::chunk_kind));
    store(rdram, t, js::chunk_rate, load(rdram, e, je::chunk_rate));
    store(rdram, t, js::particle_kind, load(rdram, e, je::particle_kind));
    store(rdram, t, js::particle_rate, load(rdram, e, je::particle_rate));
    for (uint32_t i = 0; i < 4; i++) store(rdram, t, js::old_count[i], load(rdram, e, je::ramp[i]));
    // The start hook runs before the object exists: a sound it starts stays
    // playing when the creation fails.
    const int8_t start = load(rdram, t, js::start);
    // The test is needed because run_hook answers 1 for a missing hook, and that 1 would be stored
    // as a sound.
    if (hook_at(rdram, jd::start_fns, start) != 0) {
        store(rdram, t, js::sound, static_cast<uint16_t>(run_hook(rdram, ctx, jd::start_fns, start, ch)));
    }
    // Starting the last positions at the joint's present place makes the first emission spread
    // from there instead of from the world origin.
    joint_point(rdram, ctx, t + js::offset_a, t + js::last_a, joints, joint);
    joint_point(rdram, ctx, t + js::offset_b, t + js::last_b, joints, joint);
    write_vec3(rdram, desc + lod::position, read_vec3(rdram, t + js::last_a));
    store(rdram, desc, lod::timer, load(rdram, e, je::lifetime));
    store(rdram, desc, lod::flags, load(rdram, e, je::flags));
    store(rdram, desc, lod::kind, js::kind);
    // Only the low byte fits the descriptor, so a capacity of 300 in the table would come out as
    // 44.
    store(rdram, desc, lod::part_count, static_cast<uint8_t>(load(rdram, e, je::capacity) & 0xFF));
    const vaddr s = U32(fn::lit_object_create(rdram, ctx, ptr(desc), js::tail_size, js::point_size,
                                              uint32_t{js::routine}, uint32_t{js::routine}, uint32_t{js::routine}, 0u,
                                              0u, nullptr, tag, group));
    if (s == 0) return;
    const vaddr into = tail_of(rdram, s);
    for (uint32_t i = 0; i < js::tail_size; i += 4) write_u32(rdram, into + i, read_u32(rdram, t + i));
    // The spread hook takes the object, so it has to wait until the tail is in place. Its answer
    // is the value from which joint_stream_emit starts blending; the post-create hook then sees a
    // finished stream.
    store(rdram, into, js::spread, spread_of(rdram, ctx, s, load(rdram, into, js::spread_fn)));
    run_hook(rdram, ctx, jd::post_create_fns, load(rdram, into, js::post_create), s);
    ctx->r2 = reg_of(s);
}

RECOMP_FUNC void joint_stream_emit(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const vaddr t = tail_of(rdram, s);
    ctx->r2 = 0;
    const vaddr joints = joints_of(rdram, load(rdram, t, js::character));
    if (joints == 0) return;
    const int8_t spread_fn = load(rdram, t, js::spread_fn);
    // The new spread is a target, not the value used at once; the loop below moves toward it point
    // by point.
    if (spread_fn != -1) store(rdram, t, js::spread_target, spread_of(rdram, ctx, s, spread_fn));
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr b_at = frame.at(0x18);
    const uint8_t joint = load(rdram, t, js::joint);
    // The head is moved even when no point is due. Chunks and particles read this position as
    // their starting place, so it must be written before the loop.
    joint_point(rdram, ctx, t + js::offset_a, s + lo::position, joints, joint);
    joint_point(rdram, ctx, t + js::offset_b, b_at, joints, joint);
    const Vec3 new_a = read_vec3(rdram, s + lo::position), new_b = read_vec3(rdram, b_at);
    const float dt = read_f32(rdram, frame_time);
    float owed = load(rdram, t, js::owed) + load(rdram, t, js::rate) * dt;
    store(rdram, t, js::owed, owed);
    ctx->r2 = 1;
    // The last positions are left alone here, so the next emission still covers the whole path
    // from where the previous one ended.
    if (!(owed > 1.0f)) return;
    // Each point takes an equal share of the path. With 2.5 owed, k is 0.4: points go down at 0
    // and 0.4 of the way, a and b stop at 0.8, and 0.5 stays owed. Age shrinks by the same share,
    // so the carry is a fifth of it.
    const float k = 1.0f / owed;
    float age = load(rdram, t, js::age_carry) + dt;
    const float step = age * k;
    Vec3 a = read_vec3(rdram, t + js::last_a), b = read_vec3(rdram, t + js::last_b);
    const Vec3 da = scale(sub(new_a, a), k), db = scale(sub(new_b, b), k);
    const float base = load(rdram, t, js::size), gravity = load(rdram, t, js::gravity);
    // The first point laid is the oldest, so it starts with the growth it would already have had.
    // With base 10, growth 20, age 0.5 and 2.5 owed, size starts at 20 and falls by 4 per point
    // toward the base.
    float size = base + load(rdram, t, js::growth) * age;
    const float size_step = (base - size) * k;
    float spread = load(rdram, t, js::spread);
    const float spread_step = (load(rdram, t, js::spread_target) - spread) * k;
    while (owed > 1.0f) {
        // The rate is per point laid, not per unit of time. At 0.25 the fifth point brings the
        // debt to 1.25 and releases the first chunk.
        store(rdram, t, js::chunk_owed, load(rdram, t, js::chunk_owed) + load(rdram, t, js::chunk_rate));
        if (load(rdram, t, js::chunk_owed) > 1.0f) fn::joint_stream_chunks(rdram, ctx, ptr(s), ptr(b_at));
        store(rdram, t, js::particle_owed, load(rdram, t, js::particle_owed) + load(rdram, t, js::particle_rate));
        if (load(rdram, t, js::particle_owed) > 1.0f) fn::joint_stream_particles(rdram, ctx, ptr(s), ptr(b_at));
        // The ring is read again on each turn, which is why store_ring has to run before the turn
        // ends.
        Ring r = ring_of(rdram, s);
        const vaddr p = r.at(r.next);
        // The point flies along the line from A to B, at that line's length times the spread.
        Vec3 vel = scale(sub(b, a), spread);
        store(rdram, p, jp::sparked, 0);
        store(rdram, p, jp::size, size);
        store(rdram, p, jp::life, int16_t{load(rdram, t, js::life)});
        store(rdram, p, jp::delay, static_cast<int8_t>(load(rdram, t, js::delay)));
        store(rdram, p, jp::alpha, 255);
        store(rdram, p, jp::phase, load(rdram, t, js::phase));
        // The remainder plus 3 gives a turn of 3 to 8, so neighbouring points never share a phase.
        // The byte wraps past 255.
        const uint32_t turn = U32(fn::rand_u32(rdram, ctx)) % 6 + 3;
        store(rdram, t, js::phase, static_cast<uint8_t>(load(rdram, t, js::phase) + turn));
        // Gravity goes into the speed before the position is worked out, the same order as in the
        // per-frame step, so a point born part-way through the frame is caught up for its age.
        vel.y += gravity * age;
        write_vec3(rdram, p + jp::vel, vel);
        write_vec3(rdram, p + jp::pos, add(a, scale(vel, age)));
        age -= step;
        r.push();
        store_ring(rdram, s, r);
        a = add(a, da);
        b = add(b, db);
        spread += spread_step;
        size += size_step;
        owed -= 1.0f;
    }
    // These leftovers are where the next call resumes; dropping one would leave a gap or a jump in
    // the stream.
    store(rdram, t, js::owed, owed);
    write_vec3(rdram, t + js::last_a, a);
    write_vec3(rdram, t + js::last_b, b);
    store(rdram, t, js::spread, spread);
    store(rdram, t, js::age_carry, age);
    ctx->r2 = 1;
}

RECOMP_FUNC void joint_stream_particles_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const vaddr t = tail_of(rdram, s);
    Ring r = ring_of(rdram, s);
    ctx->r2 = 0;
    uint8_t state = load(rdram, t, js::state);
    // A stopped stream ends once fewer than two points remain, and r2 stays 0. One that is still
    // running may have an empty ring.
    if (r.count < 2 && (state & js::stopped)) return;
    const float dt = read_f32(rdram, frame_time), gravity = load(rdram, t, js::gravity);
    const float growth = load(rdram, t, js::growth);
    const int32_t ticks = read_s32(rdram, frame_ticks);
    const int32_t loss = load(rdram, t, js::life_loss) * ticks;
    const int16_t below = load(rdram, t, js::spark_below);
    StackFrame frame(rdram, ctx, 24);
    // The walk goes from newest to oldest, so when a point expires everything older can be dropped
    // with it.
    for (int i = 0, n = r.count; i < n; i++) {
        const int index = r.wrap(r.next - 1 - i);
        const vaddr p = r.at(index);
        Vec3 vel = read_vec3(rdram, p + jp::vel);
        vel.y += gravity * dt;
        write_vec3(rdram, p + jp::vel, vel);
        write_vec3(rdram, p + jp::pos, add(read_vec3(rdram, p + jp::pos), scale(vel, dt)));
        // Alpha is reset before the ramps below, because the newest-end ramp multiplies what it
        // finds and would otherwise darken the point further each frame.
        store(rdram, p, jp::alpha, 255);
        // Life does not fall while the delay lasts. With a delay of 5 and 2 ticks a frame it runs
        // 3, 1, -1, and life begins to drop on the fourth frame.
        if (load(rdram, p, jp::delay) > 0) {
            store(rdram, p, jp::delay, static_cast<int8_t>(load(rdram, p, jp::delay) - ticks));
        } else {
            store(rdram, p, jp::life, static_cast<int16_t>(load(rdram, p, jp::life) - loss));
        }
        // A point below the life threshold spawns its spark only while sparked is 0. The index
        // passed is the slot in the ring, not the point's rank by age.
        if (load(rdram, p, jp::life) < below && load(rdram, p, jp::sparked) == 0) {
            store_ring(rdram, s, r);
            fn::joint_stream_spark_spawn(rdram, ctx, ptr(s), U32(index));
        }
        store(rdram, p, jp::size, load(rdram, p, jp::size) + growth * dt);
        // The expired point becomes the new oldest end with its life put back to 0. Clearing
        // fade_oldest in both the tail and the local copy also skips that ramp in this same frame.
        if (load(rdram, p, jp::life) < 0) {
            state = static_cast<uint8_t>(load(rdram, t, js::state) & ~js::fade_oldest);
            store(rdram, t, js::state, state);
            r.keep_from(index);
            store(rdram, p, jp::life, 0);
            break;
        }
    }
    store_ring(rdram, s, r);
    // The ramp climbs from 0 at the oldest point: a step of 50 gives 0, 50, 100, 150. A count of 0
    // means the whole ring. The result is cut to a byte, so a step of 32 falls back to 0 at the
    // ninth point.
    if (state & js::fade_oldest) {
        const uint8_t count = load(rdram, t, js::old_count), step = load(rdram, t, js::old_step);
        int index = r.oldest;
        for (int k = 0; k < r.count && (count == 0 || k < count); k++) {
            store(rdram, r.at(index), jp::alpha, static_cast<uint8_t>(k * step));
            index = r.wrap(index + 1);
        }
    }
    // This ramp scales the present alpha, so it combines with the one above. With step 64 the
    // third newest point has level 128, and 255 becomes 127. The newest point gets 0.
    if (state & js::fade_newest) {
        const uint8_t count = load(rdram, t, js::new_count), step = load(rdram, t, js::new_step);
        const int limit = count == 0 ? r.capacity : std::min<int>(count, r.capacity);
        int index = r.wrap(r.next - 1);
        for (int k = 0; k < limit; k++) {
            const vaddr p = r.at(index);
            const uint32_t level = U32(k * step) & 0xFF;
            store(rdram, p, jp::alpha, static_cast<uint8_t>(load(rdram, p, jp::alpha) * level / 256));
            index = r.wrap(index - 1);
        }
    }
    // The ring was stored above because hooks work on the object, not on the local copy. Results
    // of the two frame hooks are ignored; a 0 from the emitter hook makes the step return 0.
    run_hook(rdram, ctx, jd::frame_a_fns, load(rdram, t, js::frame_a), s);
    run_hook(rdram, ctx, jd::frame_b_fns, load(rdram, t, js::frame_b), s);
    if (run_hook(rdram, ctx, jd::emitter_fns, load(rdram, t, js::emitter), s) == 0) {
        ctx->r2 = 0;
        return;
    }
    // Hooks may have cut or extended the ring, so the old copy cannot be used. The light sits at
    // the oldest point, or at the origin when there is none.
    r = ring_of(rdram, s);
    write_vec3(rdram, s + lo::light_position, r.count > 0 ? read_vec3(rdram, r.at(r.oldest) + jp::pos) : Vec3{0, 0, 0});
    ctx->r2 = 1;
}

// The destroy hooks read the tail, so they must run before the object is retired. The freeing
// variant below keeps the same order.
RECOMP_FUNC void joint_stream_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    destroy_hooks(rdram, ctx, s);
    fn::lit_object_destroy_retire(rdram, ctx, ptr(s));
}

RECOMP_FUNC void joint_stream_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    destroy_hooks(rdram, ctx, s);
    fn::lit_object_destroy_free(rdram, ctx, ptr(s));
}

// Leaves its answer in f0, where spread_of looks for it.
RECOMP_FUNC void joint_stream_spread_mid(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 0x20);
    const int32_t mid = static_cast<int32_t>(
        fn::range_midpoint(rdram, ctx, 10u, jd::spread_range_a, 1, 500, jd::spread_range_b, 2252u));
    ctx->f0.fl = static_cast<float>(mid) * read_f32(rdram, jd::spread_scale);
}

RECOMP_FUNC void stream_value_const_a(uint8_t* rdram, recomp_context* ctx) { ctx->f0.fl = read_f32(rdram, jd::const_a); }
RECOMP_FUNC void stream_value_const_b(uint8_t* rdram, recomp_context* ctx) { ctx->f0.fl = read_f32(rdram, jd::const_b); }

// Shortens the stream at other characters. The first point found inside a body becomes the far end
// and older ones are dropped. The ring is read again for each character, so later ones are tested
// against what the earlier ones left.
RECOMP_FUNC void joint_stream_cut(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const vaddr t = tail_of(rdram, s);
    const uint8_t own = load(rdram, t, js::character_id);
    const float margin = read_f32(rdram, jd::cut_margin);
    for (uint32_t slot = 0; slot < 25; slot++) {
        const vaddr ch = jd::player + character_record::size * slot;
        // Slots are passed over when their first word is 0, when byte 0x65 is set, or when the id
        // is the stream owner's own.
        if (read_u32(rdram, ch) == 0 || read_u8(rdram, ch + 0x65) != 0 || load(rdram, ch, cr::id) == own) continue;
        Ring r = ring_of(rdram, s);
        for (int i = 0; i < r.count; i++) {
            const int index = r.wrap(r.next - 1 - i);
            if (in_body(rdram, ch, read_vec3(rdram, r.at(index) + jp::pos), margin)) {
                r.keep_from(index);
                store_ring(rdram, s, r);
                break;
            }
        }
    }
    ctx->r2 = 1;
}

// The sound follows the oldest point, the far end of the stream, rather than the joint.
RECOMP_FUNC void joint_stream_sound_follow(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const vaddr t = tail_of(rdram, s);
    const Ring r = ring_of(rdram, s);
    const uint16_t sound = load(rdram, t, js::sound);
    if (r.count == 0 || sound == 0) return;
    const Vec3 p = read_vec3(rdram, r.at(r.oldest) + jp::pos);
    StackFrame frame(rdram, ctx, 0x30);
    fn::sound_update_position(rdram, ctx, uint32_t{sound}, 0x7FFFu, 0u, 0u, 0u, trunc_w_s(p.x), trunc_w_s(p.y),
                              trunc_w_s(p.z), 500u, 5000u);
}

RECOMP_FUNC void joint_stream_sound_stop(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const uint16_t sound = load(rdram, tail_of(rdram, s), js::sound);
    // A stream with no live points leaves its sound alone.
    if (read_u8(rdram, s + lo::live) != 0 && sound != 0) fn::sound_stop(rdram, ctx, uint32_t{sound});
}

// Hits the player at most once per call: the first point inside the body, counting from the
// newest, lands the hit, becomes the far end of the ring and ends the search.
RECOMP_FUNC void joint_stream_touch_player(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const vaddr t = tail_of(rdram, s);
    Ring r = ring_of(rdram, s);
    const vaddr player = jd::player;
    for (int i = 0; i < r.count; i++) {
        const int index = r.wrap(r.next - 1 - i);
        if (!in_body(rdram, player, read_vec3(rdram, r.at(index) + jp::pos), 0.0f)) continue;
        const vaddr owner = load(rdram, t, js::character);
        StackFrame frame(rdram, ctx, 0x28);
        fn::char_hit_from_object(rdram, ctx, into(player), 0x00060006u, uint32_t{read_u16(rdram, player + 0x7A)},
                                 static_cast<int32_t>(owner - player) / static_cast<int32_t>(character_record::size));
        fn::func_1518D1C0(rdram, ctx, ptr(player), 11u, 0u, 1u, uint32_t{load(rdram, s, listed_object::tag)});
        r.keep_from(index);
        store_ring(rdram, s, r);
        break;
    }
    ctx->r2 = 1;
}

// Ends the stream gently: the points stay and fade from the newest end, and the step returns 0
// once fewer than two are left.
RECOMP_FUNC void joint_stream_stop(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const vaddr t = tail_of(rdram, s);
    store(rdram, s, lo::second, 0);
    store(rdram, s, lo::flags, static_cast<uint16_t>(load(rdram, s, lo::flags) & ~js::live_head));
    store(rdram, t, js::state, static_cast<uint8_t>(load(rdram, t, js::state) | js::stopped | js::fade_newest));
}

RECOMP_FUNC void char_registered_flag_clear(uint8_t* rdram, recomp_context* ctx) { registered_flag(rdram, U32(ctx->r4), 0); }
RECOMP_FUNC void char_registered_flag_set(uint8_t* rdram, recomp_context* ctx) { registered_flag(rdram, U32(ctx->r4), 1); }

// The sound handle is left in r2, the same register the other routines use for their results.
RECOMP_FUNC void sound_426_play(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 0x20);
    ctx->r2 = reg_of(fn::sound_play(rdram, ctx, jd::stop_sound, 32767u, 64u, 0u, 0u));
}

// Touches no register, so r2 still holds whatever it held before the call.
RECOMP_FUNC void empty_callback_f(uint8_t*, recomp_context*) {}

RECOMP_FUNC void stream_owner_message_stop(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    // Ten bytes cover the exchange message, whose last id is at byte 9. The shorter owner messages
    // must pass the same check.
    if (!in_ram(data, 10)) return;
    const vaddr t = tail_of(rdram, s);
    if (code == 45) {
        exchange_owner(rdram, t, data);
    } else if ((code == 0 || code == 2 || code == jd::message_stop) && names_owner(rdram, t, data)) {
        fn::joint_stream_stop(rdram, ctx, into(s));
    }
}

// Differs from the stopping handler in its third code and in its effect: the object is destroyed
// at once, with no fade.
RECOMP_FUNC void stream_owner_message_destroy(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    if (!in_ram(data, 10)) return;
    const vaddr t = tail_of(rdram, s);
    if (code == 45) {
        exchange_owner(rdram, t, data);
    } else if ((code == 0 || code == 2 || code == jd::message_destroy) && names_owner(rdram, t, data)) {
        fn::object_destroy(rdram, ctx, into(s));
    }
}

RECOMP_FUNC void msg_send_type2_code8(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    if (ch == 0 || !in_ram(ch, character_record::size)) return;
    StackFrame frame(rdram, ctx, 0x20);
    // The message lives in this frame, so it is valid only while the broadcast runs. Address then
    // id is the layout names_owner reads.
    const vaddr data = frame.at(0x18);
    write_u32(rdram, data, ch);
    write_u8(rdram, data + 4, load(rdram, ch, cr::id));
    fn::broadcast_event_b(rdram, ctx, ptr(data), jd::message_stop);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(joint_stream_destroy_retire, 0x15196330, 132),
    GAME_FUNC(joint_stream_destroy_free, 0x151963B4, 132),
    GAME_FUNC(joint_stream_create, 0x15196438, 784),
    GAME_FUNC(joint_stream_particles_step, 0x15196748, 1028),
    GAME_FUNC(joint_stream_emit, 0x15196B4C, 1532),
    GAME_FUNC(stream_value_const_a, 0x151979F8, 20),
    GAME_FUNC(joint_stream_spread_mid, 0x15197A0C, 92),
    GAME_FUNC(stream_value_const_b, 0x15197A68, 20),
    GAME_FUNC(msg_send_type2_code8, 0x15197A7C, 56),
    GAME_FUNC(stream_owner_message_stop, 0x15198054, 188),
    GAME_FUNC(joint_stream_touch_player, 0x15198570, 604),
    GAME_FUNC(joint_stream_cut, 0x151987CC, 432),
    GAME_FUNC(sound_426_play, 0x15198C60, 48),
    GAME_FUNC(joint_stream_sound_follow, 0x15198C90, 176),
    GAME_FUNC(joint_stream_sound_stop, 0x15198D40, 60),
    GAME_FUNC(empty_callback_f, 0x15198D7C, 12),
    GAME_FUNC(joint_stream_stop, 0x151993B4, 48),
    GAME_FUNC(char_registered_flag_clear, 0x151993E4, 104),
    GAME_FUNC(char_registered_flag_set, 0x1519944C, 108),
    GAME_FUNC(stream_owner_message_destroy, 0x1519986C, 188),
};
} // namespace

// As with any namespace-scope const, extern is what gives the table external linkage; the array
// behind it stays private to this file.
extern const FunctionTable joint_stream_functions = functions;

} // namespace game

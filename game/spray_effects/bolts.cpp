/*
 * Runs jagged ribbon bolts stretched between two world points. class45_effect_create lays out one
 * object as header, point chain and tail; bolt_update ages it, asks its condition hooks whether it
 * may live, rethrows the inner points on a timer and places the chain in the world; bolt_draw
 * turns those world points into camera-facing quads. Hook tables indexed by small numbers in the
 * object let a kind add its own behaviour, as the joint_bolt functions do for a bolt that leaves a
 * character's joint. Update has to run before draw, since it writes the world points that draw
 * reads.
 */
#include "game/spray_effects/bolts.h"

#include <cmath>

#include "game/behaviours/common/camera_strip.h"
#include "game/behaviours/common/random.h"
#include "game/behaviours/common/vectors.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/geometry.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/collision/segment_test.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {
namespace bo = bolt;
namespace bd = bolt_data;
namespace jb = joint_bolt_tail;
namespace cr = character_record;

// The integer tick count is taken off a bolt's life, while the float frame time runs the timer
// between rethrows.
constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4;
constexpr uint32_t removed = 0, exchanged = 45;
// An owner whose type byte holds this value no longer counts as a live character in
// joint_bolt_aim.
constexpr uint8_t free_record = 255;

// The routine a hook table names, or 0: an index past the table or a zero
// entry is no hook, never a jump through the next table's words.
vaddr hook_of(uint8_t* rdram, vaddr table, uint32_t entries, int32_t index) {
    if (index < 0 || static_cast<uint32_t>(index) >= entries) return 0;
    return read_u32(rdram, table + 4 * static_cast<uint32_t>(index));
}

vaddr point_of(uint8_t* rdram, vaddr b, uint32_t i) { return load(rdram, b, bo::points) + bo::point_size * i; }
// A negative stored count reads as 0, so the unsigned loops and the n < 2 tests see an empty chain
// rather than a huge one.
uint32_t point_count(uint8_t* rdram, vaddr b) {
    const int32_t n = load(rdram, b, bo::point_count);
    return n < 0 ? 0u : static_cast<uint32_t>(n);
}
void set_visible(uint8_t* rdram, vaddr b, bool shown) {
    const uint8_t f = load(rdram, b, bo::flags);
    store(rdram, b, bo::flags, static_cast<uint8_t>(shown ? f | bo::visible : f & ~bo::visible));
}

// Maps a draw from 0 to 1 onto the range -a to a: with a = 2, a draw of 0.25 gives 0.25 * 4 - 2 =
// -1.
float throw_of(uint8_t* rdram, recomp_context* ctx, float a) { return draw_unit(rdram, ctx) * (2.0f * a) - a; }

// Midpoint displacement of the points between lo and hi: each level throws
// its midpoint across and up by up to the full amplitude, the lower half
// first. The depth bound ends the recursion even where the index spacing
// would not.
void subdivide(uint8_t* rdram, recomp_context* ctx, vaddr b, int32_t lo, int32_t hi, float a, int32_t depth) {
    // The lower half recurses and the upper half continues in this loop, both with the same
    // reduced depth. For points 0 to 8 the midpoints are set in the order 4, 2, 1, 3, 6, 5, 7,
    // which takes a depth of three. The order also fixes which random draw goes to which point.
    while (hi - lo >= 2 && depth > 0) {
        const int32_t mid = lo + (hi - lo) / 2;
        const vaddr pl = point_of(rdram, b, static_cast<uint32_t>(lo)) + bo::local;
        const vaddr ph = point_of(rdram, b, static_cast<uint32_t>(hi)) + bo::local;
        const vaddr pm = point_of(rdram, b, static_cast<uint32_t>(mid)) + bo::local;
        const Vec3 l = read_vec3(rdram, pl), d = sub3(read_vec3(rdram, ph), l);
        const float across = l.x + 0.5f * d.x + throw_of(rdram, ctx, a);
        const float up = l.y + 0.5f * d.y + throw_of(rdram, ctx, a);
        // Only x and y are thrown. Keeping z exactly halfway leaves the points in order along the
        // bolt, so the ribbon cannot fold back on itself. The points at lo and hi are never
        // written, which pins both ends.
        write_vec3(rdram, pm, {across, up, l.z + 0.5f * d.z});
        depth--;
        subdivide(rdram, ctx, b, lo, mid, a, depth);
        lo = mid;
    }
}

} // namespace

// Builds a bolt from a parameter block in r4, with r5 extra bytes reserved behind the points for
// the kind's own data. Those bytes are not filled here, so the caller has to write them through
// the tail pointer. The result is the object address, or 0 when the block is out of range, the
// chain is too short or no object could be made.
RECOMP_FUNC void class45_effect_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr block = U32(ctx->r4);
    const uint32_t tail = U32(ctx->r5), tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    ctx->r2 = 0;
    if (!in_ram(block, bo::block_size)) return;
    // A chain needs both its ends: fewer than two points makes no bolt.
    const int32_t n = read_s16(rdram, block + 2);
    if (n < 2) return;
    const uint32_t points = bo::point_size * static_cast<uint32_t>(n);
    // One allocation holds everything: the header, then n points, then the tail. The pointers
    // stored below therefore point into the object itself and live exactly as long as it does.
    const vaddr b = U32(fn::object_create(rdram, ctx, bo::object_class, group, bo::header + points + tail, 1u, tag, 1u));
    if (b == 0) return;
    for (uint32_t i = 0; i < bo::block_size; i += 4) write_u32(rdram, b + bo::block_at + i, read_u32(rdram, block + i));
    store(rdram, b, bo::points, b + bo::header);
    store(rdram, b, bo::tail, b + bo::header + points);
    // A timer of 0 drops below zero on the first update with a positive frame time, so the inner
    // points get their first positions then.
    store(rdram, b, bo::timer, 0.0f);
    write_vec3(rdram, b + bo::header + bo::local, {0.0f, 0.0f, 0.0f});
    // Local z is the fraction of the way from start to end. The first point sits at 0 and the last
    // at 1, and every midpoint is derived from these two.
    write_vec3(rdram, b + bo::header + bo::point_size * static_cast<uint32_t>(n - 1) + bo::local, {0.0f, 0.0f, 1.0f});
    for (uint32_t i = 0; i < 16; i += 4) write_u32(rdram, b + bo::scratch_slots.offset + i, 0);
    store(rdram, b, bo::scratch_size, bo::scratch_bytes(static_cast<uint32_t>(n)));
    ctx->r2 = reg_of(b);
}

RECOMP_FUNC void bolt_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr b = U32(ctx->r4);
    bool dead = false;
    if (load(rdram, b, bo::flags) & bo::counts_down) {
        const int32_t life = int32_t{load(rdram, b, bo::life)} - read_s32(rdram, frame_ticks);
        store(rdram, b, bo::life, static_cast<int16_t>(life));
        // A life of exactly 0 still survives this update. At 2 ticks per update, a life of 3 goes
        // to 1 and then to -1, which ends the bolt on the second update.
        dead = life < 0;
    }
    const struct {
        vaddr table;
        uint32_t entries;
        RecordField<int8_t> index;
    } conditions[] = {{bd::first_conditions, bd::first_entries, bo::first_condition},
                      {bd::second_conditions, bd::second_entries, bo::second_condition}};
    // A hook that returns 0 ends the bolt, and no later hook is asked once it is dead. The hooks
    // run ahead of the placement below because they may move the bolt's ends, as joint_bolt_aim
    // does; running them afterwards would place the points from the previous update's ends.
    for (const auto& c : conditions) {
        const int8_t index = load(rdram, b, c.index);
        if (dead || index == bo::no_condition) continue;
        const vaddr hook = hook_of(rdram, c.table, c.entries, index);
        if (hook != 0 && U32(call_address(rdram, ctx, hook, b)) == 0) dead = true;
    }
    const uint32_t n = point_count(rdram, b);
    if (!dead && n >= 2) {
        const float timer = load(rdram, b, bo::timer) - read_f32(rdram, frame_time);
        store(rdram, b, bo::timer, timer);
        if (timer < 0.0f) {
            fn::bolt_subdivide(rdram, ctx, ptr(b), int16_t{0}, static_cast<int16_t>(n - 1), load(rdram, b, bo::amplitude),
                               static_cast<int16_t>(bo::subdivide_depth));
            // The next interval starts afresh and the overshoot is dropped. A base of 0.1, a range
            // of 0.2 and a draw of 0.5 give 0.2.
            store(rdram, b, bo::timer,
                  load(rdram, b, bo::interval_base) + draw_unit(rdram, ctx) * load(rdram, b, bo::interval_range));
        }
        // A hidden bolt skips the placement but keeps its timer and shape running, so it is up to
        // date when it is shown again.
        if (load(rdram, b, bo::flags) & bo::visible) {
            const Vec3 s = read_vec3(rdram, b + bo::start.offset), u = read_vec3(rdram, b + bo::up.offset);
            const Vec3 d = sub3(read_vec3(rdram, b + bo::end.offset), s);
            StackFrame frame(rdram, ctx, 0x28);
            const vaddr d_at = frame.at(0x10), c_at = frame.at(0x1C);
            write_vec3(rdram, d_at, d);
            fn::vec3_cross(rdram, ctx, ptr(d_at), ptr(b + bo::up.offset), into(c_at));
            const Vec3 c = read_vec3(rdram, c_at);
            // The cross product grows with the length of d, and side_scale takes that out again.
            // For a bolt 100 long the scale is 0.01, so local x is measured in world units just as
            // local y is.
            const float k = load(rdram, b, bo::side_scale);
            const Vec3 w{c.x * k, c.y * k, c.z * k};
            for (uint32_t i = 0; i < n; i++) {
                const vaddr p = point_of(rdram, b, i);
                const Vec3 l = read_vec3(rdram, p + bo::local);
                // Local z multiplies the whole of d, so z = 0 lands on start, z = 1 on end and z =
                // 0.5 halfway, however far apart the ends are.
                write_vec3(rdram, p + bo::world,
                           {s.x + l.x * w.x + l.y * u.x + l.z * d.x, s.y + l.x * w.y + l.y * u.y + l.z * d.y,
                            s.z + l.x * w.z + l.y * u.z + l.z * d.z});
            }
        }
    }
    // Destruction waits until here so that nothing above touches the object after it has been
    // given up.
    if (dead) fn::object_destroy(rdram, ctx, into(b));
}

// Appends the bolt to the display list in r4 and returns the new end of the list in r2. A hidden
// bolt, or one that gets no scratch memory, returns the list unchanged, so the caller can always
// carry on from r2.
RECOMP_FUNC void bolt_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4), b = U32(ctx->r5);
    const auto view = static_cast<int16_t>(ctx->r6);
    ctx->r2 = reg_of(list);
    if (!(load(rdram, b, bo::flags) & bo::visible)) return;
    const uint32_t n = point_count(rdram, b), size = load(rdram, b, bo::scratch_size);
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr out = frame.at(0x10), sync = frame.at(0x14), nearest = frame.at(0x18), along = frame.at(0x24);
    // Cleared first, so that a call which writes no address is read below as no memory.
    write_u32(rdram, out, 0);
    fn::frame_scratch_get(rdram, ctx, into(b + bo::scratch_slots.offset), static_cast<uint32_t>(int32_t{view}), size,
                          into(out), nullptr);
    const vaddr scratch = read_u32(rdram, out);
    ctx->r2 = reg_of(list);
    if (scratch == 0) return;
    const Vec3 eye = read_vec3(rdram, U32(fn::camera_eye_position(rdram, ctx, static_cast<uint32_t>(int32_t{view}))));

    write_u8(rdram, sync, 1);
    vaddr dl = list;
    // Each call returns the advanced list position, which must be passed to the next call;
    // dropping one result would let later commands overwrite earlier ones.
    dl = U32(fn::rs_set_texture(rdram, ctx, into(dl), ptr(bd::sprite), 0u, 0u, 0u, 0u, bd::sprite_index, 0u, nullptr,
                                into(sync), 3u));
    dl = U32(fn::rs_set_geometry_mode(rdram, ctx, into(dl), 0x00200005u, 0x001F0600u));
    const vaddr colour = b + bo::colour.offset;
    dl = U32(fn::rs_set_env_color(rdram, ctx, into(dl), uint32_t{read_u8(rdram, colour)},
                                  uint32_t{read_u8(rdram, colour + 1)}, uint32_t{read_u8(rdram, colour + 2)},
                                  uint32_t{read_u8(rdram, colour + 3)}, into(sync)));
    dl = U32(fn::rs_set_combine(rdram, ctx, into(dl), 25u, into(sync)));
    dl = U32(fn::rs_set_othermode(rdram, ctx, into(dl), read_u32(rdram, bd::othermode_high) | 0x00082CA0u,
                                  read_u32(rdram, bd::othermode_low_a) | read_u32(rdram, bd::othermode_low_b),
                                  into(sync)));
    if (n < 2) {
        ctx->r2 = reg_of(dl);
        return;
    }

    // The ribbon faces the camera where the bolt passes nearest to it.
    const Vec3 last = read_vec3(rdram, point_of(rdram, b, n - 1) + bo::world);
    const Vec3 d = sub3(read_vec3(rdram, point_of(rdram, b, 0) + bo::world), last);
    write_vec3(rdram, nearest, last);
    write_vec3(rdram, along, d);
    write_vec3(rdram, frame.at(0x30), eye);
    // The segment runs from the last point along d to the first. The slot that held the last point
    // receives the closest point.
    fn::segment_closest_point(rdram, ctx, ptr(nearest), ptr(along), ptr(frame.at(0x30)), into(nearest), into(0u));
    // The side vector is perpendicular to both the bolt and the line of sight. All quads share it,
    // so neighbouring quads meet along the same edge without gaps.
    const Vec3 s = cross3(d, sub3(eye, read_vec3(rdram, nearest)));
    const float s2 = dot3(s, s);
    Vec3 side{0.0f, 0.0f, 0.0f};
    // The product is zero when the eye lies on the bolt's line or the ends coincide. The side then
    // stays zero instead of dividing by zero, and the ribbon has no width.
    if (s2 != 0.0f) {
        const float k = load(rdram, b, bo::half_width) / std::sqrt(s2);
        side = {s.x * k, s.y * k, s.z * k};
    }
    CameraFacingStrip strip(rdram, ctx, scratch, size, eye, dl);
    // A chain of n points gives n - 1 quads. When the strip takes no more, the quads already added
    // are still drawn.
    for (uint32_t i = 0; i + 1 < n; i++) {
        if (!strip.add_quad(read_vec3(rdram, point_of(rdram, b, i) + bo::world),
                            read_vec3(rdram, point_of(rdram, b, i + 1) + bo::world), side, bd::texture_span)) {
            break;
        }
    }
    ctx->r2 = reg_of(strip.display_list());
}

RECOMP_FUNC void bolt_subdivide(uint8_t* rdram, recomp_context* ctx) {
    const vaddr b = U32(ctx->r4);
    // The indices arrive as 16-bit values in full registers, the amplitude as raw float bits in r7
    // and the depth on the stack.
    const int32_t lo = static_cast<int16_t>(ctx->r5), hi = static_cast<int16_t>(ctx->r6);
    const float a = bits_float(ctx->r7);
    const int32_t depth = static_cast<int16_t>(arg_word(rdram, ctx, 4));
    // Indices outside the chain would write past the object.
    const int32_t n = static_cast<int32_t>(point_count(rdram, b));
    if (lo < 0 || hi >= n) return;
    subdivide(rdram, ctx, b, lo, hi, a, depth);
}

RECOMP_FUNC void bolt_release_scratch(uint8_t* rdram, recomp_context* ctx) {
    fn::frame_scratch_release(rdram, ctx, ptr(U32(ctx->r4) + bo::scratch_slots.offset));
}

namespace {
// Shared ending for bolt_destroy and bolt_free, which differ in their hook table and in the final
// call. The hook runs first, while the object and its tail are still whole, then the scratch
// memory is released, and the object itself goes last because both earlier steps read it.
void bolt_end(uint8_t* rdram, recomp_context* ctx, vaddr hooks, const auto& last) {
    const vaddr b = U32(ctx->r4);
    const vaddr hook = hook_of(rdram, hooks, bd::kind_entries, load(rdram, b, bo::kind));
    if (hook != 0) call_address(rdram, ctx, hook, b);
    fn::bolt_release_scratch(rdram, ctx, ptr(b));
    last(rdram, ctx, into(b));
}
} // namespace

RECOMP_FUNC void bolt_destroy(uint8_t* rdram, recomp_context* ctx) { bolt_end(rdram, ctx, bd::removal_hooks, fn::object_retire); }

RECOMP_FUNC void bolt_free(uint8_t* rdram, recomp_context* ctx) { bolt_end(rdram, ctx, bd::release_hooks, fn::object_unlink_free); }

RECOMP_FUNC void bolt_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr b = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    uint8_t kind = load(rdram, b, bo::kind);
    // An out-of-range kind falls back to the hook of kind 0 here, whereas bolt_end runs no hook
    // for it.
    if (kind >= bd::kind_entries) kind = 0;
    const vaddr hook = hook_of(rdram, bd::message_hooks, bd::kind_entries, kind);
    if (hook != 0) call_address(rdram, ctx, hook, b, data, code);
}

// Starts a bolt that leaves a joint of the character in r4 and ends where joint_bolt_aim finds a
// surface. It builds the parameter block and the tail on the stack, creates the object and then
// copies the tail in. It returns 0 for a null owner or a failed creation.
RECOMP_FUNC void joint_bolt_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr owner = U32(ctx->r4), offset = U32(ctx->r5);
    const uint8_t joint = static_cast<uint8_t>(ctx->r6);
    const int16_t life = static_cast<int16_t>(ctx->r7);
    const uint32_t base = arg_word(rdram, ctx, 4), range = arg_word(rdram, ctx, 5);
    const vaddr colour = arg_word(rdram, ctx, 6);
    const uint32_t half_width = arg_word(rdram, ctx, 7);
    const vaddr reference = arg_word(rdram, ctx, 8);
    const uint8_t caller_byte = static_cast<uint8_t>(arg_word(rdram, ctx, 10));
    const int8_t second = static_cast<int8_t>(arg_word(rdram, ctx, 11));
    const uint32_t extra = arg_word(rdram, ctx, 12), tag = arg_word(rdram, ctx, 13) & 0xFF, group = arg_word(rdram, ctx, 14);
    ctx->r2 = 0;
    if (owner == 0) return;
    StackFrame frame(rdram, ctx, 0x10 + bo::block_size + jb::size);
    const vaddr block = frame.at(0x10), tail = frame.at(0x10 + bo::block_size);
    for (uint32_t i = 0; i < bo::block_size + jb::size; i += 4) write_u32(rdram, block + i, 0);
    // Field offsets count from the start of the object, but the block holds only the part from
    // block_at on. Shifting the base back by block_at lets the same field definitions write into
    // the block.
    const auto put = [&](auto field, auto value) { store(rdram, block - bo::block_at, field, value); };
    // A life of -1 means no time limit: counts_down stays clear, so bolt_update never lowers the
    // life.
    const bool timed = life != -1;
    put(bo::life, timed ? life : jb::unlimited_life);
    // Nine points are eight equal steps, which three rounds of halving fill completely.
    put(bo::point_count, int16_t{9});
    write_u32(rdram, block + bo::interval_base.offset - bo::block_at, base);
    write_u32(rdram, block + bo::interval_range.offset - bo::block_at, range);
    put(bo::flags, static_cast<uint8_t>(timed ? bo::counts_down : 0));
    put(bo::amplitude, read_f32(rdram, bd::joint_amplitude));
    for (uint32_t i = 0; i < 4; i++) {
        write_u8(rdram, block + bo::colour.offset - bo::block_at + i, in_ram(colour, 4) ? read_u8(rdram, colour + i) : 0);
    }
    write_u32(rdram, block + bo::half_width.offset - bo::block_at, half_width);
    // Aiming is registered as a condition, so it runs on each update and can also end the bolt by
    // returning 0. The second condition is left to the caller.
    put(bo::first_condition, jb::aim_condition);
    put(bo::second_condition, second);
    put(bo::side_scale, 1.0f);
    put(bo::kind, jb::kind);

    store(rdram, tail, jb::owner, owner);
    // The id is kept beside the address because a character record can be reused; joint_bolt_aim
    // compares both before it trusts the owner.
    store(rdram, tail, jb::owner_id, load(rdram, owner, cr::id));
    write_vec3(rdram, tail + jb::offset.offset, in_ram(offset, 12) ? read_vec3(rdram, offset) : Vec3{0.0f, 0.0f, 0.0f});
    store(rdram, tail, jb::joint, joint);
    write_vec3(rdram, tail + jb::reference.offset,
               reference != 0 && in_ram(reference, 12) ? read_vec3(rdram, reference) : Vec3{0.0f, 0.0f, 0.0f});
    store(rdram, tail, jb::caller_byte, caller_byte);
    const vaddr b = U32(fn::class45_effect_create(rdram, ctx, ptr(block), jb::size + extra, tag, group));
    if (b != 0) {
        const vaddr to = load(rdram, b, bo::tail);
        for (uint32_t i = 0; i < jb::size; i += 4) write_u32(rdram, to + i, read_u32(rdram, tail + i));
    }
    ctx->r2 = reg_of(b);
}

// Condition hook that keeps a joint bolt attached. Returning 0 makes bolt_update destroy the bolt,
// which happens when the owner is no longer the same live character. Returning 1 keeps it, even
// when there is nothing to show and it is only hidden.
RECOMP_FUNC void joint_bolt_aim(uint8_t* rdram, recomp_context* ctx) {
    const vaddr b = U32(ctx->r4);
    const vaddr tail = load(rdram, b, bo::tail), owner = load(rdram, tail, jb::owner);
    ctx->r2 = 0;
    if (!in_ram(owner, cr::size) || load(rdram, owner, cr::class_word) == 0 ||
        load(rdram, owner, cr::id) != load(rdram, tail, jb::owner_id) || load(rdram, owner, cr::type) == free_record) {
        return;
    }
    ctx->r2 = 1;
    const vaddr joints = load(rdram, owner, cr::joints);
    if (joints == 0) return set_visible(rdram, b, false);
    const vaddr start = b + bo::start.offset, end = b + bo::end.offset;
    // The start follows the joint on every update, also after the end has been locked. Joint
    // matrices are 64 bytes apart.
    fn::joint_point_to_world(rdram, ctx, ptr(tail + jb::offset.offset), into(start),
                             ptr(joints + 64 * uint32_t{load(rdram, tail, jb::joint)}));
    const Vec3 s = read_vec3(rdram, start);
    if (!(load(rdram, tail, jb::state) & jb::locked)) {
        const Vec3 r = read_vec3(rdram, tail + jb::reference.offset), p = read_vec3(rdram, owner + cr::pos.offset);
        // The direction runs from the owner's position plus the reference to the bolt's start.
        // With the owner at the origin, a reference of (0, 10, 0) and a start of (0, 10, 20), it
        // is (0, 0, 20).
        const Vec3 dir = sub3(s, {p.x + r.x, p.y + r.y, p.z + r.z});
        StackFrame frame(rdram, ctx, 0x10);
        const vaddr index = frame.at(0);
        ctx->f12.fl = s.x;
        ctx->f14.fl = s.y;
        const bool hit = U32(fn::col_segment_test(rdram, ctx, s.x, s.y, s.z, dir.x, dir.y, dir.z, nullptr, nullptr, into(end), into(end + 4),
                                                  into(end + 8), nullptr, into(index), nullptr, 0.0f)) != 0;
        ctx->r2 = 1;
        // Without a hit on an accepted object the bolt is hidden but not locked, so the search
        // repeats on the next update.
        if (!hit || U32(fn::dbobj_flag_test(rdram, ctx, read_u32(rdram, index))) == 0) {
            ctx->r2 = 1;
            return set_visible(rdram, b, false);
        }
        // Once locked, the end point stays fixed in the world and the segment test is not run
        // again.
        store(rdram, tail, jb::state, static_cast<uint8_t>(load(rdram, tail, jb::state) | jb::locked));
    }
    StackFrame frame(rdram, ctx, 0x30);
    const vaddr d = frame.at(0), u = frame.at(0x10), w = frame.at(0x20);
    write_vec3(rdram, d, sub3(read_vec3(rdram, end), s));
    fn::vec3_length(rdram, ctx, ptr(d));
    const float length = ctx->f0.fl;
    store(rdram, b, bo::length, length);
    ctx->r2 = 1;
    // Leaving here for a zero length keeps the division below valid.
    if (length == 0.0f) return set_visible(rdram, b, false);
    store(rdram, b, bo::side_scale, 1.0f / length);
    fn::vec3_perpendicular_basis(rdram, ctx, ptr(d), into(u), into(w));
    write_vec3(rdram, b + bo::up.offset, read_vec3(rdram, w));
    set_visible(rdram, b, true);
    // Set again because the calls above share ctx and may leave another value in r2, where a 0
    // would end the bolt.
    ctx->r2 = 1;
}

RECOMP_FUNC void joint_bolt_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr b = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    const vaddr tail = load(rdram, b, bo::tail);
    const vaddr owner = load(rdram, tail, jb::owner);
    if (code == removed && in_ram(data, 5)) {
        // A match on either the address or the id is enough to remove the bolt.
        if (read_u32(rdram, data) == owner || read_u8(rdram, data + 4) == load(rdram, tail, jb::owner_id)) {
            fn::object_destroy(rdram, ctx, into(b));
        }
    } else if (code == exchanged && in_ram(data, 10)) {
        // The message holds two record addresses followed by their ids in bytes 8 and 9. The bolt
        // moves to whichever record its owner was exchanged with. Address and id change together,
        // since joint_bolt_aim would end the bolt if they disagreed.
        const vaddr a = read_u32(rdram, data), other = read_u32(rdram, data + 4);
        if (a == owner) {
            store(rdram, tail, jb::owner, other);
            store(rdram, tail, jb::owner_id, read_u8(rdram, data + 9));
        } else if (other == owner) {
            store(rdram, tail, jb::owner, a);
            store(rdram, tail, jb::owner_id, read_u8(rdram, data + 8));
        }
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(class45_effect_create, 0x151A7950, 320),
    GAME_FUNC(bolt_update, 0x151A7A90, 732),
    GAME_FUNC(bolt_draw, 0x151A7D6C, 1492),
    GAME_FUNC(bolt_subdivide, 0x151A8340, 544),
    GAME_FUNC(bolt_release_scratch, 0x151A8560, 36),
    GAME_FUNC(bolt_destroy, 0x151A8584, 80),
    GAME_FUNC(bolt_free, 0x151A85D4, 80),
    GAME_FUNC(joint_bolt_spawn, 0x151A8624, 468),
    GAME_FUNC(joint_bolt_aim, 0x151A87F8, 552),
    GAME_FUNC(bolt_message, 0x151A8A20, 88),
    GAME_FUNC(joint_bolt_message, 0x151A8A78, 168),
};
} // namespace

extern const FunctionTable bolt_functions = functions;

} // namespace game

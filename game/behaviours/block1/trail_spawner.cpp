/*
 * Runs an emitter object that follows a point or an owner and releases short-lived child effects
 * while that point moves. trail_spawner_create sizes the object for a fixed slot array and threads
 * the slots onto a free list. trail_emitter_update moves live children to the followed point, adds
 * to a fractional release count and shifts slots from the free list to the used list.
 * trail_child_unlink does the reverse, finding the spawner through the address stored in the
 * child's tail. Both destroy paths go through the used list before the spawner itself is given up,
 * because the lists live inside it.
 */
#include "game/behaviours/block1/trail_spawner.h"

#include "burst_records.h"
#include "game/behaviours/common/external_routines.h"
#include "game/hud/refusal_log.h"
#include "game/modes/object_lists.h"
#include "game/tables.h"
#include "game/effects/template_effects.h"
#include "game/kernel/standard_library.h"
#include "game/modes/object_messages.h"

namespace game {

namespace {

namespace ts = trail_spawner;
namespace td = trail_spawner_data;
using block1_bursts::Fill;
using block1_bursts::S;

RefusalLog no_slots_log("trail spawner of no child slots: not created");

// The spawner's slot array, every index checked against its own count: a
// damaged list index or a cycle never walks past the array.
struct Slots {
    uint8_t* rdram;
    vaddr s, base;
    int32_t count;

    // The count is read from the spawner, so a Slots may be built only once the spawner's
    // slot_count field has been filled in.
    Slots(uint8_t* r, vaddr spawner)
        : rdram(r), s(spawner), base(spawner + ts::header_size), count(load(r, spawner, ts::slot_count)) {}
    // Lists end at the first index that fails this test, so ts::none has to lie outside 0 to count
    // - 1.
    bool valid(int32_t i) const { return i >= 0 && i < count; }
    vaddr slot(int32_t i) const { return base + ts::slot_size * static_cast<uint32_t>(i); }
    vaddr child(int32_t i) const { return read_u32(rdram, slot(i) + ts::slot_child); }
    int32_t next(int32_t i) const { return read_s16(rdram, slot(i) + ts::slot_next); }
    void set_next(int32_t i, int32_t n) const { write_u16(rdram, slot(i) + ts::slot_next, static_cast<uint16_t>(n)); }
    int32_t used() const { return load(rdram, s, ts::used_head); }
    int32_t free() const { return load(rdram, s, ts::free_head); }
    void set_used(int32_t i) const { store(rdram, s, ts::used_head, static_cast<int16_t>(i)); }
    void set_free(int32_t i) const { store(rdram, s, ts::free_head, static_cast<int16_t>(i)); }

    // Every slot of the used list, in order, as the list stood on entry.
    template <typename F>
    void each_used(F&& visit) const {
        // The step budget equals the slot count, since a proper list can't hold more entries than
        // that. A loop such as 2 -> 5 -> 2 therefore ends after count visits.
        int32_t steps = count;
        for (int32_t i = used(); valid(i) && steps-- > 0;) {
            // The next index is taken before the visitor runs, so a visitor may move slot i to the
            // free list without diverting the walk.
            const int32_t n = next(i);
            visit(i);
            i = n;
        }
    }
};

// Finds where the trail is now. In follow mode it reads three floats at the source address and
// lowers y by 65, so (10, 100, 20) gives (10, 35, 20). Otherwise it reads the owner record. When
// the source or owner can't be used it sets ended and returns zeros, which the caller must not use
// as a position.
Vec3 followed_point(uint8_t* rdram, vaddr s, bool& ended) {
    ended = false;
    if ((load(rdram, s, ts::flags) & ts::follow_position) != 0) {
        const vaddr source = load(rdram, s, ts::source);
        if (!in_ram(source, 12)) {
            ended = true;
            return {};
        }
        const Vec3 p = read_vec3(rdram, source);
        return {p.x, p.y - 65.0f, p.z};
    }
    const vaddr c = load(rdram, s, ts::owner);
    // The id byte is compared with the one held in the spawner, so a record that is still in use
    // but now carries another id also ends the trail.
    if (!in_ram(c, 0x184) || read_u32(rdram, c) == 0 || read_u8(rdram, c + 0x3B) != load(rdram, s, ts::owner_id)) {
        ended = true;
        return {};
    }
    // x and z come from the owner's position at 0x14 and 0x1C, while the height comes from 0x180
    // instead of the position's own y at 0x18.
    return {read_f32(rdram, c + 0x14), read_f32(rdram, c + 0x180), read_f32(rdram, c + 0x1C)};
}

// Whether the owner's state lets the trail grow: it moves at 3.0 or more
// and, when the spawner only trails a running owner, is in one of its two
// running animations. The owner is read in both follow modes, so a spawner
// without a readable owner never emits.
bool may_emit(uint8_t* rdram, vaddr s) {
    const vaddr c = load(rdram, s, ts::owner);
    if (!in_ram(c, 0x88)) return false;
    const uint16_t animation = read_u16(rdram, c + 0x84);
    if ((load(rdram, s, ts::flags) & ts::only_running) != 0 && animation != 29 && animation != 30) return false;
    // Written as a negated less-than, so exactly 3.0 passes, and so would a NaN.
    return !(read_f32(rdram, c + 0x3C) < 3.0f);
}

// Fills a stack template with randomised values and creates one effect from it at p. Returns the
// new effect's address, or 0 when none was made, which the caller has to check before linking it.
// The effect inherits the spawner's tag and group.
vaddr release_child(uint8_t* rdram, recomp_context* ctx, vaddr s, const Vec3& p) {
    StackFrame frame(rdram, ctx, 0x98);
    const Fill t(rdram, frame.at(0x20), effect_template::size);
    // Each draw from here to life has its own statement, which fixes the order in which the
    // generator is called. Folding them into one argument list would leave that order to the
    // compiler.
    const int32_t a = static_cast<int32_t>(draw_u32(rdram, ctx) & 0xFF);
    const float r = 40.0f + 33.0f * draw_unit(rdram, ctx);
    // The remainder of 121 is 0 to 120, so alpha runs from 80 to 200. In the same way life below
    // runs from 70 to 91.
    const uint32_t alpha = 80 + draw_u32(rdram, ctx) % 121;
    const float size = 67.0f + 17.0f * draw_unit(rdram, ctx);
    uint32_t flags = 0x0080DE01;
    // Two separate draws decide the two bits, so all four combinations can occur.
    if ((draw_u32(rdram, ctx) & 1) != 0) flags |= 0x80;
    if ((draw_u32(rdram, ctx) & 1) != 0) flags |= 0x40;
    const int32_t life = 70 + static_cast<int32_t>(draw_u32(rdram, ctx) % 22);
    t.w(0x00, 0x00200005);
    t.w(0x04, 0x001F0600);
    t.h(0x08, 0x5103);
    t.h(0x0A, life);
    t.bytes(0x14, {0x87, 0x6B, 0x97, 0xFF, 0x52, 0x6B, 0x97, static_cast<int32_t>(alpha), 0xFF, 0x6C});
    t.h(0x1E, 30);
    t.h(0x20, 8);
    t.h(0x22, life);
    t.copy(0x24, td::child_growth);
    t.f(0x28, size);
    t.f(0x2C, size);
    t.v3(0x30, p);
    // The horizontal offsets share one radius r and one draw a, taken 64 apart, and the vertical
    // part is zero.
    t.v3(0x3C, {r * S(rdram, ctx, a - 64), 0.0f, r * S(rdram, ctx, a)});
    t.w(0x58, flags);
    t.bytes(0x60, {8, 6, 0xFF, 0, 0xFF, 0});
    return U32(fn::effect_from_template(rdram, ctx, ptr(t.base), 1u, nullptr, 4u, uint32_t{load(rdram, s, listed_object::tag)},
                                        uint32_t{load(rdram, s, listed_object::group)}));
}

} // namespace

// Builds a spawner from the descriptor in r4, with the tag in the low byte of r5 and the group in
// r6. The result register is cleared first, so a refusal before the object is created returns 0.
// On success it holds the spawner's address.
RECOMP_FUNC void trail_spawner_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr desc = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    ctx->r2 = 0;
    const int32_t count = read_s16(rdram, desc + 0x14);
    const uint8_t flags = read_u8(rdram, desc + 0x18);
    const vaddr owner = read_u32(rdram, desc + 0x08);
    // Without follow_position the owner supplies the starting point, so it must be readable and in
    // use. In follow mode this check is skipped, and may_emit tests the owner later.
    if ((flags & ts::follow_position) == 0 && (!in_ram(owner, 0x20) || read_u32(rdram, owner) == 0)) return;
    // An empty array would leave the free head at 0, naming a slot that doesn't exist, so counts
    // below 1 are refused.
    if (count < 1) return no_slots_log.report();
    const uint32_t size = ts::header_size + ts::slot_size * static_cast<uint32_t>(count);
    const vaddr s = U32(fn::object_create(rdram, ctx, ts::object_class, group, size, 1u, tag, 1u));
    if (s == 0) return;
    // The descriptor is copied whole to 0x18, word by word. This has to come before Slots is built
    // below, because the copy is what supplies the spawner's settings, and Slots reads its count
    // from there.
    for (uint32_t i = 0; i < ts::descriptor_size; i += 4) write_u32(rdram, s + 0x18 + i, read_u32(rdram, desc + i));
    store(rdram, s, ts::slots, s + ts::header_size);
    const vaddr point = (flags & ts::follow_position) != 0 ? read_u32(rdram, desc) : owner + 0x14;
    // Starting from the current x and z makes the first update compare against a real position, so
    // a motionless target releases nothing.
    store(rdram, s, ts::last_x, read_f32(rdram, point));
    store(rdram, s, ts::last_z, read_f32(rdram, point + 8));
    store(rdram, s, ts::accumulator, 0.0f);
    const Slots slots(rdram, s);
    slots.set_used(ts::none);
    slots.set_free(0);
    for (int32_t i = 0; i < count; i++) {
        write_u32(rdram, slots.slot(i) + ts::slot_child, 0);
        // Threads all slots into the free list in index order. With count 3 the links are 0 -> 1
        // -> 2 -> none.
        slots.set_next(i, i + 1 < count ? i + 1 : ts::none);
    }
    write_u32(rdram, s + 0x10, 1);
    write_u32(rdram, s + 0x14, 0);
    ctx->r2 = s;
}

// Gives the shared helper the addresses of the owner and owner_id fields, not their values,
// together with the spawner itself.
RECOMP_FUNC void trail_spawner_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    fn::object_message_owner_helper(rdram, ctx, ptr(U32(ctx->r5)), U32(ctx->r6) & 0xFF, into(s + ts::owner.offset),
                                    into(s + ts::owner_id.offset), into(s));
}

RECOMP_FUNC void trail_spawner_destroy_children(uint8_t* rdram, recomp_context* ctx) {
    const Slots slots(rdram, U32(ctx->r4));
    slots.each_used([&](int32_t i) { fn::object_destroy(rdram, ctx, into(slots.child(i))); });
}

// The children go first, while the spawner's slot array and list heads are still in place for the
// walk and for any unlinking it causes. trail_spawner_destroy_free keeps the same order.
RECOMP_FUNC void trail_spawner_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    fn::trail_spawner_destroy_children(rdram, ctx, ptr(s));
    fn::object_retire(rdram, ctx, into(s));
}

RECOMP_FUNC void trail_spawner_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    fn::trail_spawner_destroy_children(rdram, ctx, ptr(s));
    fn::object_unlink_free(rdram, ctx, into(s));
}

// Takes the child in r4 off its spawner's used list and puts its slot at the head of the free
// list. A child that isn't found on the used list changes nothing. With used 4 -> 2 -> 0 and the
// child in slot 2, slot 4 is linked to 0 and slot 2 becomes the free head.
RECOMP_FUNC void trail_child_unlink(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr s = read_u32(rdram, c + ts::child_spawner);
    if (!in_ram(s, ts::header_size)) return;
    const Slots slots(rdram, s);
    int32_t previous = ts::none, found = ts::none;
    slots.each_used([&](int32_t i) {
        // The walk can't be stopped early, so later visits are ignored once the slot is known.
        // This also keeps previous at the slot just before it.
        if (found != ts::none) return;
        if (slots.child(i) == c) found = i;
        else previous = i;
    });
    if (found == ts::none) return;
    // The slot's old successor must be read here, before its link is overwritten with the free
    // head below.
    if (previous == ts::none) slots.set_used(slots.next(found));
    else slots.set_next(previous, slots.next(found));
    slots.set_next(found, slots.free());
    slots.set_free(found);
}

RECOMP_FUNC void trail_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const Slots slots(rdram, s);
    bool ended = false;
    const Vec3 p = followed_point(rdram, s, ended);
    if (!ended) {
        slots.each_used([&](int32_t i) {
            const vaddr child = slots.child(i);
            if (in_ram(child, ts::child_position + 12)) write_vec3(rdram, child + ts::child_position, p);
        });
        // Movement is judged on x and z alone, so a target that only rises or falls releases
        // nothing.
        const bool moved = p.x != load(rdram, s, ts::last_x) || p.z != load(rdram, s, ts::last_z);
        if (moved && may_emit(rdram, s)) {
            float acc = load(rdram, s, ts::accumulator) +
                        load(rdram, s, ts::rate) * read_f32(rdram, behaviours_at::frame_time);
            // Each child's 4-byte tail: the spawner's address, copied in.
            StackFrame frame(rdram, ctx, 8);
            const vaddr tail = frame.at(0);
            write_u32(rdram, tail, s);
            // Releases one child for each whole unit above 1.0. An accumulated 2.7 gives two
            // children and leaves 0.7, while exactly 1.0 waits for a later update.
            while (acc > 1.0f && slots.valid(slots.free())) {
                const int32_t i = slots.free();
                const vaddr child = release_child(rdram, ctx, s, p);
                write_u32(rdram, slots.slot(i) + ts::slot_child, child);
                // When creation fails the slot stays at the head of the free list for the next
                // try. The unit is still subtracted below, so the loop always ends.
                if (child != 0) {
                    fn::memcpy(rdram, ctx, into(child + ts::child_spawner), ptr(tail), 4u);
                    // The free head moves on before slot i is relinked, because both lists share
                    // the same next field.
                    slots.set_free(slots.next(i));
                    slots.set_next(i, slots.used());
                    slots.set_used(i);
                }
                acc -= 1.0f;
            }
            // Releases the pool could not hold are dropped, not carried over.
            while (acc > 1.0f) acc -= 1.0f;
            store(rdram, s, ts::accumulator, acc);
        }
        // Stored even when nothing was released, so distance covered while emission was barred
        // isn't counted later.
        store(rdram, s, ts::last_x, p.x);
        store(rdram, s, ts::last_z, p.z);
    }
    if ((load(rdram, s, ts::flags) & ts::timed) != 0) {
        // The test uses the full 32-bit value and needs it below zero. A life of 5 with 2 ticks
        // per update goes 3, 1, -1 and ends on the third.
        const int32_t life = load(rdram, s, ts::life) - static_cast<int32_t>(read_u32(rdram, behaviours_at::frame_ticks));
        store(rdram, s, ts::life, static_cast<int16_t>(life));
        if (life < 0) ended = true;
    }
    // Destruction is left to the very end, since the steps above still read and write the spawner.
    if (ended) fn::object_destroy(rdram, ctx, into(s));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(trail_spawner_message, 0x150C09B0, 64),
    GAME_FUNC(trail_spawner_destroy_retire, 0x150C09F0, 44),
    GAME_FUNC(trail_spawner_destroy_free, 0x150C0A1C, 44),
    GAME_FUNC(trail_spawner_destroy_children, 0x150C0A48, 120),
    GAME_FUNC(trail_spawner_create, 0x150C0AC0, 376),
    GAME_FUNC(trail_emitter_update, 0x150C0C38, 0),
    GAME_FUNC(trail_child_unlink, 0x150C1198, 200),
};
} // namespace

extern const FunctionTable trail_spawner_functions = functions;

} // namespace game

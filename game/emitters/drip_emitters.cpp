/*
 * Keeps drops hanging on points of a character's body and lets them go after a random hold. Two
 * emitters do this with the same slot, ring and Rig code: each update moves the held drops,
 * gathers the free slots into a ring, adds to a fractional accumulator and spawns a drop at a
 * randomly picked slot for each whole unit. The class-32 emitter replaces itself with a waiting
 * object while the character has no joint matrices, and that object creates the emitter again
 * later; the kind-15 emitter stays and drops its sprites instead. Slots hold only sprite addresses
 * inside the emitter, so they are emptied before the emitter's memory goes.
 */
#include "game/emitters/drip_emitters.h"

#include "game/characters/character_record.h"
#include "game/emitters/external_routines.h"
#include "game/frame.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/random.h"
#include "game/debris_effects/image_passes.h"
#include "game/effects/debris_class.h"
#include "game/effects/sprite_effects.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/floor_contact.h"
#include "game/kernel/standard_library.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"

namespace game {

namespace {

namespace at = emitters_at;
namespace sp = drip_request;
namespace de = char_drip_emitter;
namespace sl = drip_slot;
namespace dd = drip_emitter_data;
namespace dk = drip_kind;
namespace dr = drip_record;
namespace k15 = kind15_drip_emitter;
namespace kd = kind15_drip_data;


constexpr uint32_t char_type = 0x04, char_id = 0x3B, char_model_state = 0x74;
constexpr uint32_t char_water_y = 0x118, char_joints = 0x1D4;
// Stands in for a lifetime when the request has no timer; the timed flag stays clear, so class-32
// emitters do not count it down.
constexpr uint32_t untimed_life = 300;
// The class-32 handlers act on 12, 13, 14, 78 and 80, and the kind-15 handler on 0, 19 and 45.
// Messages 14 and 19 are also sent from here, each just before a new emitter is made.
constexpr uint8_t msg_removed = 0, msg_stop_soon = 13, msg_end_a = 12, msg_new_emitter = 14, msg_scene_end = 80;
constexpr uint8_t msg_end_all = 78, msg_kind15_start = 19, msg_swap = 45;
constexpr int16_t stop_soon_life = 100;

// Sprite fields of a drop.
constexpr uint32_t s_life = 0x1C, s_position = 0x34, s_previous = 0x40, s_flags = 0x58, s_tail = 0x110;
// This is s_tail + 0x20, the place where class32_spawn puts the look byte in the tail it copies
// over. Both offsets have to move together, or a released drop reads its lifetime from the wrong
// record.
constexpr uint32_t s_look = 0x130;  // the class-32 drop's record index in its tail
// The four handler kinds of a sprite, in argument order. A drop is created with the held set,
// while its emitter moves it, and gets the released set when it lets go.
constexpr uint8_t held_routines[4] = {12, 0, 0, 13}, released_routines[4] = {13, 18, 0, 13};
constexpr uint8_t k15_held[4] = {17, 0, 0, 16}, k15_released[4] = {16, 27, 0, 16};

// The character a drip object is bound to, while its slot still holds it.
bool owner_present(uint8_t* rdram, vaddr c, uint8_t id) {
    // The id catches a record slot that has since been given to a character with another id: its
    // first word is nonzero again, but the id differs. The RAM test must stay first, as it guards
    // both reads.
    return in_ram(c, character_record::size) && read_u32(rdram, c) != 0 && read_u8(rdram, c + char_id) == id;
}
vaddr joints_of(uint8_t* rdram, vaddr c) { return in_ram(c, character_record::size) ? read_u32(rdram, c + char_joints) : 0; }

// Either match is enough: the same record address, or the same id at another address. The 5 bytes
// tested are the address word and the id byte behind it.
bool names(uint8_t* rdram, vaddr data, vaddr owner, uint8_t id) {
    return in_ram(data, 5) && (read_u32(rdram, data) == owner || read_u8(rdram, data + 4) == id);
}

// Works in whole words, so a size that is not a multiple of 4 would be rounded up: 10 bytes would
// clear 12. The sizes written out here, 12, 88 and 96, all divide by 4.
void zero(uint8_t* rdram, vaddr at, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i += 4) write_u32(rdram, at + i, 0);
}
void copy(uint8_t* rdram, vaddr to, vaddr from, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i += 4) write_u32(rdram, to + i, read_u32(rdram, from + i));
}
void set_routines(uint8_t* rdram, recomp_context* ctx, vaddr s, const uint8_t (&r)[4]) {
    fn::sprite_set_handler_kinds(rdram, ctx, into(s), uint32_t{r[0]}, uint32_t{r[1]}, uint32_t{r[2]}, uint32_t{r[3]});
}

// A body point: its offset in a joint's space and that joint.
struct BodyPoint {
    vaddr offset;
    uint32_t joint;
};

// The two emitters hold their drops the same way: a drop follows its point
// every frame, and when its hold runs out it lets go with the point's last
// sideways speed. Their point tables, routines and new drops differ.
struct Rig {
    vaddr slots;
    uint32_t count;
    vaddr joints;
    // Hides the different row layouts of the two point tables. Slot i always belongs to point i,
    // so the slot index is also the index passed here.
    BodyPoint (*point)(uint8_t* rdram, vaddr table, uint32_t i);
    vaddr table;
};

BodyPoint class32_point(uint8_t* rdram, vaddr list, uint32_t i) {
    const vaddr p = list + dd::point_size * i;
    // The offset's three floats open the row and the joint byte follows them at 0x0C.
    return {p, read_u8(rdram, p + 0x0C)};
}
BodyPoint kind15_point(uint8_t* rdram, vaddr rows, uint32_t i) {
    const vaddr p = rows + 16 * i;
    // Here the joint byte comes first and the offset starts at 4. Row 3 begins 48 bytes into the
    // table, so its offset is at byte 52.
    return {p + 4, read_u8(rdram, p)};
}

// A joint past the end of console RAM leaves the position as it was.
void place_at_point(uint8_t* rdram, recomp_context* ctx, const Rig& rig, uint32_t i, vaddr out) {
    const BodyPoint bp = rig.point(rdram, rig.table, i);
    const vaddr matrix = rig.joints + character_record::joint_matrix_size * bp.joint;
    if (in_ram(matrix, character_record::joint_matrix_size)) fn::joint_point_to_world(rdram, ctx, ptr(bp.offset), into(out), ptr(matrix));
}

// Moves every held drop to its point and counts down its hold; release runs
// for each drop whose hold went negative. Gives the free slots, highest
// first, linked into a ring through their link words.
template <typename Release>
uint32_t follow_and_ring(uint8_t* rdram, recomp_context* ctx, const Rig& rig, Release release, vaddr* head) {
    const int32_t ticks = read_s32(rdram, at::frame_ticks);
    const float inverse = read_f32(rdram, at::frame_time_inverse);
    uint32_t free = 0;
    vaddr tail = 0;
    *head = 0;
    for (uint32_t i = 0; i < rig.count; i++) {
        const vaddr slot = rig.slots + sl::size * i;
        const vaddr s = load(rdram, slot, sl::sprite);
        if (s != 0 && in_ram(s, s_tail + 0x60)) {
            // The old position has to be saved before the drop is moved, because the release speed
            // below is the difference between the two.
            copy(rdram, s + s_previous, s + s_position, 12);
            place_at_point(rdram, ctx, rig, i, s + s_position);
            // Subtracts in 64 bits and keeps the low 32, so an extreme hold wraps and does not
            // overflow a signed int. A hold of 2 with 2 ticks becomes 0 and the drop stays; it
            // lets go on the next update that takes the hold below 0.
            const int32_t hold = low32(int64_t{load(rdram, slot, sl::hold)} - ticks);
            store(rdram, slot, sl::hold, hold);
            if (hold < 0) {
                // Turns one frame's movement into a speed: x going from 10 to 13 with an inverse
                // frame time of 30 gives 90. The y speed starts at 0, so upward or downward motion
                // of the body is not passed on.
                write_f32(rdram, s + s_tail, (read_f32(rdram, s + s_position) - read_f32(rdram, s + s_previous)) * inverse);
                write_f32(rdram, s + s_tail + 4, 0.0f);
                write_f32(rdram, s + s_tail + 8,
                          (read_f32(rdram, s + s_position + 8) - read_f32(rdram, s + s_previous + 8)) * inverse);
                release(s);
                write_u32(rdram, s + s_flags, read_u32(rdram, s + s_flags) | 1);
                // Emptying the slot here lets the test below put it in the ring during this same
                // pass, so it can take a new drop at once. The sprite itself lives on without its
                // emitter.
                store(rdram, slot, sl::sprite, 0u);
            }
        }
        if (load(rdram, slot, sl::sprite) == 0) {
            // Each free slot is pushed in front of the earlier ones, and the first one found is
            // remembered as the tail. Free slots 2, 5 and 7 end up as 7, 5, 2. A slot with a
            // nonzero sprite address outside RAM is neither moved nor linked.
            store(rdram, slot, sl::link, *head);
            if (tail == 0) tail = slot;
            *head = slot;
            free++;
        }
    }
    // Closes the list, so that in the example slot 2 links back to 7. With no free slot the head
    // stays 0 and the result is 0, and callers must not walk the ring.
    if (tail != 0) store(rdram, tail, sl::link, *head);
    return free;
}

// One pick from the ring: n steps on from the cursor.
vaddr step_ring(uint8_t* rdram, recomp_context* ctx, uint32_t free, vaddr* cursor, vaddr* previous) {
    // free must not be 0, since it is the divisor, and it has to equal the ring's length for an
    // even spread. Starting at 7 in the ring 7, 5, 2, a remainder of 2 leaves the cursor on 2 and
    // previous on 5; a remainder of 0 moves neither.
    const uint32_t n = draw_u32(rdram, ctx) % free;
    for (uint32_t k = 0; k < n; k++) {
        *previous = *cursor;
        *cursor = load(rdram, *cursor, sl::link);
    }
    return *cursor;
}
// The slot whose link is the head: the lowest free slot.
vaddr ring_tail(uint8_t* rdram, vaddr head) {
    // Gives the slot before the head, which a spawn needs as its first previous: if the first pick
    // is the head itself, this slot's link has to skip it. The loop ends only on a closed ring; a
    // lone slot links to itself and is returned.
    vaddr t = head;
    while (load(rdram, t, sl::link) != head) t = load(rdram, t, sl::link);
    return t;
}
// The cursor's slot leaves the ring; the cursor moves to the next slot.
void take_from_ring(uint8_t* rdram, vaddr* cursor, vaddr previous) {
    *cursor = load(rdram, *cursor, sl::link);
    // Taking 2 out of 7, 5, 2 moves the cursor to 7 and makes 5 link to 7. The last slot links to
    // itself and so cannot really leave; the caller's free count of 0 is what stops further picks.
    store(rdram, previous, sl::link, *cursor);
}

// Limited to 60, a count of 75 becomes 60 and a count of -3 becomes 0, so a bad table value cannot
// index past the slots.
uint32_t clamped_points(int32_t n, uint32_t most) { return n <= 0 ? 0 : n > static_cast<int32_t>(most) ? most : static_cast<uint32_t>(n); }

vaddr record_of(uint8_t look) { return dd::sprite_records + dd::record_size * look; }

// A class-32 drop leaves: it turns to its falling routines and is timed by
// its record's lifetime.
void release_class32(uint8_t* rdram, recomp_context* ctx, vaddr s) {
    set_routines(rdram, ctx, s, released_routines);
    const vaddr r = record_of(read_u8(rdram, s + s_look));
    // The look byte travels in the sprite's own tail, so the record can still be found when the
    // emitter is on its way out.
    write_u16(rdram, s + s_life,
              static_cast<uint16_t>(draw_range(rdram, ctx, load(rdram, r, dr::life_base), load(rdram, r, dr::life_range))));
}

// Kind 15 of the class-32 emitter (the `drip_emitter_kinds` record) as far
// as it is usable: its point count kept to the 60 slots, 0 when the point
// list lies outside console RAM.
uint32_t class32_points(uint8_t* rdram, vaddr kind) {
    const uint32_t n = clamped_points(load(rdram, kind, dk::points), de::slot_count);
    // A count of 0 gives 0 whichever way the test goes. As the rig's count it means that no slot
    // is moved, released or offered for a new drop.
    return in_ram(load(rdram, kind, dk::point_list), dd::point_size * (n == 0 ? 1 : n)) ? n : 0;
}

// Needs a closed ring and free above 0, which the update checks. Fields that are equal for all
// drops of this call are written once before the loop; the loop rewrites the random ones, the
// sizes and the position for each drop. The template's 88 bytes end exactly where the tail's 96
// begin.
void class32_spawn(uint8_t* rdram, recomp_context* ctx, vaddr e, vaddr owner, vaddr kind, const Rig& rig,
                   uint32_t free, vaddr head) {
    StackFrame frame(rdram, ctx, 0x100);
    const vaddr templ = frame.at(0x20), tail = frame.at(0x78);
    const vaddr r = record_of(load(rdram, kind, dk::look));
    const uint8_t variant = load(rdram, e, de::variant);
    zero(rdram, templ, 88);
    zero(rdram, tail, 96);
    write_u8(rdram, templ, read_u8(rdram, dd::variant_sprites + variant));
    write_u16(rdram, templ + 0x02, 0x1001);
    write_u16(rdram, templ + 0x04, 300);
    write_u8(rdram, templ + 0x13, 255);
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, templ + 0x34 + 4 * i, 1.0f);
    write_u8(rdram, templ + 0x45, 255);
    write_f32(rdram, tail + 0x0C, -1.0f);
    write_f32(rdram, tail + 0x10, read_f32(rdram, dd::drag));
    write_u16(rdram, tail + 0x14, 15);
    write_u16(rdram, tail + 0x16, 17);
    write_f32(rdram, tail + 0x1C, read_f32(rdram, dd::drag));
    write_u8(rdram, tail + 0x20, load(rdram, kind, dk::look));
    write_u8(rdram, tail + 0x5C, variant);
    fn::floor_contact_from_object(rdram, ctx, into(tail + 0x38), ptr(owner));
    const uint32_t flips = read_u8(rdram, dd::variant_upright + variant) == 0 ? 2 : 0;
    // The drop's height at its largest swing. It is compared with the room between the body point
    // and the water.
    const float lowest = load(rdram, r, dr::height) + load(rdram, r, dr::height_amp);
    const int32_t limit = load(rdram, kind, dk::live_limit);
    vaddr cursor = head, previous = ring_tail(rdram, head);
    float acc = load(rdram, e, de::accumulator);
    do {
        const vaddr slot = step_ring(rdram, ctx, free, &cursor, &previous);
        // The remainder runs from 0 to 100, giving 100 to 200.
        write_u8(rdram, templ + 0x44, static_cast<uint8_t>(100 + draw_u32(rdram, ctx) % 101));
        write_f32(rdram, templ + 0x14, 0.0f);
        write_f32(rdram, templ + 0x18, 0.0f);
        write_f32(rdram, tail + 0x28, load(rdram, r, dr::width));
        write_f32(rdram, tail + 0x2C, load(rdram, r, dr::height));
        write_f32(rdram, tail + 0x30, load(rdram, r, dr::width_amp));
        write_f32(rdram, tail + 0x34, load(rdram, r, dr::height_amp));
        write_u8(rdram, tail + 0x23, static_cast<uint8_t>(4 + draw_u32(rdram, ctx) % 5));
        write_u8(rdram, tail + 0x24, static_cast<uint8_t>(4 + draw_u32(rdram, ctx) % 5));
        place_at_point(rdram, ctx, rig, (slot - rig.slots) / sl::size, templ + 0x1C);
        // Both positions start at the same point, so a new drop begins with no movement between
        // them.
        copy(rdram, templ + 0x28, templ + 0x1C, 12);
        // The drop is made only if its full height fits above the water. With water at 0, height 5
        // and amplitude 2, a point at y = 8 passes because 0 < 1, while y = 7 fails because 0 < 0
        // is false.
        if (read_f32(rdram, owner + char_water_y) < read_f32(rdram, templ + 0x20) - lowest) {
            draw_u32(rdram, ctx);  // drawn and not used
            const vaddr s = U32(fn::sprite_effect_create_std(rdram, ctx, ptr(templ), uint32_t{held_routines[0]},
                                                             uint32_t{held_routines[1]}, uint32_t{held_routines[2]},
                                                             uint32_t{held_routines[3]}, flips, 96u, 255u, 0u));
            // Stored before the test on purpose of the ring rule: a failed creation writes 0,
            // which is what a free slot holds, and the slot stays linked.
            store(rdram, slot, sl::sprite, s);
            if (s != 0) {
                fn::memcpy(rdram, ctx, into(s + s_tail), ptr(tail), 96u);
                store(rdram, slot, sl::hold,
                      draw_range(rdram, ctx, load(rdram, kind, dk::hold_base), load(rdram, kind, dk::hold_range)));
                // The count and the ring have to shrink together, because step_ring divides by the
                // count and walks the ring.
                free--;
                take_from_ring(rdram, &cursor, previous);
                store(rdram, e, de::live, load(rdram, e, de::live) + 1);
            }
        }
        // A pass costs one unit even if the water or a failed creation left it without a drop, so
        // the loop always ends. Starting from 3.4 it makes up to three passes and carries 0.4 to
        // the next frame. The live limit is read after a pass, not before the first.
        acc -= 1.0f;
    } while (acc > 1.0f && free > 0 && load(rdram, e, de::live) < limit);
    store(rdram, e, de::accumulator, acc);
}

void wait_for_joints(uint8_t* rdram, recomp_context* ctx, vaddr e) {
    const bool timed = load(rdram, e, de::flags) & sp::timed;
    // A timed emitter hands over the time it has left, so waiting for the joints does not start
    // its lifetime afresh.
    const int32_t life = timed ? load(rdram, e, de::lifetime) : static_cast<int32_t>(untimed_life);
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr w = U32(fn::spawn_simple_object_nq(rdram, ctx, static_cast<uint32_t>(life), 0xFFFFFFFFu,
                                                   uint32_t{de::wait_routine}, timed ? 1u : 0u, uint32_t{de::wait_kind},
                                                   sp::size, 255u, 0u));
    // The waiting object carries the whole request, which is what it later creates the emitter
    // from. If no object could be made, nothing is left to bring the emitter back.
    if (w != 0) fn::memcpy(rdram, ctx, into(w + de::wait_request), ptr(e + de::request), sp::size);
}

} // namespace

// Sends one message twice with the same data: through the general broadcast and to the object
// classes listed in game data.
RECOMP_FUNC void broadcast_event_pair(uint8_t* rdram, recomp_context* ctx) {
    const vaddr data = U32(ctx->r4);
    const uint32_t message = U32(ctx->r5) & 0xFF;
    StackFrame frame(rdram, ctx, 0x20);
    fn::broadcast_event(rdram, ctx, ptr(data), message);
    fn::object_broadcast_classes(rdram, ctx, ptr(dd::broadcast_classes), 1u, ptr(data), message);
}

RECOMP_FUNC void char_drip_emitter_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr request = U32(ctx->r4);
    const uint32_t extra = U32(ctx->r5), tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr notice = frame.at(0x18);
    const vaddr owner = load(rdram, request, sp::owner);
    write_u32(rdram, notice, owner);
    write_u32(rdram, notice + 4, 0);
    write_u8(rdram, notice + 4, in_ram(owner, character_record::size) ? read_u8(rdram, owner + char_id) : 0);
    // Must come before the object is created. Emitters already bound to this owner destroy
    // themselves on this message, and a new one that existed by now would match it too.
    fn::broadcast_event_pair(rdram, ctx, ptr(notice), uint32_t{msg_new_emitter});
    const vaddr e = U32(fn::object_create(rdram, ctx, uint32_t{de::object_class}, group, de::base_size + extra, 1u, tag,
                                          1u));
    ctx->r2 = reg_of(e);
    if (e == 0) return;
    fn::memcpy(rdram, ctx, into(e + de::request), ptr(request), sp::size);
    // The slots lie inside the object, and the caller's extra bytes start right behind the base
    // size. Those extra bytes are not filled in here.
    store(rdram, e, de::slot_array, e + de::slots);
    store(rdram, e, de::caller_tail, e + de::base_size);
    store(rdram, e, de::live, 0);
    store(rdram, e, de::accumulator, 0.0f);
    fn::bzero(rdram, ctx, into(e + de::slots), de::slot_count * sl::size);
    store(rdram, e, de::variant, static_cast<uint8_t>(fn::room_effect_variant(rdram, ctx)));
    // Set again because the calls since the creation may have left their own results in r2.
    ctx->r2 = reg_of(e);
}

RECOMP_FUNC void char_drip_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x28);
    bool dead = false;
    if (load(rdram, e, de::flags) & sp::timed) {
        const int32_t life = load(rdram, e, de::lifetime) - read_s32(rdram, at::frame_ticks);
        // The flag decides whether time counts at all. A lifetime of 2 with 2 ticks becomes 0 and
        // the emitter runs once more; only a negative value ends it.
        store(rdram, e, de::lifetime, static_cast<int16_t>(life));
        dead = static_cast<int16_t>(life) < 0;
    }
    const vaddr owner = load(rdram, e, de::owner);
    if (!dead && !owner_present(rdram, owner, load(rdram, e, de::owner_id))) dead = true;
    if (!dead && joints_of(rdram, owner) == 0) {
        // Without a pose there is nothing to hang drops on: a waiting object
        // makes the emitter again once the matrices exist.
        dead = true;
        wait_for_joints(rdram, ctx, e);
    } else if (!dead) {
        const vaddr kind = dd::kinds + dd::kind_size * load(rdram, e, de::kind);
        // Built anew on each update, so a changed joint matrix address is picked up and none is
        // kept between frames.
        const Rig rig{e + de::slots, class32_points(rdram, kind), joints_of(rdram, owner), class32_point,
                      load(rdram, kind, dk::point_list)};
        vaddr head = 0;
        // live counts the drops that still hang, so each release makes room under the kind's
        // limit.
        const uint32_t free = follow_and_ring(rdram, ctx, rig, [&](vaddr s) {
            release_class32(rdram, ctx, s);
            store(rdram, e, de::live, load(rdram, e, de::live) - 1);
        }, &head);
        if (free > 0) {
            // The accumulator grows only while a slot is free, so a full emitter saves up no
            // burst. A rate of 12 and a frame time of 0.05 add 0.6 per frame: 0.6 spawns nothing,
            // and 1.2 spawns once and leaves 0.2.
            const float acc = load(rdram, e, de::accumulator) + load(rdram, kind, dk::rate) * read_f32(rdram, at::frame_time);
            store(rdram, e, de::accumulator, acc);
            if (acc > 1.0f) class32_spawn(rdram, ctx, e, owner, kind, rig, free, head);
        }
    }
    // The single exit for all three endings. It stands last because the branches above still read
    // from the emitter.
    if (dead) fn::object_destroy(rdram, ctx, into(e));
}

// Lets all hanging drops fall instead of destroying them. Their speed is cleared, so they drop
// straight from where they are, and the class-32 release gives them a lifetime of their own.
// Clearing the slots afterwards makes a second call harmless to sprites that have already left.
RECOMP_FUNC void char_drip_emitter_release_all(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x20);
    store(rdram, e, de::accumulator, 0.0f);
    store(rdram, e, de::live, 0);
    for (uint32_t i = 0; i < de::slot_count; i++) {
        const vaddr s = load(rdram, e + de::slots + sl::size * i, sl::sprite);
        if (s == 0 || !in_ram(s, s_tail + 0x60)) continue;
        zero(rdram, s + s_tail, 12);
        release_class32(rdram, ctx, s);
        write_u32(rdram, s + s_flags, read_u32(rdram, s + s_flags) | 1);
    }
    fn::bzero(rdram, ctx, into(e + de::slots), de::slot_count * sl::size);
}

// The drops are let go first because their addresses are in the emitter's slots. The variant below
// differs only in the last call, which unlinks and frees the object.
RECOMP_FUNC void char_drip_emitter_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x20);
    fn::char_drip_emitter_release_all(rdram, ctx, into(e));
    fn::object_retire(rdram, ctx, into(e));
}

RECOMP_FUNC void char_drip_emitter_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x20);
    fn::char_drip_emitter_release_all(rdram, ctx, into(e));
    fn::object_unlink_free(rdram, ctx, into(e));
}

namespace {

// The message rules both drip objects of the class-32 family follow; `stop`
// makes the object end 100 ticks later.
template <typename Stop>
void drip_message(uint8_t* rdram, recomp_context* ctx, vaddr o, vaddr owner_at, Stop stop) {
    const vaddr data = U32(ctx->r5);
    const uint32_t message = U32(ctx->r6) & 0xFF;
    StackFrame frame(rdram, ctx, 0x20);
    // Relies on the id byte lying directly behind the owner word, both in the emitter and in the
    // waiting object's request.
    const bool match = names(rdram, data, read_u32(rdram, owner_at), read_u8(rdram, owner_at + 4));
    switch (message) {
    case msg_stop_soon:
        if (match) stop();
        break;
    case msg_end_a:
    case msg_new_emitter:
    case msg_scene_end:
        if (match) fn::object_destroy(rdram, ctx, into(o));
        break;
    case msg_end_all: fn::object_destroy(rdram, ctx, into(o)); break;
    default:
        fn::object_message_owner_helper(rdram, ctx, ptr(data), message, into(owner_at), into(owner_at + 4), into(o));
        break;
    }
}

} // namespace

RECOMP_FUNC void char_drip_emitter_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    drip_message(rdram, ctx, e, e + de::owner.offset, [&] {
        store(rdram, e, de::lifetime, stop_soon_life);
        // The flag is needed as well as the lifetime, since the update counts down only with it
        // set.
        store(rdram, e, de::flags, static_cast<uint8_t>(load(rdram, e, de::flags) | sp::timed));
    });
}

RECOMP_FUNC void char_drip_emitter_wait_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    drip_message(rdram, ctx, o, o + de::wait_request, [&] {
        // Written to the waiting object's own life and flag, not to the request. The wait update
        // copies both into the request, so a stop received while waiting still reaches the emitter
        // made later.
        write_u16(rdram, o + 0x0E, static_cast<uint16_t>(stop_soon_life));
        write_u8(rdram, o + 0x0D, read_u8(rdram, o + 0x0D) | 1);
    });
}

RECOMP_FUNC void char_drip_emitter_wait_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const vaddr request = o + de::wait_request;
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr owner = load(rdram, request, sp::owner);
    if (!owner_present(rdram, owner, load(rdram, request, sp::owner_id))) {
        fn::object_destroy(rdram, ctx, into(o));
        return;
    }
    // The object stays as it is and looks again on its next update.
    if (joints_of(rdram, owner) == 0) return;
    if (read_u8(rdram, o + 0x0D) & 1) {
        store(rdram, request, sp::flags, static_cast<uint8_t>(load(rdram, request, sp::flags) | sp::timed));
        store(rdram, request, sp::lifetime, read_s16(rdram, o + 0x0E));
    } else {
        // An untimed wait leaves the request's flags alone, so this number is there but does not
        // count down unless the request itself was timed.
        store(rdram, request, sp::lifetime, static_cast<int16_t>(untimed_life));
    }
    // The new emitter gets no extra bytes and takes its tag and group from the waiting object's
    // header.
    fn::char_drip_emitter_create(rdram, ctx, ptr(request), 0u, uint32_t{read_u8(rdram, o + 0x0C)},
                                 uint32_t{read_u8(rdram, o + 0x01)});
    fn::object_destroy(rdram, ctx, into(o));
}

// The kind-15 emitter.

RECOMP_FUNC void char_drip_emitter_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), s = U32(ctx->r5);
    const int16_t life = static_cast<int16_t>(ctx->r6);
    const uint32_t tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    ctx->r2 = 0;
    if (c == 0 || !in_ram(c, character_record::size)) return;
    StackFrame frame(rdram, ctx, 0x30);
    // Class 4 is used when there is no second record in RAM or when its type is 83 or 165;
    // otherwise the class comes from the lookup.
    uint32_t cls = 4;
    if (s != 0 && in_ram(s, character_record::size)) {
        const uint8_t type = read_u8(rdram, s + char_type);
        if (type != 83 && type != 165) cls = U32(fn::func_15134070(rdram, ctx, ptr(s))) & 0xFF;
    }
    const uint8_t debris = read_u8(rdram, kd::debris_classes + 16 * cls);
    // The class lookup may have left its result in r2, so the "nothing made" answer is written
    // again.
    ctx->r2 = 0;
    if (cls == kd::no_emitter_class || debris == 2) return;
    const vaddr notice = frame.at(0x20);
    write_u32(rdram, notice, c);
    write_u32(rdram, notice + 4, 0);
    write_u8(rdram, notice + 4, read_u8(rdram, c + char_id));
    // Sent before the spawn so that a kind-15 emitter already on this character destroys itself
    // and the new one does not hear the message.
    fn::broadcast_event(rdram, ctx, ptr(notice), uint32_t{msg_kind15_start});
    const bool timed = life != -1;
    // A life of -1 asks for an untimed object: it is given 300 with the timed argument 0.
    const vaddr e = U32(fn::spawn_simple_object_nq(rdram, ctx, timed ? static_cast<uint32_t>(life) : untimed_life,
                                                   0xFFFFFFFFu, uint32_t{k15::update_routine}, timed ? 1u : 0u,
                                                   uint32_t{k15::kind}, k15::payload_size, tag, group));
    ctx->r2 = reg_of(e);
    if (e == 0) return;
    zero(rdram, e + k15::owner.offset, k15::payload_size);
    store(rdram, e, k15::owner, c);
    store(rdram, e, k15::owner_id, read_u8(rdram, c + char_id));
    store(rdram, e, k15::look, static_cast<uint8_t>(debris == 1 ? 1 : 0));
    ctx->r2 = reg_of(e);
}

namespace {

// Needs free above 0 on entry, because the ring's tail is looked up first. Unlike the class-32
// spawn it has no water test and no limit other than the free slots, and both blocks are cleared
// again for each drop, so nothing carries over from the last one.
void kind15_spawn(uint8_t* rdram, recomp_context* ctx, vaddr e, const Rig& rig, uint32_t free, vaddr head) {
    StackFrame frame(rdram, ctx, 0xB0);
    const vaddr templ = frame.at(0x28), tail = frame.at(0x80);
    const uint8_t look = load(rdram, e, k15::look);
    const uint32_t tag = read_u8(rdram, e + 0x0C), group = read_u8(rdram, e + 0x01);
    vaddr cursor = head, previous = ring_tail(rdram, head);
    float acc = load(rdram, e, k15::accumulator);
    while (acc > 1.0f && free > 0) {
        const vaddr slot = step_ring(rdram, ctx, free, &cursor, &previous);
        zero(rdram, templ, 88);
        zero(rdram, tail, kd::tail_size);
        write_u8(rdram, templ, read_u8(rdram, kd::sprites + look));
        write_u16(rdram, templ + 0x02, 0x1001);
        // Gives 52 to 102.
        write_u16(rdram, templ + 0x04, static_cast<uint16_t>(52 + draw_u32(rdram, ctx) % 51));
        write_u8(rdram, templ + 0x13, 255);
        place_at_point(rdram, ctx, rig, (slot - rig.slots) / sl::size, templ + 0x1C);
        copy(rdram, templ + 0x28, templ + 0x1C, 12);
        for (uint32_t i = 0; i < 3; i++) write_f32(rdram, templ + 0x34 + 4 * i, 1.0f);
        write_u8(rdram, templ + 0x44, static_cast<uint8_t>(155 + draw_u32(rdram, ctx) % 101));
        write_u8(rdram, templ + 0x45, static_cast<uint8_t>(100 + draw_u32(rdram, ctx) % 101));
        write_f32(rdram, tail + 0x0C,
                  (506.0f * draw_unit(rdram, ctx) + read_f32(rdram, kd::fall_base)) * read_f32(rdram, kd::fall_scale));
        write_u8(rdram, tail + 0x12, static_cast<uint8_t>(4 + draw_u32(rdram, ctx) % 5));
        write_u8(rdram, tail + 0x13, static_cast<uint8_t>(4 + draw_u32(rdram, ctx) % 5));
        write_f32(rdram, tail + 0x14, 5.0f);
        write_f32(rdram, tail + 0x18, 25.0f);
        write_f32(rdram, tail + 0x1C, 2.0f);
        write_f32(rdram, tail + 0x20, 8.0f);
        write_u8(rdram, tail + 0x24, static_cast<uint8_t>(draw_u32(rdram, ctx) & 1));
        write_u8(rdram, tail + 0x25, look);
        const vaddr s = U32(fn::sprite_effect_create_std(rdram, ctx, ptr(templ), uint32_t{k15_held[0]},
                                                         uint32_t{k15_held[1]}, uint32_t{k15_held[2]},
                                                         uint32_t{k15_held[3]}, 2u, kd::tail_size, tag, group));
        if (s != 0) {
            copy(rdram, s + s_tail, tail, kd::tail_size);
            store(rdram, slot, sl::sprite, s);
            // The hold runs from 20 to 50 ticks. It is set only for a sprite that was really made;
            // otherwise the slot stays free and in the ring.
            store(rdram, slot, sl::hold, static_cast<int32_t>(20 + draw_u32(rdram, ctx) % 31));
            free--;
            take_from_ring(rdram, &cursor, previous);
            store(rdram, e, k15::clinging, load(rdram, e, k15::clinging) + 1);
        }
        // Paid on each pass, made or not, so failing creations cannot keep the loop going.
        acc -= 1.0f;
    }
    store(rdram, e, k15::accumulator, acc);
}

} // namespace

RECOMP_FUNC void drip_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr c = load(rdram, e, k15::owner);
    if (!owner_present(rdram, c, load(rdram, e, k15::owner_id))) {
        // Sets the life halfword to -1 and returns at once; the drops are not touched on this
        // path.
        write_u16(rdram, e + 0x0E, 0xFFFF);
        return;
    }
    const vaddr joints = joints_of(rdram, c);
    if (joints == 0 || (read_u8(rdram, c + char_model_state) & 0x0F) == 15) {
        // The emitter stays and can start again when the joints return. The count keeps the slots
        // from being cleared again on each frame of the wait.
        if (load(rdram, e, k15::clinging) != 0) fn::drip_emitter_release_all(rdram, ctx, into(e));
        return;
    }
    const vaddr rows = read_u8(rdram, c + char_type) == 54 ? kd::body_points_type54 : kd::body_points;
    const Rig rig{e + k15::slots, k15::slot_count, joints, kind15_point, rows};
    vaddr head = 0;
    const uint32_t free = follow_and_ring(rdram, ctx, rig, [&](vaddr s) {
        set_routines(rdram, ctx, s, k15_released);
        // Only the handlers change here: unlike a class-32 drop, this one gets no new lifetime
        // when it lets go.
        store(rdram, e, k15::clinging, load(rdram, e, k15::clinging) - 1);
    }, &head);
    if (free == 0) return;
    // The growth is random on each update, so drops come at uneven intervals. As nothing is added
    // while all slots are taken, no backlog builds up.
    const float acc = load(rdram, e, k15::accumulator) + draw_unit(rdram, ctx) * read_f32(rdram, kd::rate_a) *
                                                              read_f32(rdram, kd::rate_b) * read_f32(rdram, at::frame_time);
    store(rdram, e, k15::accumulator, acc);
    kind15_spawn(rdram, ctx, e, rig, free, head);
}

// Destroys the hanging sprites, where the class-32 counterpart lets them fall. Drops that have
// already let go are not in a slot and are left alone.
RECOMP_FUNC void drip_emitter_release_all(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x20);
    store(rdram, e, k15::clinging, 0);
    store(rdram, e, k15::accumulator, 0.0f);
    for (uint32_t i = 0; i < k15::slot_count; i++) {
        const vaddr slot = e + k15::slots + sl::size * i;
        const vaddr s = load(rdram, slot, sl::sprite);
        if (s != 0) fn::object_destroy(rdram, ctx, into(s));
        zero(rdram, slot, sl::size);
    }
}

RECOMP_FUNC void drip_emitter_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t message = U32(ctx->r6) & 0xFF;
    // Ten bytes cover the longest message read here: two record addresses, then their id bytes at
    // 8 and 9.
    if (!in_ram(data, 10)) return;
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr owner = load(rdram, e, k15::owner);
    if (message == msg_removed || message == msg_kind15_start) {
        if (names(rdram, data, owner, load(rdram, e, k15::owner_id))) fn::object_destroy(rdram, ctx, into(e));
    } else if (message == msg_swap) {
        // The two characters trade places, so the emitter moves to the other address and takes
        // that one's id. The else matters: a second plain test would compare the data with the
        // owner read earlier. The slots are kept, and the next update hangs the drops on the new
        // owner.
        if (read_u32(rdram, data) == owner) {
            store(rdram, e, k15::owner, read_u32(rdram, data + 4));
            store(rdram, e, k15::owner_id, read_u8(rdram, data + 9));
        } else if (read_u32(rdram, data + 4) == owner) {
            store(rdram, e, k15::owner, read_u32(rdram, data));
            store(rdram, e, k15::owner_id, read_u8(rdram, data + 8));
        }
    }
}

// The sprites have to go before the object does, since only its slots know them. The routine below
// does the same and ends by freeing.
RECOMP_FUNC void drip_emitter_destroy(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x20);
    fn::drip_emitter_release_all(rdram, ctx, into(e));
    fn::simple_object_destroy_retire(rdram, ctx, into(e));
}

RECOMP_FUNC void drip_emitter_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x20);
    fn::drip_emitter_release_all(rdram, ctx, into(e));
    fn::simple_object_destroy_free(rdram, ctx, ptr(e));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_drip_emitter_create, 0x15190770, 208),
    GAME_FUNC(char_drip_emitter_destroy_retire, 0x15190840, 44),
    GAME_FUNC(char_drip_emitter_destroy_free, 0x1519086C, 44),
    GAME_FUNC(char_drip_emitter_update, 0x15190898, 1796),
    GAME_FUNC(char_drip_emitter_release_all, 0x15191400, 288),
    GAME_FUNC(char_drip_emitter_wait_update, 0x151918BC, 196),
    GAME_FUNC(char_drip_emitter_message, 0x15191980, 260),
    GAME_FUNC(char_drip_emitter_wait_message, 0x15191A84, 264),
    GAME_FUNC(broadcast_event_pair, 0x15191B8C, 84),
    GAME_FUNC(char_drip_emitter_spawn, 0x151B09BC, 0),
    GAME_FUNC(drip_emitter_update, 0x151B0B88, 0),
    GAME_FUNC(drip_emitter_release_all, 0x151B1918, 0),
    GAME_FUNC(drip_emitter_message, 0x151B19A4, 0),
    GAME_FUNC(drip_emitter_destroy, 0x151B1A58, 0),
    GAME_FUNC(drip_emitter_free, 0x151B1A84, 0),
};
} // namespace

extern const FunctionTable drip_emitter_functions = functions;

} // namespace game

/*
 * Runs effect objects that are tied to a character, mainly groups whose members each follow one of
 * its joints. A group keeps its members in a doubly linked list with a count, and create, link,
 * unlink and teardown must keep these in step. Updates check that the owner still exists, count
 * down timers and call routines picked by index from game-data tables. Owners are remembered by
 * record address and id, and event messages end an object or move its reference when characters
 * swap. Glow fades, ground trail destruction and event broadcasts are handled here as well.
 */
#include "game/debris_effects/bound_groups.h"

#include <algorithm>
#include <optional>

#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/console_blocks.h"
#include "game/debris_effects/image_passes.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/modes/object_lists.h"
#include "game/attach_effects/attach_list.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/debris_effects/ground_trails.h"
#include "game/modes/object_messages.h"

namespace game {

namespace {

namespace jf = joint_follower;
namespace bg = bound_group;
namespace bd = bound_group_data;
namespace pe = player_effect;
namespace so = scroll_overlay;


constexpr uint32_t char_type = 0x04, char_id = 0x3B, char_view_bits = 0x74;
constexpr uint32_t char_anim = 0x84, char_joints = 0x1D4;
constexpr uint8_t no_character = 0xFF, hidden_nibble = 0x0F;
// Sizes of the fixed part of a group and of a member; the payload a caller asks for is added on
// top.
constexpr uint32_t group_base = 48, member_base = 72;
constexpr uint32_t members_at_most = 0x8000;  // more than any s16 count: a broken list stops here
constexpr uint8_t code_owner_gone = 0, code_stop = 24, code_swap = 45;
// While the level rises, alpha is twice the level up to 128, reached at level 64. From 237 on it
// is four times the distance to 296, which stays capped until 264 and reaches 0 at 296. Past 300
// the object is destroyed.
constexpr int16_t fade_hold_level = 237, fade_end_level = 300, fade_out_from = 296, alpha_top = 128;

// The routine of a game-data table entry, or 0 when the entry holds none.
vaddr entry(uint8_t* rdram, vaddr table, int32_t index) {
    const vaddr at = table + 4 * static_cast<uint32_t>(index);
    return in_ram(at, 4) ? read_u32(rdram, at) : 0;
}

// An empty result means the table holds no routine, which differs from a routine that returned 0.
// Update code relies on this: value_or(1) makes a missing routine mean "carry on", while a
// returned 0 ends the object.
template <typename... Args>
std::optional<uint32_t> call_entry(uint8_t* rdram, recomp_context* ctx, vaddr table, int32_t index, Args... args) {
    const vaddr routine = entry(rdram, table, index);
    if (routine == 0) return std::nullopt;
    return U32(call_address(rdram, ctx, routine, static_cast<uint32_t>(args)...));
}

void destroy(uint8_t* rdram, recomp_context* ctx, vaddr object) {
    fn::object_destroy(rdram, ctx, into(object));
}

// The event block starts with the character's address, followed by its id byte, as
// broadcast_char_event builds it. Either one matching is enough.
bool block_names(uint8_t* rdram, vaddr data, uint32_t owner, uint8_t id) {
    return in_ram(data, 8) && (read_u32(rdram, data) == owner || read_u8(rdram, data + 4) == id);
}

// Message 45: the owner reference follows the character it was swapped to.
void follow_swap(uint8_t* rdram, vaddr data, vaddr owner_at, vaddr id_at) {
    // The block holds two character addresses and then their two ids, ten bytes in all. With A and
    // B in it, an owner A becomes B with B's id, an owner B becomes A, and another owner is left
    // as it was.
    if (!in_ram(data, 10)) return;
    const uint32_t owner = read_u32(rdram, owner_at);
    if (read_u32(rdram, data) == owner) {
        write_u32(rdram, owner_at, read_u32(rdram, data + 4));
        write_u8(rdram, id_at, read_u8(rdram, data + 9));
    } else if (read_u32(rdram, data + 4) == owner) {
        write_u32(rdram, owner_at, read_u32(rdram, data));
        write_u8(rdram, id_at, read_u8(rdram, data + 8));
    }
}

// Shared by objects that keep the owner's address and id at different offsets. With stops set,
// code 24 ends the object just as code 0 does; without it, code 24 is ignored.
void watch_owner(uint8_t* rdram, recomp_context* ctx, uint32_t owner_offset, uint32_t id_offset, bool stops) {
    const vaddr o = U32(ctx->r4), data = U32(ctx->r5);
    const uint8_t code = static_cast<uint8_t>(ctx->r6);
    if (code == code_owner_gone || (stops && code == code_stop)) {
        if (block_names(rdram, data, read_u32(rdram, o + owner_offset), read_u8(rdram, o + id_offset))) {
            destroy(rdram, ctx, o);
        }
    } else if (code == code_swap) {
        follow_swap(rdram, data, o + owner_offset, o + id_offset);
    }
}

} // namespace

// The id is compared as well as the address, so a record that now carries another character's id
// counts as a lost owner.
bool bound_owner_alive(uint8_t* rdram, vaddr c, uint8_t id) {
    return in_ram(c, character_record::size) && read_u32(rdram, c) != 0 && read_u8(rdram, c + char_type) != no_character &&
           read_u8(rdram, c + char_id) == id;
}

// The owner needs joint matrices, and at least one of the four low view bits must be clear: 0x07
// passes, 0x0F does not.
bool bound_owner_posed(uint8_t* rdram, vaddr c) {
    return in_ram(c, character_record::size) && read_u32(rdram, c + char_joints) != 0 &&
           (read_u8(rdram, c + char_view_bits) & hidden_nibble) != hidden_nibble;
}

void broadcast_char_event(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t code) {
    StackFrame frame(rdram, ctx, 0x18);
    const vaddr block = frame.at(0x10);
    write_u32(rdram, block, c);
    // Clears the whole word first so that the three bytes after the id are zero. A character
    // outside RAM is announced with id 0.
    write_u32(rdram, block + 4, 0);
    write_u8(rdram, block + 4, in_ram(c, character_record::size) ? read_u8(rdram, c + char_id) : 0);
    fn::broadcast_event(rdram, ctx, ptr(block), code);
}

// Builds the payload in a stack frame, lets the kind's start routine fill in the point, and only
// then spawns the object and copies the payload in. If the spawn yields 0, nothing is copied.
RECOMP_FUNC void player_effect_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint8_t kind = static_cast<uint8_t>(ctx->r5);
    const uint32_t timer = U32(ctx->r6) & 0xFFFF, tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    StackFrame frame(rdram, ctx, 0x18 + pe::payload_size);
    const vaddr p = frame.at(0x18), o_base = p - pe::owner.offset;  // the payload as the object will hold it
    zero_words(rdram, p, pe::payload_size / 4);
    // Kind 6 carries selector 130; other kinds get -1.
    const int16_t selector = kind == 6 ? 130 : -1;
    store(rdram, o_base, pe::owner, c);
    store(rdram, o_base, pe::owner_id, in_ram(c, character_record::size) ? read_u8(rdram, c + char_id) : uint8_t{0});
    store(rdram, o_base, pe::selector, selector);
    store(rdram, o_base, pe::kind, kind);
    store(rdram, o_base, pe::accumulator, 0.0f);
    // Without a posed owner the start routine is skipped, and the point and flags stay zero from
    // the clearing above.
    if (bound_owner_posed(rdram, c)) {
        call_entry(rdram, ctx, bd::start_callbacks, kind, c, static_cast<int32_t>(selector), o_base + pe::point);
        store(rdram, o_base, pe::flags, pe::point_valid);
    }
    const vaddr o = U32(fn::spawn_simple_object(rdram, ctx, timer, 0xFFFFFFFFu, uint32_t{pe::update_handler},
                                                0xFFFFFFFFu, 1u, uint32_t{pe::object_kind}, pe::payload_size, tag,
                                                group));
    if (o != 0) fn::memcpy(rdram, ctx, into(o + pe::owner.offset), ptr(p), pe::payload_size);
}

RECOMP_FUNC void anim_watch_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), c = read_u32(rdram, o + pe::owner.offset);
    if (!in_ram(c, character_record::size)) return;
    // Once the character's animation half differs from the stored selector, the half at 0x0E is
    // set to 0xFFFF. The object isn't destroyed here.
    if (read_u16(rdram, c + char_anim) != read_u16(rdram, o + pe::selector.offset)) write_u16(rdram, o + 0x0E, 0xFFFF);
}

RECOMP_FUNC void owner_watch_message(uint8_t* rdram, recomp_context* ctx) { watch_owner(rdram, ctx, 0x28, 0x2C, true); }

RECOMP_FUNC void owner_message_at28(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    fn::object_message_owner_helper(rdram, ctx, ptr(U32(ctx->r5)), U32(ctx->r6) & 0xFF, into(o + 0x28), into(o + 0x2C),
                                    into(o));
}

RECOMP_FUNC void owner_watch_message_b(uint8_t* rdram, recomp_context* ctx) {
    watch_owner(rdram, ctx, 0x10, 0x14, false);
}

RECOMP_FUNC void broadcast_char_code24(uint8_t* rdram, recomp_context* ctx) {
    broadcast_char_event(rdram, ctx, U32(ctx->r4), code_stop);
}

// Moves a point with a joint of its owner. It computes the point's world position, handles the
// time limit, runs the frame routine and finally stores the position. Unlike a group, a follower
// is destroyed as soon as its owner is no longer posed.
RECOMP_FUNC void joint_follower_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr f = U32(ctx->r4);
    const vaddr c = load(rdram, f, jf::owner);
    if (!bound_owner_alive(rdram, c, load(rdram, f, jf::owner_id)) || !bound_owner_posed(rdram, c)) {
        destroy(rdram, ctx, f);
        return;
    }
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr p = frame.at(0x10);
    const vaddr matrix = read_u32(rdram, c + char_joints) + character_record::joint_matrix_size * load(rdram, f, jf::joint);
    // Done before the timer test because the end routine and the frame routine both receive this
    // new position.
    fn::joint_point_to_world(rdram, ctx, ptr(f + jf::point), into(p), ptr(matrix));
    if (load(rdram, f, jf::flags) & jf::timed) {
        const int16_t left =
            static_cast<int16_t>(load(rdram, f, jf::follow_time) - read_s32(rdram, character_frame::frame_ticks));
        store(rdram, f, jf::follow_time, left);
        // A remainder of 0 still gets this frame: with 2 ticks passed, a time of 2 lives on and a
        // time of 1 ends.
        if (left < 0) {
            const int8_t end = load(rdram, f, jf::end_routine);
            if (end != -1) call_entry(rdram, ctx, bd::member_end, end, f, p);
            // The member destroy routines below take a non-zero sprite with them, so clearing the
            // field lets the attached object live on after a timed end.
            store(rdram, f, jf::sprite, 0u);
            destroy(rdram, ctx, f);
            return;
        }
    }
    const int8_t each = load(rdram, f, jf::frame_routine);
    if (each != -1 && call_entry(rdram, ctx, bd::member_frame, each, f, p).value_or(1) == 0) {
        destroy(rdram, ctx, f);
        return;
    }
    // Stored last, so the frame routine can still find the previous position in the object while p
    // holds the new one. Teardown later passes this stored position to the end routine.
    copy_words(rdram, f + jf::last_position, p, 3);
}

// Takes a member out of its group's list. A zero previous link means it was the first and a zero
// next link the last, so the group's own ends are moved instead. The member's links aren't cleared
// and the count drops on each call, so it must run once per linked member.
RECOMP_FUNC void group_member_unlink(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4), g = load(rdram, m, jf::parent);
    if (g == 0 || !in_ram(g, group_base)) return;
    const vaddr next = load(rdram, m, jf::next), previous = load(rdram, m, jf::previous);
    if (previous != 0) store(rdram, previous, jf::next, next);
    else store(rdram, g, bg::first, next);
    if (next != 0) store(rdram, next, jf::previous, previous);
    else store(rdram, g, bg::last, previous);
    store(rdram, g, bg::members, static_cast<int16_t>(load(rdram, g, bg::members) - 1));
}

RECOMP_FUNC void bound_member_unlink_wrap(uint8_t* rdram, recomp_context* ctx) {
    fn::group_member_unlink(rdram, ctx, ptr(U32(ctx->r4)));
}

RECOMP_FUNC void group_member_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4);
    // Unlinking comes first because it reads the member's links and parent, which must still be
    // there.
    fn::bound_member_unlink_wrap(rdram, ctx, ptr(m));
    const vaddr attached = load(rdram, m, jf::sprite);
    if (attached != 0) fn::object_free(rdram, ctx, into(attached));
    fn::object_unlink_free(rdram, ctx, into(m));
}

RECOMP_FUNC void bound_member_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4);
    fn::group_member_unlink(rdram, ctx, ptr(m));
    const vaddr attached = load(rdram, m, jf::sprite);
    // The attached object goes through the normal destroy call here, whereas
    // group_member_destroy_free frees it directly.
    if (attached != 0) destroy(rdram, ctx, attached);
    fn::object_retire(rdram, ctx, into(m));
}

// Destroys the first member over and over until the count reaches 0. This depends on each destroy
// unlinking its member, which lowers the count and moves the group's first link on.
RECOMP_FUNC void group_destroy_members(uint8_t* rdram, recomp_context* ctx) {
    const vaddr g = U32(ctx->r4);
    while (load(rdram, g, bg::members) > 0) {
        const int16_t before = load(rdram, g, bg::members);
        const vaddr first = load(rdram, g, bg::first);
        if (first == 0) return;
        destroy(rdram, ctx, first);
        // A member whose destroy left the count alone would be destroyed for ever.
        if (load(rdram, g, bg::members) >= before) return;
    }
}

// Ends a group's contents but not the group object, which the two callers below release
// afterwards. The kind's teardown routine runs first, while the members are still linked, and the
// group is taken off its owner at the very end.
RECOMP_FUNC void bound_group_teardown(uint8_t* rdram, recomp_context* ctx) {
    const vaddr g = U32(ctx->r4);
    call_entry(rdram, ctx, bd::teardown, load(rdram, g, bg::kind), g);
    vaddr m = load(rdram, g, bg::first);
    for (uint32_t n = 0; m != 0 && n < members_at_most; n++) {
        // The next link is read before the destroy, since the member may not be readable after it.
        const vaddr next = load(rdram, m, jf::next);
        const int8_t handler = load(rdram, m, jf::end_routine);
        if (handler != -1) call_entry(rdram, ctx, bd::member_end, handler, m, m + jf::last_position);
        // The attached object outlives its member.
        store(rdram, m, jf::sprite, 0u);
        destroy(rdram, ctx, m);
        m = next;
    }
    fn::char_attachment_remove(rdram, ctx, g, into(load(rdram, g, bg::owner)));
}

RECOMP_FUNC void group_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr g = U32(ctx->r4);
    // Teardown has to precede the release because it reads the group's kind, list and owner.
    fn::bound_group_teardown(rdram, ctx, ptr(g));
    fn::object_retire(rdram, ctx, into(g));
}

RECOMP_FUNC void bound_group_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr g = U32(ctx->r4);
    fn::bound_group_teardown(rdram, ctx, ptr(g));
    fn::object_unlink_free(rdram, ctx, into(g));
}

RECOMP_FUNC void bound_group_owner_gone(uint8_t* rdram, recomp_context* ctx) {
    const vaddr g = U32(ctx->r4), data = U32(ctx->r5);
    if (block_names(rdram, data, load(rdram, g, bg::owner), load(rdram, g, bg::owner_id))) destroy(rdram, ctx, g);
}

RECOMP_FUNC void bound_group_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr g = U32(ctx->r4), data = U32(ctx->r5);
    const uint8_t code = static_cast<uint8_t>(ctx->r6);
    if (code == code_owner_gone) {
        fn::bound_group_owner_gone(rdram, ctx, into(g), ptr(data));
    } else if (code == code_swap) {
        follow_swap(rdram, data, g + bg::owner.offset, g + bg::owner_id.offset);
    }
    // Runs for other codes too, not just the two handled above. After a swap the routine already
    // finds the new owner in the group.
    call_entry(rdram, ctx, bd::message, load(rdram, g, bg::kind), g, data, uint32_t{code});
}

// Creates a group from a descriptor and returns its address, or 0 if no object could be made. The
// list fields are reset after the descriptor is copied, so a new group starts out empty.
RECOMP_FUNC void bound_group_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr descriptor = U32(ctx->r4);
    const uint32_t payload = U32(ctx->r5), tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    const vaddr g = U32(fn::object_create(rdram, ctx, uint32_t{bg::object_class}, group, group_base + payload, 1u, tag,
                                          1u));
    ctx->r2 = 0;
    if (g == 0) return;
    copy_words(rdram, g + bg::descriptor, descriptor, bg::descriptor_size / 4);
    store(rdram, g, bg::members, int16_t{0});
    store(rdram, g, bg::first, 0u);
    store(rdram, g, bg::last, 0u);
    // Starting as "not shown" makes the first update with a posed owner count as a change, which
    // runs the shown routine once.
    store(rdram, g, bg::flags, static_cast<uint8_t>(load(rdram, g, bg::flags) & ~bg::owner_shown));
    ctx->r2 = reg_of(g);
}

// Checks the owner, then the time limit, then a change in visibility, and finally runs the update
// routine. The first two can destroy the group and return, so later steps work on a group that is
// still wanted. A hidden owner doesn't end the group; it only clears the shown flag.
RECOMP_FUNC void bound_group_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr g = U32(ctx->r4);
    const uint8_t flags = load(rdram, g, bg::flags);
    const vaddr c = load(rdram, g, bg::owner);
    if (!bound_owner_alive(rdram, c, load(rdram, g, bg::owner_id))) {
        destroy(rdram, ctx, g);
        return;
    }
    const uint8_t shown = bound_owner_posed(rdram, c) ? bg::owner_shown : 0;
    store(rdram, g, bg::flags, static_cast<uint8_t>((flags & ~bg::owner_shown) | shown));
    if (flags & bg::expires) {
        const int16_t left =
            static_cast<int16_t>(load(rdram, g, bg::timer) - read_s32(rdram, character_frame::frame_ticks));
        store(rdram, g, bg::timer, left);
        if (left < 0) {
            const int8_t expire = load(rdram, g, bg::expire);
            if (expire != -1) call_entry(rdram, ctx, bd::expire, expire, g);
            destroy(rdram, ctx, g);
            return;
        }
    }
    // Compares the flags read on entry with the new state, so the shown or hidden routine runs
    // only on the frame of the change.
    if ((flags & bg::owner_shown) != shown) {
        // An index of -1 names no routine here either.
        const int8_t handler = shown ? load(rdram, g, bg::shown) : load(rdram, g, bg::hidden);
        if (handler != -1) call_entry(rdram, ctx, shown ? bd::shown : bd::hidden, handler, g);
    }
    const int8_t update = load(rdram, g, bg::update);
    if (update != -1 && call_entry(rdram, ctx, bd::update, update, g).value_or(1) == 0) destroy(rdram, ctx, g);
}

RECOMP_FUNC void bound_member_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr descriptor = U32(ctx->r4), position = U32(ctx->r5);
    const uint32_t payload = U32(ctx->r6), tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    const vaddr m = U32(fn::object_create(rdram, ctx, uint32_t{jf::object_class}, group, member_base + payload, 1u, tag,
                                          1u));
    ctx->r2 = 0;
    if (m == 0) return;
    copy_words(rdram, m + jf::owner.offset, descriptor, jf::block_size / 4);
    copy_words(rdram, m + jf::last_position, position, 3);
    // Linking must follow the descriptor copy, because it reads the parent field from the member.
    // A member without a parent is still returned, just not linked.
    fn::bound_member_link(rdram, ctx, into(m));
    ctx->r2 = reg_of(m);
}

// Puts the member at the front of the list. After linking A and then B, first is B and last is A,
// so teardown visits the newest member first. The old first member is read before the group's
// field is overwritten.
RECOMP_FUNC void bound_member_link(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4), g = load(rdram, m, jf::parent);
    if (g == 0 || !in_ram(g, group_base)) return;
    const vaddr first = load(rdram, g, bg::first);
    store(rdram, m, jf::next, first);
    if (first != 0) store(rdram, first, jf::previous, m);
    else store(rdram, g, bg::last, m);
    store(rdram, m, jf::previous, 0u);
    store(rdram, g, bg::members, static_cast<int16_t>(load(rdram, g, bg::members) + 1));
    store(rdram, g, bg::first, m);
}

RECOMP_FUNC void ground_trail_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4);
    // The follower is unlinked before the call that destroys the trail, while the trail's fields
    // can still be read.
    fn::ground_trail_unlink_follower(rdram, ctx, ptr(trail));
    fn::lit_object_destroy_retire(rdram, ctx, ptr(trail));
}

RECOMP_FUNC void ground_trail_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4);
    fn::ground_trail_unlink_follower(rdram, ctx, ptr(trail));
    fn::lit_object_destroy_free(rdram, ctx, ptr(trail));
}

RECOMP_FUNC void glow_fade_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const int32_t speed = static_cast<int8_t>(read_u8(rdram, o + so::speed));
    const int16_t level =
        static_cast<int16_t>(read_s16(rdram, o + so::level) + read_s32(rdram, character_frame::frame_ticks) * speed);
    write_u16(rdram, o + so::level, static_cast<uint16_t>(level));
    int32_t alpha = level * 2;
    // Applies only while the level rises. With a negative speed alpha stays at twice the level, so
    // a fade-out from level 200 dims only once it is below 64.
    if (speed > 0 && level >= fade_hold_level) alpha = std::max((fade_out_from - level) * 4, 0);
    write_u16(rdram, o + so::alpha, static_cast<uint16_t>(std::min(alpha, int32_t{alpha_top})));
    int32_t phase = read_s16(rdram, o + so::scroll) + 1;
    // The scroll phase advances by one per update whatever the frame time, and 255 is followed by
    // 0.
    if (phase >= 256) phase -= 256;
    write_u16(rdram, o + so::scroll, static_cast<uint16_t>(phase));
    if (level > fade_end_level || level < 0) destroy(rdram, ctx, o);
}

// Turns each overlay of the given view around by setting its speed to -2. glow_fade_update then
// does the rest: at one tick per update, level 200 is at 0 after 100 updates, and the next one
// destroys the object.
RECOMP_FUNC void glow_fade_out_by_id(uint8_t* rdram, recomp_context* ctx) {
    const int16_t id = static_cast<int16_t>(ctx->r4);
    for (vaddr o = read_u32(rdram, object_list_head(so::list_group, so::object_class)); o != 0;
         o = load(rdram, o, listed_object::next)) {
        if (read_s16(rdram, o + so::view) == id) write_u8(rdram, o + so::speed, static_cast<uint8_t>(-2));
    }
}

RECOMP_FUNC void broadcast_class_list_b(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t data = U32(ctx->r4), code = U32(ctx->r5) & 0xFF;
    StackFrame frame(rdram, ctx, 0x18);
    write_u32(rdram, frame.at(0x10), read_u32(rdram, bd::broadcast_class));
    fn::object_broadcast_classes(rdram, ctx, ptr(frame.at(0x10)), 1u, ptr(data), code);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(broadcast_char_code24, 0x151D0024, 52),
    GAME_FUNC(anim_watch_update, 0x151D0128, 36),
    GAME_FUNC(owner_watch_message, 0x151D08F0, 184),
    GAME_FUNC(owner_message_at28, 0x151D1328, 64),
    GAME_FUNC(ground_trail_destroy_retire, 0x151D2258, 0),
    GAME_FUNC(ground_trail_destroy_free, 0x151D2284, 0),
    GAME_FUNC(glow_fade_out_by_id, 0x151D2718, 68),
    GAME_FUNC(glow_fade_update, 0x151D275C, 212),
    GAME_FUNC(bound_member_create, 0x151D2BA4, 0),
    GAME_FUNC(joint_follower_update, 0x151D2C40, 364),
    GAME_FUNC(bound_member_unlink_wrap, 0x151D2DAC, 0),
    GAME_FUNC(bound_member_destroy_retire, 0x151D2DCC, 0),
    GAME_FUNC(group_member_destroy_free, 0x151D2E14, 72),
    GAME_FUNC(owner_watch_message_b, 0x151D2E5C, 164),
    GAME_FUNC(bound_group_create, 0x151D2F00, 0),
    GAME_FUNC(bound_group_update, 0x151D2F90, 0),
    GAME_FUNC(bound_group_teardown, 0x151D3130, 0),
    GAME_FUNC(group_destroy_retire, 0x151D31F4, 44),
    GAME_FUNC(bound_group_destroy_free, 0x151D3220, 0),
    GAME_FUNC(bound_group_message, 0x151D324C, 0),
    GAME_FUNC(bound_member_link, 0x151D3308, 0),
    GAME_FUNC(group_member_unlink, 0x151D3354, 100),
    GAME_FUNC(group_destroy_members, 0x151D33B8, 68),
    GAME_FUNC(bound_group_owner_gone, 0x151D33FC, 0),
    GAME_FUNC(broadcast_class_list_b, 0x151D343C, 68),
    GAME_FUNC(player_effect_spawn, 0x151D469C, 248),
};
} // namespace

// A const at namespace scope has internal linkage by default; extern lets other sources refer to
// the table.
extern const FunctionTable bound_group_functions = functions;

} // namespace game

/*
 * Keeps two linked lists of after-image records, list 0 for characters and list 1 for objects, and
 * runs each record from start to release. Starting one extends the target's existing record or
 * allocates a record with a zeroed pose buffer and appends it. The list update counts time down,
 * calls the type's update handler, and raises alpha while time remains or lowers it afterwards; a
 * record whose alpha falls to 0 is unlinked, released and freed. Drawing writes a fixed render
 * state, then passes the display list through each record's draw handler.
 */
#include "game/emitters/afterimages.h"

#include "game/emitters/external_routines.h"
#include "game/frame.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/chardraw/pose.h"

namespace game {

namespace {

namespace ar = afterimage_record;
namespace ad = afterimage_data;

constexpr uint32_t char_type = 0x04;                // byte of the character record
// A list walk stops after this many records: a corrupted next link that
// closes a loop ends the walk instead of the game.
constexpr uint32_t longest_list = 4096;

// The address of the list's head word, not the first record, so callers can also write through it.
vaddr head_of(uint32_t list) { return ad::lists + 4 * list; }

// The handler of the record's type from one of the tables, 0 for a bad type.
vaddr handler(uint8_t* rdram, vaddr table, vaddr record) {
    const uint8_t type = load(rdram, record, ar::type);
    return type <= ar::dbobj ? read_u32(rdram, table + 4 * type) : 0;
}

// Starts or extends the after-image of target on list.
void start(uint8_t* rdram, recomp_context* ctx, uint32_t list, vaddr target, int16_t duration, uint8_t spacing,
           uint8_t type, uint32_t size) {
    uint32_t steps = 0;
    for (vaddr r = read_u32(rdram, head_of(list)); r != 0 && steps < longest_list;
         r = load(rdram, r, ar::next), steps++) {
        if (load(rdram, r, ar::target) != target) continue;
        // The time is only ever lengthened: with 40 left, a duration of 30 changes nothing and 60
        // sets 60. Spacing is always replaced. A record that was already fading brightens again
        // from its present alpha.
        if (load(rdram, r, ar::time) < duration) store(rdram, r, ar::time, duration);
        store(rdram, r, ar::spacing, spacing);
        return;
    }
    // The transition set-up forgets both lists, so records and buffers go
    // with the level rather than outlive their only links. A full heap stops
    // the game for a record and for an object's buffer; a character's buffer
    // is refused while the heap runs low, and then no after-image is made.
    const vaddr r = heap::alloc(rdram, ctx, {size, heap::Owner::level});
    // An object's pose is a single matrix; only characters ask their type for a count.
    uint32_t joints = 1;
    if (type == ar::character) {
        joints = U32(fn::func_1502DB20(rdram, ctx, uint32_t{read_u8(rdram, target + char_type)}));
        // The record is not linked yet, so freeing it is all the clean-up needed, here and when
        // the buffer is refused.
        if (joints == 0) {
            heap::free(rdram, ctx, r);
            return;
        }
    }
    const heap::Policy buffer_policy = type == ar::character ? heap::Policy::refuse_when_low : heap::Policy::fatal;
    // pose_bytes covers one joint over the whole history, both halves included, so the joint count
    // is the only factor.
    const vaddr buffer = heap::alloc(rdram, ctx, {ar::pose_bytes * joints, heap::Owner::level, heap::Align::mode1,
                                                  heap::Direction::lowest, buffer_policy});
    if (buffer == 0) {
        heap::free(rdram, ctx, r);
        return;
    }
    store(rdram, r, ar::type, type);
    store(rdram, r, ar::capacity, ar::poses);
    // With no valid pose the draw handlers return at once, so nothing shows before the first
    // capture.
    store(rdram, r, ar::valid, 0);
    store(rdram, r, ar::alpha, ar::start_alpha);
    store(rdram, r, ar::spacing, spacing);
    write_u8(rdram, r + 5, 0);
    store(rdram, r, ar::time, duration);
    store(rdram, r, ar::buffer, buffer);
    store(rdram, r, ar::target, target);
    // Only records made with char_size are given this word; an object's record is allocated with
    // its own size.
    if (type == ar::character) store(rdram, r, ar::draw_word, 0);
    fn::bzero(rdram, ctx, into(buffer), S32(ar::pose_bytes * joints));
    // Linked last, so a list walk never meets a record with unset fields.
    fn::afterimage_list_append(rdram, ctx, into(r), into(head_of(list)));
}

} // namespace

RECOMP_FUNC void char_afterimage_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr target = U32(ctx->r4);
    const int16_t duration = static_cast<int16_t>(U32(ctx->r5));
    // Only the low byte is kept: a spacing of 256 becomes 0, which the spacing pass takes as no
    // limit.
    const uint8_t spacing = static_cast<uint8_t>(U32(ctx->r6));
    StackFrame frame(rdram, ctx, 32);
    start(rdram, ctx, 0, target, duration, spacing, ar::character, ar::char_size);
}

RECOMP_FUNC void dbobj_afterimage_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr target = U32(ctx->r4);
    const int16_t duration = static_cast<int16_t>(U32(ctx->r5));
    const uint8_t spacing = static_cast<uint8_t>(U32(ctx->r6));
    StackFrame frame(rdram, ctx, 32);
    start(rdram, ctx, 1, target, duration, spacing, ar::dbobj, ar::dbobj_size);
}

RECOMP_FUNC void afterimage_list_append(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4), head = U32(ctx->r5);
    store(rdram, r, ar::next, 0);
    // This holds the address of a link word, starting with the head itself, so an empty list needs
    // no case of its own.
    vaddr at = head;
    for (uint32_t steps = 0; read_u32(rdram, at) != 0 && steps < longest_list; steps++) {
        at = read_u32(rdram, at) + ar::next.offset;
    }
    write_u32(rdram, at, r);
}

RECOMP_FUNC void afterimage_reset(uint8_t* rdram, recomp_context* ctx) {
    const vaddr target = U32(ctx->r4);
    uint32_t steps = 0;
    for (vaddr r = read_u32(rdram, head_of(0)); r != 0 && steps < longest_list; r = load(rdram, r, ar::next), steps++) {
        // Ending the time makes the record fade in the list update instead of vanishing: from an
        // alpha of 255, at 8 a tick, it takes 32 ticks.
        if (load(rdram, r, ar::target) == target) store(rdram, r, ar::time, 0);
    }
}

RECOMP_FUNC void char_afterimage_remove(uint8_t* rdram, recomp_context* ctx) {
    const vaddr target = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 32);
    vaddr link = head_of(0);  // the word that points at r
    uint32_t steps = 0;
    for (vaddr r = read_u32(rdram, link); r != 0 && steps < longest_list; r = read_u32(rdram, link), steps++) {
        if (load(rdram, r, ar::target) != target) {
            // The link moves on only past a record that stays. After a removal it already points
            // at the successor, so further records of the same target are found too.
            link = r + ar::next.offset;
            continue;
        }
        // The successor must be read and linked in before the record that holds it is freed.
        write_u32(rdram, link, load(rdram, r, ar::next));
        // The buffer may still be named in this frame's display lists: the
        // heap lets it go at its next ageing instead of now.
        heap::set_tag(rdram, ctx, load(rdram, r, ar::buffer), heap::Owner::one_frame);
        heap::free(rdram, ctx, r);
    }
}

RECOMP_FUNC void afterimage_list_update(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t list = U32(ctx->r4);
    if (list > 1) return;
    StackFrame frame(rdram, ctx, 32);
    const int32_t ticks = read_s32(rdram, emitters_at::frame_ticks);
    vaddr link = head_of(list);
    uint32_t steps = 0;
    for (vaddr r = read_u32(rdram, link); r != 0 && steps < longest_list; steps++) {
        // Taken before the handlers run and before the record can be freed, after which its link
        // must not be read.
        const vaddr next = load(rdram, r, ar::next);
        const int32_t time = load(rdram, r, ar::time);
        if (time != 0) store(rdram, r, ar::time, time - ticks < 0 ? 0 : time - ticks);
        // The handler is also called once the time is 0, so a fading after-image goes on being
        // updated.
        if (const vaddr update = handler(rdram, ad::update_handlers, r)) call_address(rdram, ctx, update, r);
        const int32_t alpha = load(rdram, r, ar::alpha);
        // Time is read again after the update handler, which may have changed it. Alpha rises by
        // 16 a tick and falls by 8: over 2 ticks, 240 would reach 272 and is held at 255, while 10
        // falls to 0.
        if (load(rdram, r, ar::time) != 0) {
            if (alpha != 255) store(rdram, r, ar::alpha, alpha + 16 * ticks > 255 ? 255 : alpha + 16 * ticks);
        } else if (alpha != 0) {
            const int32_t faded = alpha - 8 * ticks < 0 ? 0 : alpha - 8 * ticks;
            store(rdram, r, ar::alpha, faded);
            if (faded == 0) {
                // The record leaves the list first, then its handler lets the buffer go while the
                // record can still be read, and the record is freed last. The link stays put,
                // since it now leads to the next record.
                write_u32(rdram, link, next);
                if (const vaddr release = handler(rdram, ad::release_handlers, r)) call_address(rdram, ctx, release, r);
                heap::free(rdram, ctx, r);
                r = next;
                continue;
            }
        }
        link = r + ar::next.offset;
        r = next;
    }
}

RECOMP_FUNC void afterimage_list_draw(uint8_t* rdram, recomp_context* ctx) {
    vaddr dl = U32(ctx->r4);
    const uint32_t list = U32(ctx->r5);
    const uint32_t view = U32(ctx->r6);
    ctx->r2 = reg_of(dl);
    // An empty list adds no commands at all, not even the render state, and the caller gets its
    // own pointer back.
    if (list > 1 || read_u32(rdram, head_of(list)) == 0 || !in_ram(dl, ad::render_state_bytes)) return;
    const uint32_t state[12] = {0xDA380003, ad::draw_matrix, 0xD9FFFFFF, 0x00200004, 0xD9EEFFFF, 0,
                                0xE7000000, 0,           0xE2001E01, 0,          0xEC000000, 0x000000FF};
    for (uint32_t i = 0; i < 12; i++) write_u32(rdram, dl + 4 * i, state[i]);
    // The twelve words fill 48 bytes, and render_state_bytes has to match that for the next
    // command to follow directly.
    dl += ad::render_state_bytes;
    StackFrame frame(rdram, ctx, 32);
    uint32_t steps = 0;
    for (vaddr r = read_u32(rdram, head_of(list)); r != 0 && steps < longest_list; r = load(rdram, r, ar::next), steps++) {
        if (const vaddr draw = handler(rdram, ad::draw_handlers, r)) {
            // Each handler returns the new end of the display list, which is where the next
            // record's commands begin.
            dl = U32(call_address(rdram, ctx, draw, dl, r, view));
        }
    }
    ctx->r2 = reg_of(dl);
}

RECOMP_FUNC void afterimage_set_draw_word(uint8_t* rdram, recomp_context* ctx) {
    const vaddr target = U32(ctx->r4);
    const uint32_t word = U32(ctx->r5);
    uint32_t steps = 0;
    for (vaddr r = read_u32(rdram, head_of(0)); r != 0 && steps < longest_list; r = load(rdram, r, ar::next), steps++) {
        if (load(rdram, r, ar::target) != target) continue;
        store(rdram, r, ar::draw_word, word);
        // The first match is enough, because starting an after-image never makes a second record
        // for a target it finds on the list. char_afterimage_draw puts the word into the
        // character's item flags while it draws the ghosts.
        return;
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_afterimage_start, 0x15188810, 316),
    GAME_FUNC(dbobj_afterimage_start, 0x1518894C, 268),
    GAME_FUNC(afterimage_list_append, 0x15188A58, 68),
    GAME_FUNC(afterimage_reset, 0x15188A9C, 52),
    GAME_FUNC(char_afterimage_remove, 0x15188AD0, 164),
    GAME_FUNC(afterimage_list_update, 0x15188B74, 396),
    GAME_FUNC(afterimage_list_draw, 0x15188D00, 328),
    GAME_FUNC(afterimage_set_draw_word, 0x151898C0, 64),
};
} // namespace

extern const FunctionTable afterimage_functions = functions;

} // namespace game

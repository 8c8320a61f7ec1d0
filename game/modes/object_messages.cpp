/*
 * Delivers messages to the listed objects, by class range, class list or single class, and holds
 * two shared reactions to them. The senders all end in broadcast_to_class, which walks both groups
 * of a class and offers each object to object_message_common before the class's own handler. The
 * character senders build their data block in their own stack frame and pass its address, so the
 * block lasts only until the broadcast returns. follow_owner_notice serves objects tied to a
 * character: it destroys the object when its owner is removed and changes the stored owner when
 * two identities are swapped.
 */
#include "game/modes/object_messages.h"

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/modes/object_lists.h"
#include "game/kit.h"
#include "game/behaviours/common/scalars.h"

namespace game {

using namespace object_data;

namespace {

// The inner step of every broadcast: one class, both groups.
void broadcast_to_class(uint8_t* rdram, recomp_context* ctx, int32_t cls, vaddr data, uint32_t message) {
    for (uint32_t group = 0; group < group_count; group++) {
        // A refused index ends the whole call, so group 1 is not tried after group 0 fails.
        if (!object_list_valid(group, static_cast<uint32_t>(cls), "broadcast")) return;
        const vaddr handler = load(rdram, object_class_descriptor_of(static_cast<uint32_t>(cls)),
                                   object_class_descriptor::message);
        object_walk(rdram, ctx, group, static_cast<uint32_t>(cls), [&](vaddr object) {
            // A non-zero answer means the common step has destroyed the object, so the class
            // handler must not be called with its address.
            if (fn::object_message_common(rdram, ctx, into(object), ptr(data), message) != 0) return;
            if (handler != 0) call_address(rdram, ctx, handler, object, data, message);
        });
    }
}

// The {character, id byte} block of messages about a character.
void write_notice(uint8_t* rdram, vaddr at, vaddr character) {
    write_u32(rdram, at, character);
    // The id takes one byte of the second word. The three bytes after it are not written, so a
    // receiver can rely on +0 to +4 only.
    write_u8(rdram, at + 4, load(rdram, character, character_record::id));
}

} // namespace

// Arguments are the first class, the end class, the data address and the message, of which only
// the low byte counts.
RECOMP_FUNC void object_broadcast_range(uint8_t* rdram, recomp_context* ctx) {
    const RecordField<int32_t> first_slot{0x18}, last_slot{0x1C};
    const vaddr data = U32(ctx->r6);
    const uint32_t message = U32(ctx->r7) & 0xFF;
    StackFrame frame(rdram, ctx, 0x28);
    frame.set(rdram, first_slot, S32(ctx->r4));
    frame.set(rdram, last_slot, S32(ctx->r5));
    // The clamp works on the bounds in place and takes them by address, which is why they are put
    // in the stack frame and read back afterwards.
    fn::index_range_clamp(rdram, ctx, into(frame.at(first_slot)), into(frame.at(last_slot)),
                          object_message::first_broadcast_class, class_count);
    const int32_t last = frame.get(rdram, last_slot);
    // The end is exclusive: clamped bounds of 5 and 8 reach classes 5, 6 and 7.
    for (int32_t cls = frame.get(rdram, first_slot); cls < last; cls++) broadcast_to_class(rdram, ctx, cls, data, message);
}

RECOMP_FUNC void object_broadcast_all(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    // The start of 0 still goes through the range clamp, so the lower bound is the one set there.
    fn::object_broadcast_range(rdram, ctx, 0u, class_count, ptr(U32(ctx->r4)), U32(ctx->r5) & 0xFF);
}

RECOMP_FUNC void object_broadcast_classes(uint8_t* rdram, recomp_context* ctx) {
    const vaddr classes = U32(ctx->r4);
    const int32_t count = S32(ctx->r5);
    const vaddr data = U32(ctx->r6);
    const uint32_t message = U32(ctx->r7) & 0xFF;
    StackFrame frame(rdram, ctx, 32);
    // The list holds signed 32-bit class numbers, each read just before its broadcast. A count of
    // 0 or less sends nothing, and a class listed twice gets the message twice.
    for (int32_t i = 0; i < count; i++) {
        broadcast_to_class(rdram, ctx, read_s32(rdram, classes + 4 * static_cast<uint32_t>(i)), data, message);
    }
}

RECOMP_FUNC void object_broadcast_class(uint8_t* rdram, recomp_context* ctx) {
    const int32_t cls = S32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    // A class number past the end falls back to the last class instead of being dropped. Only the
    // upper side is adjusted here.
    broadcast_to_class(rdram, ctx, cls >= static_cast<int32_t>(class_count) ? class_count - 1 : cls, U32(ctx->r5),
                       U32(ctx->r6) & 0xFF);
}

RECOMP_FUNC void object_broadcast_character(uint8_t* rdram, recomp_context* ctx) {
    const RecordField<uint32_t> notice{0x18};
    const vaddr character = U32(ctx->r4);
    const uint32_t message = U32(ctx->r5) & 0xFF;
    StackFrame frame(rdram, ctx, 0x28);
    write_notice(rdram, frame.at(notice), character);
    fn::object_broadcast_all(rdram, ctx, ptr(frame.at(notice)), message);
}

RECOMP_FUNC void object_broadcast_about(uint8_t* rdram, recomp_context* ctx) {
    const RecordField<uint32_t> notice{0x18};
    const uint32_t cls = U32(ctx->r4);
    const vaddr character = U32(ctx->r5);
    const uint32_t message = U32(ctx->r6) & 0xFF;
    StackFrame frame(rdram, ctx, 0x28);
    write_notice(rdram, frame.at(notice), character);
    fn::object_broadcast_class(rdram, ctx, cls, ptr(frame.at(notice)), message);
}

RECOMP_FUNC void object_message_common(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const vaddr data = U32(ctx->r5);
    const uint32_t message = U32(ctx->r6) & 0xFF;
    // The answer is set to 0 first so that each early return below means "not handled, pass it to
    // the class handler".
    ctx->r2 = 0;
    if (message != object_message::scene_skipped && message != object_message::scene_ended) return;
    // A scene-end notice always carries the scene number; a sender without a
    // block ends nothing, and untagged objects belong to no scene.
    const uint8_t tag = load(rdram, object, listed_object::tag);
    if (data == 0 || tag == listed_object::untagged || tag != read_u8(rdram, data)) return;
    StackFrame frame(rdram, ctx, 24);
    fn::object_destroy(rdram, ctx, into(object));
    // Set after the destroy call because r2 is the return register and the callee may have used
    // it.
    ctx->r2 = 1;
}

RECOMP_FUNC void object_message_owner_helper(uint8_t* rdram, recomp_context* ctx) {
    const vaddr data = U32(ctx->r4);
    const uint32_t message = U32(ctx->r5) & 0xFF;
    const vaddr owner_word = U32(ctx->r6);
    const vaddr owner_id = U32(ctx->r7);
    // The fifth argument does not fit in r4 to r7 and comes from the caller's stack.
    const vaddr object = arg_word(rdram, ctx, 4);
    follow_owner_notice(rdram, ctx, object, data, message, owner_word, owner_id);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(object_broadcast_all, 0x15169040, 0),
    GAME_FUNC(object_broadcast_range, 0x15169070, 0),
    GAME_FUNC(object_broadcast_classes, 0x15169260, 0),
    GAME_FUNC(object_broadcast_class, 0x1516944C, 0),
    GAME_FUNC(object_broadcast_character, 0x151695F0, 0),
    GAME_FUNC(object_broadcast_about, 0x1516962C, 0),
    GAME_FUNC(object_message_common, 0x1516968C, 0),
    GAME_FUNC(object_message_owner_helper, 0x15169850, 0),
};
} // namespace

extern const FunctionTable object_message_functions = functions;

// owner_word and owner_id are the addresses where the object keeps its owner's record address and
// id byte. Both are rewritten on a swap, so they must stay a matching pair.
void follow_owner_notice(uint8_t* rdram, recomp_context* ctx, vaddr object, vaddr data, uint32_t message,
                         vaddr owner_word, vaddr owner_id) {
    const vaddr owner = read_u32(rdram, owner_word);
    if (message == object_message::character_removed) {
        // An owner id of 0 matches the removal of any character whose id is
        // 0: the game's rule, kept.
        if (owner == read_u32(rdram, data) || read_u8(rdram, owner_id) == read_u8(rdram, data + 4)) {
            StackFrame frame(rdram, ctx, 24);
            fn::object_destroy(rdram, ctx, into(object));
        }
    } else if (message == object_message::identities_swapped) {
        // The swap block is two character addresses followed by their two id bytes at +8 and +9.
        // An object owned by a becomes owned by b and takes the byte at +9; one owned by b takes a
        // and the byte at +8.
        const vaddr a = read_u32(rdram, data), b = read_u32(rdram, data + 4);
        if (owner == a || owner == b) {
            write_u32(rdram, owner_word, owner == a ? b : a);
            write_u8(rdram, owner_id, read_u8(rdram, data + (owner == a ? 9 : 8)));
        }
    }
}

} // namespace game

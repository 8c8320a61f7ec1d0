/*
 * Keeps game objects on doubly linked lists, one for each pair of group and class. Creation takes
 * a heap block and links it at the head of its list; ending an object runs a host hook and then
 * the class's own handler, or a default. Code that walks the lists holds a cursor per nesting
 * level, and the destroy and free paths first move those cursors off the object. Unlinking
 * directly does not, so a walk in progress could then continue from an object no longer in its
 * list.
 */
#include "game/modes/object_lists.h"

#include <array>
#include <atomic>
#include <cstdio>

#include "game/frame.h"
#include "game/kernel/fatal.h"
#include "game/kernel/heap.h"
#include "game/kit.h"
#include "game/modes/object_passes.h"

namespace game {

using namespace object_data;

namespace {

// One host callback per class; null means none. They are atomic, so one can be replaced while
// another thread reads it.
std::array<std::atomic<ObjectEndHook*>, class_count> end_hooks{};

uint32_t class_of(uint8_t* rdram, vaddr object) { return load(rdram, object, listed_object::class_no); }
uint32_t group_of(uint8_t* rdram, vaddr object) { return load(rdram, object, listed_object::group); }

// Returns 0 when the class has no handler of this sort, and the callers then use their default.
vaddr handler(uint8_t* rdram, uint32_t cls, RecordField<uint32_t> slot) {
    return load(rdram, object_class_descriptor_of(cls), slot);
}

void run_end_hook(uint8_t* rdram, recomp_context* ctx, uint32_t cls, vaddr object) {
    if (ObjectEndHook* hook = end_hooks[cls].load(std::memory_order_acquire)) hook(rdram, ctx, object);
}

#ifndef NDEBUG
bool in_list(uint8_t* rdram, vaddr head_word, vaddr object) {
    for (vaddr o = read_u32(rdram, head_word); o != 0; o = load(rdram, o, listed_object::next)) {
        if (o == object) return true;
    }
    return false;
}
#endif

} // namespace

// The parameters are unsigned, so a negative number arrives as a huge one and fails the same test;
// the message casts it back so that -1 prints as -1.
bool object_list_valid(uint32_t group, uint32_t cls, const char* what) {
    if (group < group_count && cls < class_count) return true;
    std::fprintf(stderr, "[game] object list %s: class %d group %d out of range, ignored\n", what, static_cast<int>(cls),
                 static_cast<int>(group));
    return false;
}

// Claims the next cursor and returns its index. The count byte holds the index of the deepest live
// cursor, so -1 means no walk is running. When the cursors run out it returns -1 with the count
// unchanged, so object_walk_leave belongs only to a successful call.
int32_t object_walk_enter(uint8_t* rdram, recomp_context* ctx) {
    const int32_t level = read_s8(rdram, object_cursor_count) + 1;
    if (level >= cursor_slots || level < 0) {
        std::fprintf(stderr, "[game] object list walks nested %d deep; the cursors hold %d\n", level + 1, cursor_slots);
        raise_fatal(rdram, ctx, FatalCode::EFFECTS_STACK_OVERFLOW, fn::objects_update_all.address);
        return -1;
    }
    write_u8(rdram, object_cursor_count, static_cast<uint8_t>(level));
    return level;
}

void object_walk_leave(uint8_t* rdram) {
    write_u8(rdram, object_cursor_count, static_cast<uint8_t>(read_s8(rdram, object_cursor_count) - 1));
}

// Returns the hook that was there before, so the caller can restore it. Null also comes back for a
// class out of range.
ObjectEndHook* set_object_end_hook(uint32_t cls, ObjectEndHook* hook) {
    return cls < class_count ? end_hooks[cls].exchange(hook) : nullptr;
}

// Returns the new object in r2, or 0 if the numbers are out of range or the heap gives no block.
// The mode argument serves as the heap alignment and kind as its policy.
RECOMP_FUNC void object_create(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t cls = U32(ctx->r4);
    const uint32_t group = U32(ctx->r5);
    const uint32_t size = U32(ctx->r6);
    const uint32_t mode = U32(ctx->r7);
    const uint8_t tag = static_cast<uint8_t>(arg_word(rdram, ctx, 4));
    const uint32_t kind = arg_word(rdram, ctx, 5) & 0xFF;
    ctx->r2 = 0;
    if (!object_list_valid(group, cls, "create")) return;
    StackFrame frame(rdram, ctx, 32);
    const vaddr object = heap::alloc_block(rdram, ctx,
                                           {size, heap::Owner::level, static_cast<heap::Align>(mode),
                                            heap::Direction::lowest, static_cast<heap::Policy>(kind)});
    if (object == 0) return;
    // The group must be stored before linking, because object_link reads it from the object to
    // choose the list.
    store(rdram, object, listed_object::group, group);
    fn::object_link(rdram, ctx, into(object), cls);
    store(rdram, object, listed_object::tag, tag);
    ctx->r2 = reg_of(object);
}

// Puts the object at the head, so the newest comes first. It does not take the object off a list
// it is already on; object_move_to_class does that first.
RECOMP_FUNC void object_link(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const uint32_t cls = U32(ctx->r5);
    const uint32_t group = group_of(rdram, object);
    if (!object_list_valid(group, cls, "link")) return;
    const vaddr head_word = object_list_head(group, cls);
    const vaddr head = read_u32(rdram, head_word);
    store(rdram, object, listed_object::next, head);
    if (head != 0) store(rdram, head, listed_object::prev, object);
    store(rdram, object, listed_object::class_no, cls);
    store(rdram, object, listed_object::prev, 0u);
    write_u32(rdram, head_word, object);
}

// Joins the neighbours and, for the first object, moves the head. The object's own links and class
// number stay as they were.
RECOMP_FUNC void object_unlink(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const uint32_t group = group_of(rdram, object);
    const uint32_t cls = class_of(rdram, object);
    if (!object_list_valid(group, cls, "unlink")) return;
    const vaddr head_word = object_list_head(group, cls);
#ifndef NDEBUG
    // Unlinking from a list the object is not in would join that list's
    // neighbours to the object's: a checking build refuses it.
    if (!in_list(rdram, head_word, object)) {
        std::fprintf(stderr, "[game] object %08X is not in the list of class %u group %u: not unlinked\n", object, cls,
                     group);
        return;
    }
#endif
    const vaddr prev = load(rdram, object, listed_object::prev);
    const vaddr next = load(rdram, object, listed_object::next);
    if (read_u32(rdram, head_word) == object) write_u32(rdram, head_word, next);
    if (next != 0) store(rdram, next, listed_object::prev, prev);
    if (prev != 0) store(rdram, prev, listed_object::next, next);
}

RECOMP_FUNC void object_move_to_class(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const uint32_t cls = U32(ctx->r5);
    // Checked before unlinking, so a bad class number leaves the object on its old list instead of
    // on none. The group does not change.
    if (!object_list_valid(group_of(rdram, object), cls, "move")) return;
    StackFrame frame(rdram, ctx, 24);
    fn::object_unlink(rdram, ctx, ptr(object));
    fn::object_link(rdram, ctx, into(object), cls);
}

RECOMP_FUNC void object_retire(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    fn::object_move_to_class(rdram, ctx, into(U32(ctx->r4)), retired_class);
}

RECOMP_FUNC void object_park(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    fn::object_move_to_class(rdram, ctx, into(U32(ctx->r4)), parked_class);
}

// Ends an object without necessarily freeing its memory: by default it only moves to the retired
// class. A second call on such an object stops at the class check, so the hook and handler do not
// run twice.
RECOMP_FUNC void object_destroy(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    // Comes first, while the object's next link still leads along the list being walked; retiring
    // it would replace that link.
    fn::object_cursors_skip(rdram, ctx, ptr(object));
    const uint32_t cls = class_of(rdram, object);
    if (cls <= retired_class) return;
    if (!object_list_valid(group_of(rdram, object), cls, "destroy")) return;
    StackFrame frame(rdram, ctx, 24);
    // The hook runs before the handler, while the object is still linked and its fields can be
    // read.
    run_end_hook(rdram, ctx, cls, object);
    if (const vaddr destroy = handler(rdram, cls, object_class_descriptor::destroy)) {
        call_address(rdram, ctx, destroy, object);
    } else {
        fn::object_retire(rdram, ctx, into(object));
    }
}

// Has no check for the retired class, unlike object_destroy, so retired objects can be released
// here. The default handling unlinks the object and gives its memory back.
RECOMP_FUNC void object_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    fn::object_cursors_skip(rdram, ctx, ptr(object));
    const uint32_t cls = class_of(rdram, object);
    if (!object_list_valid(group_of(rdram, object), cls, "free")) return;
    StackFrame frame(rdram, ctx, 24);
    run_end_hook(rdram, ctx, cls, object);
    if (const vaddr free = handler(rdram, cls, object_class_descriptor::free)) {
        call_address(rdram, ctx, free, object);
    } else {
        fn::object_unlink_free(rdram, ctx, into(object));
    }
}

RECOMP_FUNC void object_unlink_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    // Unlinking reads the object's group, class and links, so it must happen before the block is
    // freed.
    fn::object_unlink(rdram, ctx, ptr(object));
    heap::free(rdram, ctx, object);
}

// Moves every live cursor that stands on the object to the next one, or to 0 at the end of the
// list. Nested walks may stand on the same object, so the loop does not stop at the first match.
RECOMP_FUNC void object_cursors_skip(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const int32_t live = read_s8(rdram, object_cursor_count);
    // The count is the index of the last live cursor, hence the inclusive comparison; -1 skips the
    // loop.
    for (int32_t i = 0; i <= live && i < cursor_slots; i++) {
        const vaddr cursor = object_cursors + 4 * static_cast<uint32_t>(i);
        if (read_u32(rdram, cursor) == object) write_u32(rdram, cursor, load(rdram, object, listed_object::next));
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(object_create, 0x15167A68, 0),
    GAME_FUNC(object_park, 0x15168A2C, 0),
    GAME_FUNC(object_link, 0x15168A4C, 0),
    GAME_FUNC(object_unlink, 0x15168A9C, 0),
    GAME_FUNC(object_move_to_class, 0x15168B10, 0),
    GAME_FUNC(object_cursors_skip, 0x151696DC, 0),
    GAME_FUNC(object_destroy, 0x1516972C, 0),
    GAME_FUNC(object_free, 0x1516979C, 0),
    GAME_FUNC(object_retire, 0x15169804, 0),
    GAME_FUNC(object_unlink_free, 0x15169824, 0),
};
} // namespace

extern const FunctionTable object_list_functions = functions;

} // namespace game

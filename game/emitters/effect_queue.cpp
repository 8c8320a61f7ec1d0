/*
 * Keeps bounded queues of effects in game memory as doubly linked lists, oldest effect out first.
 * A push links a new node at the newest end, restarts the hold timer and removes the oldest node
 * if the count passes the limit. An update runs the timer down and removes the oldest node once
 * the timer is below zero. Removal hands the effect to a release routine picked by its kind, then
 * destroys the node. The queue's count is kept by the callers of the removal, not by the removal
 * itself.
 */
#include "game/emitters/effect_queue.h"

#include "game/frame.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

namespace eq = effect_queue;

inline constexpr vaddr frame_ticks = 0x800BE9E4;

// Kind 0 marks an effect that needs no release, and a kind whose table entry is zero is skipped
// too.
void release(uint8_t* rdram, recomp_context* ctx, uint8_t kind, vaddr effect) {
    if (kind == 0) return;
    const vaddr routine = read_u32(rdram, eq::release_table + 4 * kind);
    if (routine != 0) call_address(rdram, ctx, routine, effect);
}

vaddr create(uint8_t* rdram, recomp_context* ctx, uint32_t cls, uint32_t size) {
    return U32(fn::object_create(rdram, ctx, cls, 0u, size, 1u, 0xFFu, 1u));
}

// Only relinks and destroys: push lowers the count before calling and update lowers it afterwards,
// so a new caller must do the same.
void remove_oldest(uint8_t* rdram, recomp_context* ctx, vaddr q) {
    const vaddr node = read_u32(rdram, q + eq::oldest);
    if (node == 0) return;
    const vaddr next = read_u32(rdram, node + eq::newer);
    write_u32(rdram, q + eq::oldest, next);
    // The neighbour's link, or the newest end when the list runs empty, is cleared so nothing
    // still points at the destroyed node.
    if (next != 0) write_u32(rdram, next + eq::older, 0);
    else write_u32(rdram, q + eq::newest, 0);
    // Kind and effect are stored in the node, so they are read and used before it is destroyed.
    release(rdram, ctx, read_u8(rdram, node + eq::kind), read_u32(rdram, node + eq::effect));
    fn::object_destroy(rdram, ctx, into(node));
}

} // namespace

RECOMP_FUNC void class29_create(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t limit = U32(ctx->r4), hold = U32(ctx->r5), flags = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 24);
    const vaddr q = create(rdram, ctx, eq::queue_class, eq::queue_size);
    ctx->r2 = reg_of(q);
    if (q == 0) return;
    write_u32(rdram, q + eq::count, 0);
    write_u16(rdram, q + eq::hold_time, static_cast<uint16_t>(hold));
    write_u16(rdram, q + eq::hold_timer, static_cast<uint16_t>(hold));
    write_u32(rdram, q + eq::newest, 0);
    write_u32(rdram, q + eq::oldest, 0);
    write_u32(rdram, q + eq::limit, limit);
    write_u8(rdram, q + eq::flags, static_cast<uint8_t>(flags));
    ctx->r2 = reg_of(q);
}

RECOMP_FUNC void effect_queue_node_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr effect = U32(ctx->r4);
    const uint8_t kind = static_cast<uint8_t>(U32(ctx->r5));
    StackFrame frame(rdram, ctx, 24);
    const vaddr n = create(rdram, ctx, eq::node_class, eq::node_size);
    ctx->r2 = reg_of(n);
    if (n == 0) return;
    write_u32(rdram, n + eq::effect, effect);
    write_u32(rdram, n + eq::older, 0);
    write_u32(rdram, n + eq::newer, 0);
    write_u8(rdram, n + eq::kind, kind);
    ctx->r2 = reg_of(n);
}

RECOMP_FUNC void effect_queue_push(uint8_t* rdram, recomp_context* ctx) {
    const vaddr q = U32(ctx->r4), effect = U32(ctx->r5);
    const uint8_t kind = static_cast<uint8_t>(U32(ctx->r6));
    StackFrame frame(rdram, ctx, 24);
    // With no queue or no node the effect is released at once and the result is 0, so the caller
    // hands the effect over either way.
    const vaddr node = q == 0 ? 0 : U32(fn::effect_queue_node_create(rdram, ctx, effect, uint32_t{kind}));
    if (node == 0) {
        release(rdram, ctx, kind, effect);
        ctx->r2 = 0;
        return;
    }
    const vaddr previous = read_u32(rdram, q + eq::newest);
    write_u32(rdram, node + eq::older, previous);
    if (previous != 0) write_u32(rdram, previous + eq::newer, node);
    else write_u32(rdram, q + eq::oldest, node);
    write_u32(rdram, node + eq::newer, 0);
    write_u32(rdram, q + eq::newest, node);
    const int32_t count = read_s32(rdram, q + eq::count) + 1;
    write_u32(rdram, q + eq::count, U32(count));
    write_u16(rdram, q + eq::hold_timer, read_u16(rdram, q + eq::hold_time));
    // With limit 4 and four nodes queued, the count goes to 5, is set back to 4 and the oldest
    // node leaves. With limit 0 the node just pushed is itself removed, yet the result is still 1.
    if (count > read_s32(rdram, q + eq::limit)) {
        write_u32(rdram, q + eq::count, U32(count - 1));
        remove_oldest(rdram, ctx, q);
    }
    ctx->r2 = 1;
}

RECOMP_FUNC void effect_queue_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr q = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    if (read_s32(rdram, q + eq::count) == 0) return;
    const int16_t timer = read_s16(rdram, q + eq::hold_timer);
    // Zero still holds. A timer of 1 less 2 ticks is stored as -1, and the next update removes a
    // node. Without the flag a timer at or above zero stays put, and nodes leave only through
    // push.
    if (timer >= 0) {
        if (read_u8(rdram, q + eq::flags) & eq::timer_runs)
            write_u16(rdram, q + eq::hold_timer, static_cast<uint16_t>(timer - read_s32(rdram, frame_ticks)));
        return;
    }
    // The timer is not restarted here, so one node leaves on each further update until a push sets
    // it again.
    remove_oldest(rdram, ctx, q);
    write_u32(rdram, q + eq::count, U32(read_s32(rdram, q + eq::count) - 1));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(class29_create, 0x1518AADC, 132),
    GAME_FUNC(effect_queue_node_create, 0x1518AB60, 112),
    GAME_FUNC(effect_queue_push, 0x1518ABD0, 336),
    GAME_FUNC(effect_queue_update, 0x1518AA10, 204),
};
} // namespace

extern const FunctionTable effect_queue_functions = functions;

} // namespace game

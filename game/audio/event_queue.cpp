/*
 * Keeps timed events in console memory as two linked lists of fixed items, one free and one
 * pending, where a pending item stores only its delay after the item before it. Posting copies an
 * event into a free item and splits a delay to place it; taking the next event returns that delay
 * and frees the item. Early removal hands the delay on, so later events keep their times. The
 * player controls at the end build an event on the console stack and post it to the player's
 * queue. A queue has to be initialised before any of this.
 */
#include "game/audio/event_queue.h"

#include <optional>

#include "game/audio/links.h"
#include "game/frame.h"
#include "game/kernel/interrupt_mask.h"
#include "game/kernel/standard_library.h"

namespace game {

using namespace audio;

namespace {

// Not a time: a post with this delay goes behind all pending items with a delay of 0, so it falls
// due together with the last of them.
constexpr int32_t at_the_end = 0x7FFFFFFF;
constexpr uint32_t mask_flag = 2;
// Lets a post take the last free item, which is refused to posts without it.
constexpr uint32_t reserve_flag = 1;

vaddr free_head(vaddr queue) { return queue + event_queue::free_list; }
vaddr pending_head(vaddr queue) { return queue + event_queue::pending; }

int32_t delta_of(uint8_t* rdram, vaddr item) { return load(rdram, item, event_item::delta); }
void set_delta(uint8_t* rdram, vaddr item, int32_t delta) { store(rdram, item, event_item::delta, delta); }

// Delays add and subtract as the console's 32-bit registers do.
int32_t plus(int32_t a, int32_t b) { return low32(int64_t{a} + b); }

// Takes a pending item out and gives its delay to the item after it.
void remove_pending(uint8_t* rdram, vaddr queue, vaddr item) {
    const vaddr next = load(rdram, item, event_item::next);
    // With delays 10, 5, 7, removing the 5 turns the 7 into 12, so the last event is still due at
    // 22.
    if (next != 0) set_delta(rdram, next, plus(delta_of(rdram, next), delta_of(rdram, item)));
    unlink(rdram, item);
    link_after(rdram, item, free_head(queue));
}

} // namespace

RECOMP_FUNC void event_queue_init(uint8_t* rdram, recomp_context* ctx) {
    const vaddr queue = U32(ctx->r4);
    const vaddr items = U32(ctx->r5);
    const int32_t count = S32(ctx->r6);
    // Zeroed link words make both lists empty before the items are linked in.
    for (uint32_t word = 0; word < event_queue::size; word += 4) write_u32(rdram, queue + word, 0);
    for (int32_t i = 0; i < count; i++) link_after(rdram, items + event_item::size * i, free_head(queue));
}

RECOMP_FUNC void event_post(uint8_t* rdram, recomp_context* ctx) {
    const vaddr queue = U32(ctx->r4);
    const vaddr event = U32(ctx->r5);
    const int32_t delay = S32(ctx->r6);
    const uint32_t flags = U32(ctx->r7);
    std::optional<MaskedSection> masked;
    // The optional holds the section until the function ends, early returns included.
    if (flags & mask_flag) masked.emplace(rdram, ctx);

    const vaddr item = load(rdram, free_head(queue), link::next);
    if (item == 0) return;
    // A next link of 0 marks the last free item. With one item left, flags 2 drops the event,
    // while flags 1 or 3 takes the item.
    if (load(rdram, item, link::next) == 0 && !(flags & reserve_flag)) return;
    unlink(rdram, item);
    fn::bcopy(rdram, ctx, ptr(event), into(item + event_item::event), audio_event::size);

    // Past every item due no later than the new one; the item it lands
    // before keeps only the difference.
    vaddr at = pending_head(queue);
    int32_t left = delay == at_the_end ? 0 : delay;
    // Posting 12 into delays 10, 5 leaves 2 after the first item; 2 is less than 5, so the list
    // becomes 10, 2, 3. Posting 15 leaves 5, which is not less than 5, so events due at the same
    // time stay in posting order.
    for (vaddr next = load(rdram, at, link::next); next != 0; next = load(rdram, at, link::next)) {
        if (delay != at_the_end && left < delta_of(rdram, next)) {
            set_delta(rdram, next, low32(int64_t{delta_of(rdram, next)} - left));
            break;
        }
        if (delay != at_the_end) left = low32(int64_t{left} - delta_of(rdram, next));
        at = next;
    }
    set_delta(rdram, item, left);
    link_after(rdram, item, at);
}

RECOMP_FUNC void event_next(uint8_t* rdram, recomp_context* ctx) {
    const vaddr queue = U32(ctx->r4);
    const vaddr event = U32(ctx->r5);
    const vaddr item = load(rdram, pending_head(queue), link::next);
    // A delay of 0 is also a valid result, so callers tell an empty queue by the event type.
    if (item == 0) {
        store(rdram, event, audio_event::type, audio_event::none);
        ctx->r2 = 0;
        return;
    }
    const int32_t delta = delta_of(rdram, item);
    // The next item's delay stays as it is, because the caller receives this one and later delays
    // count from this event.
    unlink(rdram, item);
    fn::bcopy(rdram, ctx, ptr(item + event_item::event), into(event), audio_event::size);
    link_after(rdram, item, free_head(queue));
    ctx->r2 = delta;
}

RECOMP_FUNC void event_queue_flush_type(uint8_t* rdram, recomp_context* ctx) {
    const vaddr queue = U32(ctx->r4);
    const uint16_t type = static_cast<uint16_t>(ctx->r5);
    MaskedSection masked(rdram, ctx);
    int32_t result = 0;
    int32_t elapsed = 0;
    vaddr next;
    for (vaddr item = load(rdram, pending_head(queue), link::next); item != 0; item = next) {
        // Read before the removal, which relinks the item into the free list and would lead the
        // walk there.
        next = load(rdram, item, event_item::next);
        elapsed = plus(elapsed, delta_of(rdram, item));
        if (load(rdram, item + event_item::event, audio_event::type) == type) {
            // Keeps the time of the first match that is not due at 0. With delays 4, 6, 3 and the
            // last two matching, the result is 10. The sum must not be used after that: the
            // removed 6 is added to the 3 and would be counted twice.
            if (result == 0) result = elapsed;
            remove_pending(rdram, queue, item);
        }
    }
    masked.restore();
    ctx->r2 = result;
}

RECOMP_FUNC void event_cancel_for(uint8_t* rdram, recomp_context* ctx) {
    constexpr uint16_t tremolo_step = 23, vibrato_step = 24;
    constexpr uint32_t pending_bits = 0x3B;
    const vaddr player = U32(ctx->r4);
    const vaddr object = U32(ctx->r5);
    const vaddr queue = player + sequence_player::queue;
    vaddr next;
    for (vaddr item = load(rdram, pending_head(queue), link::next); item != 0; item = next) {
        next = load(rdram, item, event_item::next);
        const vaddr event = item + event_item::event;
        const uint16_t type = load(rdram, event, audio_event::type);
        if ((type != tremolo_step && type != vibrato_step) || load(rdram, event, audio_event::word4) != object) {
            continue;
        }
        // The stop routine gets the event's third word while the item is still pending, before its
        // removal frees it for reuse.
        call_address(rdram, ctx, load(rdram, player, sequence_player::osc_stop), load(rdram, event, audio_event::word8));
        remove_pending(rdram, queue, item);
        // Type 23 clears bit 0 and type 24 clears bit 1; the other bits are kept.
        const uint8_t bits = read_u8(rdram, object + pending_bits) & (type == tremolo_step ? 0xFE : 0xFD);
        write_u8(rdram, object + pending_bits, bits);
        // An empty byte ends the walk early; any other bit still set keeps it going to the end of
        // the list.
        if (bits == 0) break;
    }
}

namespace {

// An event the control posts build on the console stack and post to a
// player's queue with flags 2.
class StackEvent {
public:
    StackEvent(uint8_t* rdram, recomp_context* ctx, uint16_t type) : rdram_(rdram), ctx_(ctx), frame_(rdram, ctx, 0x28) {
        // Fields that a control does not fill are posted as 0.
        for (uint32_t word = 0; word < audio_event::size; word += 4) write_u32(rdram, at() + word, 0);
        store(rdram, at(), audio_event::type, type);
    }
    vaddr at() const { return frame_.at(0x18); }
    void post(vaddr player, int32_t delay) {
        // The post copies the event into an item, so the stack frame may go afterwards. Without
        // the reserve flag, the event is dropped when only one free item remains.
        fn::event_post(rdram_, ctx_, into(player + sequence_player::queue), ptr(at()), delay, mask_flag);
    }

private:
    uint8_t* rdram_;
    recomp_context* ctx_;
    StackFrame frame_;
};

constexpr uint16_t midi_message = 2, player_volume = 10, player_pause = 16, player_stop = 18;

} // namespace

RECOMP_FUNC void seq_player_stop(uint8_t* rdram, recomp_context* ctx) {
    // Delay 0 places the event behind others already due at 0 and ahead of all later ones.
    StackEvent(rdram, ctx, player_stop).post(U32(ctx->r4), 0);
}

// The event record on the stack is made before the words are read.
// contract: 2 words -> none
RECOMP_FUNC void seq_player_set_volume(uint8_t* rdram, recomp_context* ctx) {
    StackEvent event(rdram, ctx, player_volume);
    write_u16(rdram, event.at() + audio_event::word4, static_cast<uint16_t>(ctx->r5));
    event.post(U32(ctx->r4), 0);
}

RECOMP_FUNC void seq_player_pause(uint8_t* rdram, recomp_context* ctx) {
    StackEvent(rdram, ctx, player_pause).post(U32(ctx->r4), 0);
}

RECOMP_FUNC void seq_player_midi_send(uint8_t* rdram, recomp_context* ctx) {
    // The fifth argument lies on the console stack, so it is read before the event opens its own
    // frame there.
    const uint32_t data2 = arg_word(rdram, ctx, 4);
    StackEvent event(rdram, ctx, midi_message);
    store(rdram, event.at(), audio_event::status, ctx->r6);
    store(rdram, event.at(), audio_event::data1, ctx->r7);
    store(rdram, event.at(), audio_event::data2, data2);
    event.post(U32(ctx->r4), S32(ctx->r5));
}

} // namespace game

// Console message queues: fixed rings of 32-bit messages in console memory,
// with two waiter lists. Only the running console thread touches them.
#include "osemu/messages.h"

#include <stdexcept>

#include "osemu/thread_report.h"
#include "osemu/threads.h"
#include "thread_context.h"

namespace osemu {

namespace {

namespace queue_field {
// Byte offsets from the queue's console address. The two waiter fields are list heads in place, so
// mq plus the offset is itself the list address handed to the thread queue functions.
constexpr int32_t recv_waiters = 0x00;
constexpr int32_t send_waiters = 0x04;
constexpr int32_t valid_count = 0x08;
constexpr int32_t first = 0x0C;
constexpr int32_t msg_count = 0x10;
constexpr int32_t msg = 0x14;
} // namespace queue_field

// A view that caches nothing: each accessor goes back to console memory, so a loop testing empty()
// or full() sees what other console threads changed while this one was parked.
struct Queue {
    uint8_t* rdram;
    int32_t mq;

    int32_t& word(int32_t offset) const { return *(int32_t*)console_word(rdram, mq + offset); }
    int32_t& valid_count() const { return word(queue_field::valid_count); }
    int32_t& first() const { return word(queue_field::first); }
    int32_t msg_count() const { return word(queue_field::msg_count); }
    int32_t& slot(int32_t index) const { return *(int32_t*)console_word(rdram, word(queue_field::msg) + 4 * index); }

    // A queue without slots holds nothing and takes nothing, so no slot
    // index is ever taken modulo zero.
    bool empty() const { return valid_count() == 0 || msg_count() <= 0; }
    bool full() const { return valid_count() >= msg_count() || msg_count() <= 0; }
};

// Parks the calling console thread in a waiter list until a handover wakes it.
void wait_in(uint8_t* rdram, int32_t waiters, uint32_t kind, uint32_t a, uint32_t b, uint32_t c) {
    const int32_t self = get_thread_self();
    if (self == 0) {
        throw std::runtime_error("Only a console thread can wait on a message queue");
    }
    // The thread must be in the list before it gives up its turn, or no later send or receive
    // could find it to wake it.
    thread_queue_insert(rdram, waiters, self);
    set_thread_wait_details(kind, a, b, c);
    run_next_thread_and_wait(rdram);
}

void wake_first(uint8_t* rdram, int32_t waiters) {
    if (!thread_queue_empty(rdram, waiters)) {
        schedule_running_thread(rdram, thread_queue_pop(rdram, waiters));
    }
}

} // namespace

// Stores only the address of the slots, which must have room for count 32-bit words for as long as
// the queue is used. Both waiter lists are reset, so a thread still parked in them would be
// forgotten.
void message_queue_create(uint8_t* rdram, int32_t mq, int32_t msg, int32_t count) {
    const Queue queue{rdram, mq};
    queue.word(queue_field::recv_waiters) = 0;
    queue.word(queue_field::send_waiters) = 0;
    queue.valid_count() = 0;
    queue.first() = 0;
    queue.word(queue_field::msg_count) = count;
    queue.word(queue_field::msg) = msg;
}

bool recv_message(uint8_t* rdram, int32_t mq, int32_t out, bool block) {
    const Queue queue{rdram, mq};
    // A loop, because another thread may take the message between the wake-up and this thread's
    // turn.
    while (queue.empty()) {
        if (!block) {
            return false;
        }
        wait_in(rdram, mq + queue_field::recv_waiters, wait_receive, (uint32_t)mq, (uint32_t)out, 1);
    }
    // With an out address of 0 the message is still taken, but its value is discarded.
    if (out != 0) {
        *(int32_t*)console_word(rdram, out) = queue.slot(queue.first());
    }
    queue.valid_count() -= 1;
    // The ring wraps here: with 4 slots, first goes from 3 back to 0.
    queue.first() = (queue.first() + 1) % queue.msg_count();
    wake_first(rdram, mq + queue_field::send_waiters);
    return true;
}

bool send_message(uint8_t* rdram, int32_t mq, uint32_t message, bool jam, bool block) {
    const Queue queue{rdram, mq};
    while (queue.full()) {
        if (!block) {
            return false;
        }
        wait_in(rdram, mq + queue_field::send_waiters, wait_send, (uint32_t)mq, message, 0);
    }
    const int32_t count = queue.msg_count();
    int32_t slot;
    if (jam) {
        // Steps back one slot so that the jammed message is received next. Adding count before the
        // modulo keeps the index from going negative: with 4 slots, first 0 becomes (0 + 4 - 1) %
        // 4 = 3.
        queue.first() = (queue.first() + count - 1) % count;
        slot = queue.first();
    } else {
        // The slot after the newest message: with 4 slots, first 3 and 2 messages held, (3 + 2) %
        // 4 = 1.
        slot = (queue.first() + queue.valid_count()) % count;
    }
    queue.slot(slot) = (int32_t)message;
    queue.valid_count() += 1;
    wake_first(rdram, mq + queue_field::recv_waiters);
    return true;
}

namespace {

// A host thread gets 0 as soon as its message is posted, whatever its flags, so 0 does not tell it
// that the message reached the queue.
int32_t send_or_post(uint8_t* rdram, int32_t mq, uint32_t message, int32_t flags, bool jam) {
    if (!is_game_thread()) {
        post_external_message(mq, message, jam, false);
        return 0;
    }
    // Messages posted earlier by host threads go in first and may fill the queue before this one
    // is stored.
    deliver_external_messages(rdram);
    const bool stored = send_message(rdram, mq, message, jam, flags == 1);
    check_running_queue(rdram);
    return stored ? 0 : -1;
}

} // namespace

int32_t message_send(uint8_t* rdram, int32_t mq, uint32_t message, int32_t flags) {
    return send_or_post(rdram, mq, message, flags, false);
}

int32_t message_jam(uint8_t* rdram, int32_t mq, uint32_t message, int32_t flags) {
    return send_or_post(rdram, mq, message, flags, true);
}

int32_t message_receive(uint8_t* rdram, int32_t mq, int32_t out, int32_t flags) {
    deliver_external_messages(rdram);
    // The report follows delivery, so host messages already waiting are in the queue by then.
    report_receive_wait(rdram, mq, out, flags);
    const bool taken = recv_message(rdram, mq, out, flags == 1);
    check_running_queue(rdram);
    return taken ? 0 : -1;
}

} // namespace osemu

// Thread queues: priority-ordered chains of console thread records. The run
// queue's head word is the runtime's own; every other head word is in console
// memory (the waiter lists of message queues). Only the running console
// thread touches them, so they take no lock.
#include "osemu/threads.h"
#include "thread_context.h"

namespace osemu {

namespace {

uint32_t running_queue = 0;

uint32_t* head_word(uint8_t* rdram, int32_t queue) {
    return queue == running_queue_id ? &running_queue : console_word(rdram, queue);
}

int32_t field(uint8_t* rdram, int32_t thread, int32_t offset) {
    return (int32_t)*console_word(rdram, thread + offset);
}

} // namespace

uint32_t thread_queue_head(uint8_t* rdram, int32_t queue) {
    return *head_word(rdram, queue);
}

bool thread_queue_empty(uint8_t* rdram, int32_t queue) {
    return thread_queue_head(rdram, queue) == 0;
}

int32_t thread_queue_peek(uint8_t* rdram, int32_t queue) {
    return (int32_t)thread_queue_head(rdram, queue);
}

void thread_queue_insert(uint8_t* rdram, int32_t queue, int32_t thread) {
    const int32_t priority = field(rdram, thread, record::priority);
    uint32_t* link = head_word(rdram, queue);
    // Ahead of every thread of the same priority: the newest of equals runs first.
    while (*link != 0 && field(rdram, (int32_t)*link, record::priority) > priority) {
        link = console_word(rdram, (int32_t)*link + record::next);
    }
    *console_word(rdram, thread + record::next) = *link;
    *console_word(rdram, thread + record::queue) = (uint32_t)queue;
    *link = (uint32_t)thread;
}

int32_t thread_queue_pop(uint8_t* rdram, int32_t queue) {
    uint32_t* head = head_word(rdram, queue);
    const int32_t thread = (int32_t)*head;
    *head = *console_word(rdram, thread + record::next);
    *console_word(rdram, thread + record::queue) = 0;
    return thread;
}

bool thread_queue_remove(uint8_t* rdram, int32_t queue, int32_t thread) {
    if (queue == 0) {
        return false;
    }
    for (uint32_t* link = head_word(rdram, queue); *link != 0;
         link = console_word(rdram, (int32_t)*link + record::next)) {
        if ((int32_t)*link == thread) {
            *link = *console_word(rdram, thread + record::next);
            return true;
        }
    }
    return false;
}

} // namespace osemu

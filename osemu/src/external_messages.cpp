// External messages: the only way a host thread that runs no console thread
// reaches the game. Any thread posts lock-free; the running console thread
// delivers at its next message operation or while the idle loop waits.
#include <atomic>
#include <concurrentqueue/blockingconcurrentqueue.h>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "osemu/lockstep.h"
#include "osemu/messages.h"
#include "osemu/threads.h"

namespace osemu {

namespace {

// Posted by message_send or message_jam from a host thread; never retried.
constexpr uint32_t posted_kind = message_kind_count;
// Wakes an idle loop that waits for messages and delivers nothing.
constexpr uint32_t wake_kind = message_kind_count + 1;

struct QueuedMessage {
    int32_t queue;
    uint32_t message;
    bool jam;
    bool retry;
    uint32_t kind;
};

// Never destroyed: host threads may still post while the program exits.
auto& external_messages = *new moodycamel::BlockingConcurrentQueue<QueuedMessage>();
std::atomic<uint32_t> retry_mask{0};
std::atomic<bool> drop_reported[message_kind_count + 1];

// What the game missed, in a player's words.
const char* const kind_names[message_kind_count + 1] = {
    "a timer signal", "a signal of its graphics and sound processor", "a controller signal", "a sound signal",
    "a screen refresh", "a cartridge read signal", "a drawing signal", "a message from the program"};

// Counted before it is queued: from the moment a console thread could take
// it, the lockstep driver sees it on its way.
void post(const QueuedMessage& message) {
    lockstep_message_posted();
    external_messages.enqueue(message);
}

// Delivers one record; false when its queue is full and it is to be retried.
// A dropped message stays dropped, as on the console, but the first drop of
// each kind is reported.
bool deliver(uint8_t* rdram, const QueuedMessage& message) {
    if (message.kind == wake_kind || send_message(rdram, message.queue, message.message, message.jam, false)) {
        return true;
    }
    if (message.retry) {
        return false;
    }
    if (!drop_reported[message.kind].exchange(true)) {
        // The queue's console address is for a maintainer, under the probe.
        char queue[32] = "";
        if (std::getenv("FENNIK_PROBE") != nullptr) {
            std::snprintf(queue, sizeof queue, " [queue 0x%08X]", (uint32_t)message.queue);
        }
        std::fprintf(stderr, "[WARN] The game fell behind and missed %s (later ones are not reported)%s\n",
                     kind_names[message.kind], queue);
    }
    return true;
}

} // namespace

void enqueue_external_message(int32_t mq, uint32_t message, bool jam, MessageKind kind) {
    const uint32_t bit = static_cast<uint32_t>(kind);
    post({mq, message, jam, ((retry_mask.load(std::memory_order_relaxed) >> bit) & 1) != 0, bit});
}

void post_external_message(int32_t mq, uint32_t message, bool jam, bool retry) {
    post({mq, message, jam, retry, posted_kind});
}

void deliver_external_messages(uint8_t* rdram) {
    QueuedMessage message;
    if (!external_messages.try_dequeue(message)) {
        return;
    }
    // Set aside in the order taken and posted back after the pass, so a full
    // queue is not retried within the same pass.
    std::vector<QueuedMessage> retries;
    do {
        lockstep_message_taken();
        if (!deliver(rdram, message)) {
            retries.push_back(message);
        }
    } while (external_messages.try_dequeue(message));
    for (const QueuedMessage& retry : retries) {
        post(retry);
    }
}

void wait_for_external_message(uint8_t* rdram, uint32_t timeout_ms) {
    QueuedMessage message;
    if (!external_messages.wait_dequeue_timed(message, (int64_t)timeout_ms * 1000)) {
        return;
    }
    lockstep_message_taken();
    if (!deliver(rdram, message)) {
        post(message);
    }
}

void wait_for_external_message_blocking(uint8_t* rdram) {
    QueuedMessage message;
    external_messages.wait_dequeue(message);
    // The idle loop is busy again before the message stops being on its way.
    lockstep_idle_end();
    lockstep_message_taken();
    if (!deliver(rdram, message)) {
        post(message);
    }
}

void yield_to_messages(uint8_t* rdram) {
    wait_for_external_message(rdram, 1);
    check_running_queue(rdram);
}

void wake_idle_loop() {
    post({0, 0, false, false, wake_kind});
}

void drain_external_messages() {
    QueuedMessage message;
    while (external_messages.try_dequeue(message)) {
        lockstep_message_taken();
    }
}

int64_t pending_external_messages() {
    return (int64_t)external_messages.size_approx();
}

void set_external_message_retry_mask(const bool (&flags)[message_kind_count]) {
    uint32_t mask = 0;
    for (uint32_t kind = 0; kind < message_kind_count; kind++) {
        if (flags[kind]) {
            mask |= 1u << kind;
        }
    }
    retry_mask.store(mask);
}

} // namespace osemu

#pragma once
// Console message queues, and the one way host threads reach them: external
// messages, posted lock-free from any thread and delivered by the running
// console thread at its next message operation or while the idle loop waits.
#include <cstdint>

namespace osemu {

// The senders of external messages; the value is the bit of the retry mask.
enum class MessageKind : uint32_t { timer = 0, sp = 1, si = 2, ai = 3, vi = 4, pi = 5, dp = 6 };
constexpr uint32_t message_kind_count = 7;

// Console-library operations. `flags` 1 blocks; results are 0 or -1.
void message_queue_create(uint8_t* rdram, int32_t mq, int32_t msg, int32_t count);
int32_t message_send(uint8_t* rdram, int32_t mq, uint32_t message, int32_t flags);
int32_t message_jam(uint8_t* rdram, int32_t mq, uint32_t message, int32_t flags);
int32_t message_receive(uint8_t* rdram, int32_t mq, int32_t out, int32_t flags);

// The operations under them; neither switches threads when it succeeds.
bool send_message(uint8_t* rdram, int32_t mq, uint32_t message, bool jam, bool block);
bool recv_message(uint8_t* rdram, int32_t mq, int32_t out, bool block);

// Posting, from any thread; never blocks.
void enqueue_external_message(int32_t mq, uint32_t message, bool jam, MessageKind kind);
void post_external_message(int32_t mq, uint32_t message, bool jam, bool retry);
// Delivering, on a game thread.
void deliver_external_messages(uint8_t* rdram);
void wait_for_external_message(uint8_t* rdram, uint32_t timeout_ms);
void wait_for_external_message_blocking(uint8_t* rdram);
void yield_to_messages(uint8_t* rdram);
// Wakes one wait for a message without delivering anything.
void wake_idle_loop();
void drain_external_messages();
int64_t pending_external_messages();
// flags[k]: retry messages of kind k that find their queue full.
void set_external_message_retry_mask(const bool (&flags)[message_kind_count]);

} // namespace osemu

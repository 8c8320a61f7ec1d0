#pragma once
// The host side of one console thread, and how its console record names it.
#include <atomic>
// The semaphore header relies on the queue header for its macros.
#include <concurrentqueue/blockingconcurrentqueue.h>
#include <cstdint>
#include <thread>

#include "recomp.h"

namespace osemu {

struct UltraThreadContext {
    std::thread host_thread;
    // One count for every time the console thread may run or resume.
    moodycamel::LightweightSemaphore running{0, 10000};
    // Set while the host thread waits in `running` past its first look, so
    // may be asleep there. Read by whoever resumes it.
    std::atomic<bool> may_sleep{false};
    // Who resumed the thread last (null: a host thread that runs no console
    // thread). Written by the resumer before it signals `running`.
    std::atomic<UltraThreadContext*> resumed_by{nullptr};
    // Whether the thread this one resumed before its last wait was the one
    // that resumed it again: only then is spinning through that thread's
    // wake-up worth a core. The thread's own.
    bool resumer_answers = true;
    // Signalled once, when the host thread is ready to be started.
    moodycamel::LightweightSemaphore initialized{0, 10000};
    int32_t guest_thread = 0;
    std::atomic<::recomp_context*> recomp_context{nullptr};

    // The last recorded wait. Written only by the thread's own host thread,
    // read by the report from any thread.
    std::atomic<uint64_t> wait_hash{0};
    std::atomic<uint32_t> wait_frames{0};
    std::atomic<uint32_t> wait_kind{0};
    std::atomic<uint32_t> wait_details[3]{};
    // Set while the thread's own host thread records a wait it entered.
    std::atomic<bool> wait_recording{false};
    // Announced for the next record; the thread's own.
    uint32_t pending_kind = 0;
    uint32_t pending_details[3]{};

    // What the console record holds in place of a host pointer: a slot of the
    // handle table and that slot's generation. Never 0.
    uint64_t handle = 0;
};

// The handle table. Console records are game-writable, so the record holds a
// handle, and every use checks it against the table before trusting it.
uint64_t open_thread_handle(UltraThreadContext* context);
void close_thread_handle(uint64_t handle);
UltraThreadContext* resolve_thread_handle(uint64_t handle);
size_t open_thread_handles();

// Console thread record fields.
namespace record {
constexpr int32_t next = 0x00;
constexpr int32_t priority = 0x04;
constexpr int32_t queue = 0x08;
constexpr int32_t state = 0x10;
constexpr int32_t id = 0x14;
constexpr int32_t context_low = 0x20;
constexpr int32_t context_high = 0x24;
constexpr int32_t sp = 0x28;
} // namespace record

inline gpr console_reg(int32_t address) { return (gpr)(int64_t)address; }

inline uint32_t* console_word(uint8_t* rdram, int32_t address) {
    return (uint32_t*)(rdram + RECOMP_ADDR(console_reg(address)));
}

// The context handle words are also read by the thread report from other host
// threads, so they are accessed atomically.
inline uint64_t read_context_handle(uint8_t* rdram, int32_t thread) {
    uint64_t low = __atomic_load_n(console_word(rdram, thread + record::context_low), __ATOMIC_ACQUIRE);
    uint64_t high = __atomic_load_n(console_word(rdram, thread + record::context_high), __ATOMIC_ACQUIRE);
    return low | (high << 32);
}

inline void write_context_handle(uint8_t* rdram, int32_t thread, uint64_t handle) {
    __atomic_store_n(console_word(rdram, thread + record::context_low), (uint32_t)handle, __ATOMIC_RELEASE);
    __atomic_store_n(console_word(rdram, thread + record::context_high), (uint32_t)(handle >> 32), __ATOMIC_RELEASE);
}

// The live context a record names, or null.
inline UltraThreadContext* context_of(uint8_t* rdram, int32_t thread) {
    UltraThreadContext* context = resolve_thread_handle(read_context_handle(rdram, thread));
    return context != nullptr && context->guest_thread == thread ? context : nullptr;
}

} // namespace osemu

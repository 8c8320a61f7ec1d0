#pragma once
// Where every console thread waits, for save states: a hash of its host call
// stack and of the wait's kind and details, the live threads with their
// register contexts, the hooks where the game is idle, and a fingerprint of
// the build.
#include <cstdint>
#include <vector>

#include "recomp.h"

namespace osemu {

struct UltraThreadContext;

// The kinds of wait a thread records.
enum WaitKind : uint32_t {
    wait_receive = 1,
    wait_send = 2,
    wait_handover = 3,
    wait_run_queue = 4,
    wait_idle = 5,
    wait_receive_hook = 6,
};

struct ThreadReportEntry {
    uint32_t guest_thread;
    int32_t id;
    ::recomp_context* recomp_context;
    uint64_t wait_hash;
    uint32_t wait_frames;
    uint32_t wait_kind;
    uint32_t wait_details[3];
    uint32_t reserved;
};

using ThreadReportCallback = void (*)(uint8_t* rdram);

void register_thread_context(UltraThreadContext* context, int32_t guest_thread);
void unregister_thread_context(UltraThreadContext* context);
// Wakes every registered console thread once.
void signal_every_thread_context();
void set_current_thread_context(UltraThreadContext* context);
UltraThreadContext* current_thread_context();
void set_thread_recomp_context(recomp_context* context);
void set_thread_wait_details(uint32_t kind, uint32_t a, uint32_t b, uint32_t c);
// Marks a wait as being recorded; record_thread_wait completes it.
void begin_thread_wait(UltraThreadContext* context);
void record_thread_wait(UltraThreadContext* context, uint32_t kind);
void report_idle_wait(uint8_t* rdram);
void report_receive_wait(uint8_t* rdram, int32_t queue, int32_t message, int32_t flags);
void set_thread_report_callback(ThreadReportCallback callback);
void set_thread_report_enabled(bool enabled);
std::vector<ThreadReportEntry> get_thread_report(uint8_t* rdram);
void relink_thread_context(uint8_t* rdram, int32_t guest_thread);
uint64_t build_layout_hash(const void* function);

} // namespace osemu

// Console threads: creation, the thread procedure, the scheduling operations
// and the handovers between host threads.
#include "osemu/threads.h"

#include <atomic>
#include <chrono>
#include <concurrentqueue/blockingconcurrentqueue.h>
#include <cstdio>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "callback_sets.h"
#include "osemu/errors.h"
#include "osemu/lockstep.h"
#include "osemu/messages.h"
#include "osemu/thread_report.h"
#include "platform/crash_handler.h"
#include "platform/thread.h"
#include "thread_context.h"

namespace osemu {

namespace {

thread_local int32_t thread_self = 0;
thread_local bool game_thread = false;

std::atomic<int32_t> running_thread_address{0};
std::atomic<GameThreadNameCallback> thread_name_callback{nullptr};
std::atomic<bool> exiting{false};
// Set by end_console_threads: every console thread unwinds from its next
// wait.
std::atomic<bool> ending{false};

// Process-wide objects that host threads may still use while the program
// exits are never destroyed.
auto& deleted_threads = *new moodycamel::BlockingConcurrentQueue<UltraThreadContext*>();
std::thread* thread_cleaner = nullptr;

int32_t self_or(int32_t thread) {
    return thread == 0 ? thread_self : thread;
}

int32_t read_s32(uint8_t* rdram, int32_t thread, int32_t offset) {
    return (int32_t)*console_word(rdram, thread + offset);
}

void write_u32(uint8_t* rdram, int32_t thread, int32_t offset, uint32_t value) {
    *console_word(rdram, thread + offset) = value;
}

uint16_t read_state(uint8_t* rdram, int32_t thread) {
    return MEM_HU(record::state, console_reg(thread));
}

void write_state(uint8_t* rdram, int32_t thread, uint16_t state) {
    MEM_HU(record::state, console_reg(thread)) = state;
}

UltraThreadContext* own_context() {
    UltraThreadContext* context = current_thread_context();
    if (context == nullptr) {
        throw std::runtime_error("Only a console thread can wait for its turn");
    }
    return context;
}

// A record that is about to be resumed must name a live host thread; the game
// could have overwritten it. While the program ends, a thread still running
// may hand over to one that has already unwound: there is nobody to resume,
// and the caller unwinds at its own next wait.
UltraThreadContext* live_context(uint8_t* rdram, int32_t thread) {
    UltraThreadContext* context = context_of(rdram, thread);
    if (context == nullptr && !ending.load(std::memory_order_acquire)) {
        char text[96];
        std::snprintf(text, sizeof(text), "The console thread at 0x%08X has no host thread to resume", (uint32_t)thread);
        show_error_message(text);
        fatal_exit("osemu/src/threads", __LINE__, __func__, 1);
    }
    return context;
}

// A handover to a thread that may be asleep in its semaphore takes a host
// wake-up before that thread can answer. Its resumer keeps spinning until a
// sleeper is up (any: the count is shared) and then waits as usual; sleeping
// at once would make the answer need a second wake-up, and so on down a chain
// of handovers. Only a resumer that the thread it resumes answered last time
// spins: in a ring of threads (each resuming the next) the answer comes from
// elsewhere, every hop needs its own wake-up anyway, and a spinning resumer
// would only hold a core, the one the woken thread may be waiting for.
std::atomic<uint32_t> host_wake_ups{0};
constexpr auto longest_wake_up_spin = std::chrono::microseconds(100);

struct WokenSleeper {
    bool pending = false;
    uint32_t wake_ups = 0;
};
thread_local WokenSleeper woken_sleeper;
// The console thread this host thread resumed last, until it waits.
thread_local UltraThreadContext* last_resumed = nullptr;

inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// True once resumed; false when a sleeper is up or the spin ran out.
bool spin_through_wake_up(UltraThreadContext* context, uint32_t wake_ups) {
    const auto give_up = std::chrono::steady_clock::now() + longest_wake_up_spin;
    for (unsigned tries = 1;; tries++) {
        if (context->running.tryWait()) {
            return true;
        }
        if (host_wake_ups.load(std::memory_order_relaxed) != wake_ups) {
            return false;
        }
        spin_pause();
        if (tries % 64 == 0 && std::chrono::steady_clock::now() >= give_up) {
            return false;
        }
    }
}

void report_and_exit(const char* reason) {
    std::string text = reason;
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    show_error_message(text);
    fatal_exit("osemu/src/threads", __LINE__, __func__, 1);
}

} // namespace

// ---------------------------------------------------------------------------
// Handovers.

void resume_thread(uint8_t* rdram, int32_t thread) {
    UltraThreadContext* next = live_context(rdram, thread);
    if (next == nullptr) {
        return;
    }
    UltraThreadContext* self = current_thread_context();
    if (next->may_sleep.load(std::memory_order_relaxed) && (self == nullptr || self->resumer_answers)) {
        woken_sleeper = {true, host_wake_ups.load(std::memory_order_relaxed)};
    }
    last_resumed = next;
    next->resumed_by.store(self, std::memory_order_relaxed);
    next->running.signal();
}

void wait_for_resumed(uint8_t* rdram, UltraThreadContext* context) {
    const WokenSleeper woken = std::exchange(woken_sleeper, {});
    UltraThreadContext* const resumed = std::exchange(last_resumed, nullptr);
    if (!context->running.tryWait() && !(woken.pending && spin_through_wake_up(context, woken.wake_ups))) {
        context->may_sleep.store(true, std::memory_order_relaxed);
        context->running.wait();
        context->may_sleep.store(false, std::memory_order_relaxed);
        host_wake_ups.fetch_add(1, std::memory_order_relaxed);
    }
    // A resume by a host thread that runs no console thread (an interrupt's,
    // say) says nothing about who answers whom.
    if (UltraThreadContext* by = context->resumed_by.load(std::memory_order_relaxed); by != nullptr && resumed != nullptr) {
        context->resumer_answers = by == resumed;
    }
    if (ending.load(std::memory_order_acquire) || read_context_handle(rdram, thread_self) != context->handle) {
        // Destroyed while waiting, or the program ends: end without touching
        // console memory.
        thread_destroy(rdram, 0);
    }
    if (int32_t address = running_thread_address.load(std::memory_order_relaxed)) {
        MEM_W(0, console_reg(address)) = thread_self;
    }
}

void run_next_thread(uint8_t* rdram) {
    if (thread_queue_empty(rdram, running_queue_id)) {
        if (exiting.load()) {
            return;
        }
        throw std::runtime_error("No threads left to run!\n");
    }
    resume_thread(rdram, thread_queue_pop(rdram, running_queue_id));
}

// The wait is recorded after the next thread has been resumed, so the stack
// walk runs beside that thread instead of delaying it; the report waits for
// a record in progress.
void run_next_thread_and_wait(uint8_t* rdram) {
    UltraThreadContext* context = own_context();
    begin_thread_wait(context);
    try {
        run_next_thread(rdram);
    } catch (...) {
        record_thread_wait(context, wait_run_queue);
        throw;
    }
    record_thread_wait(context, wait_run_queue);
    wait_for_resumed(rdram, context);
}

void resume_thread_and_wait(uint8_t* rdram, int32_t thread) {
    UltraThreadContext* context = own_context();
    begin_thread_wait(context);
    resume_thread(rdram, thread);
    record_thread_wait(context, wait_handover);
    wait_for_resumed(rdram, context);
}

void schedule_running_thread(uint8_t* rdram, int32_t thread) {
    thread_queue_insert(rdram, running_queue_id, thread);
    write_state(rdram, thread, 1);
}

void check_running_queue(uint8_t* rdram) {
    // The start thread runs no console thread: it is never preempted.
    if (thread_self == 0 || thread_queue_empty(rdram, running_queue_id)) {
        return;
    }
    const int32_t head = thread_queue_peek(rdram, running_queue_id);
    if (read_s32(rdram, head, record::priority) > read_s32(rdram, thread_self, record::priority)) {
        swap_to_thread(rdram, thread_queue_pop(rdram, running_queue_id));
    }
}

void swap_to_thread(uint8_t* rdram, int32_t thread) {
    schedule_running_thread(rdram, thread_self);
    resume_thread_and_wait(rdram, thread);
}

// ---------------------------------------------------------------------------
// Console-library operations.

void thread_create(uint8_t* rdram, int32_t thread, int32_t id, uint32_t entry, uint32_t arg, uint32_t sp, int32_t pri) {
    write_u32(rdram, thread, record::priority, (uint32_t)pri);
    write_u32(rdram, thread, record::next, 0);
    write_u32(rdram, thread, record::sp, sp - 16);
    write_u32(rdram, thread, record::queue, 0);
    write_u32(rdram, thread, record::id, (uint32_t)id);
    write_state(rdram, thread, 0);

    auto* context = new UltraThreadContext();
    try {
        context->handle = open_thread_handle(context);
    } catch (...) {
        delete context;
        throw;
    }
    write_context_handle(rdram, thread, context->handle);
    register_thread_context(context, thread);
    context->host_thread = platform::start_needed_thread(
        "game thread", [=] { game_thread_entry(rdram, thread, entry, arg, context); });
    context->initialized.wait();
}

void thread_start(uint8_t* rdram, int32_t thread) {
    if (thread_self != 0) {
        schedule_running_thread(rdram, thread);
        check_running_queue(rdram);
    } else {
        // The start thread runs the boot code before any console thread
        // exists: the thread it starts runs at once, beside it.
        write_state(rdram, thread, 1);
        resume_thread(rdram, thread);
    }
}

void thread_stop(uint8_t* rdram, int32_t thread) {
    if (thread_self != 0 && self_or(thread) == thread_self) {
        run_next_thread_and_wait(rdram);
    }
}

void thread_destroy(uint8_t* rdram, int32_t thread) {
    if (thread == 0 || thread == thread_self) {
        throw thread_terminated();
    }
    if (read_state(rdram, thread) != 0) {
        thread_queue_remove(rdram, read_s32(rdram, thread, record::queue), thread);
    }
    if (UltraThreadContext* context = context_of(rdram, thread)) {
        write_context_handle(rdram, thread, 0);
        context->running.signal();
    }
}

void thread_set_priority(uint8_t* rdram, int32_t thread, int32_t pri) {
    thread = self_or(thread);
    // The start thread has no record of its own.
    if (thread == 0) {
        return;
    }
    if (read_s32(rdram, thread, record::priority) == pri) {
        return;
    }
    write_u32(rdram, thread, record::priority, (uint32_t)pri);
    if (thread != thread_self && read_state(rdram, thread) != 0) {
        // Re-sort it in the queue it waits in. A started thread that waits in
        // none (it stopped itself) has nothing to re-sort.
        const int32_t queue = read_s32(rdram, thread, record::queue);
        if (thread_queue_remove(rdram, queue, thread)) {
            thread_queue_insert(rdram, queue, thread);
        }
    }
    check_running_queue(rdram);
}

int32_t thread_get_priority(uint8_t* rdram, int32_t thread) {
    thread = self_or(thread);
    return thread != 0 ? read_s32(rdram, thread, record::priority) : 0;
}

int32_t thread_get_id(uint8_t* rdram, int32_t thread) {
    thread = self_or(thread);
    return thread != 0 ? read_s32(rdram, thread, record::id) : 0;
}

// ---------------------------------------------------------------------------
// The host thread of a console thread.

void game_thread_entry(uint8_t* rdram, int32_t thread, uint32_t entry, uint32_t arg, UltraThreadContext* context) {
    thread_self = thread;
    game_thread = true;
    set_current_thread_context(context);
    set_native_thread_name(make_game_thread_name(rdram, thread));
    set_native_thread_priority(2);
    record_thread_wait(context, wait_run_queue);
    context->initialized.signal();

    // An error the game cannot recover from ends the program with its
    // message rather than tearing it down mid-handover.
    try {
        try {
            wait_for_resumed(rdram, context);
        } catch (const thread_terminated&) {
            // Destroyed before it ever ran.
        }
        if (!ending.load() && read_context_handle(rdram, thread) == context->handle) {
            // Registers hold 32-bit console values sign-extended, addresses
            // among them.
            const int32_t sp = read_s32(rdram, thread, record::sp);
            try {
                runtime_callbacks().run_thread_entry(rdram, entry, (uint64_t)(int64_t)sp, (uint64_t)(int64_t)(int32_t)arg);
            } catch (const thread_terminated&) {
            }
            if (!ending.load() && read_context_handle(rdram, thread) == context->handle) {
                write_context_handle(rdram, thread, 0);
                run_next_thread(rdram);
            }
        }
    } catch (const std::exception& error) {
        report_and_exit(error.what());
    }
    finish_game_thread(context);
}

void finish_game_thread(UltraThreadContext* context) {
    unregister_thread_context(context);
    deleted_threads.enqueue(context);
}

void start_thread_cleaner() {
    thread_cleaner = new std::thread(platform::start_needed_thread("thread cleaner", [] {
        set_native_thread_name("Thread Cleaner");
        while (!exiting.load()) {
            UltraThreadContext* context;
            if (deleted_threads.wait_dequeue_timed(context, 10'000)) {
                context->host_thread.join();
                close_thread_handle(context->handle);
                delete context;
            }
        }
    }));
}

void join_thread_cleaner() {
    if (thread_cleaner == nullptr) {
        throw std::system_error(std::make_error_code(std::errc::invalid_argument));
    }
    thread_cleaner->join();
    delete thread_cleaner;
    thread_cleaner = nullptr;
}

size_t live_thread_count() {
    return open_thread_handles();
}

namespace {

// Joins the host threads of console threads that have ended. Their contexts
// are freed only once no console thread runs: one still unwinding may hand
// over to an ended thread's context on its way out.
void join_finished_threads(std::vector<UltraThreadContext*>& ended) {
    UltraThreadContext* context;
    while (deleted_threads.try_dequeue(context)) {
        context->host_thread.join();
        close_thread_handle(context->handle);
        ended.push_back(context);
    }
}

} // namespace

bool end_console_threads(uint32_t limit_ms) {
    ending.store(true, std::memory_order_release);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    std::vector<UltraThreadContext*> ended;
    for (;;) {
        // Again on every pass: a thread that ran on may have made another,
        // and any console thread may take the idle loop's wake-up.
        signal_every_thread_context();
        if (pending_external_messages() == 0) {
            wake_idle_loop();
        }
        join_finished_threads(ended);
        if (live_thread_count() == 0) {
            for (UltraThreadContext* context : ended) delete context;
            // As before any start: a later run of this process starts afresh,
            // without the wake-ups nobody took.
            drain_external_messages();
            ending.store(false);
            exiting.store(false);
            return true;
        }
        if (std::chrono::steady_clock::now() >= give_up) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string make_game_thread_name(uint8_t* rdram, int32_t thread) {
    if (GameThreadNameCallback callback = thread_name_callback.load()) {
        return callback(rdram, thread);
    }
    return "Game Thread " + std::to_string(read_s32(rdram, thread, record::id));
}

void set_game_thread_name_callback(GameThreadNameCallback callback) {
    thread_name_callback.store(callback);
}

void set_native_thread_name(const std::string& name) {
    platform::set_thread_name(name);
    platform::install_thread_fault_stack();
}

void set_native_thread_priority(int priority_class) {
    if (priority_class < 0 || priority_class > 4) {
        throw std::runtime_error("Invalid thread priority!");
    }
}

void set_running_thread_address(int32_t address) {
    running_thread_address.store(address);
}

void mark_game_thread() {
    game_thread = true;
}

bool is_game_thread() {
    return game_thread;
}

int32_t get_thread_self() {
    return thread_self;
}

void request_exit() {
    exiting.store(true);
}

bool exit_requested() {
    return exiting.load();
}

} // namespace osemu

extern "C" void pause_self(uint8_t* rdram) {
    // The idle loop ends its thread once the program is ending.
    while (!osemu::exit_requested()) {
        osemu::report_idle_wait(rdram);
        osemu::lockstep_idle_begin();
        osemu::wait_for_external_message_blocking(rdram);
        if (!osemu::exit_requested()) {
            osemu::check_running_queue(rdram);
        }
    }
    // The thread ends as destroying itself ends it: its procedure unwinds.
    throw osemu::thread_terminated();
}

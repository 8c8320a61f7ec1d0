#pragma once
// Console threads on host threads. Every console thread has a host thread of
// its own, but exactly one of them runs at a time: the others wait on their
// own semaphore until a handover wakes them. The choice follows the console's
// rules: the larger priority runs first, a running thread keeps the processor
// until it blocks, stops or makes a higher-priority thread ready, and among
// equal priorities the thread made ready last runs first.
//
// Thread records live in console memory (`thread` arguments are their console
// addresses); `thread` 0 names the calling console thread where stated.
#include <cstdint>
#include <exception>
#include <string>

namespace osemu {

struct UltraThreadContext;

// Unwinds the host stack of a console thread that was destroyed. Caught only
// by the procedure running that console thread (and the start thread).
struct thread_terminated : std::exception {
    const char* what() const noexcept override { return "console thread terminated"; }
};

// The queue argument naming the run queue.
constexpr int32_t running_queue_id = -1;

// Console-library thread operations.
void thread_create(uint8_t* rdram, int32_t thread, int32_t id, uint32_t entry, uint32_t arg, uint32_t sp, int32_t pri);
void thread_start(uint8_t* rdram, int32_t thread);
void thread_stop(uint8_t* rdram, int32_t thread);
void thread_destroy(uint8_t* rdram, int32_t thread);
void thread_set_priority(uint8_t* rdram, int32_t thread, int32_t pri);
int32_t thread_get_priority(uint8_t* rdram, int32_t thread);
int32_t thread_get_id(uint8_t* rdram, int32_t thread);

// Handovers. Each wakes exactly one other thread, and the waiting forms then
// sleep on the caller's own semaphore.
void run_next_thread(uint8_t* rdram);
void run_next_thread_and_wait(uint8_t* rdram);
void resume_thread(uint8_t* rdram, int32_t thread);
void resume_thread_and_wait(uint8_t* rdram, int32_t thread);
void wait_for_resumed(uint8_t* rdram, UltraThreadContext* context);
void schedule_running_thread(uint8_t* rdram, int32_t thread);
void check_running_queue(uint8_t* rdram);
void swap_to_thread(uint8_t* rdram, int32_t thread);

// Thread queues: a head word (console address, or running_queue_id) and the
// threads chained through their `next` words in priority order.
uint32_t thread_queue_head(uint8_t* rdram, int32_t queue);
bool thread_queue_empty(uint8_t* rdram, int32_t queue);
int32_t thread_queue_peek(uint8_t* rdram, int32_t queue);
void thread_queue_insert(uint8_t* rdram, int32_t queue, int32_t thread);
int32_t thread_queue_pop(uint8_t* rdram, int32_t queue);
bool thread_queue_remove(uint8_t* rdram, int32_t queue, int32_t thread);

// Host-thread services.
using GameThreadNameCallback = std::string (*)(uint8_t* rdram, int32_t thread);
void set_game_thread_name_callback(GameThreadNameCallback callback);
std::string make_game_thread_name(uint8_t* rdram, int32_t thread);
// Every host thread of the runtime calls this first thing: besides the name it
// gets its own stack for the fault report, so a stack overflow on it is
// reported too.
void set_native_thread_name(const std::string& name);
// Accepts the classes 0 to 4 (host threads keep their default priority);
// anything else throws std::runtime_error.
void set_native_thread_priority(int priority_class);
// The console address of the game's own current-thread word; 0 for none.
void set_running_thread_address(int32_t address);
void mark_game_thread();
bool is_game_thread();
int32_t get_thread_self();
void game_thread_entry(uint8_t* rdram, int32_t thread, uint32_t entry, uint32_t arg, UltraThreadContext* context);
void finish_game_thread(UltraThreadContext* context);
void start_thread_cleaner();
void join_thread_cleaner();
// Console threads whose host thread has not been joined and freed yet.
size_t live_thread_count();
// The end of the program, once nothing posts to the console any more (the
// event and timer threads have stopped, the thread cleaner is joined):
// every console thread unwinds from its next wait (at once when it waits
// already) and its host thread is joined, so nothing a console thread reads
// is destroyed under it. False when some thread has not ended within
// `limit_ms`; the caller must then end the process without destroying
// anything. After a full end a later start in the process begins afresh.
bool end_console_threads(uint32_t limit_ms);

// The program is ending: the idle loop ends its thread, and a thread that
// ends with nobody left to run is no longer an error.
void request_exit();
bool exit_requested();

} // namespace osemu

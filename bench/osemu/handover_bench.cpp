// Handover cost: two console threads bouncing messages through two queues,
// against two host threads bouncing the same kind of semaphore; and the cost
// of reading the console count.
#include <benchmark/benchmark.h>

#include <concurrentqueue/blockingconcurrentqueue.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore>
#include <thread>

#include "osemu/clock.h"
#include "osemu/messages.h"
#include "osemu/thread_report.h"
#include "osemu/threads.h"
#include "platform/memory.h"
#include "recomp.h"
#include "recomp/overlays.h"
#include "recomp/run_state.h"

namespace {

constexpr int batch = 1000;
constexpr int32_t ping_queue = (int32_t)0x80300000;
constexpr int32_t pong_queue = (int32_t)0x80300040;
constexpr int32_t slots = (int32_t)0x80300100;
constexpr uint32_t pinger_vram = 0x80000400;
constexpr uint32_t ponger_vram = 0x80000500;
constexpr uint32_t boot_vram = 0x80000600;
constexpr int32_t ponger_thread = (int32_t)0x80100000;
constexpr int32_t pinger_thread = (int32_t)0x80100100;
constexpr int32_t boot_thread = (int32_t)0x80100200;
constexpr uint32_t idle_vram = 0x80000700;
constexpr int32_t idle_thread = (int32_t)0x80100300;

std::binary_semaphore batch_start{0};
std::binary_semaphore batch_done{0};

// Requests read by the console threads between batches: a host core for each
// of them (-1: any core) and a low-priority thread to leave ready.
std::atomic<int> pinger_core{-1};
std::atomic<int> ponger_core{-1};
std::atomic<bool> idle_wanted{false};

// The cores the program may use, read before any thread is pinned.
const cpu_set_t allowed_cores = [] {
    cpu_set_t set;
    sched_getaffinity(0, sizeof(set), &set);
    return set;
}();

// Pins the calling host thread to `core`, or frees it, when the request changed.
void follow_core_request(const std::atomic<int>& request, int& applied) {
    const int core = request.load(std::memory_order_relaxed);
    if (core == applied) {
        return;
    }
    cpu_set_t set = allowed_cores;
    if (core >= 0) {
        CPU_ZERO(&set);
        CPU_SET(core, &set);
    }
    pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
    applied = core;
}

// Ready at a priority below the two bouncing threads, so it never runs while
// they do; it only sits in the run queue, as the game's idle thread does.
void idle(uint8_t*, recomp_context*) {
    for (;;) {
    }
}

void pinger(uint8_t* rdram, recomp_context*) {
    int core = -1;
    bool idle_started = false;
    for (;;) {
        batch_start.acquire();
        follow_core_request(pinger_core, core);
        if (idle_wanted.load() && !idle_started) {
            osemu::thread_start(rdram, idle_thread);
            idle_started = true;
        }
        for (int i = 0; i < batch; i++) {
            osemu::message_send(rdram, ping_queue, (uint32_t)i, 1);
            osemu::message_receive(rdram, pong_queue, 0, 1);
        }
        batch_done.release();
    }
}

void ponger(uint8_t* rdram, recomp_context*) {
    int core = -1;
    for (;;) {
        osemu::message_receive(rdram, ping_queue, 0, 1);
        follow_core_request(ponger_core, core);
        osemu::message_send(rdram, pong_queue, 0, 1);
    }
}

void boot(uint8_t* rdram, recomp_context*) {
    osemu::thread_start(rdram, ponger_thread);
    osemu::thread_start(rdram, pinger_thread);
}

// The two console threads, set up once for every run of the benchmark.
void start_console_threads() {
    static bool started = [] {
        recomp::link_console_os();
        auto* rdram = static_cast<uint8_t*>(platform::reserve_memory(1ULL << 32));
        platform::protect_memory(rdram, 8u << 20, platform::Protection::read_write);
        recomp::overlays::add_loaded_function(pinger_vram, pinger);
        recomp::overlays::add_loaded_function(ponger_vram, ponger);
        recomp::overlays::add_loaded_function(boot_vram, boot);
        recomp::overlays::add_loaded_function(idle_vram, idle);
        osemu::message_queue_create(rdram, ping_queue, slots, 1);
        osemu::message_queue_create(rdram, pong_queue, slots + 4, 1);
        osemu::thread_create(rdram, ponger_thread, 1, ponger_vram, 0, 0x80600000, 10);
        osemu::thread_create(rdram, pinger_thread, 2, pinger_vram, 0, 0x80500000, 10);
        osemu::thread_create(rdram, boot_thread, 3, boot_vram, 0, 0x80400000, 100);
        osemu::thread_create(rdram, idle_thread, 4, idle_vram, 0, 0x80700000, 1);
        osemu::thread_start(rdram, boot_thread);
        return true;
    }();
    (void)started;
}

void console_round_trips(benchmark::State& state, bool report) {
    start_console_threads();
    osemu::set_thread_report_callback(report ? +[](uint8_t*) {} : nullptr);
    osemu::set_thread_report_enabled(report);
    for (auto _ : state) {
        batch_start.release();
        batch_done.acquire();
    }
    osemu::set_thread_report_enabled(false);
    state.SetItemsProcessed(state.iterations() * batch);
}

void BM_ConsoleThreadRoundTrip(benchmark::State& state) {
    console_round_trips(state, false);
}
BENCHMARK(BM_ConsoleThreadRoundTrip)->UseRealTime();

void BM_ConsoleThreadRoundTripReported(benchmark::State& state) {
    console_round_trips(state, true);
}
BENCHMARK(BM_ConsoleThreadRoundTripReported)->UseRealTime();

// The two threads on two fixed cores: every handover crosses cores.
void BM_ConsoleThreadRoundTripPinned(benchmark::State& state) {
    int cores[2] = {-1, -1};
    for (int cpu = 0, found = 0; cpu < CPU_SETSIZE && found < 2; cpu++) {
        if (CPU_ISSET(cpu, &allowed_cores)) {
            cores[found++] = cpu;
        }
    }
    if (cores[1] < 0) {
        state.SkipWithError("needs two cores");
        return;
    }
    pinger_core.store(cores[0]);
    ponger_core.store(cores[1]);
    console_round_trips(state, false);
    pinger_core.store(-1);
    ponger_core.store(-1);
}
BENCHMARK(BM_ConsoleThreadRoundTripPinned)->UseRealTime();

// A third, lower-priority console thread ready the whole time. Registered
// last: once started, it stays ready for the rest of the run.
void BM_ConsoleThreadRoundTripIdleReady(benchmark::State& state) {
    idle_wanted.store(true);
    console_round_trips(state, false);
}
BENCHMARK(BM_ConsoleThreadRoundTripIdleReady)->UseRealTime();

// The reference: the same semaphores between two bare host threads.
void BM_HostSemaphoreRoundTrip(benchmark::State& state) {
    moodycamel::LightweightSemaphore ping{0, 10000};
    moodycamel::LightweightSemaphore pong{0, 10000};
    std::atomic<bool> stop{false};
    std::thread partner([&] {
        for (;;) {
            ping.wait();
            if (stop.load(std::memory_order_relaxed)) {
                return;
            }
            pong.signal();
        }
    });
    for (auto _ : state) {
        for (int i = 0; i < batch; i++) {
            ping.signal();
            pong.wait();
        }
    }
    stop.store(true);
    ping.signal();
    partner.join();
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_HostSemaphoreRoundTrip)->UseRealTime();

void BM_GetCount(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(osemu::get_count());
    }
}
BENCHMARK(BM_GetCount);

} // namespace

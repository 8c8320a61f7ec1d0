// Handover cost: two console threads bouncing messages through two queues,
// against two host threads bouncing the same kind of semaphore; a ring of N
// console threads passing one message round (each hop a handover), against a
// ring of N host threads passing a semaphore count; and the cost of reading
// the console count. "busyCores" is the process's CPU time over the real
// time: about 1 while one thread at a time runs, more while a thread spins.
#include <benchmark/benchmark.h>

#include <concurrentqueue/blockingconcurrentqueue.h>
#include <pthread.h>
#include <sched.h>
#include <chrono>
#include <ctime>
#include <memory>
#include <semaphore>
#include <thread>
#include <vector>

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
// The ring the next batch goes round: 2 is the pinger and the ponger.
std::atomic<int> ring_size{2};

// The rings of more than two threads: the pinger and N - 1 members, each
// receiving on its own queue and sending to the next member's (the last
// one's to the pinger's pong queue).
constexpr int ring_sizes[] = {4, 8, 16};
constexpr uint32_t ring_member_vram = 0x80000800;
constexpr int32_t ring_threads = (int32_t)0x80110000;
constexpr int32_t ring_queues = (int32_t)0x80310000;
constexpr int32_t ring_slots = (int32_t)0x80318000;

// Index of ring member `k` (1 to N - 1) of the ring of `n` threads among all
// the rings' members.
int ring_index(int n, int k) {
    int index = 0;
    for (int size : ring_sizes) {
        if (size == n) {
            return index + k - 1;
        }
        index += size - 1;
    }
    return -1;
}
int32_t ring_queue(int n, int k) {
    return k == n ? pong_queue : ring_queues + 0x40 * ring_index(n, k);
}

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
        const int n = ring_size.load();
        const int32_t first = n == 2 ? ping_queue : ring_queue(n, 1);
        for (int i = 0; i < batch; i++) {
            osemu::message_send(rdram, first, (uint32_t)i, 1);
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

// Member k of the ring of n threads; its argument is n * 256 + k.
void ring_member(uint8_t* rdram, recomp_context* ctx) {
    const int n = int(ctx->r4 >> 8), k = int(ctx->r4 & 0xFF);
    for (;;) {
        osemu::message_receive(rdram, ring_queue(n, k), 0, 1);
        osemu::message_send(rdram, ring_queue(n, k + 1), 0, 1);
    }
}

int32_t ring_thread(int index) {
    return ring_threads + 0x100 * index;
}

void boot(uint8_t* rdram, recomp_context*) {
    for (int n : ring_sizes) {
        for (int k = 1; k < n; k++) {
            osemu::thread_start(rdram, ring_thread(ring_index(n, k)));
        }
    }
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
        recomp::overlays::add_loaded_function(ring_member_vram, ring_member);
        for (int n : ring_sizes) {
            for (int k = 1; k < n; k++) {
                const int index = ring_index(n, k);
                osemu::message_queue_create(rdram, ring_queues + 0x40 * index, ring_slots + 4 * index, 1);
                osemu::thread_create(rdram, ring_thread(index), 10 + index, ring_member_vram, uint32_t(n * 256 + k),
                                     0x80780000 - 0x1000 * index, 10);
            }
        }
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

double process_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Timed real and CPU seconds of a benchmark's loop, for "busyCores".
struct BusyCores {
    double cpu = process_seconds();
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    void report(benchmark::State& state) const {
        const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["busyCores"] = (process_seconds() - cpu) / real;
    }
};

void console_round_trips(benchmark::State& state, bool report, int ring = 2) {
    start_console_threads();
    osemu::set_thread_report_callback(report ? +[](uint8_t*) {} : nullptr);
    osemu::set_thread_report_enabled(report);
    ring_size.store(ring);
    const BusyCores busy;
    for (auto _ : state) {
        batch_start.release();
        batch_done.acquire();
    }
    busy.report(state);
    ring_size.store(2);
    osemu::set_thread_report_enabled(false);
    state.SetItemsProcessed(state.iterations() * batch * (ring == 2 ? 1 : ring));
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

// Items: handovers (N per message round). N = 2 is the round trip above.
void BM_ConsoleThreadRing(benchmark::State& state) {
    console_round_trips(state, false, int(state.range(0)));
}
BENCHMARK(BM_ConsoleThreadRing)->ArgName("threads")->Arg(2)->Arg(4)->Arg(8)->Arg(16)->UseRealTime();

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

// The reference: a count passed round N host threads through the same kind
// of semaphore (this thread is the first).
void BM_HostSemaphoreRing(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<std::unique_ptr<moodycamel::LightweightSemaphore>> turns;
    for (int k = 0; k < n; k++) {
        turns.push_back(std::make_unique<moodycamel::LightweightSemaphore>(0, 10000));
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> members;
    for (int k = 1; k < n; k++) {
        members.emplace_back([&, k] {
            for (;;) {
                turns[k]->wait();
                if (stop.load(std::memory_order_relaxed)) {
                    return;
                }
                turns[(k + 1) % n]->signal();
            }
        });
    }
    const BusyCores busy;
    for (auto _ : state) {
        for (int i = 0; i < batch; i++) {
            turns[1]->signal();
            turns[0]->wait();
        }
    }
    busy.report(state);
    stop.store(true);
    for (int k = 1; k < n; k++) {
        turns[k]->signal();
    }
    for (std::thread& member : members) {
        member.join();
    }
    state.SetItemsProcessed(state.iterations() * batch * n);
}
BENCHMARK(BM_HostSemaphoreRing)->ArgName("threads")->Arg(2)->Arg(4)->Arg(8)->Arg(16)->UseRealTime();

void BM_GetCount(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(osemu::get_count());
    }
}
BENCHMARK(BM_GetCount);

} // namespace

// The lockstep clock and the accounting that tells the retrace driver the
// console has nothing left to do.
#include "osemu/lockstep.h"

#include <atomic>
#include <thread>

#include "clock_source.h"
#include "osemu/events.h"

namespace osemu {

namespace {

// Game time is the clock's own: a fixed origin plus what the driver added.
// Sleeps and waits still pass in host time, so a thread that polls (the
// snapshot harness) goes on polling while the game stands still.
class LockstepClock final : public HostClock {
public:
    host_time now() override { return origin + std::chrono::nanoseconds(elapsed.load(std::memory_order_acquire)); }
    void sleep(std::chrono::nanoseconds span) override { std::this_thread::sleep_for(span); }
    void wait_until(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, host_time deadline) override {
        // The driver's notify_clock_changed wakes the waiter; the bound only
        // keeps a missed notice from stalling it.
        if (deadline > now()) changed.wait_for(lock, std::chrono::milliseconds(5));
    }

    const host_time origin = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    std::atomic<int64_t> elapsed{0};
};

LockstepClock& lockstep_clock() {
    // Never destroyed: the event threads may read it while the program exits.
    static LockstepClock& clock = *new LockstepClock;
    return clock;
}

std::atomic<bool> lockstep_on{false};
std::atomic<uint64_t> posted{0};
std::atomic<uint64_t> taken{0};
std::atomic<bool> idle{false};

} // namespace

void set_lockstep(bool on) {
    lockstep_on.store(on);
    reset_lockstep_accounting();
    if (on) {
        lockstep_clock().elapsed.store(0);
        set_host_clock(&lockstep_clock());
    } else {
        set_host_clock(nullptr);
    }
}

bool lockstep() {
    return lockstep_on.load(std::memory_order_relaxed);
}

void lockstep_advance_to(int64_t nanoseconds) {
    LockstepClock& clock = lockstep_clock();
    int64_t was = clock.elapsed.load();
    while (nanoseconds > was && !clock.elapsed.compare_exchange_weak(was, nanoseconds)) {
    }
    notify_clock_changed();
}

int64_t lockstep_time() {
    return lockstep_clock().elapsed.load();
}

void lockstep_return_to(int64_t nanoseconds, uint64_t retrace_total) {
    lockstep_clock().elapsed.store(nanoseconds);
    set_retrace_total(retrace_total);
}

void lockstep_message_posted() {
    posted.fetch_add(1);
}

void lockstep_message_taken() {
    taken.fetch_add(1);
}

void lockstep_idle_begin() {
    idle.store(true);
}

void lockstep_idle_end() {
    idle.store(false);
}

// The idle loop leaves its idle state before it counts the message it took,
// so reading the taken count on both sides of the idle flag catches a
// message taken in between.
bool lockstep_console_idle() {
    const uint64_t before = taken.load();
    const uint64_t sent = posted.load();
    const bool waiting = idle.load();
    const uint64_t after = taken.load();
    return waiting && before == after && before == sent;
}

void reset_lockstep_accounting() {
    posted.store(0);
    taken.store(0);
    idle.store(false);
}

} // namespace osemu

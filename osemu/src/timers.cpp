// Console timers, served by the "Timer Thread": it sleeps until the earliest
// deadline and posts each expired timer's message as an external message.
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "clock_source.h"
#include "osemu/lockstep.h"
#include "osemu/messages.h"
#include "osemu/threads.h"
#include "platform/thread.h"
#include "thread_context.h"

namespace osemu {

namespace {

namespace timer_field {
constexpr int32_t interval = 0x08;
constexpr int32_t value = 0x10;
constexpr int32_t queue = 0x18;
constexpr int32_t message = 0x1C;
} // namespace timer_field

// The runtime keeps `interval` and `value` as host 64-bit integers across two
// console words, the low half at the lower address.
uint64_t read_u64(uint8_t* rdram, int32_t address) {
    return (uint64_t)*console_word(rdram, address) | ((uint64_t)*console_word(rdram, address + 4) << 32);
}

void write_u64(uint8_t* rdram, int32_t address, uint64_t value) {
    *console_word(rdram, address) = (uint32_t)value;
    *console_word(rdram, address + 4) = (uint32_t)(value >> 32);
}

struct Timers {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int32_t> active;
    bool exit = false;
    std::thread thread;
    uint8_t* rdram = nullptr;
    // Changes made so far, and how many of them the Timer Thread has seen
    // before it last went to wait.
    uint64_t changes = 0;
    uint64_t seen = 0;
    bool waiting = false;
    std::condition_variable idle;
};

// Never destroyed: the Timer Thread may outlive static destruction at exit.
Timers& timers = *new Timers;

void note_change() {
    timers.changes++;
    timers.changed.notify_all();
}

// The active timer with the earliest deadline; among equal ones the lower
// address. `timers.active` is not empty; the caller holds the mutex.
std::vector<int32_t>::iterator earliest_timer(uint8_t* rdram) {
    return std::min_element(timers.active.begin(), timers.active.end(), [&](int32_t a, int32_t b) {
        const uint64_t va = read_u64(rdram, a + timer_field::value);
        const uint64_t vb = read_u64(rdram, b + timer_field::value);
        return va != vb ? va < vb : (uint32_t)a < (uint32_t)b;
    });
}

// Posts the timer's message and sets it again or ends it; the caller holds
// the mutex.
void fire(uint8_t* rdram, std::vector<int32_t>::iterator timer) {
    enqueue_external_message((int32_t)*console_word(rdram, *timer + timer_field::queue),
                             *console_word(rdram, *timer + timer_field::message), false, MessageKind::timer);
    const uint64_t interval = read_u64(rdram, *timer + timer_field::interval);
    if (interval != 0) {
        // The next period counts from now, not from the missed deadline.
        write_u64(rdram, *timer + timer_field::value, get_count() + interval);
    } else {
        timers.active.erase(timer);
    }
}

void timer_thread_body() {
    set_native_thread_name("Timer Thread");
    set_native_thread_priority(3);
    uint8_t* rdram = timers.rdram;
    std::unique_lock lock(timers.mutex);
    while (!timers.exit) {
        // What the thread decides below covers every change made so far.
        const uint64_t changes = timers.changes;
        // In lockstep the retrace driver fires the timers, while the console
        // waits: a deadline that has passed when it is set (a short
        // countdown, rounded) would otherwise fire in the middle of the
        // game's work, at a different point in every run.
        if (timers.active.empty() || lockstep()) {
            timers.seen = changes;
            timers.waiting = true;
            timers.idle.notify_all();
            timers.changed.wait(lock);
            timers.waiting = false;
            continue;
        }
        const auto earliest = earliest_timer(rdram);
        const host_time fire_time = count_to_time_point(read_u64(rdram, *earliest + timer_field::value));
        HostClock& clock = host_clock();
        if (fire_time <= clock.now()) {
            fire(rdram, earliest);
            continue;
        }
        timers.seen = changes;
        timers.waiting = true;
        timers.idle.notify_all();
        clock.wait_until(timers.changed, lock, fire_time);
        timers.waiting = false;
    }
}

} // namespace

void notify_clock_changed() {
    std::lock_guard lock(timers.mutex);
    note_change();
}

int32_t timer_set(uint8_t* rdram, int32_t timer, uint64_t countdown, uint64_t interval, int32_t mq, uint32_t message) {
    std::lock_guard lock(timers.mutex);
    const uint64_t count = get_count();
    write_u64(rdram, timer + timer_field::value, count + (countdown != 0 ? countdown : interval));
    write_u64(rdram, timer + timer_field::interval, interval);
    *console_word(rdram, timer + timer_field::queue) = (uint32_t)mq;
    *console_word(rdram, timer + timer_field::message) = message;
    if (std::find(timers.active.begin(), timers.active.end(), timer) == timers.active.end()) {
        timers.active.push_back(timer);
    }
    note_change();
    return 0;
}

int32_t timer_stop(uint8_t* rdram, int32_t timer) {
    std::lock_guard lock(timers.mutex);
    const auto found = std::find(timers.active.begin(), timers.active.end(), timer);
    if (found != timers.active.end()) {
        timers.active.erase(found);
        note_change();
    }
    return 0;
}

void start_timer_thread(uint8_t* rdram) {
    {
        std::lock_guard lock(timers.mutex);
        timers.rdram = rdram;
        timers.exit = false;
    }
    timers.thread = platform::start_needed_thread("timer thread", timer_thread_body);
}

void stop_timer_thread() {
    {
        std::lock_guard lock(timers.mutex);
        timers.exit = true;
        note_change();
    }
    if (timers.thread.joinable()) {
        timers.thread.join();
    }
}

uint32_t fire_due_timers() {
    std::lock_guard lock(timers.mutex);
    uint8_t* rdram = timers.rdram;
    // The due ones first, so a timer set again for a deadline that has
    // passed already fires once per call, not for ever.
    std::vector<int32_t> due;
    for (const int32_t timer : timers.active) {
        if (count_to_time_point(read_u64(rdram, timer + timer_field::value)) <= host_clock().now()) due.push_back(timer);
    }
    std::sort(due.begin(), due.end(), [&](int32_t a, int32_t b) {
        const uint64_t va = read_u64(rdram, a + timer_field::value);
        const uint64_t vb = read_u64(rdram, b + timer_field::value);
        return va != vb ? va < vb : (uint32_t)a < (uint32_t)b;
    });
    for (const int32_t timer : due) fire(rdram, std::find(timers.active.begin(), timers.active.end(), timer));
    return static_cast<uint32_t>(due.size());
}

bool earliest_timer_deadline(int64_t& nanoseconds) {
    std::lock_guard lock(timers.mutex);
    bool any = false;
    for (const int32_t timer : timers.active) {
        const int64_t at = count_to_game_time(read_u64(timers.rdram, timer + timer_field::value));
        if (!any || at < nanoseconds) nanoseconds = at;
        any = true;
    }
    return any;
}

void wait_for_timer_thread_idle() {
    std::unique_lock lock(timers.mutex);
    const uint64_t target = timers.changes;
    timers.idle.wait(lock, [&] { return timers.exit || (timers.waiting && timers.seen >= target); });
}

void lock_timers() {
    timers.mutex.lock();
}

void unlock_timers() {
    note_change();
    timers.mutex.unlock();
}

TimerSaveState save_timer_state() {
    return {(int64_t)get_count(), get_clock_base(), timers.active};
}

void load_timer_state(const TimerSaveState& state) {
    set_count_offset((int64_t)(duration_to_count(game_clock_now()) - (uint64_t)state.count));
    set_clock_base(state.clock_base);
    timers.active = state.timers;
}

} // namespace osemu

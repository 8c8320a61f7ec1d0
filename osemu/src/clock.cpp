// The game clock and the console count. Game time runs time_speed times as
// fast as the host clock; the count follows game time at 46.875 counts per
// microsecond.
#include <atomic>
#include <mutex>
#include <thread>

#include "clock_source.h"
#include "osemu/clock.h"

namespace osemu {

namespace {

class SystemClock final : public HostClock {
public:
    host_time now() override { return std::chrono::steady_clock::now(); }
    void sleep(std::chrono::nanoseconds span) override { std::this_thread::sleep_for(span); }
    void wait_until(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, host_time deadline) override {
        changed.wait_until(lock, deadline);
    }
};

SystemClock system_clock;
// Not owned: an installed clock must outlive every use, until another one replaces it.
std::atomic<HostClock*> installed_clock{&system_clock};

// Game time is accumulated_time plus the host time since speed_checkpoint multiplied by
// time_speed. The mutex keeps those three in step; the speed is atomic as well so that
// get_time_speed can read it without the lock. Ten seconds at speed 1 and then two at speed 3 make
// 10 + 2 * 3 = 16 seconds.
struct GameClock {
    std::mutex speed_mutex;
    std::atomic<uint32_t> time_speed{1};
    host_time start_time = std::chrono::steady_clock::now();
    host_time speed_checkpoint = start_time;
    int64_t accumulated_time = 0;
};

GameClock game_clock;
std::atomic<int64_t> count_offset{0};
std::atomic<uint64_t> clock_base{0};

int64_t nanoseconds(std::chrono::steady_clock::duration span) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(span).count();
}

} // namespace

HostClock& host_clock() {
    return *installed_clock.load(std::memory_order_acquire);
}

void set_host_clock(HostClock* clock) {
    HostClock* chosen = clock != nullptr ? clock : &system_clock;
    {
        // The clock and its checkpoint change under one lock, because game_clock_now must not
        // subtract a checkpoint taken from one clock from the time of another.
        std::lock_guard lock(game_clock.speed_mutex);
        installed_clock.store(chosen, std::memory_order_release);
        game_clock.start_time = chosen->now();
        game_clock.speed_checkpoint = game_clock.start_time;
        game_clock.accumulated_time = 0;
        game_clock.time_speed.store(1);
    }
    count_offset.store(0);
    clock_base.store(0);
    notify_clock_changed();
}

// Dividing down to whole microseconds first keeps the product within 64 bits for years of game
// time instead of about two days. It also drops the remainder: 1,999 ns counts as 1 microsecond,
// which gives 46.
uint64_t duration_to_count(int64_t ns) {
    return (uint64_t)((ns / 1'000) * 46'875) / 1'000;
}

// Returns microseconds, unlike the nanoseconds duration_to_count takes, so callers multiply by
// 1,000. Both directions round down: 46,875 counts give 1,000, but 46 give 0.
uint64_t count_to_duration(uint64_t count) {
    return count * 1'000 / 46'875;
}

int64_t game_clock_now() {
    std::lock_guard lock(game_clock.speed_mutex);
    const host_time now = host_clock().now();
    return game_clock.accumulated_time +
           nanoseconds(now - game_clock.speed_checkpoint) * game_clock.time_speed.load(std::memory_order_relaxed);
}

// The offset is taken off here and added back by count_to_time_point and count_to_game_time, so
// all three must treat it alike.
uint64_t get_count() {
    return duration_to_count(game_clock_now()) - (uint64_t)count_offset.load();
}

host_time count_to_time_point(uint64_t count) {
    return game_time_to_time_point((int64_t)count_to_duration(count + (uint64_t)count_offset.load()) * 1'000);
}

int64_t count_to_game_time(uint64_t count) {
    return (int64_t)count_to_duration(count + (uint64_t)count_offset.load()) * 1'000;
}

host_time game_time_to_time_point(int64_t ns) {
    std::lock_guard lock(game_clock.speed_mutex);
    // The inverse of game_clock_now: at speed 4, a point 8 ms of game time past the checkpoint
    // lies 2 ms of host time past it. The division is sound because set_time_speed stores 1 in
    // place of 0. The result holds only until the speed next changes.
    const int64_t host_span = (ns - game_clock.accumulated_time) / (int64_t)game_clock.time_speed.load(std::memory_order_relaxed);
    return game_clock.speed_checkpoint + std::chrono::nanoseconds(host_span);
}

// Host time, not scaled by the game speed; only set_host_clock restarts it.
int64_t time_since_start() {
    host_time start;
    {
        std::lock_guard lock(game_clock.speed_mutex);
        start = game_clock.start_time;
    }
    return nanoseconds(host_clock().now() - start);
}

uint32_t get_time_speed() {
    return game_clock.time_speed.load();
}

void set_time_speed(uint32_t speed) {
    {
        std::lock_guard lock(game_clock.speed_mutex);
        const host_time now = host_clock().now();
        // Time already played is banked at the old speed before the new one is stored; otherwise
        // the whole stretch since the checkpoint would be rescaled and game time would jump.
        game_clock.accumulated_time +=
            (int64_t)game_clock.time_speed.load(std::memory_order_relaxed) * nanoseconds(now - game_clock.speed_checkpoint);
        game_clock.speed_checkpoint = now;
        game_clock.time_speed.store(speed == 0 ? 1 : speed);
    }
    // Deadlines in host time moved with the speed.
    notify_clock_changed();
}

void sleep_milliseconds(uint32_t ms) {
    host_clock().sleep(std::chrono::milliseconds(ms));
}

void sleep_until(host_time time) {
    HostClock& clock = host_clock();
    const host_time now = clock.now();
    if (time > now) {
        // Whole milliseconds, a fraction counting as one more.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(time - now);
        clock.sleep(ms);
    }
}

uint64_t clock_get_count() {
    return get_count();
}

uint64_t clock_get_time() {
    return get_count() - clock_base.load();
}

void clock_set_time(uint64_t time) {
    // Stores the difference, so the clock reads `time` now and runs on with the count: set to 200
    // at count 1,000, the base is 800 and count 1,100 reads 300. A time above the count wraps, and
    // the subtraction in clock_get_time undoes it.
    clock_base.store(get_count() - time);
}

void clock_set_count(uint64_t) {
    // The console count cannot be set.
}

uint64_t get_clock_base() {
    return clock_base.load();
}

void set_clock_base(uint64_t base) {
    clock_base.store(base);
}

void set_count_offset(int64_t offset) {
    count_offset.store(offset);
}

} // namespace osemu

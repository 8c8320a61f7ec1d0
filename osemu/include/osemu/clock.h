#pragma once
// The game clock, the console count and console timers. The count runs at
// 46,875,000 per second of game time, and game time runs time_speed times as
// fast as the host clock. The host clock can be replaced (tests use a manual
// one), so everything that reads time or sleeps goes through it.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace osemu {

using host_time = std::chrono::steady_clock::time_point;

class HostClock {
public:
    virtual ~HostClock() = default;
    virtual host_time now() = 0;
    // Sleeps the calling thread for a span of this clock's time.
    virtual void sleep(std::chrono::nanoseconds span) = 0;
    // Waits on `changed` until notified or until `deadline` of this clock.
    virtual void wait_until(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, host_time deadline) = 0;
};

// Installs a host clock (null: the system's monotonic clock) and starts the
// game clock again from 0 at speed 1 with no offset or time base. The clock
// must outlive its use.
void set_host_clock(HostClock* clock);
// An installed clock calls this after its time moved, so that the Timer
// Thread looks at its deadlines again.
void notify_clock_changed();

constexpr uint64_t counts_per_second = 46'875'000;
uint64_t duration_to_count(int64_t nanoseconds);
uint64_t count_to_duration(uint64_t count); // microseconds

int64_t game_clock_now(); // nanoseconds of game time
uint64_t get_count();
host_time count_to_time_point(uint64_t count);
// The host instant at which the game clock reaches `nanoseconds`.
host_time game_time_to_time_point(int64_t nanoseconds);
int64_t time_since_start(); // host nanoseconds, not scaled
uint32_t get_time_speed();
void set_time_speed(uint32_t speed);
void sleep_milliseconds(uint32_t ms);
void sleep_until(host_time time);

// Console-library operations.
uint64_t clock_get_count();
uint64_t clock_get_time();
void clock_set_time(uint64_t time);
void clock_set_count(uint64_t count);
int32_t timer_set(uint8_t* rdram, int32_t timer, uint64_t countdown, uint64_t interval, int32_t mq, uint32_t message);
int32_t timer_stop(uint8_t* rdram, int32_t timer);

// The "Timer Thread".
void start_timer_thread(uint8_t* rdram);
void stop_timer_thread();
// For tests: returns once the Timer Thread has seen every change made before
// the call (timers, clock) and waits again.
void wait_for_timer_thread_idle();

// Save states.
struct TimerSaveState {
    int64_t count;
    uint64_t clock_base;
    std::vector<int32_t> timers;
};
void lock_timers();
void unlock_timers();
TimerSaveState save_timer_state();
void load_timer_state(const TimerSaveState& state);

} // namespace osemu

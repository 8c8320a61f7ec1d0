#pragma once
// A host clock whose sleeps end only when the test ends them, at any time the
// test chooses (also before the requested span is over), so a thread that
// sleeps on it runs in lock-step with the test. Install it with
// osemu::set_host_clock.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "osemu/clock.h"

namespace test {

class StepClock final : public osemu::HostClock {
public:
    osemu::host_time now() override {
        std::lock_guard lock(mutex);
        return osemu::host_time(std::chrono::nanoseconds(time_ns));
    }

    void sleep(std::chrono::nanoseconds span) override {
        std::unique_lock lock(mutex);
        if (free_running) {
            time_ns += span.count();
            return;
        }
        const uint64_t mine = ++sleeps_begun;
        requested = span;
        changed.notify_all();
        changed.wait(lock, [&] { return sleeps_ended >= mine; });
    }

    void wait_until(std::condition_variable& timers_changed, std::unique_lock<std::mutex>& lock, osemu::host_time) override {
        timers_changed.wait(lock);
    }

    // Waits until a sleep has begun that has not been ended; returns its span.
    std::chrono::nanoseconds next_sleep() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return sleeps_begun > sleeps_ended; });
        return requested;
    }

    // Moves the clock by `span` and ends the sleep in progress.
    void wake_after(std::chrono::nanoseconds span) {
        {
            std::lock_guard lock(mutex);
            time_ns += span.count();
            sleeps_ended = sleeps_begun;
        }
        changed.notify_all();
    }

    // From now on every sleep ends at once, the one in progress too.
    void run_free() {
        {
            std::lock_guard lock(mutex);
            free_running = true;
            sleeps_ended = sleeps_begun;
        }
        changed.notify_all();
    }

    // Nanoseconds since the clock was made.
    int64_t elapsed() {
        std::lock_guard lock(mutex);
        return time_ns - start_ns;
    }

private:
    static constexpr int64_t start_ns = 1'000'000'000'000;
    std::mutex mutex;
    std::condition_variable changed;
    int64_t time_ns = start_ns;
    uint64_t sleeps_begun = 0;
    uint64_t sleeps_ended = 0;
    bool free_running = false;
    std::chrono::nanoseconds requested{0};
};

} // namespace test

#pragma once
// A host clock that only moves when the test moves it, so clock and timer
// tests are exact. Install it with osemu::set_host_clock.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "osemu/clock.h"

namespace test {

class ManualClock final : public osemu::HostClock {
public:
    osemu::host_time now() override { return osemu::host_time(std::chrono::nanoseconds(time_ns.load())); }

    // Blocks until the test has advanced the clock by `span`.
    void sleep(std::chrono::nanoseconds span) override {
        std::unique_lock lock(mutex);
        const int64_t until = time_ns.load() + span.count();
        sleeps.push_back(span);
        slept.notify_all();
        moved.wait(lock, [&] { return time_ns.load() >= until; });
    }

    // Waits only for a notification: advance() always notifies.
    void wait_until(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, osemu::host_time) override {
        changed.wait(lock);
    }

    void advance(std::chrono::nanoseconds span) {
        {
            std::lock_guard lock(mutex);
            time_ns += span.count();
        }
        moved.notify_all();
        osemu::notify_clock_changed();
    }

    // Waits until `count` sleeps have begun; returns their spans.
    std::vector<std::chrono::nanoseconds> wait_for_sleeps(size_t count) {
        std::unique_lock lock(mutex);
        slept.wait(lock, [&] { return sleeps.size() >= count; });
        return sleeps;
    }

private:
    // Starts well away from 0, as a real monotonic clock does.
    std::atomic<int64_t> time_ns{1'000'000'000'000};
    std::mutex mutex;
    std::condition_variable moved;
    std::condition_variable slept;
    std::vector<std::chrono::nanoseconds> sleeps;
};

} // namespace test

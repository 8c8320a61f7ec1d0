/*
 * Waits for a deadline in short sleeps while the time left exceeds the estimated length of one
 * sleep, then spins on the clock. Each measured sleep feeds running statistics kept per thread, so
 * the estimate follows the scheduler without locking.
 */
#include <cmath>
#include <thread>

#include "prism/frame/timing.h"

namespace Prism {

void SleepStatistics::observe(double seconds) {
    if (seconds >= 0.002) return;
    count += 1;
    const double delta = seconds - mean;
    mean += delta / static_cast<double>(count);
    // One factor uses the old mean and one the new, so delta must be taken before the mean moves.
    m2 += (seconds - mean) * delta;
    estimate = mean + 2.0 * std::sqrt(m2 / static_cast<double>(count - 1));
}

void Timer::initialize() {}

SleepStatistics& Timer::statistics() {
    thread_local SleepStatistics stats;
    return stats;
}

TimePoint Timer::sleepUntil(TimePoint target) {
    using namespace std::chrono;
    TimePoint now = Timestamp::now();
    double remaining = duration<double>(target - now).count();
    if (remaining < 0) return now;
    SleepStatistics& stats = statistics();
    TimePoint previous = now;
    while (remaining > stats.estimate) {
        std::this_thread::sleep_for(nanoseconds(100'000));
        now = Timestamp::now();
        const double observed = duration<double>(now - previous).count();
        previous = now;
        remaining -= observed;
        stats.observe(observed);
    }
    while (now < target) now = Timestamp::now();
    return now;
}

} // namespace Prism

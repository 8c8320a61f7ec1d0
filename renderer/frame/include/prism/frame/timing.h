#pragma once
// Steady-clock time points, profiling timers with a history ring, and the
// precise sleep used for frame pacing.
#include <chrono>
#include <cstdint>
#include <vector>

namespace Prism {

using TimePoint = std::chrono::steady_clock::time_point;

struct Timestamp {
    static TimePoint now();
    // Whole microseconds from t to now.
    static int64_t deltaMicroseconds(TimePoint t);
    static double deltaMilliseconds(TimePoint t);
    static double deltaSeconds(TimePoint t);
};

// Accumulates elapsed milliseconds and keeps the last values in a ring.
// The overloads taking a time point exist so callers (and tests) can supply
// the clock reading.
struct ProfilingTimer {
    std::vector<double> history;
    uint32_t historyIndex = 0;
    double total = 0.0;
    TimePoint startTime{}; // the epoch: not running

    explicit ProfilingTimer(uint32_t size);
    void start() { start(Timestamp::now()); }
    void start(TimePoint now);
    // Microseconds since start; stops the timer and adds them to total.
    int64_t end() { return end(Timestamp::now()); }
    int64_t end(TimePoint now);
    void reset();
    void addToHistory();
    // For periodic events: records the interval since the previous call.
    void log() { log(Timestamp::now()); }
    void log(TimePoint now);
    double average() const;
    const double* historyValues() const { return history.data(); }
    uint32_t getHistoryIndex() const { return historyIndex; }
    uint32_t historySize() const { return static_cast<uint32_t>(history.size()); }
};

// Running mean and spread of how long one short sleep really takes; one set
// per thread.
struct SleepStatistics {
    double estimate = 0.0001;
    double mean = 0.0001;
    double m2 = 0.0;
    uint64_t count = 1;

    // Folds in one observed sleep (seconds). Sleeps of 2 ms or more are
    // outliers (the thread was descheduled) and leave the statistics alone.
    void observe(double seconds);
};

struct Timer {
    // Platform set-up for precise timing; nothing is needed here.
    static void initialize();
    // Returns once the steady clock has reached target: sleeps in 0.1 ms
    // steps while more than the expected length of a step remains, then
    // spins. Returns the last clock reading; a target already passed
    // returns at once with the first reading.
    static TimePoint sleepUntil(TimePoint target);
    // The calling thread's statistics.
    static SleepStatistics& statistics();
};

} // namespace Prism

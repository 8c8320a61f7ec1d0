/*
 * Measures intervals on the steady clock and keeps recent ones in a fixed-size ring for averaging.
 * log does a whole cycle per call: it ends the running interval, stores it and starts the next.
 */
#include "prism/frame/timing.h"

namespace Prism {

TimePoint Timestamp::now() { return std::chrono::steady_clock::now(); }

int64_t Timestamp::deltaMicroseconds(TimePoint t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now() - t).count() / 1000;
}

double Timestamp::deltaMilliseconds(TimePoint t) { return static_cast<double>(deltaMicroseconds(t)) / 1e3; }
double Timestamp::deltaSeconds(TimePoint t) { return static_cast<double>(deltaMicroseconds(t)) / 1e6; }

ProfilingTimer::ProfilingTimer(uint32_t size) : history(size, 0.0) {}

void ProfilingTimer::start(TimePoint now) { startTime = now; }

int64_t ProfilingTimer::end(TimePoint now) {
    const int64_t e = std::chrono::duration_cast<std::chrono::nanoseconds>(now - startTime).count() / 1000;
    // A zero start time marks the timer as stopped, which log tests for.
    startTime = TimePoint{};
    // Adds up milliseconds over several start and end pairs until reset.
    total += static_cast<double>(e) / 1000.0;
    return e;
}

void ProfilingTimer::reset() { total = 0.0; }

void ProfilingTimer::addToHistory() {
    if (history.empty()) return;
    history[historyIndex] = total;
    historyIndex = (historyIndex + 1) % static_cast<uint32_t>(history.size());
}

void ProfilingTimer::log(TimePoint now) {
    // The first call has no earlier one to measure from, so it stores an interval of zero.
    if (startTime == TimePoint{}) {
        reset();
        start(now);
    }
    end(now);
    addToHistory();
    reset();
    start(now);
}

double ProfilingTimer::average() const {
    if (history.empty()) return 0.0;
    double sum = 0.0;
    for (double value : history) sum += value;
    // Slots not yet written count as zero: two entries of 16 in a history of four average 8.
    return sum / static_cast<double>(history.size());
}

} // namespace Prism

#pragma once
// Naming and prioritising the current thread, and millisecond sleeps.
#include <cstdint>
#include <string>

namespace Prism {

struct Thread {
    enum Priority : int32_t { Idle = 0, Lowest = 1, BelowNormal = 2, Normal = 3, AboveNormal = 4, Highest = 5 };

    // Also gives the thread a spare stack for crash reports; every renderer
    // thread calls this first.
    static void setCurrentThreadName(const std::string& name);
    // Unknown priorities count as Normal. Raising a priority above normal
    // needs privileges the process may lack; then the thread keeps its level
    // and false is returned.
    static bool setCurrentThreadPriority(int32_t priority);
    static void sleepMilliseconds(uint32_t milliseconds);

    // The scheduling level a priority maps to, on the familiar -15 (idle)
    // to 2 (highest) scale, and the nice value that stands for it here.
    static int32_t priorityLevel(int32_t priority);
    static int32_t niceValue(int32_t priority);
};

} // namespace Prism

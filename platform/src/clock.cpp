/*
 * Gives monotonic time as one nanosecond count: 2 s and 5 ns make 2000000005.
 */
#include "platform/clock.h"

#include <ctime>

namespace platform {

uint64_t performance_counter() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000ULL + static_cast<uint64_t>(ts.tv_nsec);
}

} // namespace platform

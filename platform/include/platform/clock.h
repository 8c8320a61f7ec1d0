#pragma once
// The monotonic performance counter.
#include <cstdint>

namespace platform {

// Ticks of the monotonic clock; never goes backwards.
uint64_t performance_counter();
// Ticks per second of performance_counter().
constexpr uint64_t performance_frequency() { return 1'000'000'000ULL; }

} // namespace platform

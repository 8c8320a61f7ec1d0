#pragma once
// Clock internals shared with the timers and save-state code.
#include "osemu/clock.h"

namespace osemu {

HostClock& host_clock();
uint64_t get_clock_base();
void set_clock_base(uint64_t base);
void set_count_offset(int64_t offset);

} // namespace osemu

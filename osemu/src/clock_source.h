#pragma once
// Clock internals shared with the timers and save-state code.
#include "osemu/clock.h"

namespace osemu {

HostClock& host_clock();
uint64_t get_clock_base();
void set_clock_base(uint64_t base);
void set_count_offset(int64_t offset);
// Nanoseconds of game time at which the console count reaches `count`.
int64_t count_to_game_time(uint64_t count);
// The game time of the earliest running console timer's deadline; false
// when no timer runs.
bool earliest_timer_deadline(int64_t& nanoseconds);
// Posts the message of every running timer whose deadline has come, once
// each, earliest first; returns how many fired. The lockstep driver's way of
// firing timers.
uint32_t fire_due_timers();

} // namespace osemu

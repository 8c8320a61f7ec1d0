#pragma once
// Lockstep: game time that follows the console's work instead of the host
// clock, for runs that must repeat exactly. A retrace (and any console timer
// due before it) comes only once every console thread waits, no external
// message is on its way and no RSP task is running; the game clock then
// jumps to the retrace's time. Graphics and audio tasks finish before
// sp_task_start returns, so their completion messages always meet the game
// at the same point. A loaded machine makes such a run slower, never
// different; an idle one makes it faster than real time.
#include <cstdint>

namespace osemu {

// Chosen before the event threads start; installs the lockstep clock (game
// time 0) or, when turned off, the system clock again.
void set_lockstep(bool on);
bool lockstep();

void lockstep_advance_to(int64_t nanoseconds);
// The lockstep clock's game time, and the same set back (or on) to a time it
// read before, with the number of the retrace due next, as a save state
// loaded in lockstep restores them: the retraces then fall at the game times
// they fell at in the run that saved it, and what is counted from game time
// (the console count, whose whole microseconds and counts round by the
// retrace's place in the clock) goes on as it went on there. On a console
// thread while the VI Thread waits for the console, with the timers locked
// (lock_timers), whose unlock tells their waiters.
int64_t lockstep_time();
void lockstep_return_to(int64_t nanoseconds, uint64_t retrace_total);

// Accounting of the external messages and of the idle loop: a message counts
// as on its way from the moment it is posted until a console thread has
// taken it out of the queue while not counted idle.
void lockstep_message_posted();
void lockstep_message_taken();
void lockstep_idle_begin();
void lockstep_idle_end();
// True when the idle loop waits with no message on its way.
bool lockstep_console_idle();

// Resets the accounting (tests, and a new run of the event threads).
void reset_lockstep_accounting();

} // namespace osemu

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

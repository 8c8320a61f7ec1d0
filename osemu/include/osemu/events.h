#pragma once
// The host threads that stand in for the console's event sources: the "Gfx
// Thread" (graphics tasks, screen updates, option changes, all through the
// renderer context), the "VI Thread" (the retrace, 60 times per second of
// game time) and the "SP Task Thread" (non-graphics RSP tasks). They reach the
// game only through external messages.
#include <cstdint>
#include <string>

#include "recomp/window_handle.h"

namespace osemu {

// Starts the event threads, the Timer Thread and the thread cleaner and sets
// the audio rate to 48,000. When the renderer cannot be set up, the reason
// has been shown and the program ends with status 1.
void init_events(uint8_t* rdram, recomp::WindowHandle window);
// The Gfx, SP Task and VI Threads; raises std::runtime_error "Failed to
// initialize the renderer" (after showing why) when the renderer failed.
void start_event_threads(uint8_t* rdram, recomp::WindowHandle window);
// Joins the event threads once the exit flag is set and the renderer released.
void join_event_threads();

// Submits the OSTask at console address `task`; never blocks. A graphics task
// goes to the Gfx Thread as a copy, any other to the SP Task Thread.
void sp_task_start(uint8_t* rdram, int32_t task);
// Asks the Gfx Thread to apply the current graphics options. Any thread.
void trigger_config_action();

int32_t get_display_refresh_rate();
int32_t get_target_framerate(int32_t game_rate);
void set_graphics_tasks_skipped(bool skip);
// Nothing is on its way to the game from the event threads.
bool is_quiescent();
// The number of the retrace the VI Thread waits for next; in lockstep a
// loaded save state sets it back (lockstep_return_to).
uint64_t get_retrace_total();
void set_retrace_total(uint64_t total);

// Post the registered queue and message of an event, when one is registered.
void post_sp_event();
void post_dp_event();
void post_si_event();

// "An error has been encountered on startup: " and the text, to standard
// error and the message box.
void show_startup_error(const std::string& text);

} // namespace osemu

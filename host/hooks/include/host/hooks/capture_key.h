#pragma once
// The F9 capture and the window's focus. F9 (or FENNIK_TEST_F9 seconds of
// game time) takes one diagnostic capture per retrace: "memory_N.rdram" (the
// 8 MiB of console memory as the runtime holds it), "camera_N.txt" and
// "events_N.txt" in the data folder, numbered from 1 each run, and only when
// "capture_enabled" is there (looked up once, at the first capture). The
// same watch follows the focus, which the pause while unfocused waits for.
#include <cstdint>

union SDL_Event;

namespace fennik {

void install_capture_key_watch();
// Counts F9 presses and keeps the focused flag; always passes the event on.
int capture_key_watch(void* userdata, SDL_Event* event);
// Once per retrace with console memory, in this order: the swimming state,
// the speech stream's volume check, the timed test capture, one capture,
// the slower tail spin and the always-shown health meter.
void capture_tick(uint8_t* rdram);
// FENNIK_TEST_F9 as a number, -1 when unset; read once.
double test_f9_seconds();

// The program window has the input focus (true until told otherwise).
// Tests read it: the focus the key capture was last told.
bool window_focused();
// Once per retrace: while the window is in the background and the setting
// asks for it, holds the retrace back in 20 ms sleeps until the focus comes
// back, the program quits, the game stops or the setting is turned off.
// Scripted runs are never held.
void pause_while_unfocused();
// FENNIK_INPUT_SCRIPT or FENNIK_SNAP_AT is set; read once.
bool input_script_active();

// Tests only: no pending capture, the counter and marker forgotten, focused.
void reset_capture_key();

} // namespace fennik

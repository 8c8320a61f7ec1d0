#pragma once
// The chain player 0's controller state passes through before the game reads
// it: walking with L, the inverted stick under water, R and Z as toggles, and
// the cutscene skip's automatic A presses. The controller-input callback runs
// them on every poll in this order: remember_buttons, walk_button_filter,
// invert_swimming_filter, toggle_buttons_filter, cutscene_skip_pulse_a,
// remember_aim_buttons.
#include <cstdint>

namespace fennik {

namespace pad {
inline constexpr uint16_t a = 0x8000;
inline constexpr uint16_t b = 0x4000;
inline constexpr uint16_t z = 0x2000;
inline constexpr uint16_t start = 0x1000;
inline constexpr uint16_t l = 0x0020;
inline constexpr uint16_t r = 0x0010;
inline constexpr uint16_t d_up = 0x0800;
inline constexpr uint16_t d_down = 0x0400;
inline constexpr uint16_t d_left = 0x0200;
inline constexpr uint16_t d_right = 0x0100;
inline constexpr uint16_t c_up = 0x0008;
inline constexpr uint16_t c_down = 0x0004;
inline constexpr uint16_t c_left = 0x0002;
inline constexpr uint16_t c_right = 0x0001;
} // namespace pad

// The button word as read, before the filters. Any thread.
void remember_buttons(uint16_t buttons);
uint16_t last_buttons();

// Scales the stick to a walk while L is held ("Hold L") or toggled by a short
// tap ("Toggle L") and the player is in a ground-movement animation.
void walk_button_filter(uint16_t buttons, float* x, float* y);
// Whether the walk modifier is in effect, the ground flag seen at the last
// poll, and the stick's length after the walk filter. Any thread.
void walk_state_get(bool* walking, bool* on_ground, float* magnitude);

// Flips the stick's vertical axis while the player swims under water.
void invert_swimming_filter(float* y);

// R and Z latch on and off per press while their toggle options are on; a
// running cutscene clears both latches.
uint16_t toggle_buttons_filter(uint16_t buttons);

// While the cutscene skip wants it (the pulse and blocked flags, and a
// cutscene running), A is pressed for 4 polls and released for 4.
uint16_t cutscene_skip_pulse_a(uint16_t buttons);
// Set by the cutscene skip's hook: the pulse is wanted, and the scene is the
// one that needs it. Any thread.
void set_cutscene_skip_flags(bool pulse, bool blocked);
bool cutscene_pulse_wanted();

// The filtered word, and when L or R was last seen held in it (steady-clock
// nanoseconds). Any thread.
void remember_aim_buttons(uint16_t buttons);
// Tests read them: the last filtered word and shoulder time.
uint16_t last_aim_buttons();
int64_t last_shoulder_time();

// Tests only: every latch, counter and stored word back to its start.
void reset_input_filters();

} // namespace fennik

// The input filter chain of player 0's controller state.
#include "host/hooks/input_filters.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "host/hooks/field_of_view.h"
#include "host/hooks/swimming.h"
#include "host/settings/settings.h"
#include "osemu/clock.h"

namespace fennik {

namespace {

constexpr float walk_length = 0.3f;
constexpr double walk_tap_seconds = 0.3;
constexpr double after_cutscene_seconds = 1.0;
constexpr double cutscene_running_seconds = 0.25;
constexpr int pulse_polls = 4;
// Half the smallest value, so that a clock reading minus it still fits in int64_t as long as the
// reading is below 2^62.
constexpr int64_t never = std::numeric_limits<int64_t>::min() / 2;

enum WalkMode { walk_off = 0, walk_hold = 1, walk_toggle = 2 };

// Read by other threads.
std::atomic<uint16_t> buttons_read{0};
std::atomic<bool> walking{false};
std::atomic<bool> ground_seen{false};
std::atomic<float> stick_length{0.0f};
std::atomic<bool> skip_pulse{false};
std::atomic<bool> skip_blocked{false};
std::atomic<uint16_t> aim_buttons{0};
std::atomic<int64_t> shoulder_time{never};

// The polling thread's own state.
struct Latches {
    bool l_held = false;
    int64_t l_press_time = 0;
    // Sticks to the whole press: one held poll near a cutscene sets it, and the next press clears
    // it.
    bool l_in_cutscene = false;
    bool walk_toggled = false;
    bool r_latch = false, r_held = false;
    bool z_latch = false, z_held = false;
    int32_t pulse_count = 0;
};
Latches latches;

// Taken from how lately the hook ran, so the answer stays true for up to a quarter second after
// its last run.
bool cutscene_running() { return seconds_since_cutscene_hook() < cutscene_running_seconds; }

// One toggle button: a press flips the latch, and the output carries the
// button exactly while the latch is set. Off, the button passes as it is.
uint16_t toggle_button(uint16_t buttons, uint16_t bit, bool enabled, bool& latch, bool& held) {
    const bool down = (buttons & bit) != 0;
    const bool was_held = held;
    // Recorded even while the toggle is off, so that enabling it with the button already down
    // doesn't count as a press.
    held = down;
    if (!enabled) {
        latch = false;
        return buttons;
    }
    if (down && !was_held) latch = !latch;
    return latch ? (buttons | bit) : (buttons & ~bit);
}

} // namespace

void remember_buttons(uint16_t buttons) { buttons_read.store(buttons); }
uint16_t last_buttons() { return buttons_read.load(); }

// Must see each poll once and in order, because presses and releases are found by comparing with
// l_held from the call before.
void walk_button_filter(uint16_t buttons, float* x, float* y) {
    const int mode = walk_button_mode();
    const bool l = (buttons & pad::l) != 0;
    const bool ground = player_ground_flag();
    const double recent = seconds_since_cutscene_hook();
    const int64_t t = osemu::time_since_start();

    if (l && !latches.l_held) {
        latches.l_press_time = t;
        latches.l_in_cutscene = false;
    }
    if (l && recent < after_cutscene_seconds) latches.l_in_cutscene = true;
    if (mode == walk_toggle) {
        const bool released = !l && latches.l_held;
        const double held_for = static_cast<double>(t - latches.l_press_time) * 1e-9;
        // The toggle acts on release, when the length of the press is known: 0.2 s on the ground
        // flips it, 0.4 s leaves it as it was.
        if (released && !latches.l_in_cutscene && ground && recent >= after_cutscene_seconds && held_for < walk_tap_seconds) {
            latches.walk_toggled = !latches.walk_toggled;
        }
    } else {
        latches.walk_toggled = false;
    }
    latches.l_held = l;

    const bool walk = mode == walk_hold ? l : mode == walk_toggle ? latches.walk_toggled : false;
    walking.store(walk);
    ground_seen.store(ground);
    if (walk && ground) {
        // The floor of 1 avoids dividing by zero at the centre and keeps small tilts in
        // proportion: a length of 1 becomes 0.3, and 0.5 becomes 0.15.
        const float scale = walk_length / std::max(std::hypot(*x, *y), 1.0f);
        *x *= scale;
        *y *= scale;
    }
    stick_length.store(std::hypot(*x, *y));
}

// The three values are loaded one by one, so a reader on another thread can get a mix of two
// polls.
void walk_state_get(bool* walk, bool* on_ground, float* magnitude) {
    *walk = walking.load();
    *on_ground = ground_seen.load();
    *magnitude = stick_length.load();
}

void invert_swimming_filter(float* y) {
    if (invert_swimming_enabled() && player_underwater()) *y = -*y;
}

uint16_t toggle_buttons_filter(uint16_t buttons) {
    // The latches are cleared before the buttons are handled, so an enabled toggle pressed in a
    // cutscene reaches the output for one poll and is dropped at the next.
    if (cutscene_running()) latches.r_latch = latches.z_latch = false;
    buttons = toggle_button(buttons, pad::r, toggle_r_look_enabled(), latches.r_latch, latches.r_held);
    return toggle_button(buttons, pad::z, toggle_crouch_enabled(), latches.z_latch, latches.z_held);
}

uint16_t cutscene_skip_pulse_a(uint16_t buttons) {
    if (!skip_pulse.load() || !skip_blocked.load() || !cutscene_running()) return buttons;
    const int32_t k = latches.pulse_count++;
    // Polls 0 to 3 force A down, 4 to 7 force it up even if the player holds it, and 8 to 11 force
    // it down again.
    return (k / pulse_polls) % 2 != 0 ? (buttons & ~pad::a) : (buttons | pad::a);
}

void set_cutscene_skip_flags(bool pulse, bool blocked) {
    skip_pulse.store(pulse);
    skip_blocked.store(blocked);
}

bool cutscene_pulse_wanted() { return skip_pulse.load(); }

void remember_aim_buttons(uint16_t buttons) {
    aim_buttons.store(buttons);
    // The time stays at the last call that had L or R down, while aim_buttons follows every call.
    if (buttons & (pad::l | pad::r)) shoulder_time.store(osemu::time_since_start());
}
uint16_t last_aim_buttons() { return aim_buttons.load(); }
int64_t last_shoulder_time() { return shoulder_time.load(); }

// The latches are plain data of the polling thread, so this must not run at the same time as a
// poll.
void reset_input_filters() {
    latches = {};
    buttons_read = 0;
    walking = false;
    ground_seen = false;
    stick_length = 0.0f;
    set_cutscene_skip_flags(false, false);
    aim_buttons = 0;
    shoulder_time = never;
}

} // namespace fennik

// The F9 capture with the per-retrace steps that ride along with it, the
// focus flag, and the pause while the window is in the background.
#include "host/hooks/capture_key.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "game/kit.h"
#include "host/hooks/camera_trace.h"
#include "host/hooks/data_markers.h"
#include "host/hooks/swimming.h"
#include "host/hooks/switches.h"
#include "host/settings/event_trace.h"
#include "host/settings/game_clock.h"
#include "host/settings/settings.h"
#include "host/settings/sound_options.h"
#include "recomp/app_folders.h"
#include "recomp/run_state.h"

namespace fennik {

namespace {

// 8 MB, written in one piece, so rdram must point to at least that much readable memory.
constexpr uint32_t console_ram_size = 0x800000;
// The health meter's show timer: held at its full value, the meter stays.
constexpr game::vaddr health_meter_timer = 0x800D2444;
constexpr uint32_t health_meter_full = 240;
constexpr auto unfocused_sleep = std::chrono::milliseconds(20);

const NumberSwitch test_f9_switch("FENNIK_TEST_F9", -1.0, -1e9, 1e9);
const FlagSwitch input_script_switch("FENNIK_INPUT_SCRIPT");
const FlagSwitch snap_at_switch("FENNIK_SNAP_AT");

// Atomic because SDL may run an event watch on a different thread from the one that takes the
// captures.
std::atomic<int32_t> pending_captures{0};
std::atomic<bool> focused{true};
// The per-retrace thread's own.
int32_t capture_counter = 0;
// Empty until the first capture looks for the marker; the answer is then kept until
// reset_capture_key.
std::optional<bool> capture_enabled;
bool test_capture_fired = false;

std::string numbered(const char* stem, int32_t number, const char* extension) {
    return stem + std::to_string(number) + extension;
}

void write_memory_file(uint8_t* rdram, const std::filesystem::path& path) {
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (file == nullptr) return;
    std::fwrite(rdram, 1, console_ram_size, file);
    std::fclose(file);
}

void take_capture(uint8_t* rdram) {
    if (!capture_enabled) {
        const MarkerLookup marker = find_data_marker("capture_enabled");
        if (!marker.error.empty()) std::printf("[capture] %s\n", marker.error.c_str());
        capture_enabled = marker.present;
    }
    if (!*capture_enabled) return;
    // Counted only when captures are enabled, so the first set of files is number 1, and the
    // memory, camera and event files of one capture share their number.
    const int32_t number = ++capture_counter;
    const std::filesystem::path folder = recomp::get_app_folder_path();
    write_memory_file(rdram, folder / numbered("memory_", number, ".rdram"));
    camera_trace_dump(folder / numbered("camera_", number, ".txt"));
    event_trace_write(folder / numbered("events_", number, ".txt"));
}

} // namespace

// Installing again replaces the watch, so no press is ever counted twice.
void install_capture_key_watch() {
    SDL_DelEventWatch(capture_key_watch, nullptr);
    SDL_AddEventWatch(capture_key_watch, nullptr);
}

int capture_key_watch(void*, SDL_Event* event) {
    // Key repeats are skipped, so holding F9 down asks for one capture.
    if (event->type == SDL_KEYDOWN && event->key.repeat == 0 && event->key.keysym.scancode == SDL_SCANCODE_F9) {
        pending_captures.fetch_add(1);
    } else if (event->type == SDL_WINDOWEVENT) {
        if (event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focused.store(true);
        if (event->window.event == SDL_WINDOWEVENT_FOCUS_LOST) focused.store(false);
    }
    // SDL ignores what an event watch returns; the event goes on to the queue either way.
    return 1;
}

double test_f9_seconds() { return test_f9_switch.value(); }

// Runs the per-retrace steps in a fixed order and takes at most one capture per call, so three
// quick presses are served over three calls.
void capture_tick(uint8_t* rdram) {
    if (rdram == nullptr) return;
    swim_state_tick(rdram);
    sound_volume_changed(rdram);
    const double test_seconds = test_f9_seconds();
    // Fires once, and only for a time above zero, so the default of -1 leaves it off. It adds to
    // the same count as the key and is served in the same way.
    if (test_seconds > 0 && !test_capture_fired && vi_seconds() >= test_seconds) {
        test_capture_fired = true;
        pending_captures.fetch_add(1);
    }
    int32_t waiting = pending_captures.load();
    // Takes one request without letting the count fall below zero. A failed exchange reloads
    // waiting and tries again; after a success waiting still holds the count from before, so 1
    // means a capture is due although the counter now reads 0.
    while (waiting > 0 && !pending_captures.compare_exchange_weak(waiting, waiting - 1)) {
    }
    if (waiting > 0) take_capture(rdram);
    longer_tail_spin_fix(rdram);
    if (always_show_hud_enabled()) game::write_u32(rdram, health_meter_timer, health_meter_full);
}

bool window_focused() { return focused.load(); }

bool input_script_active() { return input_script_switch.is_set() || snap_at_switch.is_set(); }

// Blocks the calling thread while the window is in the background. Scripted runs are exempt, since
// they have to go on without focus.
void pause_while_unfocused() {
    if (!pause_unfocused_enabled() || input_script_active() || focused.load()) return;
    // Exit, the game's state and the setting are checked again every 20 ms, so quitting or turning
    // the option off also ends the wait.
    while (!recomp::exit_flag().load() && recomp::is_game_started() && pause_unfocused_enabled()) {
        std::this_thread::sleep_for(unfocused_sleep);
        if (focused.load()) return;
    }
}

// Numbering starts over, so later captures overwrite files of the same number. The window counts
// as focused until the next focus event, and the event watch stays installed.
void reset_capture_key() {
    pending_captures.store(0);
    focused.store(true);
    capture_counter = 0;
    capture_enabled.reset();
    test_capture_fired = false;
}

} // namespace fennik

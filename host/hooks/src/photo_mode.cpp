// Photo mode's state and what decides it: the controller filter, the key and
// wheel watch, the per-frame photo step with its panel, opening and closing.
#include "host/hooks/photo_mode.h"

#include <SDL2/SDL_events.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "game/kit.h"
#include "host/hooks/field_of_view.h"
#include "host/hooks/game_ram.h"
#include "host/hooks/switches.h"
#include "host/settings/game_clock.h"
#include "host/settings/settings.h"
#include "hostinput/devices.h"
#include "osemu/clock.h"
#include "photo_state.h"

namespace fennik {
namespace photo {

namespace {

constexpr int64_t stamp_fresh_for = 500'000'000; // a P press or chord older than this is dropped
constexpr int64_t repeat_after = 350'000'000;
constexpr int64_t repeat_slow = 90'000'000;
constexpr int64_t repeat_fast = 30'000'000;
constexpr int64_t repeat_fast_after = 2'000'000'000;
constexpr uint32_t refused_rooms[] = {29, 33, 37};

// The one shared state: state() hands it to the hooks, photo_mode_input writes buttons and stick
// into it, and step reads them on the next game frame.
PhotoState photo_state;

// Gathers button presses between two game frames. Input may be read several times per frame, so
// edges are ORed in and step takes them all at once; a tap that ends before the frame still
// counts.
std::atomic<uint16_t> pressed_edges{0};
std::atomic<int64_t> p_pressed_at{0};
std::atomic<int> wheel_steps{0};
// Mirrors PhotoState::open as an atomic, so that the SDL watch and photo_mode_active need not read
// the shared state.
std::atomic<bool> active{false};
// The look a captured picture is given. close leaves these alone and clears only the preview
// words, so a picture that arrives just after closing keeps the look it was taken with.
std::atomic<int> published_filter{0}, published_vignette{0}, published_tilt{0};

std::atomic<int> host_preview_filter{0}, host_preview_vignette{0}, host_preview_tilt{0}, host_open{0},
    host_picture_request{0};
std::atomic<PhotoCaptureFn> host_capture_callback{nullptr};
// Default targets for the renderer words: atomics in this file, so every pointer is valid before a
// renderer is connected and again after a reset.
const PhotoRendererWords host_words{&host_preview_filter, &host_preview_vignette, &host_preview_tilt,
                                    &host_open,           &host_picture_request,   &host_capture_callback};
PhotoRendererWords renderer_words = host_words;

// Guards snapshot, which holds strings and so cannot be an atomic like the other published values.
std::mutex snapshot_mutex;
PhotoPanelSnapshot snapshot;

TextSwitch open_times_switch{"FENNIK_TEST_PHOTO"};
TextSwitch shot_times_switch{"FENNIK_TEST_PHOTO_SHOT"};

// The index is the filter number that photo_filter_pixel switches on, so the order must match its
// cases. Number 7, Noir, darkens the corners even when the Vignette row says Off.
const char* const filter_names[] = {"None", "Black & White", "Sepia", "Warm", "Cold", "Vivid", "Faded", "Noir"};

// Every decimal number in the text, in order; anything else is skipped.
std::vector<double> time_list(const std::string& text) {
    std::vector<double> times;
    const char* p = text.c_str();
    while (*p != '\0') {
        // Checking the first character keeps strtod away from words it would accept, such as
        // "nan". The text "2.5, x7" gives 2.5 and 7.
        const bool may_start = (*p >= '0' && *p <= '9') || *p == '.' || *p == '+' || *p == '-';
        char* end = nullptr;
        const double value = may_start ? std::strtod(p, &end) : 0.0;
        // A lone sign or point passes the first check but converts nothing and leaves end at p; it
        // is then skipped like any other character, so the loop moves on.
        if (may_start && end != p) {
            times.push_back(value);
            p = end;
        } else {
            ++p;
        }
    }
    return times;
}

// Takes the list's next time once the game clock reached it.
bool due(const std::vector<double>& times, size_t& position) {
    // Takes one time per call, in list order without sorting: with 5 then 2, the 2 waits behind
    // the 5 and is taken on the call after it.
    if (position >= times.size() || vi_seconds() < times[position]) return false;
    ++position;
    return true;
}

// -1, 0 or +1 from D-Left and D-Right: a press steps at once, a hold again
// after 350 ms, then every 90 ms, and every 30 ms once held over 2 s.
int dpad_step(PhotoState& s, uint16_t pressed, int64_t now) {
    const int left = (pressed & photo_button::d_left) != 0, right = (pressed & photo_button::d_right) != 0;
    // Both directions pressed in the same frame cancel out and fall through to the hold check,
    // where they give 0.
    if (left != right) {
        s.step_pressed_at = now;
        s.next_step_at = now + repeat_after;
        s.step_direction = right - left;
        return s.step_direction;
    }
    const int held = ((s.buttons & photo_button::d_right) != 0) - ((s.buttons & photo_button::d_left) != 0);
    // A hold repeats only in the direction that its press started. If Left is pressed while Right
    // is held, the next frame sees both and clears the direction; Right then stays quiet after
    // Left is released, until it is pressed anew.
    if (held == 0 || held != s.step_direction) {
        s.step_direction = 0;
        return 0;
    }
    if (now < s.next_step_at) return 0;
    // The next step is timed from this frame, not from the planned moment, so steps never pile up
    // after a slow frame. With frames 33 ms apart, the 90 ms wait becomes 99 ms.
    s.next_step_at = now + (now - s.step_pressed_at <= repeat_fast_after ? repeat_slow : repeat_fast);
    return held;
}

void step_row(uint8_t* rdram, recomp_context* ctx, PhotoState& s, int step) {
    switch (s.selected_row) {
    // Row numbers follow photo_row_labels and the values in publish; all three must change
    // together. The on/off rows flip on either direction and ignore the sign of step.
    case 0: set_shown(rdram, ctx, !s.shown); break;
    case 1:
        // Adding the count before the remainder keeps a step back from going negative: pose 0 with
        // step -1 gives 19. The hat, held item and filter rows wrap the same way.
        s.pose = (s.pose + step + 20) % 20;
        apply_pose(rdram, ctx);
        break;
    case 2:
        // The old hat comes off while s.hat still names it; after the index changes, its set could
        // no longer be looked up. The held item below needs the same order.
        wear(rdram, ctx, false, hat_set(s.hat));
        s.hat = (s.hat + step + hat_count) % hat_count;
        wear(rdram, ctx, true, hat_set(s.hat));
        break;
    case 3:
        wear(rdram, ctx, false, held_item_set(s.held_item));
        s.held_item = (s.held_item + step + held_item_count) % held_item_count;
        wear(rdram, ctx, true, held_item_set(s.held_item));
        break;
    case 4: s.motion_playing = !s.motion_playing; break;
    case 5: frame_step(rdram, ctx, step); break;
    // Lens 0 means the normal view and steps as if it were 50, so the first step gives 45 or 55.
    // The range then starts at 15, so this row cannot return to 0; closing does.
    case 6: s.lens = std::clamp((s.lens != 0 ? s.lens : 50) + 5 * step, 15, 120); break;
    case 7: s.tilt = std::clamp(s.tilt + 5 * step, -45, 45); break;
    case 8: s.filter = (s.filter + step + 8) % 8; break;
    default: s.vignette = !s.vignette; break;
    }
}

void panel_input(uint8_t* rdram, recomp_context* ctx, PhotoState& s, uint16_t pressed, int64_t now) {
    if (pressed & photo_button::start) s.panel_visible = !s.panel_visible;
    // With L held, D-Down is the open and close chord, so it must not also move the selected row.
    if ((s.buttons & photo_button::l) == 0) {
        if (pressed & photo_button::d_down) s.selected_row = (s.selected_row + 1) % photo_row_count;
        if (pressed & photo_button::d_up) s.selected_row = (s.selected_row + photo_row_count - 1) % photo_row_count;
    }
    if (const int step = dpad_step(s, pressed, now); step != 0) step_row(rdram, ctx, s, step);
}

std::string degrees_text(int degrees) { return std::to_string(degrees) + "\u00B0"; }

void publish(uint8_t* rdram, const PhotoState& s) {
    set_photo_mode_lens(static_cast<float>(s.lens));
    published_filter.store(s.filter);
    published_vignette.store(s.vignette ? 1 : 0);
    published_tilt.store(s.tilt);
    renderer_words.preview_filter->store(s.filter, std::memory_order_relaxed);
    renderer_words.preview_vignette->store(s.vignette ? 1 : 0, std::memory_order_relaxed);
    renderer_words.preview_tilt->store(s.tilt, std::memory_order_relaxed);

    // Built before the lock is taken, so a thread reading the panel waits only for the move.
    PhotoPanelSnapshot next;
    next.panel_visible = s.panel_visible;
    next.selected_row = s.selected_row;
    next.values = {s.shown ? "Shown" : "Hidden",
                   pose_text(s.pose),
                   hat_name(s.hat),
                   held_item_name(s.held_item),
                   s.motion_playing ? "Playing" : "Paused",
                   std::to_string(static_cast<int>(player_frame(rdram))),
                   s.lens == 0 ? std::string("Normal") : degrees_text(s.lens),
                   degrees_text(s.tilt),
                   filter_names[s.filter],
                   s.vignette ? "On" : "Off"};
    std::lock_guard lock(snapshot_mutex);
    snapshot = std::move(next);
}

bool open(uint8_t* rdram) {
    PhotoState& s = photo_state;
    const uint32_t room = game::read_u32(rdram, game_ram::current_room);
    // camera_seen is set when photo_camera_place has recorded the game's camera, which happens
    // only while photo mode is closed. Opening is refused without it, while the pause byte is set,
    // or in a listed room.
    if (!s.camera_seen || game::read_u8(rdram, game_ram::pause_byte) != 0 ||
        std::find(std::begin(refused_rooms), std::end(refused_rooms), room) != std::end(refused_rooms)) {
        return false;
    }
    camera_start(rdram);
    float ignored_x = 0.0f, ignored_y = 0.0f;
    hostinput::get_mouse_deltas(&ignored_x, &ignored_y);
    // Drops wheel steps left over from an earlier opening.
    wheel_steps.store(0);
    // Restarts the frame clock, so the time spent closed is not counted as camera or pose
    // movement.
    s.last_frame_time = now_ns();

    s.panel_visible = true;
    s.selected_row = 0;
    s.shown = true;
    s.pose = 0;
    s.motion_playing = false;
    s.lens = s.tilt = s.filter = 0;
    s.vignette = false;
    s.hat = s.held_item = 0;
    s.settle_frames = 0;
    s.pose_remembered = false;
    s.step_direction = 0;

    s.open = true;
    active.store(true);
    renderer_words.open->store(1);
    std::printf("[photo] open\n");
    return true;
}

void close(uint8_t* rdram, recomp_context* ctx) {
    PhotoState& s = photo_state;
    // Both sets are taken off before their numbers go back to 0, since the numbers say what to
    // remove.
    wear(rdram, ctx, false, hat_set(s.hat));
    wear(rdram, ctx, false, held_item_set(s.held_item));
    s.hat = s.held_item = 0;
    set_shown(rdram, ctx, true);
    restore_pose(rdram, ctx);
    s.lens = 0;
    set_photo_mode_lens(0.0f);
    renderer_words.preview_filter->store(0);
    renderer_words.preview_vignette->store(0);
    renderer_words.preview_tilt->store(0);
    s.open = false;
    active.store(false);
    renderer_words.open->store(0);
    std::printf("[photo] closed\n");
}

} // namespace

PhotoState& state() { return photo_state; }

int take_wheel_steps() { return wheel_steps.exchange(0); }

int64_t now_ns() { return osemu::time_since_start(); }

// The first part of the frame hook, once per game frame.
void step(uint8_t* rdram, recomp_context* ctx) {
    PhotoState& s = photo_state;
    const int64_t now = now_ns();
    // Taken even while photo mode is closed, so that old presses do not act on the first open
    // frame.
    const uint16_t pressed = pressed_edges.exchange(0);
    const int64_t p_at = p_pressed_at.exchange(0);
    // A P press counts for under half a second; if no game frame ran in that time, it is dropped.
    // P and the chord in one frame make a single toggle.
    bool toggle = (p_at != 0 && now - p_at < stamp_fresh_for) || s.chord_seen;
    s.chord_seen = false;
    // Each listed time toggles: 2 and 5 open at 2 seconds and close at 5.
    if (due(s.open_times, s.open_position)) toggle = true;

    if (toggle || (s.open && (pressed & photo_button::b) != 0)) {
        if (s.open) {
            close(rdram, ctx);
        } else if (photo_mode_enabled() && open(rdram)) {
            apply_open_switches(rdram, ctx);
        }
    }
    if (!s.open) return;

    // A press of A skips the due check, so a listed time that falls in the same frame is kept for
    // the next one.
    if ((pressed & photo_button::a) != 0 || due(s.shot_times, s.shot_position)) {
        renderer_words.picture_request->store(1);
        std::printf("[photo] picture asked for\n");
    }
    // Capped at a tenth of a second: after a 250 ms stall, camera and pose advance by 0.1 s.
    const float dt = std::min(static_cast<float>(now - s.last_frame_time) / 1e9f, 0.1f);
    s.last_frame_time = now;
    panel_input(rdram, ctx, s, pressed, now);
    camera_update(dt);
    pose_tick(rdram, ctx, dt);
    publish(rdram, s);
}

} // namespace photo

using photo::photo_state;

void photo_read_time_lists() {
    photo_state.open_times = photo::time_list(photo::open_times_switch.text());
    photo_state.shot_times = photo::time_list(photo::shot_times_switch.text());
    photo_state.open_position = photo_state.shot_position = 0;
}

void photo_mode_setup() {
    // Runs before the capture callback is stored, so no picture of this run is being written yet.
    photo_finish_left_files();
    SDL_AddEventWatch(photo_sdl_watch, nullptr);
    photo::renderer_words.capture_callback->store(photo_capture_callback);
    photo_read_time_lists();
}

void photo_mode_input(uint16_t* buttons, float* stick_x, float* stick_y) {
    photo::PhotoState& s = photo_state;
    const int64_t now = photo::now_ns();
    const uint16_t previous = s.buttons;
    s.buttons = *buttons;
    // Bits set now that were clear on the last call.
    const uint16_t edges = s.buttons & ~previous;
    photo::pressed_edges.fetch_or(edges);
    s.stick_x = *stick_x;
    s.stick_y = *stick_y;
    if ((s.buttons & photo_button::l) != 0 && (edges & photo_button::d_down) != 0) {
        s.chord_seen = true;
        s.chord_time = now;
    }
    if (s.chord_seen && now - s.chord_time > photo::stamp_fresh_for) s.chord_seen = false;
    // The state above has already kept the real buttons and stick for the photo camera and panel;
    // the game is handed a released controller.
    if (s.open) {
        *buttons = 0;
        *stick_x = *stick_y = 0.0f;
    }
}

// SDL may call a watch on whichever thread adds the event, so this touches only atomics.
int photo_sdl_watch(void*, SDL_Event* event) {
    if (event->type == SDL_KEYDOWN && event->key.repeat == 0 && event->key.keysym.scancode == SDL_SCANCODE_P) {
        // 0 means no press: a stamp never takes it.
        photo::p_pressed_at.exchange(std::max<int64_t>(photo::now_ns(), 1));
    } else if (event->type == SDL_MOUSEWHEEL && photo::active.load()) {
        // A flipped wheel reports the opposite sign; turning it back gives both settings the same
        // direction.
        const int y = event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event->wheel.y : event->wheel.y;
        photo::wheel_steps.fetch_add(y);
    }
    // SDL ignores what an event watch returns.
    return 1;
}

bool photo_mode_active() { return photo::active.load(); }

PhotoPanelSnapshot photo_panel_snapshot() {
    std::lock_guard lock(photo::snapshot_mutex);
    return photo::snapshot;
}

const std::array<const char*, photo_row_count>& photo_row_labels() {
    static const std::array<const char*, photo_row_count> labels = {
        "Fennik", "Pose", "Hat", "Holding", "Motion", "Frame", "Lens", "Tilt", "Filter", "Vignette"};
    return labels;
}

PhotoLook photo_published_look() {
    return {photo::published_filter.load(), photo::published_vignette.load(), photo::published_tilt.load()};
}

// Copies only the pointers, so the atomics must outlive their use here. Connect before
// photo_mode_setup, which stores the capture callback through the words connected at that moment.
void connect_photo_renderer_words(const PhotoRendererWords& words) { photo::renderer_words = words; }
const PhotoRendererWords& photo_renderer_words() { return photo::renderer_words; }

void reset_photo_mode() {
    // Also empties the time lists; photo_read_time_lists fills them again.
    photo_state = {};
    photo::pressed_edges.store(0);
    photo::p_pressed_at.store(0);
    photo::wheel_steps.store(0);
    photo::active.store(false);
    photo::published_filter.store(0);
    photo::published_vignette.store(0);
    photo::published_tilt.store(0);
    photo::renderer_words = photo::host_words;
    for (std::atomic<int>* word : {photo::host_words.preview_filter, photo::host_words.preview_vignette,
                                   photo::host_words.preview_tilt, photo::host_words.open,
                                   photo::host_words.picture_request}) {
        word->store(0);
    }
    photo::host_capture_callback.store(nullptr);
    {
        std::lock_guard lock(photo::snapshot_mutex);
        photo::snapshot = {};
    }
    set_photo_mode_lens(0.0f);
}

} // namespace fennik

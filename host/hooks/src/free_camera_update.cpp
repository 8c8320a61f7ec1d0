// The free camera's slots and its orbit update: input, engaging, distance
// presets and zoom, the floor limit and slope tilt, the sight search for an
// open direction, the hold after close obstacles and the walk along the
// ground.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <string_view>

#include "free_camera_state.h"
#include "game/kit.h"
#include "host/hooks/accessors.h"
#include "host/hooks/camera_probes.h"
#include "host/hooks/free_camera.h"
#include "host/hooks/game_ram.h"
#include "host/settings/game_clock.h"
#include "host/settings/settings.h"
#include "hostinput/devices.h"
#include "osemu/clock.h"

namespace fennik {

namespace {

using game::Vec3;
using namespace free_camera;

constexpr float degree = pi / 180.0f;
// Mouse counts and stick rates both use this unit, so 5 units of yaw turn the camera by 1 degree.
constexpr float input_unit = 0.2f * degree;  // turn inputs count 0.2 degree steps
constexpr float pitch_min = -0.61086524f;    // -35 degrees
constexpr float pitch_max = 1.3089969f;      // 75 degrees
constexpr float raise_max = 80.0f * degree;
constexpr float tilt_max = 0.20943952f;      // 12 degrees
// Easing alone never quite arrives, and a side angle other than zero costs a second clearance
// search per update. Within this angle the value snaps to its target.
constexpr float side_settled = 0.0034906585f; // 0.2 degrees
constexpr float eye_above_ground = 24.0f;
// Longest time step in seconds, so a pause does not end in one large turn or easing jump.
constexpr double max_step = 0.1;

// Indexed by player number; the free camera's hooks share these from one call to the next.
std::array<FreeCameraSlot, free_camera_slot_count> slots{};
std::atomic<bool> reset_all_requested{false};
int stick_log_count = 0;

const NumberSwitch test_slope{"FENNIK_TEST_SLOPE", 0.0, -1000.0, 1000.0};
const FlagSwitch no_zoom{"FENNIK_CAM_NOZOOM"};
const TextSwitch test_zoom{"FENNIK_TEST_ZOOM"};


float eased(float value, float target, double dt, double time_constant) {
    // Exponential easing, so the result depends on elapsed time and not on the frame rate. From 0
    // toward 100 with dt equal to the time constant it gives 63.2.
    return value + (target - value) * static_cast<float>(1.0 - std::exp(-dt / time_constant));
}

double clamped_step(double now, double since) { return std::clamp(now - since, 0.0, max_step); }

bool found(float floor) { return floor > no_floor_limit; }

// Player 1's zoom button counts as held for 0.2 s from each listed time.
bool test_zoom_held(double now) {
    if (!test_zoom.is_set()) return false;
    std::string_view list = test_zoom.text();
    while (!list.empty()) {
        // A missing semicolon makes find return npos, which min turns into the end of the list.
        // For "1.5;3" the button is held from 1.5 to 1.7 and from 3 to 3.2.
        const size_t end = std::min(list.find(';'), list.size());
        // The copy into a string is needed because atof wants a terminated text, which a piece of
        // a view is not.
        const double t = std::atof(std::string(list.substr(0, end)).c_str());
        if (now >= t && now < t + 0.2) return true;
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return false;
}

// One frame's movement: yaw and pitch in 0.2 degree units, the wheel in notches.
struct TurnInput {
    float yaw = 0.0f, pitch = 0.0f;
    int32_t wheel = 0;
};

// Softens small deflections and keeps the sign and the full value: 0.5 becomes 0.375, 1 stays 1.
float response(float v) { return v * (std::fabs(v) + 1.0f) * 0.5f; }

// Moves a smoothed turn rate toward its target; a rate left without a
// target stops once it is slow.
float turn_rate(float speed, float target, float blend) {
    speed += (target - speed) * blend;
    // Without this stop the rate would fade forever, and even a tiny yaw counts as input that
    // engages the camera again.
    return target == 0.0f && std::fabs(speed) < 1.0f ? 0.0f : speed;
}

TurnInput read_input(FreeCameraSlot& slot, int player, double now) {
    TurnInput in;
    // Input is taken once per camera frame; a second call returns zeros, so movement is not
    // applied twice. end_frame opens it again.
    if (slot.input_read) return in;
    float mx = 0.0f, my = 0.0f;
    if (player == 0) {
        hostinput::get_mouse_deltas(&mx, &my);
        // Taken even when the mouse is not in use, so that old notches do not pile up and arrive
        // at once after the option is switched on.
        in.wheel = take_wheel();
        if (!free_camera_uses_mouse()) {
            mx = my = 0.0f;
            in.wheel = 0;
        }
        if (camera_invert_x()) mx = -mx;
        if (camera_invert_y()) my = -my;
    }
    if (free_camera_enabled()) {
        const bool pressed = free_camera_button(player) || (player == 0 && test_zoom_held(now));
        // Asks for a zoom step on the press alone; holding the button does not repeat it.
        if (pressed && !slot.button_was_down) slot.zoom_cycle_request = true;
        slot.button_was_down = pressed;
    }
    slot.input_read = true;
    // A negative time marks a slot that has not read input yet; its first step is zero seconds
    // long.
    const double dt = slot.input_time < 0.0 ? 0.0 : clamped_step(now, slot.input_time);
    slot.input_time = now;

    float x = 0.0f, y = 0.0f;
    free_camera_axes(player, &x, &y);
    // 150 degrees a second at a turn speed of 1, in 0.2 degree units: 750 a second. At 60 frames a
    // second a full stick then turns 12.5 units, or 2.5 degrees, a frame.
    const float full_rate = camera_turn_speed() * 150.0f / 0.2f;
    const float blend = camera_turn_direct() ? 1.0f : static_cast<float>(1.0 - std::exp(-dt / 0.1));
    slot.yaw_speed = turn_rate(slot.yaw_speed, response(x) * full_rate, blend);
    // Pitch runs at half the yaw rate and against the stick: pushing up lowers the eye, so the
    // view looks up.
    slot.pitch_speed = turn_rate(slot.pitch_speed, -response(y) * full_rate / 2.0f, blend);
    // Mouse deltas are already a distance and are added unscaled; the stick gives a rate and is
    // multiplied by the time step.
    in.yaw = mx + slot.yaw_speed * static_cast<float>(dt);
    in.pitch = my + slot.pitch_speed * static_cast<float>(dt);
    return in;
}

void log_stick(const FreeCameraSlot& slot, int player) {
    if (!probe_switch.is_set()) return;
    float x = 0.0f, y = 0.0f;
    free_camera_axes(player, &x, &y);
    if (x == 0.0f && y == 0.0f) return;
    // Prints one in 30 of the calls that see a deflected stick.
    if (stick_log_count++ % 30 != 0) return;
    std::printf("[freecam] player %d stick %.2f %.2f follow=%d look=%d engaged=%d\n", player + 1, x, y,
                slot.follow_ran, slot.look_ran, slot.engaged);
}

// The camera record's values one update works with.
struct View {
    uint32_t camera;
    Vec3 look;
    float feet;
    float game_distance;  // the game camera's own distance
};

// A camera's distance from its horizontal distance and its height above the
// feet: the same root for the game camera and every preset, so a game camera
// at a preset is exactly that far.
float orbit_distance(float horizontal, float height, const View& v) {
    // Both heights are measured from the feet. With the look-at point 60 above them, a horizontal
    // distance of 120 and a height of 110 give a rise of 50 and a distance of 130.
    const float rise = height - (v.look.y - v.feet);
    return std::sqrt(horizontal * horizontal + rise * rise);
}

float preset_distance(uint8_t* rdram, const View& v, int i) {
    // Each preset takes 8 bytes, the horizontal distance first and the height after it.
    return orbit_distance(game::read_f32(rdram, distance_presets + 8 * i),
                          game::read_f32(rdram, distance_presets + 8 * i + 4), v);
}

// Near, middle, far, near, ...
float next_preset(float distance, float nearest, float farthest) {
    const float middle = (nearest + farthest) / 2.0f;
    // The margin of 1 unit keeps rounding from repeating a stop. With 100 and 300 as limits, 199.5
    // counts as the middle and goes on to 300.
    if (distance < middle - 1.0f) return middle;
    if (distance < farthest - 1.0f) return farthest;
    return nearest;
}

// Takes over from the game's own eye, so the orbit starts in the direction the player already
// sees.
void engage(uint8_t* rdram, FreeCameraSlot& slot, const View& v) {
    const Vec3 e = game::read_vec3(rdram, v.camera + cam::game_eye) - v.look;
    slot.yaw = std::atan2(e.z, e.x);
    slot.pitch = std::atan2(e.y, std::hypot(e.x, e.z));
    // A distance the player chose by wheel or button is kept; otherwise the larger of the eye's
    // real distance and the game camera's own is used.
    if (!slot.zoomed) slot.distance = std::max(length(e), v.game_distance);
    slot.engaged = true;
}

// The character whose ground the slope follows; 0 when there is none.
uint32_t slope_character(uint8_t* rdram, uint32_t camera, int player) {
    if (player == 0) return player_record;
    const uint32_t followed = game::read_u32(rdram, camera + cam::followed);
    // For other players the character comes from the camera record, and its address is checked
    // before it is read.
    return game::in_ram(followed, game_ram::character_record_size) ? followed : 0;
}

// Bundles what the collision routines need, so the helpers below pass just points and directions.
struct Probes {
    uint8_t* rdram;
    recomp_context* ctx;
    uint32_t camera;

    float clearance(const Vec3& from, const Vec3& direction, float maximum) const {
        return camera_clearance_search(rdram, ctx, camera, from, direction, maximum);
    }
    float ground(float x, float y, float z) const { return camera_ground_probe(rdram, ctx, x, y, z); }
};

constexpr uint32_t ground_state = 0x100;  // byte: 1 while standing on the ground
constexpr uint32_t position = 0x14;       // 3 floats

void update_slope(const Probes& p, FreeCameraSlot& slot, int player, double dt) {
    const uint32_t character = slope_character(p.rdram, p.camera, player);
    if (character == 0) {
        slot.has_slope_sample = false;
        return;
    }
    if (game::read_u8(p.rdram, character + ground_state) == 1) {
        Vec3 at = game::read_vec3(p.rdram, character + position);
        // The probe starts 60 units above the character; when it finds no floor, the character's
        // own height is used.
        if (const float floor = p.ground(at.x, at.y + 60.0f, at.z); found(floor)) at.y = floor;
        if (!slot.has_slope_sample) {
            slot.slope_sample = at;
            slot.has_slope_sample = true;
        } else {
            const float dx = at.x - slot.slope_sample.x, dz = at.z - slot.slope_sample.z;
            const float moved = std::hypot(dx, dz);
            // Shorter moves leave the old sample in place, so slow walking adds up to 24 units
            // before it is measured.
            if (moved >= 24.0f) {
                const float rise = std::clamp((at.y - slot.slope_sample.y) / moved, -1.0f, 1.0f);
                slot.slope = -(std::sin(slot.yaw) * dz + std::cos(slot.yaw) * dx) / moved * rise;
                slot.slope_sample = at;
            }
        }
    } else {
        // In the air the sample is dropped, so a jump or fall is not taken for a slope. The last
        // slope stays in force.
        slot.has_slope_sample = false;
    }
    if (test_slope.is_set()) slot.slope = static_cast<float>(test_slope.value());
    slot.smoothed_slope = eased(slot.smoothed_slope, slot.slope, dt, 0.5);
}

// The sight direction for a pitch offset and a yaw offset.
struct Sight {
    float yaw, pitch;  // pitch with the slope tilt
    Vec3 direction(float lift, float side) const {
        // The upper limit is applied here, so a lift or slope tilt cannot carry the eye over the
        // top.
        const float q = std::min(pitch_max, pitch + lift);
        return {std::cos(yaw + side) * std::cos(q), std::sin(q), std::sin(yaw + side) * std::cos(q)};
    }
};

struct SightTargets {
    float lift = 0.0f, side = 0.0f;
};

// An open direction when the straight sight is blocked close by: the
// nearest side angle with room, else the smallest lift above the sight.
SightTargets search_open_direction(const Probes& p, const FreeCameraSlot& slot, const Sight& sight, const Vec3& look,
                                   float near) {
    // A side direction must offer up to 120 units of room, more than the 60 at most that a lift
    // has to offer, so turning aside is chosen when it gains a real distance.
    const float wanted = std::min(slot.reach, 120.0f);
    // Tries the side already in use first, so the camera does not swap sides while both are open.
    const float preferred = slot.side < 0.0f ? -1.0f : 1.0f;
    // Covers 15 to 165 degrees in steps of 15, both sides at each step, so the smallest turn wins.
    for (int step = 1; step <= 11; step++) {
        const float angle = 15.0f * degree * static_cast<float>(step);
        for (const float side : {preferred * angle, -preferred * angle}) {
            if (p.clearance(look, sight.direction(0.0f, side), wanted) >= wanted) return {0.0f, side};
        }
    }
    // Goes on while the previous step was still below the pitch limit, so the last lift may pass
    // it and is cut by Sight::direction. From a pitch of 60 degrees it tries 10 and 20.
    for (int step = 1; slot.pitch + 10.0f * degree * static_cast<float>(step - 1) < pitch_max; step++) {
        const float lift = 10.0f * degree * static_cast<float>(step);
        if (p.clearance(look, sight.direction(lift, 0.0f), near) >= near) return {lift, 0.0f};
    }
    // Nothing is open: zero targets lead back to the straight sight with whatever room it has.
    return {};
}

void ease_sight(FreeCameraSlot& slot, const SightTargets& t, double dt) {
    // Rises at once, because the sight is blocked now, and sinks back over 0.6 s.
    slot.lift = t.lift >= slot.lift ? t.lift : eased(slot.lift, t.lift, dt, 0.6);
    if ((t.side > 0.0f && slot.side < 0.0f) || (t.side < 0.0f && slot.side > 0.0f)) {
        // Easing from one side to the other would sweep through the blocked middle, so a change of
        // sign jumps.
        slot.side = t.side;
    } else {
        // Turning aside is quick and returning slow, which keeps the view steady behind a row of
        // obstacles.
        slot.side = eased(slot.side, t.side, dt, std::fabs(slot.side) > std::fabs(t.side) ? 0.6 : 0.12);
    }
    if (std::fabs(t.side - slot.side) < side_settled) slot.side = t.side;
}

// The floor limit of the eye: below it the player's wish to look further
// up is kept as a pitch raise the game's own pitch gets.
void apply_floor_limit(FreeCameraSlot& slot, const View& v, float requested) {
    const float span = std::min(slot.reach, 140.0f);
    const float above = v.look.y - (v.feet + eye_above_ground);
    // q is the sine of the angle at which an eye at this span sits 24 units above the feet. With
    // 36 units of height and a span of 120 it is 0.3, so the lowest pitch is about -17.5 degrees.
    const float q = span > 0.0f ? std::clamp(above / span, 0.0f, 1.0f) : (above > 0.0f ? 1.0f : 0.0f);
    const float floor = std::max(-std::asin(q), pitch_min);
    if (requested < floor) {
        // Adds the part of the wish below the limit: asking for -20 degrees at a limit of -17.5
        // adds 2.5 to the raise. The 0.5 bounds what one frame can add beyond the pitch clamp.
        slot.pitch_raise = std::min(raise_max, slot.pitch_raise + floor - std::max(slot.pitch - 0.5f, requested));
    }
    slot.pitch = std::max(slot.pitch, floor);
}

// Walks the sight line in 40-unit steps: where the eye would come closer
// than 24 units to the floor below it, it stops (to within 5 units).
float walk_ground(const Probes& p, FreeCameraSlot& slot, const View& v, const Vec3& dir, float out) {
    // Carries the last floor found along the sight line, starting at the feet, so each probe
    // starts from a height that fits the ground there.
    float ground = v.feet;
    auto blocked = [&](float at, float& floor) {
        const Vec3 point = v.look + dir * at;
        // Starts 60 units above the higher of the last ground and the point, so a floor that rises
        // above the sight line is still found.
        floor = p.ground(point.x, std::max(ground, point.y) + 60.0f, point.z);
        return found(floor) && point.y < floor + eye_above_ground;
    };
    for (float from = 0.0f; from < out;) {
        const float to = std::min(out, from + 40.0f);
        float floor = 0.0f;
        if (blocked(to, floor)) {
            // Three halvings narrow the 40-unit step to 20, 10 and 5; low stays at the near end,
            // which has not been found blocked.
            float low = from, high = to;
            for (int i = 0; i < 3; i++) {
                const float middle = (low + high) / 2.0f;
                float unused = 0.0f;
                (blocked(middle, unused) ? high : low) = middle;
            }
            // Does not pull the eye closer than 60 units unless it was to be closer anyway: 200
            // stopped at 35 becomes 60, while 50 stays 50.
            out = std::max(std::min(out, 60.0f), low);
            break;
        }
        // Where the probe finds no floor, the last known ground is carried on.
        if (found(floor)) ground = floor;
        from = to;
    }
    // Kept for floor_below, which starts its probe from this height.
    slot.last_ground = ground;
    return out;
}

void end_hold(FreeCameraSlot& slot) {
    slot.hold_distance = 0.0f;
    slot.hold_by_sight = false;
}

// Limits the distance while a hold is active and counts its frames down. Afterwards a hold by
// sight ends at once, while one set by the game's collision grows by 6 units an update, 110 to 116
// to 122, until it no longer limits.
float apply_hold(FreeCameraSlot& slot, float out) {
    if (slot.hold_distance <= 0.0f) return out;
    if (slot.hold_frames < 1) {
        if (slot.hold_by_sight) {
            slot.hold_distance = 0.0f;
        } else {
            slot.hold_distance += 6.0f;
        }
    } else {
        slot.hold_frames--;
    }
    // A hold by sight is kept even when the present distance is shorter, so it can span a row of
    // close obstacles until its frames run out.
    if (slot.hold_distance <= 0.0f || (!slot.hold_by_sight && out <= slot.hold_distance)) {
        end_hold(slot);
        return out;
    }
    return std::min(out, slot.hold_distance);
}

float floor_below(const Probes& p, const FreeCameraSlot& slot, const Vec3& eye) {
    // Probes from above the higher of the eye and the ground found by walk_ground, so that
    // function has to run first in the update.
    return p.ground(eye.x, std::max(slot.last_ground, eye.y) + 60.0f, eye.z);
}

} // namespace

namespace free_camera {
void reset_slots() {
    slots.fill(FreeCameraSlot{});
    reset_all_requested = false;
    stick_log_count = 0;
}
} // namespace free_camera

// A player number out of range throws, because at() checks it; a negative one becomes a huge
// index.
FreeCameraSlot& free_camera_slot(int player) { return slots.at(static_cast<size_t>(player)); }

// Returns -1 for a slot byte beyond the table. The address is not checked here;
// free_camera_state_for does that before it calls.
int camera_player_index(uint8_t* rdram, uint32_t camera) {
    const uint8_t slot = game::read_u8(rdram, camera + cam::player_slot);
    return slot < free_camera_slot_count ? slot : -1;
}

FreeCameraSlot* free_camera_state_for(uint8_t* rdram, uint32_t camera, int* player) {
    if (!game::in_ram(camera, game_ram::camera_record_size)) return nullptr;
    const int index = camera_player_index(rdram, camera);
    if (index < 0) return nullptr;
    // Slot 0 belongs to the camera named first in the game's records; another camera that carries
    // the same slot byte gets no state and cannot disturb player 1's.
    if (index == 0 && game::read_u32(rdram, game_ram::camera_records) != camera) return nullptr;
    if (player != nullptr) *player = index;
    return &slots[static_cast<size_t>(index)];
}

void free_camera_request_reset(uint8_t* rdram, uint32_t camera) {
    // look_ran is the let-go mark: the next update disengages, and camera_follow_smoothing clears
    // the mark at the end of the frame.
    if (FreeCameraSlot* slot = free_camera_state_for(rdram, camera)) slot->look_ran = true;
    reset_all_requested = false;
}

// Just raises a flag; the slots change when slot_of_a0 next runs.
void free_camera_request_reset_all(uint8_t*, recomp_context*) { reset_all_requested = true; }

void free_camera_reset_pending() {
    // The exchange takes the request exactly once, whichever camera's hook comes first.
    if (!reset_all_requested.exchange(false)) return;
    for (FreeCameraSlot& slot : slots) slot.look_ran = true;
}

namespace free_camera {
FreeCameraSlot* slot_of_a0(uint8_t* rdram, const recomp_context* ctx, int* player) {
    free_camera_reset_pending();
    return free_camera_state_for(rdram, reg_word(ctx->r4), player);
}
} // namespace free_camera

// One update per camera frame: read input, engage if needed, set distance and angles, search for
// an open sight, then limit the eye by ground and hold and write it back. The order matters,
// because the steps pass their results on through the slot.
void free_camera_update(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t camera = reg_word(ctx->r4);
    const double now = vi_seconds();
    int player = 0;
    FreeCameraSlot* found_slot = slot_of_a0(rdram, ctx, &player);
    if (found_slot == nullptr) return;
    FreeCameraSlot& slot = *found_slot;
    log_stick(slot, player);
    // follow_ran is set by free_camera_note_follow. Without it, or after a let-go, the eye is left
    // as the game placed it.
    if (!slot.follow_ran || slot.look_ran) {
        slot.engaged = false;
        return;
    }
    const TurnInput in = read_input(slot, player, now);

    View v{camera, game::read_vec3(rdram, camera + cam::look), game::read_f32(rdram, camera + cam::feet), 0.0f};
    v.game_distance =
        orbit_distance(game::read_f32(rdram, camera + cam::horizontal), game::read_f32(rdram, camera + cam::height), v);

    if (!slot.engaged) {
        // Until the player turns, scrolls or presses zoom, the game keeps its camera.
        if (in.yaw == 0.0f && in.pitch == 0.0f && in.wheel == 0 && !slot.zoom_cycle_request) return;
        engage(rdram, slot, v);
    }

    // The limits of the zoom come from the presets as seen from the present look-at height, so
    // they are worked out anew here.
    float nearest = preset_distance(rdram, v, 0), farthest = nearest;
    for (int i = 1; i < 4; i++) {
        nearest = std::min(nearest, preset_distance(rdram, v, i));
        farthest = std::max(farthest, preset_distance(rdram, v, i));
    }
    if (in.wheel != 0) slot.zoomed = true;
    if (slot.zoom_cycle_request) {
        slot.zoom_cycle_request = false;
        slot.zoomed = true;
        slot.distance = next_preset(slot.distance, nearest, farthest);
    }
    // A notch changes the distance by a factor of 1.12: two positive ones take 200 to 159.4, one
    // negative takes it to 224, within the presets' limits.
    slot.distance = std::clamp(slot.distance * std::pow(1.12f, static_cast<float>(-in.wheel)), nearest, farthest);

    slot.yaw += in.yaw * input_unit;
    float p = in.pitch * input_unit;
    // Moving the eye up again first uses up the raise gained at the floor limit: with a raise of 5
    // degrees, an input of 8 leaves no raise and 3 degrees of pitch.
    if (p > 0.0f && slot.pitch_raise > 0.0f) {
        const float absorbed = std::min(slot.pitch_raise, p);
        slot.pitch_raise -= absorbed;
        p -= absorbed;
    }
    // Kept without the clamp, so apply_floor_limit can see how far beyond the limit the player
    // asked to go.
    const float requested = slot.pitch + p;
    slot.pitch = std::clamp(requested, pitch_min, pitch_max);

    // When the game's own camera is closer than the nearest preset, the free camera follows it in:
    // with 150 as nearest and the game at 90, the target is 90.
    const float reach_target =
        v.game_distance < nearest && !no_zoom.is_set() ? std::min(v.game_distance, slot.distance) : slot.distance;
    const double dt = clamped_step(now, slot.update_time);
    slot.update_time = now;

    const Probes probes{rdram, ctx, camera};
    update_slope(probes, slot, player, dt);
    // A reach of 0 marks a new engagement and takes the target at once. The floor limit below uses
    // this value, so it has to be set first.
    slot.reach = slot.reach <= 0.0f ? reach_target : eased(slot.reach, reach_target, dt, 0.2);
    apply_floor_limit(slot, v, requested);

    const int64_t sight_start = osemu::time_since_start();
    // Tilts by half the slope angle against its sign, up to 12 degrees: a slope of 0.2 is 11.3
    // degrees and lowers the eye's direction by 5.7.
    const float tilt = std::clamp(-std::atan(slot.smoothed_slope) / 2.0f, -tilt_max, tilt_max);
    const Sight sight{slot.yaw, slot.pitch + tilt};
    const float near = std::min(slot.reach, 60.0f);
    float out = probes.clearance(v.look, sight.direction(0.0f, 0.0f), slot.reach);
    // The costly search runs just when the straight sight has less than 60 units, or less than the
    // reach if that is shorter.
    const SightTargets targets = out < near ? search_open_direction(probes, slot, sight, v.look, near) : SightTargets{};
    ease_sight(slot, targets, dt);
    if (slot.lift > 0.0f || slot.side != 0.0f) {
        out = probes.clearance(v.look, sight.direction(slot.lift, slot.side), slot.reach);
        // The eased direction can still point into the obstacle. The sight then jumps to the
        // direction the search found open.
        if (out < near && (slot.lift != targets.lift || slot.side != targets.side)) {
            slot.lift = targets.lift;
            slot.side = targets.side;
            out = probes.clearance(v.look, sight.direction(slot.lift, slot.side), slot.reach);
        }
    }
    const Vec3 dir = sight.direction(slot.lift, slot.side);

    // Starts a hold when the sight shortens by more than 8 units against both the reach and the
    // shown distance: 150 does with a reach of 200 and 180 shown. A running hold by sight is
    // renewed while the sight stays near it, so the eye does not pump in and out.
    if (out < slot.reach - 8.0f && ((slot.shown_distance > 0.0f && out < slot.shown_distance - 8.0f) ||
                                    (slot.hold_by_sight && out <= slot.hold_distance + 8.0f))) {
        slot.hold_distance = out;
        slot.hold_frames = 10;
        slot.hold_by_sight = true;
    }
    // For an eye below the look-at point, ends the line where it would sink to 24 units above the
    // feet, but not short of the span the floor limit worked with.
    if (dir.y < 0.0f) {
        const float span = std::min(slot.reach, 140.0f);
        out = std::min(out, std::max(span, (v.look.y - (v.feet + eye_above_ground)) / -dir.y));
    }
    out = walk_ground(probes, slot, v, dir, out);
    out = apply_hold(slot, out);

    Vec3 eye = v.look + dir * out;
    // The last word on height: hold and walk work along the line of sight, so an eye still too low
    // is lifted straight up to 24 units above its floor.
    if (const float floor = floor_below(probes, slot, eye); found(floor) && eye.y < floor + eye_above_ground) {
        eye.y = floor + eye_above_ground;
    }

    if (trace_switch.is_set()) {
        std::printf("[ground] eye y %.1f ground %.1f feet %.1f\n", eye.y, floor_below(probes, slot, eye), v.feet);
        std::printf("[sight] t=%.3f reach %.1f distance %.1f pitch %.1f lift %.1f side %.1f slope %.2f us %lld\n", now,
                    slot.reach, out, slot.pitch * 57.2958, slot.lift * 57.2958, slot.side * 57.2958,
                    slot.smoothed_slope, static_cast<long long>((osemu::time_since_start() - sight_start) / 1000));
    }

    game::write_vec3(rdram, camera + cam::eye, eye);
    // Both eye fields get the same point, so a reader of either sees the free camera's eye.
    game::write_vec3(rdram, camera + cam::eye_copy, eye);
    slot.target = eye;
    // free_camera_place later compares this point with the eye in the camera record to notice that
    // the game pulled it in.
    slot.placed = eye;
    slot.direct = true;
}

} // namespace fennik

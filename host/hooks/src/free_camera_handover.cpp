// How the free camera and the game's camera code hand the eye to each other:
// the follow camera's report, the distance smoothing at the end of a camera's
// frame, the pitch raise of the game's own pitch and look-at point, the hold
// after the game pulled the eye in, the trace ring, and the player's turn
// toward the free camera's heading when aiming starts.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "free_camera_state.h"
#include "game/host_hooks.h"
#include "game/kit.h"
#include "host/hooks/accessors.h"
#include "host/hooks/camera_trace.h"
#include "host/hooks/free_camera.h"
#include "host/hooks/game_ram.h"
#include "host/hooks/input_filters.h"
#include "host/settings/control_options.h"
#include "host/settings/game_clock.h"
#include "hostinput/players.h"

namespace fennik {

namespace {

using game::Vec3;
using namespace free_camera;

// Shared by raise_look_point and free_camera_raise_pitch, so the look-at point and the pitch value
// stop at the same angle.
constexpr float handover_raise_max = 80.0f * pi / 180.0f;
constexpr float handover_degrees_per_radian = 180.0f / pi;

// Player 1's character fields the hand-over reads and writes.
constexpr uint32_t player_anim = player_record + 0x84;     // halfword
constexpr uint32_t player_ground = player_record + 0x100;  // byte
constexpr uint32_t player_facing = player_record + 0x76;   // halfword, 65,536 a turn
constexpr uint32_t player_facing_copy = player_record + 0x7A;
constexpr uint32_t player_weapon = player_record + 0x31C;  // word: the weapon record
constexpr uint32_t weapon_kind = 0x78;                     // byte
constexpr uint8_t aimed_weapon_kinds[] = {9, 0x3B};
constexpr uint32_t pending_turn = 0x12;                    // halfword of the turn record
constexpr uint32_t aim_mode = 256;
// Seconds after which a remembered heading is too old to turn the player.
constexpr double heading_fresh_for = 0.15;

// The view build's stack floats.
constexpr uint32_t stack_look = 224;
// Follows directly on the three floats at stack_look (224 + 12), which is why one 24-byte range
// check covers both vectors.
constexpr uint32_t stack_eye = 236;

// The last horizontal direction of view seen while player 1's free camera was engaged, with its
// time, and the camera mode of the previous check, which lets aim_reset_heading notice a change of
// mode.
struct Heading {
    uint16_t angle = 0;
    bool known = false;
    double time = 0.0;
    uint32_t last_mode = 0;
};

Heading heading;  // game thread only
// Written at the end of player 1's camera frame and atomic so that other threads may ask for it.
std::atomic<bool> player1_active{false};
std::atomic<CameraPlaceStep> photo_place{nullptr};
int follow_log_count = 0;


// Stores the view direction as a 16-bit angle with z negated. A view along -z gives 16,384, a
// quarter turn; one along +z gives -16,384, which the cast wraps to 49,152.
void remember_heading(uint8_t* rdram, uint32_t camera, double now) {
    const Vec3 d = game::read_vec3(rdram, camera + cam::look) - game::read_vec3(rdram, camera + cam::eye);
    // With a horizontal offset of 1 unit or less there is no usable direction, so the earlier
    // heading stays and keeps ageing.
    if (d.x * d.x + d.z * d.z <= 1.0f) return;
    const long turn = std::lround(std::atan2(-d.z, d.x) * 32768.0f / pi);
    heading.angle = static_cast<uint16_t>(turn);
    heading.known = true;
    heading.time = now;
}

// Coming closer shows at once (a sudden jump after one held frame); moving
// away eases out with a time constant of 0.35 s.
void smooth_distance(uint8_t* rdram, FreeCameraSlot& slot, uint32_t camera, double now) {
    // Capped at 0.1 s, so a long gap between frames does not finish the easing in one jump.
    const double dt = std::clamp(now - slot.follow_time, 0.0, 0.1);
    slot.follow_time = now;
    const Vec3 look = game::read_vec3(rdram, camera + cam::look);
    const Vec3 offset = game::read_vec3(rdram, camera + cam::eye) - look;
    const float actual = length(offset), shown = slot.shown_distance;
    // Sudden means more than a quarter closer than shown: with 200 shown, 140 counts and 160 does
    // not.
    const bool sudden = shown > 0.0f && actual < 0.75f * shown;
    // The first sudden frame puts the eye back at the shown distance and leaves that distance as
    // it was. If the next frame is still sudden, the flag is already set and the code below
    // accepts the closer value, so a one-frame dip is never seen.
    if (sudden && !slot.sudden_approach) {
        slot.sudden_approach = true;
        if (actual > 0.0f) game::write_vec3(rdram, camera + cam::eye, look + offset * shown / actual);
        return;
    }
    slot.sudden_approach = sudden;
    // A shown distance of 0 marks a camera that has just engaged; it starts at the actual distance
    // without easing.
    if (shown <= 0.0f || actual <= shown) {
        slot.shown_distance = actual;
        return;
    }
    // From 100 shown toward 200 actual, a frame of 1/60 s covers about 4.7 percent of the gap and
    // shows 104.7.
    slot.shown_distance = shown + (actual - shown) * static_cast<float>(1.0 - std::exp(-dt / 0.35));
    // Here actual is greater than shown, which is above zero, so the division has a nonzero
    // divisor.
    game::write_vec3(rdram, camera + cam::eye, look + offset * slot.shown_distance / actual);
}

void print_trace(uint8_t* rdram, const FreeCameraSlot& slot, uint32_t camera, double now) {
    const Vec3 eye = game::read_vec3(rdram, camera + cam::eye), look = game::read_vec3(rdram, camera + cam::look);
    std::printf("[cam] t=%.3f target %.1f %.1f %.1f placed %.1f %.1f %.1f collided %.1f %.1f %.1f look %.1f %.1f %.1f "
                "shown %.1f direct %d\n",
                now, slot.target.x, slot.target.y, slot.target.z, slot.placed.x, slot.placed.y, slot.placed.z, eye.x,
                eye.y, eye.z, look.x, look.y, look.z, slot.shown_distance, slot.direct);
}

// Clears the marks the hooks collected during the frame, so it has to come after everything that
// reads follow_ran, look_ran or engaged. Clearing input_read also lets read_input take input
// again.
void end_frame(FreeCameraSlot& slot) {
    slot.previous_target = slot.target;
    slot.direct = false;
    slot.was_engaged = slot.engaged;
    slot.follow_ran = slot.look_ran = slot.input_read = false;
    // An engaged slot keeps its orbit state. Otherwise reach, offsets, hold and slope return to
    // zero, so the next engagement starts without leftovers; the distance and the zoomed mark are
    // not touched and survive.
    if (slot.engaged) return;
    slot.reach = slot.lift = slot.side = slot.pitch_raise = slot.hold_distance = 0.0f;
    slot.hold_by_sight = slot.has_slope_sample = false;
    slot.slope = slot.smoothed_slope = 0.0f;
}

// Records the frame before the smoothing has run: the placed and collided distances are both
// measured from the present look-at point, while the shown distance is still that of the previous
// frame.
void append_trace(uint8_t* rdram, const FreeCameraSlot& slot, uint32_t camera, double now) {
    const Vec3 look = game::read_vec3(rdram, camera + cam::look);
    const WalkTrace walk = walk_trace();
    camera_trace_append({
        .time = now,
        .engaged = slot.engaged,
        .placed = length(slot.placed - look),
        .collided = length(game::read_vec3(rdram, camera + cam::eye) - look),
        .shown = slot.shown_distance,
        .reach = slot.reach,
        .held = slot.hold_distance,
        .held_frames = slot.hold_frames,
        .yaw = slot.yaw,
        .pitch = slot.pitch,
        .anim = game::read_u16(rdram, player_anim),
        .ground = game::read_u8(rdram, player_ground),
        .walking = walk.walking,
        .foot = walk.foot,
        .push = walk.push,
    });
}

// The trace's walk fields: the walk filter's state at its last poll (the
// walk modifier, the player's ground-movement flag and the stick's length).
WalkTrace walk_filter_trace() {
    bool walking = false, on_ground = false;
    float magnitude = 0.0f;
    // The locals start at rest values, so the trace holds defined numbers whatever the getter
    // fills in.
    walk_state_get(&walking, &on_ground, &magnitude);
    return {static_cast<uint8_t>(walking), static_cast<uint8_t>(on_ground), magnitude};
}

// The look-at point turns up around the eye at the same distance, so the
// line of sight rises by the raise, never above 80 degrees.
void raise_look_point(uint8_t* rdram, uint32_t sp, float raise) {
    if (!game::in_ram(sp + stack_look, 24)) return;
    const Vec3 look = game::read_vec3(rdram, sp + stack_look), eye = game::read_vec3(rdram, sp + stack_eye);
    const Vec3 d = look - eye;
    const float h = std::hypot(d.x, d.z);
    // A nearly vertical line of sight has no horizontal direction to keep, and h is a divisor
    // below.
    if (h < 1.0f) return;
    const float full = length(d);
    const float b = std::min(handover_raise_max, std::atan2(d.y, h) + raise);
    const float c = std::cos(b);
    // Scaling x and z by cos(b) * full / h gives a horizontal part of cos(b) * full, so the total
    // length stays full. A level offset of 50 units raised by 30 degrees becomes 43.3 across and
    // 25 up.
    game::write_vec3(rdram, sp + stack_look,
                     {eye.x + d.x * c * full / h, eye.y + std::sin(b) * full, eye.z + d.z * c * full / h});
}

} // namespace

void camera_follow_smoothing(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t camera = reg_word(ctx->r4);
    const double now = vi_seconds();
    int player = 0;
    // This lookup also applies a pending let-go of all slots by setting look_ran, so the tests
    // below must follow it.
    FreeCameraSlot* found = slot_of_a0(rdram, ctx, &player);
    if (found == nullptr) return;
    FreeCameraSlot& slot = *found;
    if (player == 0) {
        // Has to be read here, because end_frame clears both marks.
        player1_active = slot.follow_ran && !slot.look_ran;
        // Runs before remember_heading, so a player who starts to aim is turned by a heading from
        // an earlier frame. It also runs when the follow camera did not, since the mode change has
        // to be noticed then too.
        aim_reset_heading(rdram, camera);
    }
    // The free camera lets go when the follow camera did not run this frame or a let-go was asked
    // for. The zeroed shown distance makes the next engagement start unsmoothed.
    if (!slot.follow_ran || slot.look_ran) {
        slot.engaged = false;
        slot.shown_distance = 0.0f;
        slot.sudden_approach = false;
    } else if (slot.engaged) {
        if (player == 0) remember_heading(rdram, camera, now);
        smooth_distance(rdram, slot, camera, now);
    } else {
        slot.shown_distance = 0.0f;
        slot.sudden_approach = false;
    }
    if (slot.engaged && trace_switch.is_set()) print_trace(rdram, slot, camera, now);
    end_frame(slot);
}

// Sets the mark free_camera_update needs before it will work, so it has to run ahead of the update
// in a camera's frame. The camera address comes in r16 here, not in r4 as at a routine's entry.
void free_camera_note_follow(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t camera = reg_word(ctx->r16);
    // Prints on the first call and then on each 60th one.
    if (probe_switch.is_set() && follow_log_count++ % 60 == 0) {
        std::printf("[freecam] follow camera ran (camera %08X, current %08X)\n", camera,
                    game::read_u32(rdram, game_ram::camera_records));
    }
    FreeCameraSlot* slot = free_camera_state_for(rdram, camera);
    if (slot == nullptr) return;
    slot->follow_ran = true;
    // C-Right or C-Left: the player turns the game's camera.
    const uint32_t pad = game::read_u32(rdram, camera + cam::pad);
    // Letting go here does not block the free camera: its update engages again in the same frame
    // if there is turn, wheel or zoom input.
    if (game::in_ram(pad, 2) && (game::read_u16(rdram, pad) & 0x3) != 0) slot->engaged = false;
}

void free_camera_raise_pitch(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t camera = reg_word(ctx->r4);
    const FreeCameraSlot* slot = free_camera_state_for(rdram, camera);
    if (slot == nullptr || slot->pitch_raise <= 0.0f || !slot->engaged) return;
    const Vec3 d = game::read_vec3(rdram, camera + cam::look) - game::read_vec3(rdram, camera + cam::eye);
    const float h = std::hypot(d.x, d.z);
    if (h < 1.0f) return;
    const float a = std::atan2(d.y, h);
    // The part of the raise that fits under 80 degrees. A line of sight at 70 degrees with a raise
    // of 20 gets 10; one already above 80 would give a negative value and is left alone.
    const float add = std::min(handover_raise_max, a + slot->pitch_raise) - a;
    if (add <= 0.0f) return;
    // The angles above are radians while the camera record holds degrees.
    const float pitch = game::read_f32(rdram, camera + cam::pitch) + add * handover_degrees_per_radian;
    game::write_f32(rdram, camera + cam::pitch, pitch);
    // The scaled copy is derived from the pitch, so both must be written together or they would
    // disagree.
    game::write_f32(rdram, camera + cam::pitch_scaled, game::read_f32(rdram, pitch_scale) * pitch);
}

void free_camera_place(uint8_t* rdram, recomp_context* ctx) {
    // The photo step is asked first. When it returns true it has taken over the frame, and the
    // trace, the hold and the look-at raise are skipped.
    if (const CameraPlaceStep photo = photo_place.load(); photo != nullptr && photo(rdram, ctx)) return;
    const uint32_t camera = reg_word(ctx->r16);
    int player = 0;
    FreeCameraSlot* found = free_camera_state_for(rdram, camera, &player);
    if (found == nullptr) return;
    FreeCameraSlot& slot = *found;
    if (player == 0) append_trace(rdram, slot, camera, vi_seconds());
    if (slot.engaged) {
        const Vec3 look = game::read_vec3(rdram, camera + cam::look);
        // slot.placed is where free_camera_update put the eye, while the camera record holds where
        // it is now. A shorter distance in the record means it was moved inward since.
        const float placed = length(slot.placed - look);
        const float collided = length(game::read_vec3(rdram, camera + cam::eye) - look);
        // The shown distance is the yardstick when it is shorter than the placed one, so a camera
        // still easing outward does not count as pulled in.
        const float shown = slot.shown_distance;
        // The game pulled the eye in more than 8 units: hold it there and
        // let go at 6 units a frame.
        if (collided < (shown > 0.0f && shown < placed ? shown : placed) - 8.0f) {
            // With 200 placed and 150 shown the limit is 142, so an eye found at 100 starts a hold
            // at 110. apply_hold keeps it for 15 updates and then lets it grow.
            slot.hold_distance = collided + 10.0f;
            slot.hold_frames = 15;
            slot.hold_by_sight = false;
        }
    }
    // Needs no engaged check, since end_frame zeroes the raise of a slot that has let go.
    if (slot.pitch_raise > 0.0f) raise_look_point(rdram, reg_word(ctx->r29), slot.pitch_raise);
}

// Turns player 1 to the remembered heading on the one frame in which the mode becomes aiming.
void aim_reset_heading(uint8_t* rdram, uint32_t camera) {
    const uint32_t mode = game::read_u32(rdram, camera + cam::mode);
    const bool changed_to_aim = mode == aim_mode && mode != heading.last_mode;
    // Stored before the other conditions are tested, so a change to aiming is used up even when
    // one of them fails; the turn cannot happen later in the same aim.
    heading.last_mode = mode;
    if (!changed_to_aim) return;
    if (!heading.known || !aim_face_camera_enabled() || !hostinput::is_single_player_mode() ||
        vi_seconds() - heading.time > heading_fresh_for ||
        game::read_u32(rdram, camera + cam::followed) != player_record) {
        return;
    }
    const uint32_t weapon = game::read_u32(rdram, player_weapon);
    // The kind is a byte at offset 0x78, so 0x79 bytes of the record have to lie in RAM before it
    // is read.
    if (!game::in_ram(weapon, weapon_kind + 1)) return;
    const uint8_t kind = game::read_u8(rdram, weapon + weapon_kind);
    if (kind != aimed_weapon_kinds[0] && kind != aimed_weapon_kinds[1]) return;
    game::write_u16(rdram, player_facing, heading.angle);
    // Both facing fields get the same angle, so they agree after the turn.
    game::write_u16(rdram, player_facing_copy, heading.angle);
    // The factor is 360 / 65,536, and the camera's degrees lie a quarter turn behind. Angle 16,384
    // gives 0 degrees; angle 0 gives -90, which becomes 270.
    float degrees = static_cast<float>(heading.angle) * 0.005493164f - 90.0f;
    if (degrees < 0.0f) degrees += 360.0f;
    game::write_f32(rdram, camera + cam::heading, degrees);
    const uint32_t turn = game::read_u32(rdram, camera + cam::turn_record);
    // The check covers the record up to the end of the halfword; with a bad address the facing
    // still changes and just this write is left out.
    if (game::in_ram(turn, pending_turn + 2)) game::write_u16(rdram, turn + pending_turn, 0);
}

// Relaxed order is enough because the flag stands alone and no other data is read on the strength
// of it.
bool free_camera_player1_active() { return player1_active.load(std::memory_order_relaxed); }

// A null step switches the photo placement off, because free_camera_place tests for it on each
// call.
void set_photo_camera_place(CameraPlaceStep step) { photo_place.store(step); }

void install_free_camera_hooks() {
    game::hooks::free_camera_request_reset_all.install(free_camera_request_reset_all);
    game::hooks::free_camera_update.install(free_camera_update);
    game::hooks::camera_follow_smoothing.install(camera_follow_smoothing);
    game::hooks::free_camera_note_follow.install(free_camera_note_follow);
    game::hooks::free_camera_raise_pitch.install(free_camera_raise_pitch);
    game::hooks::free_camera_place.install(free_camera_place);
    set_walk_trace_source(walk_filter_trace);
}

// Puts slots, input, heading and trace back to rest. The photo step and the installed hooks stay
// as they are.
void reset_free_camera() {
    reset_slots();
    reset_input();
    heading = {};
    player1_active = false;
    follow_log_count = 0;
    reset_camera_trace();
}

} // namespace fennik

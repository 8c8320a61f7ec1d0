// The camera's frame: the pass over every player view, the fixed order of
// the per-camera steps, the two small input steps, the special views that
// take a frame over, the blend back to the follow camera, the mode step
// chosen by the exact mode-flag word, and the frame's finish.
#include <algorithm>

#include "camera_kit.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/kit.h"
#include "game/camera/camera.h"
#include "game/characters/player_stats.h"
#include "game/gfx/view_setup.h"
#include "game/scripting/camera_commands.h"

namespace game {

using namespace camera_kit;

namespace {

constexpr uint32_t freeze_slot = 5;
constexpr uint32_t mode_frozen = 0x2000;

void place_extra_passes(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    fn::camera_near_swing_start(rdram, ctx, into(c));
    fn::camera_occlusion_update(rdram, ctx, into(c));
    fn::camera_avoid_circle(rdram, ctx, into(c));
    fn::camera_eye_probe(rdram, ctx, into(c));
}

// Called twice in a frame, with early true before the room and target steps and false once the
// mode is chosen; bit 0x08000000 picks the call that acts. A behaviour word of 0x08000000 runs the
// shot in the first call, 0 in the second, and 0x400 in neither. The word is read again each time,
// so a step in between can change the outcome.
void shot_step_if(uint8_t* rdram, recomp_context* ctx, vaddr c, bool early) {
    const uint32_t b = behaviour(rdram, c);
    if ((b & 0x400) == 0 && ((b & 0x08000000) != 0) == early) {
        fn::camera_shot_update(rdram, ctx, into(c));
    }
}

} // namespace

RECOMP_FUNC void cameras_update_all(uint8_t* rdram, recomp_context* ctx) {
    const float frame_dt = static_cast<float>(read_s32(rdram, raw_frame_ticks)) * rodata(rdram, seconds_per_tick);
    const int16_t last = static_cast<int16_t>(read_u32(rdram, last_view_index));
    for (int16_t i = 0; i <= last; i++) {
        const vaddr c = camera_of_view(rdram, static_cast<uint32_t>(i));
        // The check is called for view 0 too, but its answer can't skip that view. A skipped view
        // keeps its old time_step.
        if (fn::func_150859AC(rdram, ctx, static_cast<int32_t>(i), 0) == 0 && i != 0) continue;
        put(rdram, c, cam::time_step, frame_dt);
        // Freezing needs all three conditions. A frozen view is still computed, but
        // camera_frame_step is passed over, so the blend, reset and cooldown counts it steps stand
        // still.
        if (read_u8(rdram, freeze_flag) != 0 && read_u8(rdram, cutscene_flag) == 0 && read_u32(rdram, freeze_block) == 0) {
            fn::camera_push_mode(rdram, ctx, into(c), mode_frozen, 0, get(rdram, c, cam::view_profile), freeze_slot);
            fn::camera_compute_view(rdram, ctx, into(c));
            continue;
        }
        fn::camera_pop_mode(rdram, ctx, into(c), freeze_slot);
        fn::camera_frame_step(rdram, ctx, into(c));
    }
    write_u32(rdram, camera_frame_counter, read_u32(rdram, camera_frame_counter) + 1);
}

// ctx->r4 carries the camera's address. Previous values and inputs are latched first, then a
// special view may end the frame, then the mode step, angles and finish build on each other
// through the camera record, so moving a step changes what the later ones read.
RECOMP_FUNC void camera_frame_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t index = get(rdram, c, cam::camera_index);
    // During a reset the saved points are taken from the present ones, so the restore below copies
    // the same values back and changes nothing.
    if (resetting(rdram, c)) {
        set_vec(rdram, c, cam::saved_lookat, vec(rdram, c, cam::lookat));
        set_vec(rdram, c, cam::saved_eye, vec(rdram, c, cam::eye));
    }
    if (const vaddr s = state_of(rdram, c); s != 0) {
        const int16_t look = get(rdram, c, cam::aim_look_state);
        if (look != 3 && !(flags(rdram, c) == 0x100 && look == 0)) put(rdram, c, cam::aim_kind, load(rdram, s, ps::action_kind));
    }
    if (read_u8(rdram, camera_timers + index) != 4) put(rdram, c, cam::condition_flags, conditions(rdram, c) & ~0x4u);
    if (!(flags(rdram, c) & 0x400000)) {
        set_vec(rdram, c, cam::lookat, vec(rdram, c, cam::saved_lookat));
        set_vec(rdram, c, cam::eye, vec(rdram, c, cam::saved_eye));
    }
    put(rdram, c, cam::pad, read_u32(rdram, read_u32(rdram, pad_table) + 4 * index));
    put(rdram, c, cam::pressed_buttons, read_u16(rdram, pressed_per_view + 2 * index));
    // Taken after the restore and before any step moves the camera, so the previous values are the
    // points this frame starts from.
    set_vec(rdram, c, cam::eye_prev, vec(rdram, c, cam::eye));
    put(rdram, c, cam::base_height_prev, get(rdram, c, cam::base_height));
    set_vec(rdram, c, cam::lookat_prev, vec(rdram, c, cam::lookat));

    if (resetting(rdram, c)) {
        put(rdram, c, cam::view_angle_a, get(rdram, c, cam::view_angle_a_target));
        put(rdram, c, cam::view_angle_b, get(rdram, c, cam::view_angle_b_target));
    } else {
        // Each frame closes a fixed share of the remaining gap, whatever the time step: with an
        // ease of 0.25, 40 heading for 60 goes to 45, then 48.75.
        const float ease = rodata(rdram, view_angle_ease);
        for (auto [cur, target] : {std::pair{cam::view_angle_a, cam::view_angle_a_target},
                                   std::pair{cam::view_angle_b, cam::view_angle_b_target}}) {
            const float v = get(rdram, c, cur);
            put(rdram, c, cur, v + (get(rdram, c, target) - v) * ease);
        }
    }
    const vaddr viewport = read_u32(rdram, viewports) + index * viewport_record::size;
    fn::view_set_perspective(rdram, ctx, index, get(rdram, c, cam::view_angle_a), get(rdram, c, cam::view_angle_b),
                             read_f32(rdram, viewport + 0x84), (flags(rdram, c) & 0x100) ? 16.0f : 0.0f);
    fn::camera_dir_to_target(rdram, ctx, index);
    fn::camera_kind42_shot(rdram, ctx, into(c));
    fn::func_15128CB0(rdram, ctx, into(c));
    fn::camera_input_filter(rdram, ctx, into(c));
    if (state_u8(rdram, c, ps::death_phase) != 0 && state_u8(rdram, c, ps::aim_requested) != 0) {
        fn::camera_aim_view_exit(rdram, ctx, into(c));
    }
    // A non-zero answer means the special view has already computed its own view; going on would
    // move the camera again and compute it a second time.
    if (fn::camera_special_views(rdram, ctx, into(c)) != 0) return;
    shot_step_if(rdram, ctx, c, true);
    fn::camera_room_handler(rdram, ctx, into(c), read_u32(rdram, current_room));
    fn::camera_target_step(rdram, ctx, into(c));
    fn::camera_kind_script_update(rdram, ctx, into(c));
    fn::camera_empty_step(rdram, ctx, ptr(c));
    fn::camera_aim_toggle(rdram, ctx, into(c));
    fn::camera_mode_from_flags(rdram, ctx, into(c));
    shot_step_if(rdram, ctx, c, false);
    fn::camera_distance_cycle(rdram, ctx, into(c));
    fn::camera_mode_stub(rdram, ctx, ptr(c));
    fn::camera_underwater_mode_update(rdram, ctx, into(c));
    fn::camera_run_mode_step(rdram, ctx, into(c));
    // A reset runs the mode step three times in one frame, with angles and yaw refreshed after the
    // first, so each run works from the result of the one before.
    if (resetting(rdram, c)) {
        fn::camera_angles_update(rdram, ctx, into(c));
        fn::camera_yaw_behind_target(rdram, ctx, into(c));
        fn::camera_run_mode_step(rdram, ctx, into(c));
        fn::camera_run_mode_step(rdram, ctx, into(c));
    }
    fn::camera_turn_input_read(rdram, ctx, into(c));
    if ((behaviour(rdram, c) & 0x2) && state_u8(rdram, c, ps::death_phase) == 0)
        fn::camera_orbit_input(rdram, ctx, into(c));
    fn::camera_angles_update(rdram, ctx, into(c));
    fn::camera_wobble_update(rdram, ctx, into(c));
    fn::camera_shake_update(rdram, ctx, ptr(c));
    place_extra_passes(rdram, ctx, c);
    if (resetting(rdram, c)) place_extra_passes(rdram, ctx, c);
    fn::camera_angles_update(rdram, ctx, into(c));
    fn::camera_yaw_behind_target(rdram, ctx, into(c));
    // While a blend runs, camera_blend_update writes the auto offsets itself, and this call is
    // left out so it can't overwrite them. In the blend's last frame the state is already 0, so
    // the call is made again.
    if (get(rdram, c, cam::blend_state) == 0) fn::camera_auto_offsets_update(rdram, ctx, into(c), nullptr, nullptr);
    fn::camera_near_swing_step(rdram, ctx, into(c));
    fn::camera_view_finish(rdram, ctx, into(c));
}

RECOMP_FUNC void camera_turn_input_read(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (!(behaviour(rdram, c) & 0x2)) return;
    const uint16_t p = pressed(rdram, c);
    const bool unlocked = get(rdram, c, cam::turn_lock) == 0;
    // turn_input is written on a new press and not cleared here, so it keeps its last value. With
    // both bits pressed the second test wins and leaves 1.
    if ((p & 0x2) && unlocked) put(rdram, c, cam::turn_input, -1);
    if ((p & 0x1) && unlocked) put(rdram, c, cam::turn_input, 1);
}

// The step down through the presets tries each of the three once: a mask
// allowing none of them keeps the preset (the game's loop would not end).
RECOMP_FUNC void camera_distance_cycle(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (state_u8(rdram, c, ps::death_phase) == 4 && flags(rdram, c) != 0x40 && get(rdram, c, cam::rail_shot_active) == 0) {
        put(rdram, c, cam::distance_preset, 1);
        put(rdram, c, cam::forced_preset_value, rodata(rdram, forced_preset_value));
        fn::camera_apply_distance_preset(rdram, ctx, into(c));
        put(rdram, c, cam::side_offset_target, 0.0f);
        put(rdram, c, cam::height_offset_target, 0.0f);
        return;
    }
    // A press during the cooldown is dropped, even in the call that brings it to 0. With 2 ticks a
    // frame, 20 blocks ten calls and the eleventh reads the button.
    if (const int32_t cool = get(rdram, c, cam::cycle_cooldown); cool > 0) {
        put(rdram, c, cam::cycle_cooldown, std::max(0, cool - read_s32(rdram, frame_ticks)));
        return;
    }
    if (!(behaviour(rdram, c) & 0x4) || !(pressed(rdram, c) & 0x8) || get(rdram, c, cam::target_kind) == 4 ||
        !(get(rdram, c, cam::shot_active) == 0 || get(rdram, c, cam::entity_kind) == 4)) {
        return;
    }
    const int16_t current = get(rdram, c, cam::distance_preset);
    if (current == 1) return;
    const uint32_t allowed = static_cast<uint16_t>(get(rdram, c, cam::allowed_presets));
    int32_t preset = current;
    bool found = false;
    for (int tries = 0; tries < 3 && !found; tries++) {
        // Steps down and wraps from 1 to 3, where bit n of the mask allows preset n. With a mask
        // of 0xC and preset 2, preset 1 is refused and 3 is taken. Starting from 2 or 3, the third
        // try comes back to the starting preset, so a mask allowing just that one keeps it.
        preset = preset - 1 <= 0 ? 3 : preset - 1;
        found = preset < 16 && (allowed >> preset & 1);
    }
    put(rdram, c, cam::distance_preset, found ? preset : current);
    fn::camera_apply_distance_preset(rdram, ctx, into(c));
    fn::camera_set_distance_factors(rdram, ctx, into(c));
    put(rdram, c, cam::cycle_cooldown, 20);
}

// Returns 1 in r2 when the frame is over for this camera and 0 when camera_frame_step must go on.
// The first match wins, in the order cutscene, blend, the four mode bits, then the aim view.
RECOMP_FUNC void camera_special_views(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (fn::camera_cutscene_view_step(rdram, ctx, into(c)) != 0) {
        ctx->r2 = 1;
        return;
    }
    // A running blend answers 0, not 1: it shuts out the views below, but the ordinary steps still
    // follow and finish the frame from the blended values.
    if (fn::camera_blend_update(rdram, ctx, into(c)) != 0) {
        ctx->r2 = 0;
        return;
    }
    const uint32_t f = flags(rdram, c);
    bool taken = true;
    // These are bit tests, so their order settles words with several bits: 0x180000 runs the
    // flythrough and not the close view.
    if (f & 0x80000) {
        fn::camera_flythrough_step(rdram, ctx, ptr(c));
        set_vec(rdram, c, cam::lookat, vec(rdram, c, cam::target_point));
        fn::camera_wobble_update(rdram, ctx, into(c));
    } else if (f & 0x100000) {
        fn::camera_close_behind_view(rdram, ctx, into(c));
    } else if (f & 0x200000) {
        fn::camera_frame_all_players(rdram, ctx, into(c));
    } else if (f & 0x400000) {
        fn::camera_mode_400000_stub(rdram, ctx, ptr(c));
    } else {
        taken = false;
    }
    if (taken) {
        fn::camera_surface_flags_update(rdram, ctx, into(c));
    } else {
        taken = fn::camera_aim_view_step(rdram, ctx, into(c)) != 0;
    }
    if (taken) fn::camera_view_finish(rdram, ctx, into(c));
    ctx->r2 = taken ? 1 : 0;
}

RECOMP_FUNC void camera_cutscene_view_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (!(flags(rdram, c) & 0x40000)) {
        ctx->r2 = 0;
        return;
    }
    // Clears bits 0x1, 0x2, 0x4, 0x8 and 0x40 and sets 0x2000, 0x400, 0x200 and 0x80, so 0xF
    // becomes 0x2680. That turns off turn and orbit input, the preset button, the snap and the
    // shot step, and it outlasts the cutscene view until something writes the word again.
    put(rdram, c, cam::behaviour_flags, (behaviour(rdram, c) & ~0x4Fu) | 0x2680);
    put(rdram, c, cam::auto_pitch_offset, 0.0f);
    put(rdram, c, cam::auto_yaw_offset, 0.0f);
    put(rdram, c, cam::pitch_offset, 0.0f);
    fn::camera_yaw_to_target(rdram, ctx, into(c));
    fn::camera_pitch_to_target(rdram, ctx, into(c));
    const float k = rodata(rdram, cutscene_radians), yaw = get(rdram, c, cam::yaw);
    put(rdram, c, cam::view_yaw, yaw);
    put(rdram, c, cam::view_yaw_radians, yaw * k);
    put(rdram, c, cam::pitch_radians, get(rdram, c, cam::pitch) * k);
    fn::camera_update_basis(rdram, ctx, into(c));
    if (state_u8(rdram, c, ps::aim_requested) != 0) fn::camera_aim_view_exit(rdram, ctx, into(c));
    // camera_view_finish is not called on this path, so reset_count and target_prev_pos are not
    // updated here.
    fn::camera_compute_view(rdram, ctx, into(c));
    ctx->r2 = 1;
}

RECOMP_FUNC void camera_blend_begin(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // State 1 asks camera_blend_update to capture the start on its next call. The length and the
    // end yaw are not set here; that routine uses what the record holds.
    put(rdram, c, cam::blend_state, 1);
    set_vec(rdram, c, cam::blend_start, vec(rdram, c, cam::target_point));
    fn::camera_follow_update(rdram, ctx, into(c));
}

// A blend of length 0 ends in its first frame with t = 1.
RECOMP_FUNC void camera_blend_update(uint8_t* rdram, recomp_context* ctx) {
    // State 0 is idle, 1 captures the start and falls through as 2, and 2 moves along the blend.
    // r2 is non-zero while the blend has the frame.
    const vaddr c = U32(ctx->r4);
    if (resetting(rdram, c)) {
        put(rdram, c, cam::blend_length, 0);
        put(rdram, c, cam::blend_state, 0);
        put(rdram, c, cam::blend_end_yaw, rodata(rdram, blend_reset_yaw));
        ctx->r2 = 0;
        return;
    }
    const uint16_t state = get(rdram, c, cam::blend_state);
    if (state != 1 && state != 2) {
        ctx->r2 = state;
        return;
    }
    const vaddr ch = followed(rdram, c);
    if (state == 1) {
        put(rdram, c, cam::blend_start_distance, horizontal(vec(rdram, c, cam::eye), read_vec3(rdram, ch + chr::pos)));
        // The offsets and their speeds are zeroed before camera_angles_update, so the start yaw is
        // taken with them at 0. The two blend offset fields, passed by address below, hold the
        // values that are then eased in from 0.
        for (auto f : {cam::auto_yaw_offset, cam::auto_yaw_velocity, cam::auto_pitch_offset, cam::auto_pitch_velocity}) {
            put(rdram, c, f, 0.0f);
        }
        put(rdram, c, cam::blend_start_height, get(rdram, c, cam::eye[1]) - get(rdram, c, cam::base_height));
        fn::camera_angles_update(rdram, ctx, into(c));
        put(rdram, c, cam::blend_start_yaw, get(rdram, c, cam::yaw));
        fn::camera_auto_offsets_update(rdram, ctx, into(c), into(c + cam::blend_yaw_offset),
                                       into(c + cam::blend_pitch_offset));
        put(rdram, c, cam::blend_remaining, get(rdram, c, cam::blend_length));
        put(rdram, c, cam::blend_t, 0.0f);
        put(rdram, c, cam::blend_state, 2);
    }
    const int16_t remaining = get(rdram, c, cam::blend_remaining);
    const uint16_t length = get(rdram, c, cam::blend_length);
    // Judged before the count goes down, so the blend has a frame at exactly t = 1 before it
    // closes. With length 30 and 2 ticks a frame, t runs 0, 0.067, 0.133 and reaches 1 in the
    // sixteenth frame.
    const bool done = remaining == 0;
    const float t = length == 0 ? 1.0f : 1.0f - static_cast<float>(remaining) / static_cast<float>(length);
    put(rdram, c, cam::blend_t, t);
    fn::camera_distance_cycle(rdram, ctx, into(c));
    put(rdram, c, cam::blend_end_distance, get(rdram, c, cam::follow_distance));
    put(rdram, c, cam::blend_end_height, get(rdram, c, cam::height_setting));
    put(rdram, c, cam::blend_end[0], load(rdram, ch, chr::pos[0]));
    fn::camera_lookat_height_update(rdram, ctx, into(c), into(c + cam::blend_end[1]));
    put(rdram, c, cam::blend_end[2], load(rdram, ch, chr::pos[2]));
    float end_yaw = get(rdram, c, cam::blend_end_yaw);
    // Just negative yaws are wrapped: -90 becomes 270, while 400 stays 400.
    if (end_yaw < 0.0f) end_yaw = wrap_360(end_yaw);
    put(rdram, c, cam::blend_end_yaw, end_yaw);
    put(rdram, c, cam::behind_yaw_offset, end_yaw);
    set_vec(rdram, c, cam::target_point, read_vec3(rdram, ch + chr::pos));
    const Vec3 a = vec(rdram, c, cam::blend_start), b = vec(rdram, c, cam::blend_end);
    set_vec(rdram, c, cam::lookat, {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t});
    if (flags(rdram, c) != 0x40) {
        const float yaw = lerp_deg(rdram, ctx, t, get(rdram, c, cam::blend_start_yaw), end_yaw);
        put(rdram, c, cam::yaw, yaw);
        put(rdram, c, cam::yaw_radians, yaw * rodata(rdram, blend_radians));
    }
    const float d0 = get(rdram, c, cam::blend_start_distance), h0 = get(rdram, c, cam::blend_start_height);
    // These two are globals, not record fields, so the next camera that blends overwrites them.
    write_f32(rdram, blend_distance, d0 + (get(rdram, c, cam::blend_end_distance) - d0) * t);
    write_f32(rdram, blend_height, h0 + (get(rdram, c, cam::blend_end_height) - h0) * t);
    put(rdram, c, cam::auto_yaw_offset, lerp_deg(rdram, ctx, t, 0.0f, get(rdram, c, cam::blend_yaw_offset)));
    put(rdram, c, cam::auto_pitch_offset, lerp_deg(rdram, ctx, t, 0.0f, get(rdram, c, cam::blend_pitch_offset)));
    if (done) {
        put(rdram, c, cam::blend_length, 0);
        put(rdram, c, cam::blend_state, 0);
        put(rdram, c, cam::behaviour_flags, behaviour(rdram, c) | 0x8);
        put(rdram, c, cam::blend_end_yaw, rodata(rdram, blend_end_yaw));
    } else {
        // Clamped at 0, since the end is recognised by remaining being exactly 0: 1 left with 2
        // ticks gives 0, not -1.
        put(rdram, c, cam::blend_remaining, std::max(0, remaining - read_s32(rdram, frame_ticks)));
    }
    ctx->r2 = 1;
}

RECOMP_FUNC void camera_run_mode_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // The whole word is compared, so a mode with an extra bit, such as 0x101, gets no step.
    switch (flags(rdram, c)) {
    case 0x1:
    case 0x800: fn::camera_mode_pivot(rdram, ctx, into(c)); break;
    case 0x2: fn::camera_mode_track_lookat(rdram, ctx, into(c)); break;
    case 0x8: fn::camera_mode_behind(rdram, ctx, into(c), 0.0f); break;
    case 0x40: fn::camera_mode_tether(rdram, ctx, into(c)); break;
    case 0x80: fn::camera_mode_orbit(rdram, ctx, into(c)); break;
    case 0x100: fn::camera_aim_step(rdram, ctx, into(c)); break;
    case 0x400: fn::camera_mode_point_of_interest(rdram, ctx, into(c)); break;
    case 0x800000: fn::camera_rail_update(rdram, ctx, into(c)); break;
    default: break;  // frozen (0x2000) and any other word: no step
    }
}

RECOMP_FUNC void camera_view_finish(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    ctx->r4 = static_cast<int32_t>(c);
    hooks::camera_follow_smoothing(rdram, ctx);
    fn::camera_compute_view(rdram, ctx, into(c));
    const vaddr ch = followed(rdram, c);
    // Stored after the view is computed, so earlier steps still saw the position of the last
    // finished frame.
    set_vec(rdram, c, cam::target_prev_pos, read_vec3(rdram, ch + chr::pos));
    // Counted down at the end so that the whole frame gets one answer from resetting; a count of 2
    // gives two reset frames.
    if (const uint8_t n = get(rdram, c, cam::reset_count); n != 0) put(rdram, c, cam::reset_count, n - 1);
    if ((behaviour(rdram, c) & 0x8) && get(rdram, c, cam::snap_countdown) <= 0) {
        put(rdram, c, cam::snap_countdown, 60);
        fn::camera_snap_to_object(rdram, ctx, into(c), ptr(ch));
    }
}

RECOMP_FUNC void camera_empty_step(uint8_t*, recomp_context*) {}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(cameras_update_all, 0x15122AE0, 0),
    GAME_FUNC(camera_frame_step, 0x15122C5C, 0),
    GAME_FUNC(camera_turn_input_read, 0x15123508, 0),
    GAME_FUNC(camera_distance_cycle, 0x15123568, 0),
    GAME_FUNC(camera_cutscene_view_step, 0x151253CC, 0),
    GAME_FUNC(camera_blend_begin, 0x15127FEC, 0),
    GAME_FUNC(camera_blend_update, 0x15128030, 0),
    GAME_FUNC(camera_run_mode_step, 0x151283B8, 0),
    GAME_FUNC(camera_view_finish, 0x151284C4, 0),
    GAME_FUNC(camera_special_views, 0x15128540, 0),
    GAME_FUNC(camera_empty_step, 0x15128680, 0),
};
} // namespace

extern const FunctionTable camera_frame_functions = functions;

} // namespace game

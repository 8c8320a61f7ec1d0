// The aim camera: R pushes the aim mode into save slot 1 and releasing it
// sends the camera back; the aim step turns the aim with the stick, springs
// the camera toward it and publishes the aim into the player's PlayerState,
// where the weapon code reads it. The host's hooks sit at fixed points of
// the step with the registers they read and change.
#include <algorithm>

#include "camera_kit.h"
#include "game/host_hooks.h"
#include "game/kit.h"
#include "game/camera/camera.h"
#include "game/characters/visibility.h"
#include "game/fire_effects/camera_overlay_broadcasts.h"
#include "game/fire_effects/camera_overlays.h"
#include "game/hud/angles.h"
#include "game/hud/vectors.h"
#include "game/collision/probe.h"

namespace game {

using namespace camera_kit;

namespace {

constexpr uint16_t button_z = 0x2000;
constexpr uint32_t aim_mode = 0x100;
constexpr uint32_t tether_mode = 0x40;
constexpr uint32_t aim_slot = 1;
constexpr float yaw16_to_degrees = 0.0054931640625f;  // 360 / 65,536
constexpr float aim_entry_distance = 110.0f;

// These kinds take their aim yaw from the body and not from the stick, show overlays while aiming,
// and can aim even during an action hold.
bool scoped(uint32_t kind) {
    switch (kind) {
    case 9: case 21: case 38: case 55: case 56: case 57: case 58: case 59: return true;
    default: return false;
    }
}
bool special_aim(uint8_t* rdram, uint32_t kind) { return kind == 26 && read_u8(rdram, trigger_kind) == 66; }

// A PlayerState field of the camera's player; a camera without one keeps
// nothing there.
template <typename T, typename V>
void put_state(uint8_t* rdram, vaddr c, RecordField<T> f, V v) {
    // A zero state address means there is no record to write to, so the store is skipped.
    if (const vaddr s = state_of(rdram, c)) store(rdram, s, f, v);
}

// R is removed from the camera's own copy and from the pad in memory, so code that reads either
// one later no longer sees the press.
void clear_r(uint8_t* rdram, vaddr c) {
    put(rdram, c, cam::pressed_buttons, pressed(rdram, c) & ~button_r);
    if (const vaddr pad = get(rdram, c, cam::pad)) write_u16(rdram, pad, read_u16(rdram, pad) & ~button_r);
}

// The side offsets ease toward (x, z), or take them on a reset frame.
void side_offsets_toward(uint8_t* rdram, recomp_context* ctx, vaddr c, float x, float z) {
    // On a reset frame the camera jumps, and easing from the old offsets would show as a slide.
    if (resetting(rdram, c)) {
        put(rdram, c, cam::aim_side_x, x);
        put(rdram, c, cam::aim_side_z, z);
        put(rdram, c, cam::aim_side_x_velocity, 0.0f);
        return;
    }
    spring(rdram, ctx, c + cam::aim_side_x, x, c + cam::aim_side_x_velocity, 4.0f, 9.0f, dt(rdram, c));
    spring(rdram, ctx, c + cam::aim_side_z, z, c + cam::aim_side_z_velocity, 4.0f, 9.0f, dt(rdram, c));
}

// The aim yaw a scoped weapon takes from the body: yaw less the aim turn,
// a quarter turn back, in degrees.
float body_aim_yaw(uint8_t* rdram, vaddr ch, vaddr s) {
    const int32_t turn = s == 0 ? 0 : load(rdram, s, ps::aim_turn);
    // Adding 0xC000, three quarters of a turn, equals going back one quarter. The sum isn't cut to
    // 16 bits: yaw 0x8000 with no turn gives 0x14000, which is 450 degrees. Both callers therefore
    // wrap the target into one turn afterwards.
    return static_cast<float>(low32(int64_t{load(rdram, ch, chr::yaw)} - turn + 0xC000)) * yaw16_to_degrees;
}

void fade_in_followed(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    fn::char_fade(rdram, ctx, into(followed(rdram, c)), 2, 255, 32, get(rdram, c, cam::camera_index));
}

// Snap to the entry pose on a reset frame (radians factor given).
void snap_entry(uint8_t* rdram, vaddr c, float yaw_target, vaddr radians) {
    // Target and current yaw get the same value, and the offsets jump to their targets, so the
    // springs have no distance left to close.
    put(rdram, c, cam::aim_yaw_target, yaw_target);
    put(rdram, c, cam::yaw, yaw_target);
    put(rdram, c, cam::side_offset, get(rdram, c, cam::side_offset_target));
    put(rdram, c, cam::height_offset, get(rdram, c, cam::height_offset_target));
    put(rdram, c, cam::yaw_radians, yaw_target * rodata(rdram, radians));
}

// Runs a hook with the camera in s0 and its aim point in t0 (v0 as given).
void run_aim_hook(uint8_t* rdram, recomp_context* ctx, const HostHook& hook, vaddr c, gpr v0) {
    // s0 belongs to the caller under the MIPS convention and is put back after the hook; t0 and v0
    // are scratch and keep what the hook leaves. The address goes through int32_t so that it is
    // sign-extended, as a 64-bit register holds it.
    const gpr s0 = ctx->r16;
    ctx->r16 = static_cast<int32_t>(c);
    ctx->r8 = static_cast<int32_t>(c + cam::aim_point);
    ctx->r2 = v0;
    hook(rdram, ctx);
    ctx->r16 = s0;
}

// A step of a look angle: the hook finds the new value, the old one and the
// step in the registers named and may replace the new value.
float look_step(uint8_t* rdram, recomp_context* ctx, const HostHook& hook, fpr recomp_context::*value,
                fpr recomp_context::*old, fpr recomp_context::*step, float old_value, float delta, float next) {
    (ctx->*value).fl = next;
    (ctx->*old).fl = old_value;
    (ctx->*step).fl = delta;
    hook(rdram, ctx);
    return (ctx->*value).fl;
}

struct DistanceRow {
    float height_target, aim_distance;
    bool keep_side;  // the wanted side offset stays as it is
    float side;
    bool flag_80;
};

// A kind whose room condition fails drops to the last row: kind 18 aims from 180 in room 60 and
// from 75 elsewhere.
DistanceRow distance_row(uint32_t kind, uint32_t room) {
    switch (kind) {
    case 0: return {25, 90, false, 0, false};
    case 52: return {80, 350, true, 0, false};
    case 59:
        if (room == 65 || room == 60) return {-12, 106, false, -28, false};
        break;
    case 2: case 10: case 19: return {10, 135, false, 0, true};
    case 18:
        if (room == 60) return {10, 180, false, 0, false};
        break;
    case 15: return {10, 480, false, 0, false};
    case 56: return {5, 110, false, 0, false};
    case 21: return {25, 110, false, 0, false};
    default: break;
    }
    return {5, 75, false, 0, false};
}

// Runs only while R is held. The 0x300 condition bits lift two of the refusals, being off the
// floor and having an owner; the others apply regardless. A camera without a player state skips
// the tests that need one.
bool aim_refused(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    const vaddr ch = followed(rdram, c);
    const vaddr s = state_of(rdram, c);
    const uint32_t kind = get(rdram, c, cam::aim_kind);
    const bool carried_ok = (conditions(rdram, c) & 0x300) != 0;
    if (flags(rdram, c) & 0x80) return true;
    if (behaviour(rdram, c) & 0x01000000) return true;
    // Refuses a character off the floor, unless water or a pole holds it, the condition bits allow
    // it or the kind is 3.
    if (load(rdram, ch, chr::floor_dist) != 0.0f && load(rdram, ch, chr::water) == 0 &&
        (s == 0 || load(rdram, s, ps::pole) == 0) && !carried_ok && kind != 3) {
        return true;
    }
    if (load(rdram, ch, chr::owner) != 0 && !carried_ok) return true;
    if (load(rdram, ch, chr::action_hold) != 0 && !scoped(kind)) return true;
    if (fn::camera_char_submerged(rdram, ctx, ptr(c)) != 0) return true;
    if (load(rdram, ch, chr::life) == 0) return true;
    if (s != 0 && (load(rdram, s, ps::movement_mode) & 0xF) == 1 && load(rdram, ch, chr::speed) > 15.0f) return true;
    return s != 0 && load(rdram, s, ps::contact_hook) != 0;
}

} // namespace

RECOMP_FUNC void camera_aim_toggle(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // A refusal while R is held takes the same path as letting go: the code below withdraws the
    // aim and clears the button.
    if ((held_buttons(rdram, c) & button_r) && !aim_refused(rdram, ctx, c)) {
        // The mode is pushed only on the frame R goes down; holding it on does nothing here. If
        // the push fails, the aim isn't begun, so no state of it is set up without the mode.
        if (pressed(rdram, c) & button_r) {
            const gpr pushed = fn::camera_push_mode(rdram, ctx, into(c), aim_mode, 4, get(rdram, c, cam::view_profile),
                                                    aim_slot);
            if (pushed != 0) fn::camera_aim_begin(rdram, ctx, into(c));
        }
        return;
    }
    // Popping waits until the look state is 0. In the normal release camera_aim_release_check sets
    // 3, camera_aim_step then turns the camera back and sets 0, and the next toggle finds that 0
    // and pops the mode.
    if (flags(rdram, c) == aim_mode && get(rdram, c, cam::aim_look_state) == 0) {
        fn::camera_pop_mode(rdram, ctx, into(c), aim_slot);
        put_state(rdram, c, ps::aim_look, 0);
        put_state(rdram, c, ps::aim_requested, 0);
        put(rdram, c, cam::occlusion_idle, 1);
        put(rdram, c, cam::depth_row_countdown, 2);
        clear_r(rdram, c);
    }
    const int16_t look = get(rdram, c, cam::aim_look_state);
    if (flags(rdram, c) == aim_mode || look != 0) clear_r(rdram, c);
    put_state(rdram, c, ps::aim_look, static_cast<uint8_t>(look));
    if (look == 0 || look == 3) side_offsets_toward(rdram, ctx, c, 0.0f, 0.0f);
    // Another mode has taken over while a look state was still set. It is cleared last, after this
    // call has published the old value.
    if (flags(rdram, c) != aim_mode && look != 0) put(rdram, c, cam::aim_look_state, 0);
}

RECOMP_FUNC void camera_aim_begin(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr ch = followed(rdram, c);
    const uint32_t kind = get(rdram, c, cam::aim_kind);
    const float facing = load(rdram, ch, chr::facing);
    // The mode saved in the slot tells where the aim came from; out of a tether the camera keeps
    // the yaw it has.
    const bool under_tether = get(rdram, c, cam::saved_mode_flags[aim_slot]) == tether_mode;
    put(rdram, c, cam::aim_timer, 60);
    put(rdram, c, cam::aim_turn_on_entry, 1);
    put(rdram, c, cam::aim_effects_on, 0);

    // Normally the camera looks from behind, half a turn off the facing: facing 90 gives -90,
    // wrapped to 270 further down. Kind 15 overrides all four cases, the tether too, with facing +
    // 225, here 315.
    float yaw = under_tether          ? get(rdram, c, cam::yaw)
                : scoped(kind)        ? body_aim_yaw(rdram, ch, state_of(rdram, c))
                : special_aim(rdram, kind) ? facing
                                      : facing - 180.0f;
    if (kind == 15) yaw = facing + 225.0f;
    put(rdram, c, cam::aim_yaw_target, yaw);
    // Kind 28 keeps the pitch of its last aim.
    if (kind != 28) {
        const float pitch = kind == 15 ? 27.0f : 0.0f;
        put(rdram, c, cam::aim_pitch_target, pitch);
        put(rdram, c, cam::aim_pitch, pitch);
    }
    if (scoped(kind)) {
        fn::camera_mode_overlays_start(rdram, ctx, ptr(c), kind);
        put(rdram, c, cam::aim_effects_on, 1);
    }
    fn::camera_aim_set_distance(rdram, ctx, into(c));
    fn::angle_wrap_360_ptr(rdram, ctx, into(c + cam::aim_yaw_target));

    // On a resume the stored yaw is an offset added to the fresh target, while the stored pitch
    // replaces target and current value alike.
    if (get(rdram, c, cam::aim_resume)) {
        put(rdram, c, cam::aim_yaw_target, get(rdram, c, cam::aim_yaw_target) + get(rdram, c, cam::aim_resume_yaw));
        put(rdram, c, cam::aim_pitch_target, get(rdram, c, cam::aim_resume_pitch));
        put(rdram, c, cam::aim_pitch, get(rdram, c, cam::aim_resume_pitch));
    }
    // The entry values are what aim_leaving steers back to. They must be copied before the lines
    // further down overwrite the distance, height and reference with those of the aim.
    put(rdram, c, cam::aim_entry_yaw, get(rdram, c, cam::yaw));
    put(rdram, c, cam::aim_entry_profile, static_cast<float>(get(rdram, c, cam::view_profile)));
    if (get(rdram, c, cam::rail_shot_active)) {
        // During a rail shot the distance is measured from the camera's actual position, not taken
        // from the follow setting.
        put(rdram, c, cam::aim_entry_distance, horizontal(vec(rdram, c, cam::lookat), vec(rdram, c, cam::eye)));
        put(rdram, c, cam::aim_entry_height, get(rdram, c, cam::eye_height));
    } else {
        put(rdram, c, cam::aim_entry_distance, get(rdram, c, cam::follow_distance));
        put(rdram, c, cam::aim_entry_height, get(rdram, c, cam::height_setting));
    }
    put(rdram, c, cam::aim_entry_reference, get(rdram, c, cam::reference_height));

    const float lookat_y = get(rdram, c, cam::lookat[1]);
    put(rdram, c, cam::base_height, lookat_y);
    put(rdram, c, cam::reference_height, lookat_y);
    // Replaces the distance that camera_aim_set_distance has just stored. The step sets a distance
    // per kind again, except for kinds 13 and 42, which stay at 110.
    put(rdram, c, cam::aim_distance, aim_entry_distance);
    put(rdram, c, cam::height_setting, kind == 0 || kind == 12 || scoped(kind) ? 60.0f : 30.0f);
    put_state(rdram, c, ps::aim_yaw, get(rdram, c, cam::aim_yaw_target));
    put(rdram, c, cam::aim_stick_latch, 0);
    put(rdram, c, cam::aim_look_state, 1);
    if (resetting(rdram, c)) snap_entry(rdram, c, facing - 180.0f, aim_begin_radians);

    // Direction and threshold tell aim_entering when to start turning: -1 waits until the camera
    // is nearer than the threshold, 1 until it is farther. The listed kinds use the old follow
    // distance, so it has to be read before it becomes 110 at the end.
    if (one_of(kind, {2, 3, 10, 18, 52})) {
        put(rdram, c, cam::aim_entry_dir, -1);
        put(rdram, c, cam::aim_threshold, get(rdram, c, cam::follow_distance));
    } else if (aim_entry_distance < get(rdram, c, cam::distance)) {
        put(rdram, c, cam::aim_entry_dir, -1);
        put(rdram, c, cam::aim_threshold, aim_entry_distance * rodata(rdram, aim_threshold_in));
    } else {
        put(rdram, c, cam::aim_entry_dir, 1);
        put(rdram, c, cam::aim_threshold, aim_entry_distance * rodata(rdram, aim_threshold_out));
    }
    // This also drops the 0x80 that camera_aim_set_distance may have set above; its next call from
    // the step sets it again for the kinds that want it.
    put(rdram, c, cam::behaviour_flags, behaviour(rdram, c) & ~0x280u);
    put(rdram, c, cam::follow_distance, aim_entry_distance);
}

RECOMP_FUNC void camera_aim_set_distance(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const DistanceRow row = distance_row(get(rdram, c, cam::aim_kind), read_u32(rdram, current_room));
    put(rdram, c, cam::height_offset_target, row.height_target);
    put(rdram, c, cam::aim_distance, row.aim_distance);
    // Kind 52 keeps the side offset it already wants; every other kind has it overwritten, mostly
    // with zero.
    if (!row.keep_side) put(rdram, c, cam::wanted_side_offset, row.side);
    if (row.flag_80) put(rdram, c, cam::behaviour_flags, behaviour(rdram, c) | 0x80);
}

RECOMP_FUNC void camera_aim_release_check(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // aim_aiming calls this at the end of each of its steps, so while R is held nothing below
    // runs.
    if (held_buttons(rdram, c) & button_r) return;
    // Back to a tether there is no turn to make, so the look state goes straight to 0; otherwise
    // state 3 hands the camera to aim_leaving.
    if (get(rdram, c, cam::saved_mode_flags[aim_slot]) == tether_mode) {
        if (get(rdram, c, cam::entity_kind) == 15) {
            put(rdram, c, cam::rail_eye_stiffness, 0.0f);
            put(rdram, c, cam::rail_eye_damping, 0.0f);
        }
        put_state(rdram, c, ps::aim_look, 0);
        put(rdram, c, cam::aim_look_state, 0);
    } else {
        put(rdram, c, cam::aim_look_state, 3);
    }
    put(rdram, c, cam::aim_timer, 60);
    // Distance 200 and height 100 hold only for the way out: aim_leaving puts the entry values
    // back once the yaw is close enough.
    put(rdram, c, cam::follow_distance, 200.0f);
    put(rdram, c, cam::height_setting, 100.0f);
    // The profile was kept as a float at entry and is turned back into an integer here.
    put(rdram, c, cam::view_profile, trunc_w_s(get(rdram, c, cam::aim_entry_profile)));
    put(rdram, c, cam::aim_resume, 0);
    put(rdram, c, cam::height_offset_target, 0.0f);
    put(rdram, c, cam::wanted_side_offset, 0.0f);
    put(rdram, c, cam::side_offset_target, 0.0f);
    fade_in_followed(rdram, ctx, c);
    // The flag pairs each overlay start with one ending broadcast, so aims that never showed
    // overlays send none.
    if (get(rdram, c, cam::aim_effects_on)) {
        fn::broadcast_event33_all(rdram, ctx, c);
        put(rdram, c, cam::aim_effects_on, 0);
    }
}

RECOMP_FUNC void aim_scope_view_from_char(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4), pad = U32(ctx->r5);
    const vaddr s = load(rdram, ch, chr::player_state);
    // Cleared before the tests and set to 1 only after the points are written, so an early return
    // leaves no stale aim marked as valid. The character needs a player state, which every path
    // here uses.
    store(rdram, s, ps::aim_look, 0);
    if (!(read_u16(rdram, pad) & button_r) || !scoped(load(rdram, s, ps::action_kind))) return;
    const Vec3 pos = read_vec3(rdram, ch + chr::pos);
    // The head lies at three quarters of the aim height: with a height of 160 it is 120 above the
    // position.
    const Vec3 head = {pos.x, pos.y + static_cast<float>(load(rdram, s, ps::aim_height)) * 0.75f, pos.z};
    const float a = (load(rdram, ch, chr::facing) - 90.0f) * rodata(rdram, scope_facing_radians);
    const Vec3 lookat = {head.x + 100.0f * sin_of(rdram, ctx, a), head.y, head.z + 100.0f * cos_of(rdram, ctx, a)};
    // The eye is shifted by the height gained since the previous position, the look point is not:
    // after rising by 4, the eye is 4 above the head.
    const Vec3 eye = {head.x, head.y + (pos.y - load(rdram, ch, chr::prev_pos[1])), head.z};
    write_vec3(rdram, s + ps::aim_eye, eye);
    write_vec3(rdram, s + ps::aim_lookat, lookat);
    store(rdram, s, ps::aim_look, 1);
    const float yaw = load(rdram, s, ps::aim_yaw), pitch = load(rdram, s, ps::aim_pitch);
    auto factor = [&](uint32_t i) { return rodata(rdram, scope_direction_radians + 4 * i); };
    const float cos_pitch = cos_of(rdram, ctx, pitch * factor(1));
    // The direction comes from the stored yaw and pitch, not from the two points above. The cosine
    // of the pitch shortens x and z, so that together with y the vector has length 1.
    write_vec3(rdram, s + ps::aim_direction,
               {cos_of(rdram, ctx, yaw * factor(0)) * cos_pitch, sin_of(rdram, ctx, pitch * factor(2)),
                sin_of(rdram, ctx, yaw * factor(3)) * cos_pitch});
}

namespace {

// Per-kind heights, side target and distance, before any look state.
void aim_kind_values(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t kind) {
    // Runs at each step of entering and aiming, so the targets follow a change of kind in the
    // middle of an aim. Kind 13 sets its height alone.
    if (kind == 13) {
        put(rdram, c, cam::height_offset_target, 100.0f);
    } else if (kind == 3) {
        put(rdram, c, cam::aim_pitch_target, 15.0f);
        put(rdram, c, cam::side_offset_target, 0.0f);
        put(rdram, c, cam::aim_distance, 350.0f);
        // When the probe has shortened the distance, the pitch is scaled down along with it, and
        // never falls below level.
        if (get(rdram, c, cam::probe_shortened)) {
            const float pitch = get(rdram, c, cam::aim_pitch) *
                                (get(rdram, c, cam::shortened_distance) * rodata(rdram, aim_kind3_pitch));
            put(rdram, c, cam::aim_pitch, std::max(pitch, 0.0f));
        }
    } else if (special_aim(rdram, kind)) {
        put(rdram, c, cam::height_offset_target, 18.0f);
        put(rdram, c, cam::side_offset_target, 60.0f);
        put(rdram, c, cam::aim_distance, 250.0f);
        // The yaw target follows the character's facing at every step, so the camera turns with
        // it.
        put(rdram, c, cam::aim_yaw_target, load(rdram, followed(rdram, c), chr::facing));
    } else if (kind == 26) {
        put(rdram, c, cam::height_offset_target, 35.0f);
        put(rdram, c, cam::side_offset_target, 100.0f);
        put(rdram, c, cam::aim_distance, 250.0f);
    } else {
        put(rdram, c, cam::height_offset_target, 20.0f);
        put(rdram, c, cam::side_offset_target, 0.0f);
        fn::camera_aim_set_distance(rdram, ctx, into(c));
    }
}

void place_from_pitch(uint8_t* rdram, recomp_context* ctx, vaddr c, float dist, vaddr distance_radians,
                      vaddr height_radians, bool whole) {
    const float pitch = get(rdram, c, cam::aim_pitch);
    // Splits the distance by pitch into a horizontal part and a height: 110 at 27 degrees gives
    // about 98.0 and 49.9. With `whole` both lose their fraction, giving 98 and 49.
    float d = cos_of(rdram, ctx, pitch * rodata(rdram, distance_radians)) * dist;
    float h = sin_of(rdram, ctx, pitch * rodata(rdram, height_radians)) * dist;
    if (whole) d = static_cast<float>(trunc_w_s(d)), h = static_cast<float>(trunc_w_s(h));
    put(rdram, c, cam::follow_distance, d);
    put(rdram, c, cam::height_setting, h);
}

void entry_turn_springs(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    // A shortened probe doubles both constants of the yaw spring, so the camera swings round
    // faster; the offsets keep the normal ones.
    const bool fast = get(rdram, c, cam::probe_shortened) != 0;
    const float step_dt = dt(rdram, c);
    angle_spring(rdram, ctx, c + cam::yaw, get(rdram, c, cam::aim_yaw_target), c + cam::aim_yaw_velocity,
                 fast ? 10.0f : 5.0f, fast ? 18.0f : 9.0f, step_dt);
    spring(rdram, ctx, c + cam::side_offset, get(rdram, c, cam::side_offset_target), c + cam::side_offset_velocity,
           5.0f, 9.0f, step_dt);
    spring(rdram, ctx, c + cam::height_offset, get(rdram, c, cam::height_offset_target),
           c + cam::height_offset_velocity, 5.0f, 9.0f, step_dt);
    put(rdram, c, cam::yaw_radians, get(rdram, c, cam::yaw) * rodata(rdram, aim_enter_radians));
}

// Look state 1; false when the step ends here.
bool aim_entering(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t kind, float dist) {
    // The timer limits the entry: from 60, at 2 ticks a frame, it runs out after 30 steps. Aiming
    // then starts wherever the camera has got to, with the target set to the current yaw so that
    // it doesn't swing on. Zero means no limit.
    const int16_t timer = get(rdram, c, cam::aim_timer);
    if (timer != 0) {
        const int32_t left = timer - read_s32(rdram, frame_ticks);
        put(rdram, c, cam::aim_timer, left);
        if (left <= 0) {
            put_state(rdram, c, ps::aim_look, 1);
            put(rdram, c, cam::aim_look_state, 2);
            put(rdram, c, cam::aim_yaw_target, get(rdram, c, cam::yaw));
            return false;
        }
    }
    put(rdram, c, cam::view_profile, 1);
    place_from_pitch(rdram, ctx, c, dist, aim_enter_distance_radians, aim_enter_height_radians, true);
    if (resetting(rdram, c)) {
        const float facing = load(rdram, followed(rdram, c), chr::facing);
        snap_entry(rdram, c, special_aim(rdram, kind) ? facing : facing - 180.0f, aim_enter_reset_radians);
    }
    // Without a turn on entry, aiming starts at once, but the closing work of this step is still
    // done.
    if (get(rdram, c, cam::aim_turn_on_entry) == 0) {
        put_state(rdram, c, ps::aim_look, 1);
        put(rdram, c, cam::aim_look_state, 2);
        return true;
    }
    const float distance = get(rdram, c, cam::distance), threshold = get(rdram, c, cam::aim_threshold);
    const bool passed = get(rdram, c, cam::aim_entry_dir) == -1 ? distance < threshold : threshold < distance;
    // Until the threshold is passed the camera only moves in or out; the turn waits. A resumed aim
    // turns right away.
    if (passed || get(rdram, c, cam::aim_resume)) entry_turn_springs(rdram, ctx, c);
    return true;
}

// The stick latch keeps a stick held at entry from turning the aim until it
// is let go.
void stick_latch(uint8_t* rdram, vaddr c) {
    if (get(rdram, c, cam::aim_turn_on_entry) != 0) return;
    if (get(rdram, c, cam::probe_missed)) {
        put(rdram, c, cam::aim_stick_latch, 0);
        return;
    }
    const vaddr pad = get(rdram, c, cam::pad);
    const int8_t x = pad == 0 ? 0 : read_s8(rdram, pad + 2);
    // Holds the first direction pushed, 1 for positive and 2 for negative, and keeps it until the
    // probe_missed branch clears it.
    uint32_t latch = get(rdram, c, cam::aim_stick_latch);
    if (latch == 0) {
        latch = x > 0 ? 1 : x < 0 ? 2 : 0;
        put(rdram, c, cam::aim_stick_latch, latch);
    }
    // The eye is put back to its previous place while the latch is at work, whether or not the
    // stick is moved.
    set_vec(rdram, c, cam::eye, vec(rdram, c, cam::eye_prev));
    // The push is erased in the pad itself, so aim_yaw_input, which has to run after this, reads
    // zero. A push in the other direction gets through.
    if (pad != 0 && (((latch & 1) && x > 0) || (!(latch & 1) && (latch & 2) && x < 0))) write_u8(rdram, pad + 2, 0);
}

void aim_yaw_input(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t kind, float rate) {
    const vaddr ch = followed(rdram, c), s = state_of(rdram, c);
    // Scoped and special kinds and the 0x2 condition derive the target afresh from the character,
    // so stick input from earlier steps doesn't add up in it.
    if (scoped(kind)) {
        hooks::aim_turn_rate_normal(rdram, ctx);
        put(rdram, c, cam::aim_yaw_target, body_aim_yaw(rdram, ch, s));
        return;
    }
    if (special_aim(rdram, kind)) {
        put(rdram, c, cam::aim_yaw_target, load(rdram, ch, chr::facing));
        return;
    }
    if (kind == 15) return;
    if (conditions(rdram, c) & 0x2) {
        hooks::aim_turn_rate_fast(rdram, ctx);
        const float turn = s == 0 ? 0.0f : static_cast<float>(load(rdram, s, ps::aim_turn));
        put(rdram, c, cam::aim_yaw_target,
            (static_cast<float>(load(rdram, ch, chr::yaw)) - turn * rodata(rdram, aim_turn_scale) + 49152.0f) *
                yaw16_to_degrees);
        return;
    }
    const vaddr pad = get(rdram, c, cam::pad);
    const float stick = pad == 0 ? 0.0f : static_cast<float>(read_s8(rdram, pad + 2));
    // Multiplying by the frame's ticks keeps the turning speed the same at any frame rate: half as
    // many frames, each with twice the ticks, turn equally far.
    const float delta = stick * rate * static_cast<float>(read_s32(rdram, frame_ticks));
    // Kind 52 steps twice: the first result is stored, and the code below reads it back and
    // subtracts again. From 100 with a delta of 3 it goes to 97 and then 94, if the hooks change
    // nothing.
    if (kind == 52) {
        const float old = get(rdram, c, cam::aim_yaw_target);
        put(rdram, c, cam::aim_yaw_target, look_step(rdram, ctx, hooks::aim_look_y_hook, &recomp_context::f6,
                                                     &recomp_context::f8, &recomp_context::f18, old, delta,
                                                     old - delta));
    }
    const float old = get(rdram, c, cam::aim_yaw_target);
    put(rdram, c, cam::aim_yaw_target, look_step(rdram, ctx, hooks::aim_look_z_hook, &recomp_context::f18,
                                                 &recomp_context::f4, &recomp_context::f10, old, delta, old - delta));
}

void aim_pitch_input(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t kind, float rate) {
    if (kind == 3 || kind == 26 || kind == 15) return;
    const vaddr pad = get(rdram, c, cam::pad);
    const float stick = pad == 0 ? 0.0f : static_cast<float>(read_s8(rdram, pad + 3));
    const float delta = stick * rate * static_cast<float>(read_s32(rdram, frame_ticks));
    const float old = get(rdram, c, cam::aim_pitch_target);
    // The pitch adds the stick's delta where the yaw subtracts it.
    put(rdram, c, cam::aim_pitch_target, look_step(rdram, ctx, hooks::aim_look_x_hook, &recomp_context::f10,
                                                   &recomp_context::f6, &recomp_context::f8, old, delta, old + delta));
}

void aim_pitch_limits(uint8_t* rdram, vaddr c, uint32_t kind) {
    float low = -45.0f, high = 80.0f;
    if (kind == 52) low = -5.0f, high = 15.0f;
    else if (kind == 18) low = -40.0f, high = 15.0f;
    else if (one_of(kind, {2, 10, 19})) low = -37.0f, high = 30.0f;
    // Runs after the look hook, so a pitch changed by the hook is held within the limits as well.
    float pitch = std::clamp(get(rdram, c, cam::aim_pitch_target), low, high);
    // Outside multiplayer a scoped kind can't aim as low: -35 becomes -20, but stays -35 in
    // multiplayer.
    if (read_u8(rdram, multiplayer_flag) == 0 && scoped(kind)) pitch = std::max(pitch, -20.0f);
    put(rdram, c, cam::aim_pitch_target, pitch);
}

void aim_follow_targets(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t kind) {
    const float step_dt = dt(rdram, c);
    // The first four entries serve yaw, pitch, side and height of the other kinds; the last two
    // serve yaw and pitch of kind 0.
    auto damping = [&](uint32_t i) { return rodata(rdram, aim_dampings + 4 * i); };
    if (resetting(rdram, c)) {
        put(rdram, c, cam::yaw, get(rdram, c, cam::aim_yaw_target));
        put(rdram, c, cam::aim_pitch, get(rdram, c, cam::aim_pitch_target));
        put(rdram, c, cam::side_offset, get(rdram, c, cam::side_offset_target));
        put(rdram, c, cam::height_offset, get(rdram, c, cam::height_offset_target));
    } else if (kind != 0) {
        const float k = std::bit_cast<float>(0x407A3D71u);  // 3.91
        angle_spring(rdram, ctx, c + cam::yaw, get(rdram, c, cam::aim_yaw_target), c + cam::aim_yaw_velocity, k,
                     damping(0), step_dt);
        angle_spring(rdram, ctx, c + cam::aim_pitch, get(rdram, c, cam::aim_pitch_target),
                     c + cam::aim_pitch_velocity, k, damping(1), step_dt);
        spring(rdram, ctx, c + cam::side_offset, get(rdram, c, cam::side_offset_target),
               c + cam::side_offset_velocity, k, damping(2), step_dt);
        spring(rdram, ctx, c + cam::height_offset, get(rdram, c, cam::height_offset_target),
               c + cam::height_offset_velocity, k, damping(3), step_dt);
    } else {
        // Kind 0 springs only the two angles; its side and height offsets are left as they are.
        const float k = std::bit_cast<float>(0x4089999Au);  // 4.3
        angle_spring(rdram, ctx, c + cam::yaw, get(rdram, c, cam::aim_yaw_target), c + cam::aim_yaw_velocity, k,
                     damping(4), step_dt);
        angle_spring(rdram, ctx, c + cam::aim_pitch, get(rdram, c, cam::aim_pitch_target),
                     c + cam::aim_pitch_velocity, k, damping(5), step_dt);
    }
    // The hook comes after the springs, so what it changes isn't eased away in the same step.
    run_aim_hook(rdram, ctx, hooks::aim_camera_update, c, ctx->r2);
}

void aim_publish(uint8_t* rdram, recomp_context* ctx, vaddr c, float dist) {
    const float yaw = get(rdram, c, cam::yaw), pitch = get(rdram, c, cam::aim_pitch);
    // Brings any pitch into -180 to 180: 350 becomes -10, and -350 becomes 10, since fmod keeps
    // the sign.
    float folded = std::fmod(pitch, 360.0f);
    if (folded > 180.0f) folded -= 360.0f;
    if (folded < -180.0f) folded += 360.0f;
    const Vec3 lookat = vec(rdram, c, cam::lookat);
    if (const vaddr s = state_of(rdram, c)) {
        store(rdram, s, ps::aim_yaw, yaw);
        store(rdram, s, ps::aim_pitch, folded);
        // These are the points as they stand before this step's placement; aim_closing adds the
        // side offsets to them and derives the direction.
        write_vec3(rdram, s + ps::aim_lookat, lookat);
        write_vec3(rdram, s + ps::aim_eye, vec(rdram, c, cam::eye));
    }
    place_from_pitch(rdram, ctx, c, dist, aim_distance_radians, aim_height_radians, false);
    auto f = [&](uint32_t i) { return rodata(rdram, aim_point_factors + 4 * i); };
    // Each axis has its own factor and phase. The x and z parts use the full distance, whatever
    // the pitch.
    set_vec(rdram, c, cam::aim_point,
            {sin_of(rdram, ctx, yaw * f(0) + f(1)) * dist + lookat.x,
             sin_of(rdram, ctx, pitch * f(2) + f(3)) * dist + lookat.y,
             cos_of(rdram, ctx, yaw * f(4) + f(5)) * dist + lookat.z});
    // This fold differs at the border: exactly 180 becomes -180 here but stays 180 in the player's
    // state.
    put(rdram, c, cam::aim_pitch_folded, pitch >= 180.0f ? pitch - 360.0f : pitch);
}

void aim_aiming(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t kind, float dist) {
    const float rate = rodata(rdram, kind != 0 ? aim_stick_rate : aim_stick_rate_plain);
    if (resetting(rdram, c)) {
        const float facing = load(rdram, followed(rdram, c), chr::facing);
        snap_entry(rdram, c, special_aim(rdram, kind) ? facing : facing - 180.0f, aim_reset_radians);
    }
    // Covers a change of kind during the aim: overlays start when a scoped kind appears and end
    // when it goes, once each thanks to the flag.
    if (scoped(kind)) {
        if (get(rdram, c, cam::aim_effects_on) == 0) {
            fn::camera_mode_overlays_start(rdram, ctx, ptr(c), kind);
            put(rdram, c, cam::aim_effects_on, 1);
        }
    } else if (get(rdram, c, cam::aim_effects_on)) {
        fn::broadcast_event33_all(rdram, ctx, c);
        put(rdram, c, cam::aim_effects_on, 0);
    }
    // Kind 13 takes no input and follows no target; it is only published and checked for release.
    if (kind != 13) {
        // The order matters: the latch edits the pad before it is read, the inputs set the
        // targets, recoil, wrap, hook and limits adjust them, and only then do the springs follow.
        stick_latch(rdram, c);
        aim_yaw_input(rdram, ctx, c, kind, rate);
        aim_pitch_input(rdram, ctx, c, kind, rate);
        if (kind == 56) {
            const vaddr own = load(rdram, followed(rdram, c), chr::player_state);
            // The low 8 bits of the counter are dropped, so 0x0500 counts as 5.
            const float r = static_cast<float>(load(rdram, own, ps::recoil_counter) >> 8);
            if (held_buttons(rdram, c) & button_z) {
                // The last kick less the new one, then added to the target.
                put(rdram, c, cam::aim_pitch_target, get(rdram, c, cam::aim_pitch_target) +
                                                         (get(rdram, c, cam::aim_recoil_last) -
                                                          r * rodata(rdram, aim_recoil_scale)));
            }
            // Kept up to date even while Z is up, so that the next shot starts from the present
            // recoil and not from an old one.
            put(rdram, c, cam::aim_recoil_last, r * rodata(rdram, aim_recoil_keep));
        }
        fn::angle_wrap_360_ptr(rdram, ctx, into(c + cam::aim_yaw_target));
        run_aim_hook(rdram, ctx, hooks::aim_look_update, c, kind);
        aim_pitch_limits(rdram, c, kind);
        aim_follow_targets(rdram, ctx, c, kind);
    }
    aim_publish(rdram, ctx, c, dist);
    // Comes last, so the step in which R is released still publishes a full aim; the new look
    // state takes effect at the next step.
    fn::camera_aim_release_check(rdram, ctx, into(c));
}

// Look state 3; false when the step ends here.
bool aim_leaving(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t kind) {
    // Measured before the yaw moves, in degrees and without sign, so both tests below judge the
    // same angle.
    const float away = std::fabs(delta_deg(rdram, ctx, get(rdram, c, cam::yaw), get(rdram, c, cam::aim_entry_yaw)));
    put(rdram, c, cam::view_profile, get(rdram, c, cam::saved_view_profile[aim_slot]));
    const int16_t timer = get(rdram, c, cam::aim_timer);
    // Ends the way out even if the yaw never gets close enough; the closing work is then skipped
    // for this step.
    if (timer != 0) {
        const int32_t left = timer - read_s32(rdram, frame_ticks);
        put(rdram, c, cam::aim_timer, left);
        if (left <= 0) {
            put_state(rdram, c, ps::aim_look, 0);
            put(rdram, c, cam::aim_look_state, 0);
            return false;
        }
    }
    // With the turn switched off, both tests below pass at once: the entry values return and the
    // aim ends in the same step.
    if ((behaviour(rdram, c) & 0x200000) || scoped(kind)) put(rdram, c, cam::aim_turn_on_entry, 0);
    const bool turned = get(rdram, c, cam::aim_turn_on_entry) != 0;
    // Starting 90 degrees away, only the yaw moves at first; below 45 the entry distance and
    // height come back, and below the smaller of the two thresholds the look state ends.
    if (!turned || away < 45.0f) {
        put(rdram, c, cam::follow_distance, get(rdram, c, cam::aim_entry_distance));
        put(rdram, c, cam::height_setting, get(rdram, c, cam::aim_entry_height));
        // The height saved at entry is used under condition 0x40 or when the probe found a surface
        // height; otherwise the floor under the character serves, which may have changed since.
        const float reference = (conditions(rdram, c) & 0x40) || get(rdram, c, cam::surface_height) != 0.0f
                                    ? get(rdram, c, cam::aim_entry_reference)
                                    : load(rdram, followed(rdram, c), chr::floor_y);
        put(rdram, c, cam::base_height, reference);
        put(rdram, c, cam::reference_height, reference);
    }
    if (!turned || away < rodata(rdram, aim_leave_threshold)) {
        put_state(rdram, c, ps::aim_look, 0);
        put(rdram, c, cam::aim_look_state, 0);
    } else {
        angle_spring(rdram, ctx, c + cam::yaw, get(rdram, c, cam::aim_entry_yaw), c + cam::aim_yaw_velocity, 5.0f,
                     9.0f, dt(rdram, c));
    }
    return true;
}

void aim_closing(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t kind) {
    const float yaw_radians = get(rdram, c, cam::yaw) * rodata(rdram, aim_yaw_radians);
    put(rdram, c, cam::yaw_radians, yaw_radians);
    if (one_of(kind, {2, 10, 18, 19, 52})) {
        // The sideways push is a fixed -35, or under condition 0x2 grows with the yaw target: 10
        // gives -30. The sine and cosine then turn it into x and z for the current yaw.
        const float side = (conditions(rdram, c) & 0x2) ? get(rdram, c, cam::aim_yaw_target) * -3.0f : -35.0f;
        side_offsets_toward(rdram, ctx, c, sin_of(rdram, ctx, yaw_radians - rodata(rdram, aim_side_phase_x)) * side,
                            cos_of(rdram, ctx, yaw_radians - rodata(rdram, aim_side_phase_z)) * side);
    } else {
        side_offsets_toward(rdram, ctx, c, 0.0f, 0.0f);
    }
    if (const vaddr s = state_of(rdram, c)) {
        const float x = get(rdram, c, cam::aim_side_x), z = get(rdram, c, cam::aim_side_z);
        for (vaddr p : {s + ps::aim_lookat, s + ps::aim_eye}) {
            write_f32(rdram, p, read_f32(rdram, p) + x);
            write_f32(rdram, p + 8, read_f32(rdram, p + 8) + z);
        }
        // The direction is taken after both points have been shifted, so it agrees with the
        // published pair.
        fn::vec3_direction(rdram, ctx, ptr(s + ps::aim_eye), ptr(s + ps::aim_lookat), into(s + ps::aim_direction));
    }
    fn::camera_place_collide(rdram, ctx, into(c));
    fn::camera_height_update(rdram, ctx, into(c));
    fn::camera_angles_update(rdram, ctx, into(c));
}

} // namespace

// One step of the aim: it probes the surroundings, sets the per-kind targets, then runs the part
// for the look state, 1 entering, 2 aiming or 3 leaving. aim_closing finishes by placing the
// camera, unless that part has ended the step early.
RECOMP_FUNC void camera_aim_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    hooks::free_camera_request_reset_all(rdram, ctx);
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr h = frame.at(0x38);
    // Starts at zero so that the reset branch below has a defined height even if the probe writes
    // none.
    write_f32(rdram, h, 0.0f);
    const Vec3 eye = vec(rdram, c, cam::eye);
    fn::col_probe_surfaces(rdram, ctx, nullptr, nullptr, into(h), into(c + cam::surface_height), nullptr, nullptr, eye.x,
                           eye.y, eye.z, eye.y, 0, nullptr, rodata(rdram, aim_probe_extent), eye.y);
    // Read once: a state changed during this step selects its part only at the next one.
    const int16_t look = get(rdram, c, cam::aim_look_state);
    put_state(rdram, c, ps::aim_look, static_cast<uint8_t>(look));
    put(rdram, c, cam::distance, horizontal(eye, vec(rdram, c, cam::lookat)));
    if (resetting(rdram, c)) put(rdram, c, cam::aim_entry_reference, read_f32(rdram, h));
    const uint32_t kind = get(rdram, c, cam::aim_kind);
    // While leaving, the targets that the release has set to zero must stay, so the per-kind
    // values are not put back.
    if (kind != 42 && look != 3) aim_kind_values(rdram, ctx, c, kind);
    const float lookat_y = get(rdram, c, cam::lookat[1]);
    put(rdram, c, cam::reference_height, lookat_y);
    put(rdram, c, cam::base_height, lookat_y);
    fade_in_followed(rdram, ctx, c);
    // Read after the per-kind values, which may just have changed it.
    const float dist = get(rdram, c, cam::aim_distance);

    bool go_on = true;
    if (look == 1) go_on = aim_entering(rdram, ctx, c, kind, dist);
    else if (look == 2) aim_aiming(rdram, ctx, c, kind, dist);
    else if (look == 3) go_on = aim_leaving(rdram, ctx, c, kind);
    if (go_on) aim_closing(rdram, ctx, c, kind);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(camera_aim_begin, 0x1511FC60, 0),
    GAME_FUNC(camera_aim_step, 0x15120158, 0),
    GAME_FUNC(aim_scope_view_from_char, 0x15121490, 0),
    GAME_FUNC(camera_aim_set_distance, 0x151216F8, 0),
    GAME_FUNC(camera_aim_release_check, 0x151218C4, 0),
    GAME_FUNC(camera_aim_toggle, 0x1512317C, 0),
};
} // namespace

extern const FunctionTable camera_aim_functions = functions;

} // namespace game

// The first-person aim view: with R held and an aiming weapon the eye sits
// at the player's head (or a joint of the body carrying the player), the
// stick turns the aim, C-up and C-down zoom by narrowing the view, and the
// aim is published in the PlayerState for the shooting code.
#include <algorithm>

#include "camera_kit.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/kit.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/common/joints.h"
#include "game/camera/camera.h"
#include "game/characters/character_services.h"
#include "game/fire_effects/camera_overlay_broadcasts.h"
#include "game/fire_effects/camera_overlays.h"
#include "game/gfx/view_setup.h"
#include "game/hud/angles.h"
#include "game/hud/vectors.h"

namespace game {

using namespace camera_kit;

namespace {

// Both masks are tested against the word from held_buttons, and zoom_buttons also uses them
// together to spot the two being held at once.
constexpr uint16_t c_up = 0x0008, c_down = 0x0004;
constexpr uint32_t aim_slot = 1;
// The value of aim_requested while the view runs. The step returns early on anything else, and
// enter_view only runs when the field is 0.
constexpr uint8_t view_active = 2;

// Gates entry only. Once the view is active the kind is not checked against this list again, and
// of the kinds only 0 ends it.
bool aim_view_kind(uint32_t kind) { return one_of(kind, {35, 36, 22, 24, 65, 12, 20, 63, 27, 31, 41}); }

// The character whose body holds the eye: the carrier, else the followed one.
vaddr body_of(uint8_t* rdram, vaddr ch) {
    // The owner field holds a slot number plus one so that 0 can mean nobody: a value of 3 selects
    // slot 2.
    const uint8_t carrier = load(rdram, ch, chr::owner);
    return carrier != 0 ? character_of_slot(carrier - 1u) : ch;
}

vaddr viewport_of(uint8_t* rdram, vaddr c) {
    return read_u32(rdram, viewports) + viewport_record::size * get(rdram, c, cam::camera_index);
}

// The view's zoom terms from its viewport: the base angle, its ratio to the
// other, the most negative offset (a 5-degree view) and the zoom step.
struct Zoom {
    // The angles kept in the camera are offsets from the base, so 0 is unzoomed and negative is
    // narrower. With bases of 60 and 45, zmax is -55 and ratio is 0.75, so full zoom on the second
    // angle is -41.25.
    float ratio, zmax, step;
};
Zoom zoom_of(uint8_t* rdram, vaddr vp) {
    const float fov = read_f32(rdram, vp + viewport_record::base_angle_h);
    return {read_f32(rdram, vp + viewport_record::base_angle_v) / fov, 5.0f - fov, fov * rodata(rdram, aim_view_zoom_step)};
}

// Each camera owns one bit, so camera 2 changes only 0x04 and the other views keep theirs. Both
// fields get the same bit, set on entry and cleared on exit.
void set_body_bit(uint8_t* rdram, vaddr body, uint32_t index, bool on) {
    const uint8_t bit = static_cast<uint8_t>(1u << index);
    for (RecordField<uint8_t> f : {chr::hidden_views_extra, chr::idle_bits}) {
        const uint8_t v = load(rdram, body, f);
        store(rdram, body, f, on ? v | bit : v & ~bit);
    }
}

// Writes current and target values together so that no difference is left between them. Entry
// passes the starting zoom, and exit passes zeros to return to the base angles.
void set_view_angles(uint8_t* rdram, recomp_context* ctx, vaddr c, float a, float b) {
    put(rdram, c, cam::view_angle_a, a);
    put(rdram, c, cam::view_angle_a_target, a);
    put(rdram, c, cam::view_angle_b, b);
    put(rdram, c, cam::view_angle_b_target, b);
    fn::view_set_angles_saved(rdram, ctx, get(rdram, c, cam::camera_index), a, b, 1.0f);
    write_f32(rdram, viewport_of(rdram, c) + viewport_record::view_scale, 1.0f);
    fn::char_look_reset(rdram, ctx, into(followed(rdram, c)));
    write_u8(rdram, camera_timers + get(rdram, c, cam::camera_index), 2);
}

// Writes the eye straight into the camera record, so callers read cam::eye back afterwards. The
// last argument is 0x10 or 0, and the callee only tests it for nonzero.
void place_eye(uint8_t* rdram, recomp_context* ctx, vaddr c, vaddr body, uint32_t kind) {
    fn::aim_view_eye_position(rdram, ctx, ptr(body), ptr(state_of(rdram, c)), kind, into(c + cam::eye),
                              into(c + cam::eye + 4), into(c + cam::eye + 8), conditions(rdram, c) & 0x10);
}

void start_sound(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t id, uint32_t a, vaddr callback,
                 uint32_t user, uint32_t flags_word) {
    fn::sound_play_at_position(rdram, ctx, id, 0, 0, 0, a, 300, 299, callback, c, user, flags_word, 0);
}

void start_sounds(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t kind) {
    // Read from the camera, so set_view_angles must already have stored the entry zoom. Offsets
    // are zero or negative, and the negation below makes them fit an unsigned word.
    const float zoom = get(rdram, c, cam::view_angle_a_target);
    if (kind == 35 || kind == 36) {
        start_sound(rdram, ctx, c, 0x605, 0x6590, fn::aim_view_zoom_sound.address,
                    float_to_unsigned(-zoom * rodata(rdram, aim_view_sound_scale_a)), 0);
    } else if (one_of(kind, {27, 31, 41})) {
        const vaddr s = state_of(rdram, c);
        // Two sounds share this id, one for zoom and one for turning, each with its own callback.
        // The zoom one also has the top bit set in its user word.
        start_sound(rdram, ctx, c, 0x622, 0x6590, fn::aim_view_zoom_sound.address,
                    float_to_unsigned(-zoom * rodata(rdram, aim_view_sound_scale_b)) | 0x80000000u, 0x100);
        start_sound(rdram, ctx, c, 0x622, 0x3E80, fn::aim_view_turn_sound.address,
                    float_bits(load(rdram, s, ps::aim_yaw_target) * load(rdram, s, ps::aim_pitch_target)), 0x100);
    }
}


// Runs once per activation. The eye has to be placed before the look-at point is built from it,
// and the zoom and aim must be settled before the view angles and sounds that read them.
void enter_view(uint8_t* rdram, recomp_context* ctx, vaddr c, vaddr ch, vaddr body, vaddr s, uint32_t kind) {
    store(rdram, s, ps::aim_look, 0);
    put(rdram, c, cam::aim_look_state, 0);
    float entry;
    // These kinds start from the carrying body's facing, shifted by its held value, and force a
    // reset so that an aim left from an earlier use is not resumed.
    if ((kind == 31 || kind == 41) && !(conditions(rdram, c) & 0x4)) {
        entry = load(rdram, body, chr::facing) - 90.0f -
                static_cast<float>(read_s16(rdram, body + chr::held)) * rodata(rdram, aim_view_zoom_step);
        store(rdram, s, ps::aim_reset, 1);
    } else {
        entry = load(rdram, ch, chr::facing) - 90.0f;
    }
    entry = wrapped_360(rdram, ctx, entry);
    const float entry_radians = entry * rodata(rdram, aim_view_entry_radians);
    fn::camera_pop_mode(rdram, ctx, into(c), aim_slot);
    store(rdram, s, ps::aim_requested, view_active);
    fn::camera_mode_overlays_start(rdram, ctx, ptr(c), kind);
    place_eye(rdram, ctx, c, body, kind);

    const Vec3 eye = vec(rdram, c, cam::eye);
    // A starting look-at point 100 units out horizontally. Unless the view ends at once, the same
    // step goes on to replace it with one built from the aim angles.
    set_vec(rdram, c, cam::lookat,
            {eye.x + 100.0f * sin_of(rdram, ctx, entry_radians),
             load(rdram, ch, chr::pos[1]) + 0.75f * static_cast<float>(load(rdram, s, ps::aim_height)),
             eye.z + 100.0f * cos_of(rdram, ctx, entry_radians)});
    write_vec3(rdram, s + ps::aim_eye, eye);
    store(rdram, s, ps::stored_yaw, get(rdram, c, cam::yaw));
    write_vec3(rdram, s + ps::stored_eye, eye);

    const Zoom zoom = zoom_of(rdram, viewport_of(rdram, c));
    // A change of kind picks a new starting zoom and resets the aim. Coming back with the same
    // kind keeps the zoom saved by the last step.
    if (static_cast<int32_t>(kind) != load(rdram, s, ps::zoom_kind)) {
        // f is the share of the zoom range left unused. With zmax at -55, 1.0 starts at 0, 0.75 at
        // -13.75 and 0.5 at -27.5, so capping f makes a kind start further zoomed in.
        float f = kind == 27 ? 1.0f : kind == 22 ? 0.75f : 0.5f;
        if (one_of(kind, {24, 65, 63, 20, 18})) f = std::clamp(f, 0.0f, rodata(rdram, aim_view_zoom_start_max));
        store(rdram, s, ps::aim_reset, 1);
        store(rdram, s, ps::zoom_kind, kind);
        store(rdram, s, ps::zoom_angle[0], zoom.zmax * (1.0f - f));
    }
    // Targets, current values and velocities are reset together, otherwise the springs would swing
    // from the old aim to the new one. Without a reset the previous aim is resumed.
    if (load(rdram, s, ps::aim_reset)) {
        store(rdram, s, ps::aim_yaw_target, entry);
        store(rdram, s, ps::aim_yaw, entry);
        for (auto f : {ps::aim_pitch_target, ps::aim_pitch, ps::aim_yaw_velocity, ps::aim_pitch_velocity}) {
            store(rdram, s, f, 0.0f);
        }
        store(rdram, s, ps::aim_reset, 0);
    }
    const float a = load(rdram, s, ps::zoom_angle[0]);
    store(rdram, s, ps::zoom_angle[1], a * zoom.ratio);
    set_view_angles(rdram, ctx, c, a, a * zoom.ratio);
    start_sounds(rdram, ctx, c, kind);
    set_body_bit(rdram, body, get(rdram, c, cam::camera_index), true);
}

bool view_ends(uint8_t* rdram, vaddr c, vaddr ch, vaddr s, uint32_t kind) {
    // A dead player ends the view except for kind 41.
    if (!(held_buttons(rdram, c) & button_r) || kind == 0 || load(rdram, s, ps::contact_hook) != 0) return true;
    if (load(rdram, ch, chr::life) == 0 && kind != 41) return true;
    // Ends the view when an action holds an uncarried player who is off the floor. Truncation
    // means a distance of 0.9 still counts as standing, while 1.0 does not.
    return load(rdram, ch, chr::action_hold) != 0 && load(rdram, ch, chr::owner) == 0 &&
           trunc_w_s(load(rdram, ch, chr::floor_dist)) != 0 && kind != 31 && kind != 41;
}

// The stick's turn rates: squared, slower toward full zoom.
std::pair<float, float> stick_rates(uint8_t* rdram, vaddr c, uint32_t kind, float z) {
    // A missing pad gives a centred stick, so both rates are zero. Bytes 2 and 3 are the signed
    // stick axes.
    const vaddr pad = get(rdram, c, cam::pad);
    const float sx = pad == 0 ? 0.0f : static_cast<float>(read_s8(rdram, pad + 2));
    const float sy = pad == 0 ? 0.0f : static_cast<float>(read_s8(rdram, pad + 3));
    const float lo = kind == 27 ? 19.0f : 25.0f, hi = kind == 27 ? 31.0f : 90.0f;
    // The divisor grows from lo to hi as z goes from 0 to 1. For most kinds a deflection of 50
    // turns 2500/625 = 4 degrees per step unzoomed, but 2500/8100, about 0.31, at full zoom.
    const float d = lo + (hi - lo) * z;
    // Squaring loses the sign, so copysign puts the stick's direction back.
    float yaw = std::copysign(sx * sx, sx) / (d * d), pitch = std::copysign(sy * sy, sy) / (d * d);
    if (kind == 27) {
        yaw = std::clamp(yaw * 0.25f, -3.0f, 3.0f);
        pitch = std::clamp(pitch * 0.5f, -3.0f, 3.0f);
    } else if (kind == 12) {
        yaw *= 1.5f, pitch *= 1.5f;
    }
    return {yaw, pitch};
}

void zoom_buttons(uint8_t* rdram, vaddr c, uint32_t kind, const Zoom& zoom) {
    float a = get(rdram, c, cam::view_angle_a_target), b = get(rdram, c, cam::view_angle_b_target);
    const uint16_t held = held_buttons(rdram, c);
    // Kinds 22 and 12 ignore the buttons and so keep their entry zoom. Holding both buttons
    // cancels out.
    if (kind != 22 && kind != 12 && (held & (c_up | c_down)) != (c_up | c_down)) {
        if ((held & c_up) && a > zoom.zmax) {
            a -= zoom.step, b -= zoom.step * zoom.ratio;
        } else if ((held & c_down) && a < 0.0f) {
            a += zoom.step, b += zoom.step * zoom.ratio;
        }
    }
    // The part of the zoom range a kind may use. With zmax at -55, kind 36 reaches -55, kind 27
    // stops at -27.5 and the rest at -41.25.
    const float share = kind == 36 ? 1.0f : kind == 27 ? 0.5f : 0.75f;
    // Also trims a step that overshot either end. The lower bound must not exceed 0, which needs a
    // base angle of at least 5.
    a = std::clamp(a, share * zoom.zmax, 0.0f);
    b = std::clamp(b, share * zoom.zmax * zoom.ratio, 0.0f);
    put(rdram, c, cam::view_angle_a_target, a);
    put(rdram, c, cam::view_angle_b_target, b);
}

} // namespace

// Takes four arguments in registers and the rest from the stack, and writes the three coordinates
// through separate guest pointers. The joint path needs a joint array; without one even kind 27
// falls back to a point above the body's position.
RECOMP_FUNC void aim_view_eye_position(uint8_t* rdram, recomp_context* ctx) {
    const vaddr body = U32(ctx->r4), s = U32(ctx->r5);
    const uint32_t kind = U32(ctx->r6);
    const vaddr px = U32(ctx->r7), py = arg_word(rdram, ctx, 4), pz = arg_word(rdram, ctx, 5);
    const uint32_t rlook = arg_word(rdram, ctx, 6);
    const vaddr joints = load(rdram, body, chr::joints);
    if (joints != 0 && (rlook != 0 || kind == 27)) {
        // The joint helper works on guest addresses, so both vectors need guest stack space. Each
        // takes 12 bytes, and the first 0x10 bytes stay free as the callee's argument area.
        StackFrame frame(rdram, ctx, 0x28);
        const vaddr offset = frame.at(0x10), result = frame.at(0x1C);
        write_vec3(rdram, offset, rlook != 0 ? Vec3{0, 20, 0} : Vec3{0, 116, 130});
        // Joints are 64 bytes apart. The flag selects joint 3 and takes priority over kind 27's
        // joint 4.
        fn::joint_point_to_world(rdram, ctx, ptr(offset), into(result), ptr(joints + 64 * (rlook != 0 ? 3 : 4)));
        const Vec3 p = read_vec3(rdram, result);
        write_f32(rdram, px, p.x), write_f32(rdram, py, p.y), write_f32(rdram, pz, p.z);
        return;
    }
    const Vec3 p = read_vec3(rdram, body + chr::pos);
    write_f32(rdram, px, p.x);
    // Three quarters of the aim height: a height of 160 puts the eye 120 above the position.
    write_f32(rdram, py, p.y + 0.75f * static_cast<float>(load(rdram, s, ps::aim_height)));
    write_f32(rdram, pz, p.z);
}

// Returns 1 after a full active step, 0 when there is no player state or the view has just ended,
// and otherwise the inactive aim_requested value.
RECOMP_FUNC void camera_aim_view_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr ch = followed(rdram, c), s = state_of(rdram, c);
    if (s == 0) {
        ctx->r2 = 0;
        return;
    }
    const vaddr body = body_of(rdram, ch);
    const uint32_t kind = get(rdram, c, cam::aim_kind);
    const vaddr pad = get(rdram, c, cam::pad);
    // These kinds act as if R were held, kind 12 only outside animation 0x76. This has to precede
    // the entry and exit tests, which both look for R.
    if (kind == 27 || (kind == 12 && load(rdram, ch, chr::anim_id) != 0x76)) {
        put(rdram, c, cam::pressed_buttons, pressed(rdram, c) | button_r);
        if (pad != 0) write_u16(rdram, pad, read_u16(rdram, pad) | button_r);
    }
    // Moving the stick while the view is closed discards the remembered aim, so the next entry
    // starts from the facing direction.
    if (load(rdram, s, ps::aim_requested) == 0 && pad != 0 && (read_u8(rdram, pad + 2) | read_u8(rdram, pad + 3))) {
        store(rdram, s, ps::aim_reset, 1);
    }
    // Either the player or the carrying body may be the one on the floor, so a carried player can
    // still enter.
    if (aim_view_kind(kind) && (held_buttons(rdram, c) & button_r) &&
        (load(rdram, s, ps::action_phase) == 2 || one_of(kind, {27, 31, 41})) &&
        (trunc_w_s(load(rdram, ch, chr::floor_dist)) == 0 || trunc_w_s(load(rdram, body, chr::floor_dist)) == 0) &&
        load(rdram, ch, chr::action_hold) == 0 && load(rdram, s, ps::aim_requested) == 0) {
        enter_view(rdram, ctx, c, ch, body, s, kind);
    }
    // Read again after enter_view, so a fresh entry carries on into the active step in the same
    // call.
    const uint8_t state = load(rdram, s, ps::aim_requested);
    if (state != view_active) {
        ctx->r2 = state;
        return;
    }

    // Repeated every active step because the body may have moved since the last one.
    place_eye(rdram, ctx, c, body, kind);
    const vaddr vp = viewport_of(rdram, c);
    const Zoom zoom = zoom_of(rdram, vp);
    // Zoom as a fraction: an offset of -27.5 with zmax at -55 gives 0.5. It is taken before
    // zoom_buttons runs, so turn rates and projection scale use the zoom this step began with.
    const float z = std::clamp(get(rdram, c, cam::view_angle_a) / zoom.zmax, 0.0f, 1.0f);
    if (view_ends(rdram, c, ch, s, kind)) {
        fn::camera_aim_view_exit(rdram, ctx, into(c));
        ctx->r2 = 0;
        return;
    }
    auto [yaw_rate, pitch_rate] = stick_rates(rdram, c, kind, z);
    // The hook expects the camera in r16 and the rates in f14 and f12, and may change the rates.
    // r16 belongs to the caller, so it is saved and put back.
    const gpr s0 = ctx->r16;
    ctx->r16 = static_cast<int32_t>(c);
    ctx->f14.fl = yaw_rate;
    ctx->f12.fl = pitch_rate;
    hooks::aim_view_update(rdram, ctx);
    yaw_rate = ctx->f14.fl, pitch_rate = ctx->f12.fl;
    ctx->r16 = s0;

    // Only the target moves with the stick. Yaw is wrapped because it can turn forever, while
    // pitch is clamped to limits that depend on the kind.
    store(rdram, s, ps::aim_yaw_target, load(rdram, s, ps::aim_yaw_target) - yaw_rate);
    fn::angle_wrap_360_ptr(rdram, ctx, into(s + ps::aim_yaw_target));
    const float low = (kind == 31 || kind == 41) ? -80.0f : kind == 27 ? -60.0f : -80.0f;
    const float high = (kind == 31 || kind == 41) ? 30.0f : kind == 27 ? 50.0f : 80.0f;
    store(rdram, s, ps::aim_pitch_target, std::clamp(load(rdram, s, ps::aim_pitch_target) + pitch_rate, low, high));
    const float step_dt = dt(rdram, c);
    // The springs carry the visible aim toward its target, and their velocities persist in the
    // player state between steps.
    angle_spring(rdram, ctx, s + ps::aim_yaw, load(rdram, s, ps::aim_yaw_target), s + ps::aim_yaw_velocity, 6.0f,
                 8.0f, step_dt);
    angle_spring(rdram, ctx, s + ps::aim_pitch, load(rdram, s, ps::aim_pitch_target), s + ps::aim_pitch_velocity,
                 6.0f, 8.0f, step_dt);

    zoom_buttons(rdram, c, kind, zoom);
    // Zoom has no spring: the new target becomes the current angle at once. The copy in the player
    // state is what a later entry with the same kind restores.
    put(rdram, c, cam::view_angle_a, get(rdram, c, cam::view_angle_a_target));
    put(rdram, c, cam::view_angle_b, get(rdram, c, cam::view_angle_b_target));
    store(rdram, s, ps::zoom_angle[0], get(rdram, c, cam::view_angle_a_target));
    store(rdram, s, ps::zoom_angle[1], get(rdram, c, cam::view_angle_b_target));

    const float p = load(rdram, s, ps::aim_pitch), y = load(rdram, s, ps::aim_yaw);
    // Four consecutive floats, one angle factor for each trigonometric call below.
    auto factor = [&](uint32_t i) { return rodata(rdram, aim_view_direction_radians + 4 * i); };
    const float cos_p = cos_of(rdram, ctx, p * factor(0));
    // Built from the sprung angles, not the targets. Scaling the horizontal parts by the pitch
    // cosine shortens them as the aim tilts; yaw 0 and pitch 0 give (1, 0, 0).
    const Vec3 dir = {cos_of(rdram, ctx, y * factor(2)) * cos_p, sin_of(rdram, ctx, p * factor(1)),
                      sin_of(rdram, ctx, y * factor(3)) * cos_p};
    const Vec3 eye = vec(rdram, c, cam::eye);
    const Vec3 lookat = {eye.x + dir.x, eye.y + dir.y, eye.z + dir.z};
    set_vec(rdram, c, cam::lookat, lookat);
    // The target point stays on the player, not on what is being aimed at.
    set_vec(rdram, c, cam::target_point, read_vec3(rdram, ch + chr::pos));
    write_vec3(rdram, s + ps::aim_lookat, lookat);
    write_vec3(rdram, s + ps::aim_eye, eye);
    // Reads both points back from the player state, so it must follow the two writes above.
    fn::vec3_delta(rdram, ctx, ptr(s + ps::aim_eye), ptr(s + ps::aim_lookat), into(s + ps::aim_direction));

    // At z = 0 the scale is 1 and the last perspective argument 54; at z = 1 that argument reaches
    // 125.
    const float scale = rodata(rdram, aim_view_projection_scale) * z + 1.0f;
    write_f32(rdram, vp + viewport_record::view_scale, scale);
    fn::view_set_perspective(rdram, ctx, get(rdram, c, cam::camera_index), get(rdram, c, cam::view_angle_a),
                             get(rdram, c, cam::view_angle_b), scale, 71.0f * z + 54.0f);
    ctx->r2 = 1;
}

// Undoes what entry set up on the camera and body. The saved zoom and aim angles are left alone,
// which lets the next entry resume them.
RECOMP_FUNC void camera_aim_view_exit(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    fn::camera_pop_mode(rdram, ctx, into(c), aim_slot);
    // The player state can be absent here, and the rest of the cleanup still runs.
    if (const vaddr s = state_of(rdram, c)) store(rdram, s, ps::aim_requested, 0);
    fn::broadcast_event33_all(rdram, ctx, c);
    set_view_angles(rdram, ctx, c, 0.0f, 0.0f);
    set_body_bit(rdram, body_of(rdram, followed(rdram, c)), get(rdram, c, cam::camera_index), false);
    put(rdram, c, cam::reset_count, 1);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(aim_view_eye_position, 0x1512623C, 0),
    GAME_FUNC(camera_aim_view_step, 0x15126378, 0),
    GAME_FUNC(camera_aim_view_exit, 0x15127EB8, 0),
};
} // namespace

// A const object at namespace scope is private to its source file by default, so extern is needed
// for other files to link to the table.
extern const FunctionTable camera_aim_view_functions = functions;

} // namespace game

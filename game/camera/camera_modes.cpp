// The mode steps of the follow camera: the four that turn only the yaw
// (pivot, track, behind, point of interest) and the placements that put the
// eye itself (orbit, tether, all players in view, the front-end flythrough
// and the free-flying test camera).
#include <algorithm>

#include "camera_kit.h"
#include "game/characters/character_record.h"
#include "game/kit.h"
#include "game/hud/trig.h"
#include "game/hud/vectors.h"
#include "game/collision/probe.h"
#include "game/menus/frontend.h"
#include "game/collision/height_queries.h"

namespace game {

using namespace camera_kit;

namespace {

// A signed 16-bit angle of 0x2000 is 8192 units and comes out as 45 degrees.
constexpr float yaw16_degrees = 0.0054931640625f;  // 360 / 65536

// Kinds whose target in camera_mode_behind has the state's aim_turn taken off. The same test picks
// a firmer spring there, except that kind 9 gets that spring in multiplayer alone.
bool turns_with_aim(uint32_t kind) {
    for (uint32_t k : {9u, 18u, 55u, 56u, 57u, 59u}) {
        if (kind == k) return true;
    }
    return false;
}

// The yaw over x and z of b - a (fields of the camera), and of b - a with
// the look-at's motion since the last frame taken off.
float yaw_between(uint8_t* rdram, recomp_context* ctx, vaddr a, vaddr b) {
    StackFrame frame(rdram, ctx, 0x28);
    fn::vec3_delta(rdram, ctx, ptr(a), ptr(b), into(frame.at(0x18)));
    return yaw_of_vec(rdram, ctx, frame.at(0x18));
}
float yaw_without_motion(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr d = frame.at(0x18);
    fn::vec3_delta(rdram, ctx, ptr(c + cam::eye), ptr(c + cam::lookat), into(d));
    const Vec3 at = vec(rdram, c, cam::lookat), prev = vec(rdram, c, cam::lookat_prev);
    // Adding prev - at to at - eye leaves prev - eye, so the yaw points from the eye to where the
    // look-at stood last frame. With eye x 0, look-at x 30 and previous x 10, the delta goes from
    // 30 to 10. Y is left alone because the yaw uses x and z.
    write_f32(rdram, d, read_f32(rdram, d) + (prev.x - at.x));
    write_f32(rdram, d + 8, read_f32(rdram, d + 8) + (prev.z - at.z));
    return yaw_of_vec(rdram, ctx, d);
}

// Runs the shared placement steps with the follow update first. camera_mode_pivot runs it last, so
// moving that mode onto this helper would change what its collision and height steps start from.
void place_and_heights(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    fn::camera_follow_update(rdram, ctx, into(c));
    fn::camera_place_collide(rdram, ctx, into(c));
    fn::camera_height_update(rdram, ctx, into(c));
}

// factor is the address of a constant, not its value; each mode passes its own. Call this after a
// change to yaw, or yaw_radians, which camera_mode_orbit works from, falls behind.
void set_yaw_radians(uint8_t* rdram, vaddr c, vaddr factor) {
    put(rdram, c, cam::yaw_radians, get(rdram, c, cam::yaw) * rodata(rdram, factor));
}

// col_probe_surfaces(a0, a1, &h, &surface; &+0x640, 0, eye, eye y, 0, 0,
// extent, eye y) for the eye where it stands.
void probe_surfaces(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t a0, uint32_t a1, float extent) {
    // The eye is read here, so it must already stand in its final place for the frame. The result
    // in the stack slot is dropped with the frame.
    const Vec3 eye = vec(rdram, c, cam::eye);
    StackFrame frame(rdram, ctx, 0x20);
    fn::col_probe_surfaces(rdram, ctx, into(a0), into(a1), into(frame.at(0x18)), into(c + cam::surface_height),
                           into(c + cam::floor_probe_cells[0]), nullptr, eye.x, eye.y, eye.z, eye.y, 0, nullptr, extent, eye.y);
}

} // namespace

// Turns the yaw by a share of the bearing change that the look-at's motion causes as seen from a
// still eye. If that motion swings the bearing by 8 degrees and pivot_factor stands at 0.5, the
// yaw turns by 4. The track mode and the fallbacks of the point-of-interest mode end up here too.
RECOMP_FUNC void camera_mode_pivot(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // Target kind 4 keeps its yaw, yet the placement steps at the end still run for it.
    if (get(rdram, c, cam::target_kind) != 4) {
        const float ya = yaw_between(rdram, ctx, c + cam::eye, c + cam::lookat_prev);
        const float yb = yaw_between(rdram, ctx, c + cam::eye, c + cam::lookat);
        const float behind = get(rdram, c, cam::behind_yaw_offset);
        float target = 0.5f;
        // A target at rest wants no share at all, whatever the other conditions say. The bounds
        // are strict, so exactly 180 or 270 still gets 0.5 unless the behaviour bit is set.
        if (get(rdram, c, cam::target_moving) == 0) target = 0.0f;
        else if ((behaviour(rdram, c) & 0x100000) || (behind > 180.0f && behind < 270.0f)) target = 0.75f;
        put(rdram, c, cam::pivot_target, target);
        // The factor is eased and its velocity kept between frames, so when the target stops, the
        // share fades toward 0 instead of cutting the turn short. The next line uses the value
        // just eased.
        spring(rdram, ctx, c + cam::pivot_factor, target, c + cam::pivot_velocity, 1.0f, 2.0f, dt(rdram, c));
        put(rdram, c, cam::yaw, get(rdram, c, cam::yaw) + delta_deg(rdram, ctx, ya, yb) * get(rdram, c, cam::pivot_factor));
        set_yaw_radians(rdram, c, pivot_radians);
    }
    fn::camera_place_collide(rdram, ctx, into(c));
    fn::camera_height_update(rdram, ctx, into(c));
    fn::camera_follow_update(rdram, ctx, into(c));
}

// Unless button bit 0x4 is held, the yaw is first snapped to the bearing of last frame's look-at,
// which drops any drift. The pivot then adds its share of this frame's motion on top.
RECOMP_FUNC void camera_mode_track_lookat(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (!(held_buttons(rdram, c) & 0x4)) {
        put(rdram, c, cam::yaw, yaw_without_motion(rdram, ctx, c));
        set_yaw_radians(rdram, c, track_radians);
    }
    fn::camera_mode_pivot(rdram, ctx, into(c));
}

// Swings the yaw toward the far side of the character's facing. The float offset arrives as raw
// bits in an integer register. The branch for a strafing character ignores turn_lock, offset and
// aim; the other takes them all into account. The placement steps follow even if neither branch
// runs.
RECOMP_FUNC void camera_mode_behind(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const float offset = bits_float(ctx->r5);
    const vaddr ch = followed(rdram, c), s = state_of(rdram, c);
    const uint32_t kind = get(rdram, c, cam::aim_kind);
    const bool multiplayer = read_u8(rdram, multiplayer_flag) != 0;
    const bool held = (conditions(rdram, c) & 0x10) && (held_buttons(rdram, c) & 0x10);
    const float step_dt = dt(rdram, c), facing = load(rdram, ch, chr::facing);
    if (!held && (multiplayer || kind == 9 || kind == 59) && state_u8(rdram, c, ps::strafed) != 0) {
        if (multiplayer) {
            // Multiplayer eases stiffness and damping toward 5 and 8 and feeds the eased values to
            // the yaw spring, so the turn firms up over several frames. Single player uses 5 and 8
            // at once.
            put(rdram, c, cam::behind_stiffness_target, 5.0f);
            put(rdram, c, cam::behind_damping_target, 8.0f);
            spring(rdram, ctx, c + cam::behind_stiffness, 5.0f, c + cam::behind_stiffness_velocity, 1.0f, 2.0f, step_dt);
            spring(rdram, ctx, c + cam::behind_damping, get(rdram, c, cam::behind_damping_target),
                   c + cam::behind_damping_velocity, 1.0f, 2.0f, step_dt);
            angle_spring(rdram, ctx, c + cam::yaw, facing - 180.0f, c + cam::behind_yaw_velocity,
                         get(rdram, c, cam::behind_stiffness), get(rdram, c, cam::behind_damping), step_dt);
        } else {
            angle_spring(rdram, ctx, c + cam::yaw, facing - 180.0f, c + cam::behind_yaw_velocity, 5.0f, 8.0f, step_dt);
        }
        set_yaw_radians(rdram, c, behind_auto_radians);
    } else if (get(rdram, c, cam::turn_lock) == 0) {
        // Facing 90, a root key angle of 0x2000 (45 degrees) and offset 10 give 90 + 45 - 180 - 10
        // = -55. The wrap comes after the look and aim terms are taken off as well.
        float target = facing + static_cast<float>(load(rdram, ch, chr::root_key_angle)) * yaw16_degrees - 180.0f - offset;
        if (held && kind != 28) {
            // The look angle sits in the upper half of the word and is signed: 0xFFF0 must read as
            // -16, not 65520, or a small turn one way would become a huge one the other way.
            const int16_t look = static_cast<int16_t>(load(rdram, ch, chr::held) >> 16);
            target -= static_cast<float>(look) * rodata(rdram, look_angle_scale);
        }
        // The state pointer can be zero here, so it is tested before the load.
        if (turns_with_aim(kind) && s != 0) target -= static_cast<float>(load(rdram, s, ps::aim_turn)) * yaw16_degrees;
        target = wrapped_360(rdram, ctx, target);
        if (resetting(rdram, c)) {
            const float empty = rodata(rdram, stored_yaw_empty);
            // A stored pose is used once. Setting eye and eye_prev alike keeps the jump from
            // looking like motion, and writing the empty value back makes the next reset take the
            // computed target.
            if (s != 0 && load(rdram, s, ps::stored_yaw) != empty) {
                put(rdram, c, cam::yaw, load(rdram, s, ps::stored_yaw));
                const Vec3 stored = read_vec3(rdram, s + ps::stored_eye);
                set_vec(rdram, c, cam::eye, stored);
                set_vec(rdram, c, cam::eye_prev, stored);
                store(rdram, s, ps::stored_yaw, empty);
            } else {
                put(rdram, c, cam::yaw, target);
            }
            // Speed left in the spring from before the reset would otherwise carry the yaw away
            // from its new place.
            put(rdram, c, cam::behind_yaw_velocity, 0.0f);
        } else {
            // The first test that holds wins, so a held look or a shortened probe gets 4 and 6 for
            // every kind. Kind 9 in single player matches neither half of the second test and
            // takes 0.75, or 1 with behaviour bit 0x200000.
            float gain = 0.75f, rate = rodata(rdram, behind_damping);
            if (held || get(rdram, c, cam::probe_shortened) != 0) gain = 4.0f, rate = 6.0f;
            else if ((kind == 9 && multiplayer) || (kind != 9 && turns_with_aim(kind))) gain = 2.0f, rate = 6.0f;
            else if (behaviour(rdram, c) & 0x200000) gain = 1.0f, rate = rodata(rdram, behind_damping_b21);
            // While time_divisor is non-zero the spring is skipped and the yaw holds. The snap on
            // a reset does not depend on it.
            if (read_u8(rdram, time_divisor) == 0) {
                angle_spring(rdram, ctx, c + cam::yaw, target, c + cam::behind_yaw_velocity, gain, rate, step_dt);
            }
        }
        set_yaw_radians(rdram, c, behind_radians);
    }
    place_and_heights(rdram, ctx, c);
}

// Turns the camera to look past the look-at toward the point at poi, with a decaying offset on
// top. It hands over to camera_mode_pivot when button bit 0x4 is held, when there is no point, or
// when the point is straight above or below the look-at and so has no bearing.
RECOMP_FUNC void camera_mode_point_of_interest(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (held_buttons(rdram, c) & 0x4) {
        fn::camera_mode_pivot(rdram, ctx, into(c));
        return;
    }
    const float poi_offset = get(rdram, c, cam::poi_yaw_offset);
    // A fixed share goes per call, without regard to frame time. This comes before the tests for a
    // missing point, so the offset runs down even on frames that end in one of the pivot calls
    // below.
    put(rdram, c, cam::poi_yaw_offset, poi_offset - poi_offset * rodata(rdram, poi_decay));
    put(rdram, c, cam::orbit_speed, 0.0f);
    fn::camera_yaw_to_target(rdram, ctx, into(c));
    const vaddr p = get(rdram, c, cam::poi);
    if (p == 0) {
        fn::camera_mode_pivot(rdram, ctx, into(c));
        return;
    }
    const float dx = read_f32(rdram, p) - get(rdram, c, cam::lookat[0]);
    const float dz = read_f32(rdram, p + 8) - get(rdram, c, cam::lookat[2]);
    const float r = std::sqrt(dx * dx + dz * dz);
    // Without this the division below would be 0 / 0.
    if (r == 0.0f) {
        fn::camera_mode_pivot(rdram, ctx, into(c));
        return;
    }
    const float a = fn::asinf(rdram, ctx, -dx / r);
    // The arcsine covers half a turn, so the sign of dz picks the half. With dx 0 the angle a is
    // 0: a point toward +z gives y 270 and target 180, one toward -z gives y 90 and target 0,
    // before the offset. So yaw 0 looks along -z, as in camera_debug_fly.
    const float y = dz > 0.0f ? 270.0f - a * rodata(rdram, poi_degrees_a) : a * rodata(rdram, poi_degrees_b) + 90.0f;
    // y - 90 runs from -90 to 270, so one turn added or taken off is enough while the offset stays
    // within 270 either way.
    float target = y - 90.0f + get(rdram, c, cam::poi_yaw_offset);
    if (target < 0.0f) target += 360.0f;
    else if (target > 360.0f) target -= 360.0f;
    if (get(rdram, c, cam::turn_lock) == 0) {
        if (resetting(rdram, c)) {
            put(rdram, c, cam::poi_velocity, 0.0f);
            put(rdram, c, cam::yaw, target);
        } else {
            const bool stiff = behaviour(rdram, c) & (0x40000000 | 0x04000000);
            angle_spring(rdram, ctx, c + cam::yaw, target, c + cam::poi_velocity, stiff ? 3.0f : 1.5f,
                         stiff ? 6.0f : 2.0f, dt(rdram, c));
        }
        set_yaw_radians(rdram, c, poi_radians);
    }
    place_and_heights(rdram, ctx, c);
    // The 30 is written after the steps above have run, so collision and heights run again to act
    // on it in this frame.
    if (behaviour(rdram, c) & 0x40000000) {
        fn::camera_place_collide(rdram, ctx, into(c));
        put(rdram, c, cam::height_offset_target, 30.0f);
        fn::camera_height_update(rdram, ctx, into(c));
    }
}

// Puts the eye on a sphere around the look-at: a is the horizontal angle, p the pitch, d the
// radius. A reset jumps there; otherwise springs carry the eye. A least distance and a least
// height are then enforced, and the distance and height fields are written back from where the eye
// ends up.
RECOMP_FUNC void camera_mode_orbit(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr ch = followed(rdram, c);
    // Facing is the starting choice. Unless condition bit 0x1 is set or the bounce flag makes this
    // a close view, the camera's own yaw replaces it further down.
    float a = (load(rdram, ch, chr::facing) + 90.0f) * rodata(rdram, orbit_radians);
    fn::camera_follow_update(rdram, ctx, into(c));
    const bool close = load(rdram, ch, chr::bounce_flag) != 0;
    if (!(conditions(rdram, c) & 0x1) && !close) a = get(rdram, c, cam::yaw_radians) - rodata(rdram, orbit_yaw_back);
    float p;
    // An override wins even for a character with no life left, which otherwise gets 0. A close
    // view adds 10 to the character's pitch and then halves it, so 40 becomes 25; an override of
    // 40 skips the added 10 and becomes 20.
    if (get(rdram, c, cam::orbit_pitch_override) != rodata(rdram, orbit_no_pitch)) p = get(rdram, c, cam::orbit_pitch_override);
    else if (load(rdram, ch, chr::life) == 0) p = 0.0f;
    else p = load(rdram, ch, chr::pitch) + (close ? 10.0f : 0.0f);
    if (close) p *= 0.5f;
    // At 90 degrees the horizontal radius would vanish and the eye would sit right above or below
    // the look-at. At 88 a distance of 150 still leaves about 5 units.
    p = std::clamp(p, -88.0f, 88.0f);
    // A dead band keeps small pitch changes from moving the eye. With 20 remembered, 27 is
    // replaced by 20, while 30 is taken and remembered. The memory is one global address without a
    // camera index, so cameras in this mode share it.
    const float remembered = read_f32(rdram, orbit_pitch_memory);
    if (std::fabs(p - remembered) < 10.0f) p = remembered;
    else write_f32(rdram, orbit_pitch_memory, p);
    p *= rodata(rdram, orbit_pitch_radians);
    fn::camera_yaw_behind_target(rdram, ctx, into(c));

    float d = (held_buttons(rdram, c) & 0x10) ? 150.0f : get(rdram, c, cam::follow_distance);
    // A close view already nearer than the follow distance keeps its present radius unless the
    // probe missed, so the eye is not pushed back out.
    if (close && get(rdram, c, cam::probe_missed) == 0 && get(rdram, c, cam::distance) < get(rdram, c, cam::follow_distance)) {
        d = get(rdram, c, cam::distance);
    }
    const float h = cos_of(rdram, ctx, p) * d;
    const Vec3 at = vec(rdram, c, cam::lookat);
    // Limiting the rise leaves h alone. At distance 400 and pitch 60 the rise of about 346 is cut
    // to 200, while h stays 200.
    const float rise = std::clamp(sin_of(rdram, ctx, p) * d, -200.0f, 200.0f);
    const Vec3 target{at.x + h * cos_of(rdram, ctx, a), at.y + rise, at.z + -h * sin_of(rdram, ctx, a)};
    put(rdram, c, cam::orbit_angle, a);
    if (resetting(rdram, c)) {
        set_vec(rdram, c, cam::eye, target);
        set_vec(rdram, c, cam::eye_velocity, {0.0f, 0.0f, 0.0f});
    } else {
        const float damping = rodata(rdram, orbit_damping_a) + rodata(rdram, orbit_damping_b);
        const float t[3] = {target.x, target.y, target.z};
        for (uint32_t i = 0; i < 3; i++) {
            spring(rdram, ctx, c + cam::eye[i], t[i], c + cam::eye_velocity[i], close ? 4.0f : 2.0f,
                   close ? 2.0f * damping : damping, dt(rdram, c));
        }
    }
    // An eye nearer than 120 is pushed out along its own line from the look-at, so one 60 away
    // ends up 120 away. Close views are exempt, and so is a frame in which button bit 0x10 is
    // pressed.
    if (!close && !(pressed(rdram, c) & 0x10)) {
        const Vec3 eye = vec(rdram, c, cam::eye);
        const float dx = eye.x - at.x, dy = eye.y - at.y, dz = eye.z - at.z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) < 120.0f) {
            StackFrame frame(rdram, ctx, 0x20);
            fn::vec3_direction(rdram, ctx, ptr(c + cam::lookat), ptr(c + cam::eye), into(frame.at(0x10)));
            const Vec3 u = read_vec3(rdram, frame.at(0x10));
            set_vec(rdram, c, cam::eye, {at.x + u.x * 120.0f, at.y + u.y * 120.0f, at.z + u.z * 120.0f});
        }
    }
    // Comes after the push, which can lower an eye that is below the look-at, so that the height
    // limit has the last word on y.
    const float floor = get(rdram, c, cam::base_height) + 30.0f;
    if (get(rdram, c, cam::eye[1]) < floor) put(rdram, c, cam::eye[1], floor);
    const float yaw_offset = get(rdram, c, cam::auto_yaw_offset);
    put(rdram, c, cam::auto_yaw_offset, yaw_offset + (get(rdram, c, cam::roll) - yaw_offset) * rodata(rdram, orbit_offset_ease));
    const float height = get(rdram, c, cam::eye[1]) - get(rdram, c, cam::reference_height);
    put(rdram, c, cam::eye_height, height);
    put(rdram, c, cam::height_setting, height);
    put(rdram, c, cam::distance, horizontal(vec(rdram, c, cam::eye), at));
}

// Hangs the eye on the line from the anchor to the look-at, tether_length short of the look-at.
// With the two 500 apart and a length of 300, the target is 200 along the line from the anchor.
// The vertical part is then adjusted separately.
RECOMP_FUNC void camera_mode_tether(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // Without fixed points, or during an aim look, nothing is touched, the surface fields and
    // spring settings included.
    if (read_s16(rdram, fixed_point_count) == 0 || get(rdram, c, cam::aim_look_state) != 0) return;
    set_vec(rdram, c, cam::tether_anchor, vec(rdram, c, cam::tether_anchor_source));
    const Vec3 anchor = vec(rdram, c, cam::tether_anchor), at = vec(rdram, c, cam::lookat);
    Vec3 u;
    {
        StackFrame frame(rdram, ctx, 0x30);
        fn::vec3_delta(rdram, ctx, ptr(c + cam::tether_anchor), ptr(c + cam::lookat), into(frame.at(0x10)));
        fn::vec3_normalize_to(rdram, ctx, ptr(frame.at(0x10)), into(frame.at(0x20)));
        const float dx = at.x - anchor.x, dy = at.y - anchor.y, dz = at.z - anchor.z;
        // The clamp at 0 leaves the target on the anchor when the look-at is within the tether's
        // length; a negative value would put it on the far side.
        const float e = std::max(std::sqrt(dx * dx + dy * dy + dz * dz) - get(rdram, c, cam::tether_length), 0.0f);
        fn::vec3_scale(rdram, ctx, ptr(frame.at(0x20)), e, into(frame.at(0x20)));
        u = read_vec3(rdram, frame.at(0x20));
    }
    // If one of the four low bits of shot_p3 is set, the target stays at the anchor's height;
    // otherwise the vertical part is scaled by its own constant.
    const float y = (get(rdram, c, cam::shot_p3) & 0xF) ? anchor.y : anchor.y + u.y * rodata(rdram, tether_vertical);
    const float target[3] = {anchor.x + u.x, y, anchor.z + u.z};
    const bool reset = resetting(rdram, c);
    const float damping[3] = {3.0f, 2.0f, 3.0f};
    for (uint32_t i = 0; i < 3; i++) {
        if (reset) {
            put(rdram, c, cam::eye[i], target[i]);
            put(rdram, c, cam::eye_prev[i], target[i]);
            put(rdram, c, cam::eye_velocity[i], 0.0f);
        } else {
            spring(rdram, ctx, c + cam::eye[i], target[i], c + cam::eye_velocity[i], 1.0f, damping[i], dt(rdram, c));
        }
    }
    fn::camera_near_swing_step(rdram, ctx, into(c));
    bool on_triangle = false;
    // Tries the surface held in the probe cells first, which gives base_height at the eye. After a
    // reset the cells may belong to another place, so that case goes to the full probe, as does
    // behaviour bit 0x400000.
    if (!reset && !(behaviour(rdram, c) & 0x400000)) {
        StackFrame frame(rdram, ctx, 0x18);
        on_triangle = fn::col_tri_height_at(rdram, ctx, get(rdram, c, cam::eye[0]), get(rdram, c, cam::eye[2]),
                                            ptr(get(rdram, c, cam::floor_probe_cells[1])),
                                            ptr(c + cam::floor_probe_cells[2]), into(c + cam::base_height)) != 0;
    }
    if (!on_triangle) {
        probe_surfaces(rdram, ctx, c, 0, 0, rodata(rdram, tether_extent));
        // The override has to replace the probed height before the surface flags are updated, so
        // that the update runs with it in place.
        if (get(rdram, c, cam::surface_override) != rodata(rdram, no_override)) {
            put(rdram, c, cam::surface_height, get(rdram, c, cam::surface_override));
        }
        fn::camera_surface_flags_update(rdram, ctx, into(c));
    }
    // Value and target are set together, so neither pulls on the other. When camera_mode_behind
    // next runs its multiplayer strafing branch, it eases from these soft settings toward its own
    // 5 and 8.
    for (auto f : {cam::eased_gain, cam::behind_stiffness, cam::eased_gain_target, cam::behind_stiffness_target}) {
        put(rdram, c, f, 1.0f);
    }
    for (auto f : {cam::eased_rate, cam::behind_damping, cam::eased_rate_target, cam::behind_damping_target}) {
        put(rdram, c, f, 2.0f);
    }
}

// Looks at the largest x, the middle of the z range and 150 above the mean height, with the eye
// backed off along +x. Players at (0, 0, -400) and (0, 0, 400) give look-at (0, 150, 0), spread
// 400 + 100 = 500 and eye (1000, 400, 0).
RECOMP_FUNC void camera_frame_all_players(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // A count of 0 or less still reads slot 0, which keeps the mean height from dividing by zero.
    const int32_t n = std::max<int32_t>(read_s8(rdram, character_data::player_count), 1);
    float min_x = rodata(rdram, min_extent), min_z = min_x;
    float max_x = rodata(rdram, max_extent), max_z = max_x, sum_y = 0.0f;
    for (int32_t i = 0; i < n; i++) {
        const Vec3 p = read_vec3(rdram, character_of_slot(static_cast<uint32_t>(i)) + chr::pos);
        min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
        min_z = std::min(min_z, p.z), max_z = std::max(max_z, p.z);
        sum_y += p.y;
    }
    const Vec3 at{max_x, sum_y / static_cast<float>(n) + 150.0f, (min_z + max_z) * 0.5f};
    float spread = 0.0f;
    for (int32_t i = 0; i < n; i++) {
        const Vec3 p = read_vec3(rdram, character_of_slot(static_cast<uint32_t>(i)) + chr::pos);
        spread = std::max({spread, std::fabs(p.z - at.z), (p.x - at.x) * 0.5f});
    }
    // The minimum of 300 keeps the eye at least 800 away along x when the players stand together.
    spread = std::max(spread, 300.0f) + 100.0f;
    set_vec(rdram, c, cam::lookat, at);
    set_vec(rdram, c, cam::eye, {at.x + 2.0f * spread, at.y + spread * 0.5f, at.z});
}

RECOMP_FUNC void camera_flythrough_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    fn::frontend_carousel_update(rdram, ctx, get(rdram, c, cam::camera_index));
}

// Flies the camera straight from the pad. Button bit 0x400 toggles the top condition bit; while
// that is set, the eye and angles hold still and the stick is not read. Either way the radians are
// refreshed and the surface is probed at the end.
RECOMP_FUNC void camera_debug_fly(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (pressed(rdram, c) & 0x400) put(rdram, c, cam::condition_flags, conditions(rdram, c) ^ 0x80000000u);
    if (conditions(rdram, c) & 0x80000000u) {
        const float yaw = get(rdram, c, cam::yaw);
        put(rdram, c, cam::frozen_yaw, yaw);
        put(rdram, c, cam::view_yaw, yaw);
    } else {
        const vaddr pad = get(rdram, c, cam::pad);
        const uint16_t held = read_u16(rdram, pad);
        const auto dead_zone = [](int8_t v) { return v >= -4 && v <= 4 ? 0.0f : static_cast<float>(v); };
        const float sx = dead_zone(read_s8(rdram, pad + 2)), sy = dead_zone(read_s8(rdram, pad + 3));
        const float frames = static_cast<float>(read_s32(rdram, raw_frame_ticks));
        const float f = rodata(rdram, fly_radians);
        const float t = sx / 80.0f;
        // Squaring gives fine control near the centre: a stick at 40 turns 0.25 degrees per tick,
        // at 80 a full degree. It also loses the sign, which is put back here opposite to the
        // stick.
        put(rdram, c, cam::yaw, get(rdram, c, cam::yaw) + (t > 0.0f ? -(t * t * frames) : t * t * frames));
        put(rdram, c, cam::yaw_radians, get(rdram, c, cam::yaw) * f);
        const float u = sy / 80.0f * 7.0f;
        const float v = u > 0.0f ? u * u * frames : -(u * u) * frames;

        const uint32_t index = get(rdram, c, cam::camera_index);
        // The speeds live in global tables with one float per camera, so they build up across
        // calls while a button is held.
        const vaddr r_at = fly_vertical_speeds + 4 * index, q_at = fly_pitch_speeds + 4 * index;
        const vaddr w_at = fly_strafe_speeds + 4 * index;
        float r = read_f32(rdram, r_at), q = read_f32(rdram, q_at), w = read_f32(rdram, w_at);
        // The step chosen by the vertical buttons is also what the tilt branch below adds to w.
        float increment = rodata(rdram, fly_idle_step);
        if (held & 0x4) {
            increment = rodata(rdram, fly_down_step);
            // The speed grows once per call, not per tick, and is used before the cap further
            // down. Bit 0x4 wins if both are held; releasing both drops the speed to 0.
            r += increment;
            put(rdram, c, cam::eye[1], get(rdram, c, cam::eye[1]) - r * frames);
        } else if (held & 0x8) {
            increment = rodata(rdram, fly_up_step);
            r += increment;
            put(rdram, c, cam::eye[1], get(rdram, c, cam::eye[1]) + r * frames);
        } else {
            r = 0.0f;
        }
        float pitch = get(rdram, c, cam::pitch);
        if (held & 0x8000) {
            q += rodata(rdram, fly_pitch_down);
            pitch -= q * frames;
        } else if (held & 0x4000) {
            q += rodata(rdram, fly_pitch_up);
            pitch += q * frames;
        } else {
            q = 0.0f;
        }
        pitch = std::clamp(pitch, -89.5f, 89.5f);
        put(rdram, c, cam::pitch, pitch);
        put(rdram, c, cam::pitch_radians, pitch * f);
        float strafe = 0.0f, tilt = get(rdram, c, cam::roll);
        // Bit 0x2000 turns the sideways bits from strafing into tilting. Both use w, so speed
        // gained in one carries into the other until the sideways bits are released.
        if (held & 0x2000) {
            if (held & 0x2) w += increment, tilt -= w * rodata(rdram, fly_tilt_left);
            else if (held & 0x1) w += increment, tilt += w * rodata(rdram, fly_tilt_right);
            else w = 0.0f;
        } else {
            if (held & 0x2) w += rodata(rdram, fly_strafe_left), strafe = -w;
            else if (held & 0x1) w += rodata(rdram, fly_strafe_right), strafe = w;
            else w = 0.0f;
        }
        write_f32(rdram, w_at, std::min(w, 100.0f));
        write_f32(rdram, q_at, std::min(q, 8.0f));
        write_f32(rdram, r_at, std::min(r, 40.0f));
        put(rdram, c, cam::roll, std::clamp(tilt, -45.0f, 45.0f));

        const float psi = get(rdram, c, cam::yaw_radians);
        const float sin_psi = sin_of(rdram, ctx, psi), cos_psi = cos_of(rdram, ctx, psi);
        Vec3 eye = vec(rdram, c, cam::eye);
        // At yaw 0 forward is -z and right is +x, so v 10 and strafe 5 move the eye by 5 in x and
        // -10 in z. Pitch plays no part, so flying forward keeps the height.
        eye.x += -sin_psi * v + cos_psi * strafe;
        eye.z += -cos_psi * v - sin_psi * strafe;
        set_vec(rdram, c, cam::eye, eye);
        put(rdram, c, cam::eye_height, 0.0f);
        // The look-at goes 600 units ahead. Its horizontal part shrinks with the cosine of the
        // pitch while the height takes the sine, so the distance stays 600.
        const float lx = -sin_psi * 600.0f, lz = -cos_psi * 600.0f, length = std::sqrt(lx * lx + lz * lz);
        const float p = get(rdram, c, cam::pitch_radians), cos_p = cos_of(rdram, ctx, p);
        const Vec3 at{eye.x + cos_p * lx, eye.y + sin_of(rdram, ctx, p) * length, eye.z + cos_p * lz};
        set_vec(rdram, c, cam::lookat, at);
        set_vec(rdram, c, cam::target_point, at);
        put(rdram, c, cam::behind_yaw_offset, 0.0f);
        put(rdram, c, cam::view_yaw, get(rdram, c, cam::yaw));
    }
    // Done outside the branches so that a frozen camera gets matching radians too.
    const float yaw_rad = get(rdram, c, cam::yaw) * rodata(rdram, fly_yaw_radians);
    put(rdram, c, cam::yaw_radians, yaw_rad);
    put(rdram, c, cam::view_yaw_radians, yaw_rad);
    probe_surfaces(rdram, ctx, c, c + cam::floor_probe_cells[1], c + cam::floor_probe_cells[2], rodata(rdram, fly_extent));
}

namespace {
// Entries stand in order of address, not of definition.
const GameFunction functions[] = {
    GAME_FUNC(camera_frame_all_players, 0x151219D0, 0),
    GAME_FUNC(camera_mode_behind, 0x15121C80, 0),
    GAME_FUNC(camera_mode_track_lookat, 0x151220D0, 0),
    GAME_FUNC(camera_mode_point_of_interest, 0x15122170, 0),
    GAME_FUNC(camera_mode_orbit, 0x15122440, 0),
    GAME_FUNC(camera_mode_pivot, 0x15122980, 0),
    GAME_FUNC(camera_mode_tether, 0x15129934, 0),
    GAME_FUNC(camera_debug_fly, 0x15129C30, 0),
    GAME_FUNC(camera_flythrough_step, 0x1512A360, 0),
};
} // namespace

// Without extern a const at namespace scope has internal linkage, and other files could not link
// to the table.
extern const FunctionTable camera_follow_functions = functions;

} // namespace game

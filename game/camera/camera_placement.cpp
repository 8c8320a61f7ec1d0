// Placing the follow camera's eye: the wanted distance with its button
// overrides, the C-down swing and slow-motion orbit, the wall probe that
// shortens it, the distance spring, the distance presets, and the floor
// reference and eye height above it.
#include <algorithm>

#include "camera_kit.h"
#include "game/gfx/viewports.h"
#include "game/kit.h"
#include "game/camera/camera.h"
#include "game/gfx/matrix.h"
#include "game/characters/character_services.h"
#include "game/collision/probe.h"
#include "game/hud/vectors.h"
#include "game/collision/height_queries.h"
#include "game/collision/segment_test.h"

namespace game {

using namespace camera_kit;

namespace {

// Compared with the whole mode word, not tested as a bit: camera_place_collide stops before the
// wall probe and the spring only when no other mode bit is set.
constexpr uint32_t mode_frozen = 0x2000;
// While current_room holds this number, camera_follow_update discards both the surface it found
// and the surface override.
constexpr uint32_t room_no_surface = 40;

// Values of aim_kind for which probe_walls accepts a wall even though its two probes hit different
// points.
bool is_probe_accept_kind(uint32_t kind) {
    for (uint32_t k : {12u, 9u, 56u, 57u, 55u, 59u, 18u, 21u, 38u, 58u}) {
        if (kind == k) return true;
    }
    return false;
}

// col_segment_test from start along dir up to length; outputs into the
// caller's frame: the triangle's vertices (or none), the hit point and the
// hit distance.
bool segment(uint8_t* rdram, recomp_context* ctx, const Vec3& start, const Vec3& dir, float length, vaddr vertices,
             vaddr point, vaddr distance) {
    // The hit point is written as three consecutive floats, so point needs 12 bytes of guest
    // memory. A vertices address of 0 is what the second probe passes when it has no use for the
    // triangle.
    return fn::col_segment_test(rdram, ctx, start.x, start.y, start.z, dir.x, dir.y, dir.z, nullptr, into(vertices),
                                into(point), into(point + 4), into(point + 8), into(distance), nullptr, nullptr, length) != 0;
}

// Three signed 16-bit coordinates, 2 bytes apart, so one corner takes 6 bytes and a triangle 18.
// The steps of 6 in probe_walls rely on this.
Vec3 vertex(uint8_t* rdram, vaddr at) {
    return {static_cast<float>(read_s16(rdram, at)), static_cast<float>(read_s16(rdram, at + 2)),
            static_cast<float>(read_s16(rdram, at + 4))};
}

// The wall probe: the shortened distance when a wall facing the camera
// stands between the target and the wanted eye, else d unchanged.
float probe_walls(uint8_t* rdram, recomp_context* ctx, vaddr c, float yaw, float d) {
    // Byte offsets in the guest stack frame, needed because the collision and vector routines read
    // and write guest memory. The areas must not overlap: tri takes 18 bytes from 0x10 and ends
    // before hit1 at 0x24, and corners takes 36 bytes from 0x80, ending at 0xA4 inside the 0xA8
    // frame.
    enum : uint32_t { tri = 0x10, hit1 = 0x24, t1 = 0x30, hit2 = 0x34, t2 = 0x40, cross = 0x44, normal = 0x50,
                      dir_at = 0x5C, edge1 = 0x68, edge2 = 0x74, corners = 0x80, frame_size = 0xA8 };
    StackFrame frame(rdram, ctx, frame_size);
    const Vec3 target = vec(rdram, c, cam::target_point);
    const Vec3 dir{sin_of(rdram, ctx, yaw), 0.0f, cos_of(rdram, ctx, yaw)};
    // The ray runs level, 140 units above the target point, so a wall that stays below that height
    // does not shorten the distance.
    const Vec3 start{target.x, target.y + 140.0f, target.z};
    // The ray reaches 30 units past the wanted eye, but a hit at d or beyond is dropped just
    // below. With d = 300 it tests 330 units, and a wall at 310 leaves the distance at 300.
    if (!segment(rdram, ctx, start, dir, d + 30.0f, frame.at(tri), frame.at(hit1), frame.at(t1))) return d;
    const float first = read_f32(rdram, frame.at(t1));
    if (first >= d) return d;
    const Vec3 side{sin_of(rdram, ctx, yaw + rodata(rdram, probe_side_a)) * d, 0.0f,
                    cos_of(rdram, ctx, yaw + rodata(rdram, probe_side_b)) * d};
    // The triangle's corners as floats, then its edges from the first.
    for (uint32_t k = 0; k < 3; k++) write_vec3(rdram, frame.at(corners + 12 * k), vertex(rdram, frame.at(tri + 6 * k)));
    // Both edges share the first corner. Their order fixes the sign of the cross product: swapping
    // them would flip the normal and invert the facing test.
    fn::vec3_delta(rdram, ctx, ptr(frame.at(corners)), ptr(frame.at(corners + 24)), into(frame.at(edge1)));
    fn::vec3_delta(rdram, ctx, ptr(frame.at(corners)), ptr(frame.at(corners + 12)), into(frame.at(edge2)));
    fn::fast_vec3_cross(rdram, ctx, ptr(frame.at(edge1)), ptr(frame.at(edge2)), into(frame.at(cross)));
    fn::vec3_normalize_to(rdram, ctx, ptr(frame.at(cross)), into(frame.at(normal)));
    write_vec3(rdram, frame.at(dir_at), dir);
    // The dot product comes back in the f0 register, so it has to be read before another
    // recompiled call can overwrite it.
    fn::fast_vec3_dot(rdram, ctx, ptr(frame.at(dir_at)), ptr(frame.at(normal)));
    // Written as a negated greater-than so that a NaN, as a triangle with no area could give, also
    // leaves the distance unchanged.
    if (!(ctx->f0.fl > rodata(rdram, probe_facing))) return d;
    const Vec3 start2{target.x - side.x, target.y + 140.0f, target.z - side.z};
    if (!segment(rdram, ctx, start2, side, d + 30.0f, 0, frame.at(hit2), frame.at(t2))) return d;
    const Vec3 p1 = read_vec3(rdram, frame.at(hit1)), p2 = read_vec3(rdram, frame.at(hit2));
    // The second probe confirms the first: both must land within 1 unit of each other in x and in
    // z, with height ignored. Condition 0x10, a listed aim_kind or a reset accepts the wall
    // without that agreement, though the second probe must still have hit something.
    const bool accepted = (std::fabs(p1.x - p2.x) < 1.0f && std::fabs(p1.z - p2.z) < 1.0f) ||
                          (conditions(rdram, c) & 0x10) || is_probe_accept_kind(get(rdram, c, cam::aim_kind)) ||
                          resetting(rdram, c);
    if (!accepted) return d;
    // Stops the eye 12 units short of the wall, or 16 while aim_look_state is set, but never asks
    // for less than 50. A hit at 200 gives 188; a hit at 55 gives 43, raised to 50. The min below
    // keeps a wanted distance that was already under 50.
    const float s = std::max(first - (get(rdram, c, cam::aim_look_state) != 0 ? 16.0f : 12.0f), 50.0f);
    const float d_old = d;
    d = std::min(d, s);
    // For this kind the height shrinks in the same ratio as the distance, which keeps the viewing
    // slope: a height of 150 with the distance cut from 300 to 200 becomes 100. Under condition
    // 0x10 the eye is also kept from rising above the look-at point.
    if (get(rdram, c, cam::aim_kind) == 3) {
        float h = get(rdram, c, cam::height_setting) * d / d_old;
        if (conditions(rdram, c) & 0x10) h = std::min(h, get(rdram, c, cam::lookat[1]) - get(rdram, c, cam::reference_height));
        put(rdram, c, cam::height_setting, h);
    }
    // Read later in the same camera_place_collide call, where it selects a stiffer distance spring
    // so the eye pulls in quickly.
    put(rdram, c, cam::probe_shortened, 1);
    put(rdram, c, cam::shortened_distance, s);
    return d;
}

// The C-down swing behind the character; d is the frame's wanted distance.
void cdown_swing(uint8_t* rdram, recomp_context* ctx, vaddr c, float& d) {
    const float behind = load(rdram, followed(rdram, c), chr::facing) - 180.0f;
    const bool held = held_buttons(rdram, c) & 0x4;
    uint32_t counter = get(rdram, c, cam::cdown_counter);
    // A new press only arms the swing: counter at 1, a fresh time-out and no leftover velocity.
    // The yaw starts to move on the next call.
    if (pressed(rdram, c) & 0x4) {
        put(rdram, c, cam::cdown_counter, 1);
        put(rdram, c, cam::cdown_timeout, 180);
        put(rdram, c, cam::swing_velocity, 0.0f);
        return;
    }
    // With no swing running and the button up, a preset left pending by a full hold is applied
    // once. d is reloaded because the preset call changes follow_distance, not the caller's d.
    if (!held && counter == 0) {
        if (get(rdram, c, cam::preset_pending) != 0) {
            fn::camera_apply_distance_preset(rdram, ctx, into(c));
            d = get(rdram, c, cam::follow_distance);
            put(rdram, c, cam::preset_pending, 0);
        }
        return;
    }
    const int32_t ticks = read_s32(rdram, raw_frame_ticks);
    // Counts held ticks and saturates at exactly 15, since the full-hold test below is an
    // equality. A counter of 14 with 3 ticks elapsed gives 15, not 17. After an early release the
    // counter stays between 1 and 14 while the yaw keeps swinging.
    if (held && counter != 0) counter = static_cast<uint32_t>(std::min<int64_t>(int64_t{counter} + ticks, 15));
    const float step_dt = dt(rdram, c);
    // A full hold moves the eye to distance 300 and height 150 as well as behind the character.
    // preset_pending makes the idle branch restore the preset after release, and the nonzero
    // cycle_cooldown selects the 6 and 10 spring values in camera_place_collide.
    if (counter == 15) {
        put(rdram, c, cam::preset_pending, 1);
        put(rdram, c, cam::cycle_cooldown, 20);
        d = 300.0f;
        put(rdram, c, cam::height_setting, 150.0f);
        angle_spring(rdram, ctx, c + cam::yaw, behind, c + cam::swing_velocity, 1.5f, 2.0f, step_dt);
        if (!held) counter = 0;
    } else {
        angle_spring(rdram, ctx, c + cam::yaw, behind, c + cam::swing_velocity, 2.0f, 4.0f, step_dt);
    }
    // The spring works on yaw in degrees, while the caller places the eye from yaw_radians, so the
    // copy must be refreshed before returning.
    put(rdram, c, cam::yaw_radians, get(rdram, c, cam::yaw) * rodata(rdram, swing_radians));
    if (counter < 15 && !held) {
        if (get(rdram, c, cam::target_moving) != 0) {
            counter = 0;
        } else {
            // The time-out runs only once the button is up and the target is still. At 2 ticks per
            // call, its 180 ticks last 90 calls.
            const int32_t left = get(rdram, c, cam::cdown_timeout) - ticks;
            put(rdram, c, cam::cdown_timeout, left);
            // Aligned is the plain difference within 2 degrees: with behind
            // below 0 and the sprung yaw in [0, 360) only the time-out or
            // the target's move ends the swing, as in the game.
            if (left <= 0 || std::fabs(get(rdram, c, cam::yaw) - behind) <= 2.0f) counter = 0;
        }
    }
    put(rdram, c, cam::cdown_counter, counter);
}

} // namespace

// Settles the wanted distance and yaw first, probes for walls with them, then springs the real
// distance and writes the eye's x and z. The eye's y is left to camera_follow_update and
// camera_height_update.
RECOMP_FUNC void camera_place_collide(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const float d0 = get(rdram, c, cam::follow_distance);
    // Cleared before the hold check, so a held camera does not keep a shortened flag from an
    // earlier call.
    put(rdram, c, cam::probe_shortened, 0);
    put(rdram, c, cam::shortened_distance, d0);
    if (read_u8(rdram, camera_hold_byte) != 0) return;
    float d = d0;
    // A cap of 0 means no cap. The button and swing distances below are assigned after it, so they
    // are not limited by it.
    if (const float cap = get(rdram, c, cam::distance_cap); cap != 0.0f) d = std::min(cap, d);
    const vaddr ch = followed(rdram, c);
    const bool reset = resetting(rdram, c);
    const uint32_t mode = flags(rdram, c);
    if (reset) {
        put(rdram, c, cam::yaw_radians, get(rdram, c, cam::yaw) * rodata(rdram, reset_radians));
    } else {
        // Later assignments win: 420 replaces 130 when both apply, and a fully held C-down
        // replaces either with 300. A reset skips all three and only refreshes the yaw in radians.
        if ((conditions(rdram, c) & 0x10) && (held_buttons(rdram, c) & 0x10)) d = 130.0f;
        if (get(rdram, c, cam::aim_look_state) == 0 && (conditions(rdram, c) & 0x40)) d = 420.0f;
        if (mode & 0x403) cdown_swing(rdram, ctx, c, d);
    }
    float y = get(rdram, c, cam::yaw_radians);
    if (read_u8(rdram, time_divisor) != 0) {
        // The yaw advances one degree per raw tick in the stored direction: at yaw 90, direction
        // -1 and 2 ticks, it becomes 88.
        put(rdram, c, cam::yaw, get(rdram, c, cam::yaw) + get(rdram, c, cam::slow_orbit_dir) * read_s32(rdram, raw_frame_ticks));
        y = get(rdram, c, cam::yaw) * rodata(rdram, slow_radians);
        put(rdram, c, cam::yaw_radians, y);
    } else {
        // The direction is redrawn on calls outside slow motion and left alone during it, so an
        // orbit starts either way at random and then does not change sides.
        put(rdram, c, cam::slow_orbit_dir, (random_u32(rdram, ctx) & 1) ? -1.0f : 1.0f);
    }
    const float step_dt = dt(rdram, c);
    // On a ladder under condition 0x40 the yaw springs toward the character's facing plus 180
    // degrees, and a fixed distance replaces whatever was chosen above.
    if (state_u8(rdram, c, ps::ladder) != 0 && (conditions(rdram, c) & 0x40)) {
        angle_spring(rdram, ctx, c + cam::yaw, load(rdram, ch, chr::facing) + 180.0f, c + cam::front_yaw_velocity, 2.0f,
                     4.0f, step_dt);
        y = get(rdram, c, cam::yaw) * rodata(rdram, front_radians);
        put(rdram, c, cam::yaw_radians, y);
        d = rodata(rdram, front_distance);
    }
    // This exit stores the adjusted d as the follow distance and leaves the eye where it is,
    // whereas the normal exit puts the entry value back.
    if (mode == mode_frozen) {
        put(rdram, c, cam::follow_distance, d);
        return;
    }
    const Vec3 at = vec(rdram, c, cam::lookat);
    // The spring starts from the eye's measured horizontal distance to the look-at point, so
    // movement of that point since the last call is taken into account.
    put(rdram, c, cam::distance, horizontal(vec(rdram, c, cam::eye), at));

    const bool close = load(rdram, ch, chr::bounce_flag) != 0;
    const int16_t look = get(rdram, c, cam::aim_look_state);
    const uint32_t b = behaviour(rdram, c);
    // An active aim look, a reset or the bounce flag forces the probe. Otherwise behaviour bits
    // 0x1000 and 0x40000, a rail shot or condition 0x80 turns it off.
    const bool probe = look != 0 || reset || close ||
                       !((b & 0x1000) || (b & 0x40000) || get(rdram, c, cam::rail_shot_active) != 0 ||
                         (conditions(rdram, c) & 0x80));
    if (probe) d = probe_walls(rdram, ctx, c, y, d);
    // Applied after the probe, so a blend keeps its own distance even where a wall would have
    // shortened it.
    if (get(rdram, c, cam::blend_state) != 0) d = read_f32(rdram, blend_distance);

    const bool multiplayer = read_u8(rdram, multiplayer_flag) != 0;
    // A reset jumps straight to d with no velocity. The eased values are set equal to their
    // targets, so the next ordinary call does not start by easing in the stiffness.
    if (reset) {
        put(rdram, c, cam::distance, d);
        put(rdram, c, cam::distance_velocity, 0.0f);
        if (b & 0x200000) {
            const bool tethered = mode & 0x40;
            put(rdram, c, cam::eased_gain, tethered ? 1.0f : 6.0f);
            put(rdram, c, cam::eased_gain_target, tethered ? 1.0f : 6.0f);
            put(rdram, c, cam::eased_rate, tethered ? 2.0f : 8.0f);
            put(rdram, c, cam::eased_rate_target, tethered ? 2.0f : 8.0f);
            put(rdram, c, cam::eased_gain_velocity, 0.0f);
            put(rdram, c, cam::eased_rate_velocity, 0.0f);
        }
    } else {
        const uint16_t held = held_buttons(rdram, c);
        float gain, rate;
        // The first matching case wins, so the cooldown and the two mode cases outrank multiplayer
        // easing, which outranks the bounce, preset and rail shot case.
        if (get(rdram, c, cam::cycle_cooldown) != 0 || (mode & 0x100) || ((mode & 0x80) && (held & 0x10))) {
            gain = 6.0f, rate = 10.0f;
        } else if (multiplayer || (b & 0x200000)) {
            const bool tethered = mode & 0x40;
            // Here the gain and rate are themselves sprung toward their targets, so a change of
            // mode bit 0x40 alters the stiffness gradually instead of in one step.
            put(rdram, c, cam::eased_gain_target, tethered ? 1.0f : 6.0f);
            put(rdram, c, cam::eased_rate_target, tethered ? 2.0f : 8.0f);
            spring(rdram, ctx, c + cam::eased_gain, get(rdram, c, cam::eased_gain_target), c + cam::eased_gain_velocity,
                   1.0f, 2.0f, step_dt);
            spring(rdram, ctx, c + cam::eased_rate, get(rdram, c, cam::eased_rate_target), c + cam::eased_rate_velocity,
                   1.0f, 2.0f, step_dt);
            gain = get(rdram, c, cam::eased_gain), rate = get(rdram, c, cam::eased_rate);
        } else if (close || get(rdram, c, cam::preset_pending) != 0 ||
                   (get(rdram, c, cam::rail_shot_active) != 0 && (get(rdram, c, cam::shot_flags) & 0x40))) {
            gain = 6.0f, rate = 8.0f;
        } else if ((pressed(rdram, c) & 0x3) || (mode & 0x40)) {
            gain = 1.0f, rate = 2.0f;
        } else {
            gain = 2.0f, rate = 3.0f;
        }
        // Stored before the slow-motion and wall overrides below, because camera_height_update
        // reuses these values for its vertical spring and should not take on the overrides.
        put(rdram, c, cam::distance_gain, gain);
        put(rdram, c, cam::distance_rate, rate);
        float target = d;
        // Slow motion ignores d and aims for 200 units. It also takes precedence over the wall
        // case, so a shortened distance has no effect on the spring here.
        if (read_u8(rdram, time_divisor) != 0) {
            target = 200.0f;
            const bool soft = read_f32(rdram, exclusion_distance) != 0.0f ||
                              !(get(rdram, c, cam::probe_missed) != 0 || close);
            gain = soft ? 0.5f : 4.0f, rate = soft ? 1.0f : 8.0f;
        } else if (get(rdram, c, cam::probe_shortened) != 0) {
            const bool firm = look != 0 || multiplayer;
            gain = firm ? 8.0f : 6.0f, rate = firm ? 10.0f : 8.0f;
        }
        spring(rdram, ctx, c + cam::distance, target, c + cam::distance_velocity, gain, rate, step_dt);
    }
    // The eye goes on a circle of the sprung radius around the look-at point, at the yaw chosen
    // above. With sine on x and cosine on z, yaw 0 puts it on the +z side.
    const float r = get(rdram, c, cam::distance);
    const Vec3 eye{at.x + sin_of(rdram, ctx, y) * r, get(rdram, c, cam::eye[1]), at.z + cos_of(rdram, ctx, y) * r};
    put(rdram, c, cam::eye[0], eye.x);
    put(rdram, c, cam::eye[2], eye.z);
    const float now = horizontal(eye, at);
    put(rdram, c, cam::distance, now);
    // When the eye is still more than twice the wanted distance away, buttons 0x3 are removed from
    // both the pad halfword and the stored presses, so later readers of those fields do not see
    // them. With d = 200 this starts just above 400.
    if (now > 2.0f * d && (held_buttons(rdram, c) & 0x3) && !multiplayer) {
        const vaddr pad = get(rdram, c, cam::pad);
        write_u16(rdram, pad, read_u16(rdram, pad) & ~0x3);
        put(rdram, c, cam::pressed_buttons, pressed(rdram, c) & ~0x3);
    }
    // Puts back the distance read on entry, so caps, overrides and wall shortening last for one
    // call and do not build up.
    put(rdram, c, cam::follow_distance, d0);
}

// Sets follow_distance and the heights from the mode, the bounce flag or the preset table, in that
// order of precedence. A preset of 0 is first turned into 4, even when the table is not reached.
RECOMP_FUNC void camera_apply_distance_preset(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (get(rdram, c, cam::distance_preset) == 0) put(rdram, c, cam::distance_preset, 4);
    if (flags(rdram, c) & 0x80) {
        if (held_buttons(rdram, c) & 0x10) {
            put(rdram, c, cam::height_setting, 40.0f);
            put(rdram, c, cam::default_height_setting, 40.0f);
            put(rdram, c, cam::follow_distance, 150.0f);
        } else {
            // Takes the eye's present height above the reference as the setting, so the height
            // spring has nothing to correct and the eye stays level.
            put(rdram, c, cam::height_setting, get(rdram, c, cam::eye[1]) - get(rdram, c, cam::reference_height));
        }
        return;
    }
    const vaddr ch = followed(rdram, c);
    if (ch != 0 && load(rdram, ch, chr::bounce_flag) != 0) {
        put(rdram, c, cam::height_setting, 40.0f);
        put(rdram, c, cam::default_height_setting, 40.0f);
        put(rdram, c, cam::follow_distance, 194.0f);
        return;
    }
    // Table entries are 8 bytes, a float distance followed by a float height: preset 4 reads its
    // distance at offset 32 and its height at 36. The height is also stored as the default because
    // camera_follow_update copies the default back into height_setting.
    const vaddr entry = distance_presets + 8 * static_cast<uint32_t>(static_cast<uint16_t>(get(rdram, c, cam::distance_preset)));
    put(rdram, c, cam::follow_distance, read_f32(rdram, entry));
    put(rdram, c, cam::height_setting, read_f32(rdram, entry + 4));
    put(rdram, c, cam::default_height_setting, read_f32(rdram, entry + 4));
}

RECOMP_FUNC void camera_set_distance_factors(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    put(rdram, c, cam::distance_factor_a, 3.0f);
    put(rdram, c, cam::distance_factor_b, 2.5f);
}

namespace {

// col_find_floor under the eye with the camera's arguments; the reference
// height and the extent word vary between the two probes.
void find_floor(uint8_t* rdram, recomp_context* ctx, vaddr c, float reference, float extent) {
    const Vec3 eye = vec(rdram, c, cam::eye);
    // The results go straight into the camera's own fields. Cells 1 and 2 are what
    // camera_follow_update later hands to col_tri_height_at to try the remembered triangle before
    // searching again.
    fn::col_find_floor(rdram, ctx, into(c + cam::floor_probe_cells[1]), into(c + cam::floor_probe_cells[2]),
                       into(c + cam::base_height), into(c + cam::surface_height), into(c + cam::floor_probe_cells[0]),
                       nullptr, eye.x, reference, eye.z, get(rdram, c, cam::eye_prev[1]), 0, nullptr, extent, eye.y, 1);
}

// The none value marks an absent override. This has to run again after another find_floor, since
// that call is given surface_height as an output.
void apply_override(uint8_t* rdram, vaddr c, float none) {
    if (get(rdram, c, cam::surface_override) != none) put(rdram, c, cam::surface_height, get(rdram, c, cam::surface_override));
}

} // namespace

// Finds the floor and surface under the eye, then derives reference_height, base_height and
// usually height_setting from them. camera_height_update builds the eye's y on these, so it
// depends on them being current.
RECOMP_FUNC void camera_follow_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr ch = followed(rdram, c), s = state_of(rdram, c);
    float stand;
    uint32_t mode_byte = 0;
    if (s != 0) {
        stand = load(rdram, s, ps::aim_height);
        mode_byte = load(rdram, s, ps::movement_mode);
    } else {
        // Without a state record the standing height comes from the character through a scratch
        // frame; only the first of the three halfwords is used. mode_byte stays 0, which disables
        // the water_y step further down.
        StackFrame frame(rdram, ctx, 0x20);
        fn::func_1507C3E0(rdram, ctx, ptr(ch), into(frame.at(0x10)), into(frame.at(0x12)), into(frame.at(0x14)));
        stand = read_s16(rdram, frame.at(0x10));
    }
    // Marks a missing floor or surface. It is tested by exact float equality, so the stored marker
    // must be this very constant and not a computed value.
    const float none = rodata(rdram, no_surface);
    const bool reset = resetting(rdram, c);
    bool on_triangle = false;
    // Cheap path: ask for the height of the last floor triangle at the eye's x and z. If that
    // fails, or a reset, behaviour 0x400000 or condition 0x40 rules it out, the full floor search
    // runs.
    if (!reset && !(behaviour(rdram, c) & 0x400000) && !(conditions(rdram, c) & 0x40)) {
        StackFrame frame(rdram, ctx, 0x18);
        on_triangle = fn::col_tri_height_at(rdram, ctx, get(rdram, c, cam::eye[0]), get(rdram, c, cam::eye[2]),
                                            ptr(get(rdram, c, cam::floor_probe_cells[1])),
                                            ptr(c + cam::floor_probe_cells[2]), into(c + cam::base_height)) != 0;
    }
    if (!on_triangle) find_floor(rdram, ctx, c, get(rdram, c, cam::base_height), rodata(rdram, floor_probe_extent));
    if (read_u32(rdram, current_room) == room_no_surface) {
        put(rdram, c, cam::surface_override, none);
        put(rdram, c, cam::surface_height, none);
    }
    apply_override(rdram, c, none);
    fn::camera_surface_flags_update(rdram, ctx, into(c));
    const bool hold = read_u8(rdram, camera_hold_byte) != 0;
    const bool close = load(rdram, ch, chr::bounce_flag) != 0;
    // A floor under the eye that is higher than the character's ceiling means the two are on
    // different levels, so the camera is snapped to the character.
    if (!(behaviour(rdram, c) & 0x10) && !close && !hold && get(rdram, c, cam::rail_shot_active) == 0 &&
        load(rdram, ch, chr::ceiling_y) < get(rdram, c, cam::base_height)) {
        fn::camera_snap_to_object(rdram, ctx, into(c), ptr(ch));
    }
    const float floor = load(rdram, ch, chr::floor_y);
    if (get(rdram, c, cam::base_height) == none) {
        if (read_u8(rdram, multiplayer_flag) != 0) {
            put(rdram, c, cam::base_height, floor);
        } else {
            // The fallback base goes in before the second search, because that search is given
            // base_height as an output and would lose its result if the order were reversed. It
            // starts from the eye's own height, and bit 0x800000 records that the first search
            // found no floor.
            put(rdram, c, cam::base_height, rodata(rdram, no_floor_base));
            put(rdram, c, cam::behaviour_flags, behaviour(rdram, c) | 0x800000);
            find_floor(rdram, ctx, c, get(rdram, c, cam::eye[1]), none);
        }
    } else {
        put(rdram, c, cam::behaviour_flags, behaviour(rdram, c) & ~0x800000u);
    }
    apply_override(rdram, c, none);
    const float y = load(rdram, ch, chr::pos[1]);
    // The reference is worked out again below from base_height, so setting base_height as well is
    // what carries the ledge height through.
    if (load(rdram, ch, chr::ledge_state) != 0) {
        put(rdram, c, cam::reference_height, y);
        put(rdram, c, cam::base_height, y);
    }
    // A held or blending camera takes the character's floor for both heights and skips the rest,
    // including the vertical offset and the minimum eye height.
    if (hold || get(rdram, c, cam::blend_state) != 0) {
        put(rdram, c, cam::reference_height, floor);
        put(rdram, c, cam::base_height, floor);
        return;
    }
    const uint32_t mode = flags(rdram, c);
    const float surface = get(rdram, c, cam::surface_height);
    // A surface counts as the ground only when it lies between the base and the eye. With base 0
    // and surface 120, an eye at 200 gets 120 for both heights, while an eye at 100 stays on base
    // 0.
    if (mode != 0x80 && get(rdram, c, cam::base_height) < surface && surface < get(rdram, c, cam::eye[1])) {
        put(rdram, c, cam::base_height, surface);
        put(rdram, c, cam::reference_height, surface);
    } else {
        put(rdram, c, cam::reference_height, get(rdram, c, cam::base_height));
    }
    // This copy is used down to the submerged test, so a change made to bit 0x10000000 near the
    // end affects these branches only on the next call.
    const uint32_t b = behaviour(rdram, c);
    if (get(rdram, c, cam::rail_shot_active) != 0) {
        const float ref = get(rdram, c, cam::reference_height);
        // A rail shot keeps its own reference until it strays from the character's floor by more
        // than the shot's tolerance: reference 300, floor 150 and tolerance 100 gives 150.
        if ((ref == none && ref < floor) || std::fabs(ref - floor) > get(rdram, c, cam::shot_floor_tolerance)) {
            put(rdram, c, cam::reference_height, floor);
        }
    } else if (!hold && !(b & 0x20000000)) {
        if (b & 0x10000000) {
            put(rdram, c, cam::reference_height, std::max(get(rdram, c, cam::reference_height), floor));
            put(rdram, c, cam::base_height, std::max(get(rdram, c, cam::base_height), floor));
        }
        if (mode != 0x80 || ((conditions(rdram, c) & 0x80) && load(rdram, ch, chr::motion_state) != 0) || (b & 0x800)) {
            put(rdram, c, cam::reference_height, std::max(get(rdram, c, cam::reference_height), get(rdram, c, cam::target_point[1])));
        }
    }
    // Drops the raising to the target's height done above and returns to the plain base. In the
    // other case height_setting is rewritten from the shot or the default, which undoes temporary
    // changes such as those of a wall or a full C-down hold.
    if ((b & 0x10000000) || mode == 0x80) {
        put(rdram, c, cam::reference_height, get(rdram, c, cam::base_height));
    } else {
        if ((conditions(rdram, c) & 0x1) && mode_byte != 0) put(rdram, c, cam::base_height, load(rdram, ch, chr::water_y));
        const int16_t shot_height = get(rdram, c, cam::shot_height);
        put(rdram, c, cam::height_setting, get(rdram, c, cam::shot_active) != 0 && shot_height != 0
                                                   ? static_cast<float>(shot_height)
                                                   : get(rdram, c, cam::default_height_setting));
    }
    const bool submerged_skip = (b & 0x4000) && fn::camera_char_submerged(rdram, ctx, ptr(c)) != 0;
    // In water the eye is measured from 50 units above the surface, not from the bottom: a surface
    // at 100 gives a reference of 150.
    if (!submerged_skip && load(rdram, ch, chr::water) == 1 && mode != 0x80 && get(rdram, c, cam::surface_height) != none) {
        put(rdram, c, cam::reference_height, get(rdram, c, cam::surface_height) + 50.0f);
    }
    if ((conditions(rdram, c) & 0x40) && load(rdram, ch, chr::ledge_state) == 0) {
        const float diff = get(rdram, c, cam::target_point[1]) - get(rdram, c, cam::target_prev_pos[1]);
        float target = get(rdram, c, cam::vertical_offset_target);
        uint32_t dir = 0;
        // A target dropping more than 5 units per call pushes the offset up by 10, and one rising
        // as fast pushes it down by 10, so the camera trails the motion. Slower movement sets the
        // target to 0 and lets the spring ease back. The clamp is reached after 30 calls in one
        // direction.
        if (diff < -5.0f) dir = 2, target += 10.0f;
        else if (diff > 5.0f) dir = 1, target -= 10.0f;
        else target = 0.0f;
        put(rdram, c, cam::vertical_offset_dir, dir);
        put(rdram, c, cam::vertical_offset_target, std::clamp(target, -300.0f, 300.0f));
        spring(rdram, ctx, c + cam::vertical_offset, get(rdram, c, cam::vertical_offset_target),
               c + cam::vertical_offset_velocity, 1.0f, 1.5f, dt(rdram, c));
        float ref = get(rdram, c, cam::target_point[1]) + get(rdram, c, cam::vertical_offset) +
                    stand * rodata(rdram, offset_height_share);
        // Three lower limits, with the highest winning: the character's floor plus the height
        // setting, then 50 above the base and 50 above the surface.
        ref = std::max(ref, floor + get(rdram, c, cam::height_setting));
        ref = std::max(ref, get(rdram, c, cam::base_height) + 50.0f);
        ref = std::max(ref, get(rdram, c, cam::surface_height) + 50.0f);
        put(rdram, c, cam::reference_height, ref);
        put(rdram, c, cam::follow_fraction_target, 0.0f);
        put(rdram, c, cam::vertical_offset_on, 1);
        put(rdram, c, cam::behaviour_flags, behaviour(rdram, c) | 0x10000000);
    } else if (get(rdram, c, cam::vertical_offset_on) != 0) {
        // Runs once when the offset mode ends, as vertical_offset_on is cleared here. It drops the
        // behaviour bit and returns the follow fraction's target to 1.
        put(rdram, c, cam::behaviour_flags, behaviour(rdram, c) & ~0x10000000u);
        put(rdram, c, cam::vertical_offset_dir, 0);
        put(rdram, c, cam::vertical_offset_on, 0);
        put(rdram, c, cam::follow_fraction_target, 1.0f);
    }
    if (mode != 0x100 && load(rdram, ch, chr::ledge_state) == 0) {
        // Last step, so it uses the final base_height, including a water_y put there above: the
        // eye is lifted to at least 40 units over it, except in mode 0x100 or on a ledge.
        const float lowest = get(rdram, c, cam::base_height) + 40.0f;
        if (get(rdram, c, cam::eye[1]) < lowest) put(rdram, c, cam::eye[1], lowest);
    }
}

// Springs the eye's height above reference_height toward a target and writes the eye's y. It
// relies on camera_follow_update for the reference and on camera_place_collide for the usual gain
// and rate.
RECOMP_FUNC void camera_height_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t mode = flags(rdram, c);
    if (read_u8(rdram, camera_hold_byte) != 0) return;
    if (get(rdram, c, cam::rail_shot_active) != 0 && !(mode & 0x100) && !(get(rdram, c, cam::shot_flags) & 0x8)) return;
    const vaddr ch = followed(rdram, c), s = state_of(rdram, c);
    const uint32_t cond = conditions(rdram, c);
    const float ref = get(rdram, c, cam::reference_height);
    float target = get(rdram, c, cam::height_setting);
    if ((cond & 0x10) && (held_buttons(rdram, c) & 0x10)) target = 95.0f;
    if (cond & 0x400) target *= 1.5f;
    bool fast = false;
    const float floor = load(rdram, ch, chr::floor_y), ceiling = load(rdram, ch, chr::ceiling_y);
    // Keeps the eye 40 units under the character's ceiling, if that ceiling is above the floor.
    // With reference 0, target 150 and ceiling 160, the target becomes 120 and the stiff spring is
    // used. A reference already at or above the cap is left alone.
    if (!(behaviour(rdram, c) & 0x10) && floor < ceiling) {
        const float cap = ceiling - 40.0f;
        if (ref < cap && cap < ref + target) target = cap - ref, fast = true;
    }
    const float low = get(rdram, c, cam::height_min), high = get(rdram, c, cam::height_max);
    // Both limits must be nonzero to count. They follow the ceiling cut and can override it, and a
    // blend height then replaces the result altogether.
    if (low != 0.0f && high != 0.0f) target = std::clamp(target, low, high);
    if (get(rdram, c, cam::blend_state) != 0) target = read_f32(rdram, blend_height);

    StackFrame frame(rdram, ctx, 0x20);
    const vaddr h = frame.at(0x18);
    // The starting height is measured from the new reference, so a jump in the reference does not
    // jerk the eye. For an eye at 200 and a reference going from 0 to 50, the spring starts at
    // 150, which is still 200 in world terms.
    write_f32(rdram, h, get(rdram, c, cam::eye[1]) - ref);
    if (resetting(rdram, c)) {
        write_f32(rdram, h, target);
        put(rdram, c, cam::eye_height_velocity, 0.0f);
    } else {
        // With a target of 0 the eye settles on the reference itself, which under condition 0x40
        // already includes the height setting.
        if (((cond & 0x40) && mode != 0x100) || (mode & 0x1000000)) {
            target = 0.0f;
        } else if (load(rdram, ch, chr::pos[1]) - floor > 600.0f) {
            // More than 600 units above the floor, the eye's y is left unchanged so it does not
            // follow a falling character, unless one of these states or condition 0x80 applies.
            const bool excused = (cond & 0x400) || load(rdram, ch, chr::water) != 0 ||
                                 load(rdram, ch, chr::bounce_flag) != 0 || (s != 0 && load(rdram, s, ps::pole) != 0) ||
                                 state_u8(rdram, c, ps::ladder) != 0 || load(rdram, ch, chr::ledge_state) != 0 ||
                                 load(rdram, ch, chr::anim_id) == 404;
            if (!excused && !(cond & 0x80)) return;
        }
        const bool stiff = (mode & 0x100) || fast;
        spring(rdram, ctx, h, target, c + cam::eye_height_velocity, stiff ? 5.0f : get(rdram, c, cam::distance_gain),
               stiff ? 9.0f : get(rdram, c, cam::distance_rate), dt(rdram, c));
    }
    const float eye_y = ref + read_f32(rdram, h);
    put(rdram, c, cam::eye[1], eye_y);
    put(rdram, c, cam::eye_height, eye_y - ref);
    const float surface = get(rdram, c, cam::surface_height);
    // While looking around in water the eye is kept at least 5 units above the surface. eye_height
    // then holds the height over the surface, not over the reference.
    if (load(rdram, ch, chr::water) == 1 && get(rdram, c, cam::aim_look_state) != 0 &&
        surface != rodata(rdram, no_surface_height) && eye_y < surface + 5.0f) {
        put(rdram, c, cam::eye[1], surface + 5.0f);
        put(rdram, c, cam::eye_height, 5.0f);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(camera_place_collide, 0x15123A54, 0),
    GAME_FUNC(camera_apply_distance_preset, 0x15124B18, 0),
    GAME_FUNC(camera_set_distance_factors, 0x15125608, 0),
    GAME_FUNC(camera_follow_update, 0x1512A390, 0),
    GAME_FUNC(camera_height_update, 0x1512E140, 0),
};
} // namespace

// A const object at namespace scope is private to its source file by default; extern is what lets
// other files link to this table.
extern const FunctionTable camera_placement_functions = functions;

} // namespace game

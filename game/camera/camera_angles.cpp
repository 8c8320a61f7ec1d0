// The camera's angles and view direction, the automatic offsets that lead
// a character running across the view, the wobble, and the target point and
// look-at height the follow camera aims at.
#include <algorithm>

#include "camera_kit.h"
#include "game/host_hooks.h"
#include "game/kit.h"
#include "game/camera/camera.h"
#include "game/characters/character_services.h"

namespace game {

using namespace camera_kit;

namespace {

// Aim kinds for which camera_lookat_height_update raises the look-at by 30 while flag 0x100 is
// set.
bool is_probe_accept_kind(uint32_t kind) {
    for (uint32_t k : {12u, 9u, 56u, 57u, 55u, 59u, 18u, 21u, 38u, 58u}) {
        if (kind == k) return true;
    }
    return false;
}

// Turns the eye about the look-at by a, then the look-at about the new eye
// by b (degrees).
void wobble_turn(uint8_t* rdram, recomp_context* ctx, vaddr c, float a, float b) {
    rotate_y_about(rdram, ctx, c + cam::eye, c + cam::lookat, a, c + cam::eye);
    rotate_y_about(rdram, ctx, c + cam::lookat, c + cam::eye, b, c + cam::lookat);
}

} // namespace

RECOMP_FUNC void camera_pitch_to_target(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const Vec3 eye = vec(rdram, c, cam::eye), at = vec(rdram, c, cam::lookat);
    const float a = atan2_positive(rdram, ctx, eye.y - at.y, horizontal(eye, at));
    float p = a * rodata(rdram, pitch_degrees);
    // Folds the upper half turn to negative values before the sign is flipped: 350 becomes -10,
    // which gives a pitch of 10 before the two offsets are applied.
    if (p > 180.0f) p -= 360.0f;
    const float pitch = -p - get(rdram, c, cam::auto_pitch_offset) + get(rdram, c, cam::pitch_offset);
    put(rdram, c, cam::pitch, pitch);
    put(rdram, c, cam::pitch_radians, pitch * rodata(rdram, camera_data::pitch_radians));
    // The hook gets no camera argument, so r4 is loaded again after the calls above, which share
    // ctx. It runs last, when both pitch fields are already written.
    ctx->r4 = static_cast<int32_t>(c);
    hooks::free_camera_raise_pitch(rdram, ctx);
}

RECOMP_FUNC void camera_yaw_to_target(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const Vec3 eye = vec(rdram, c, cam::eye), at = vec(rdram, c, cam::lookat);
    StackFrame frame(rdram, ctx, 0x28);
    // yaw_of_vec takes an address, so the vector goes through the stack frame. Its y is 0 because
    // height must not affect the yaw.
    write_vec3(rdram, frame.at(0x18), {at.x - eye.x, 0.0f, at.z - eye.z});
    const float yaw = yaw_of_vec(rdram, ctx, frame.at(0x18));
    put(rdram, c, cam::yaw, yaw);
    put(rdram, c, cam::yaw_radians, yaw * rodata(rdram, camera_data::yaw_radians));
}

RECOMP_FUNC void camera_angles_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // Order matters: the view yaw is derived from the yaw just stored, and camera_update_basis
    // reads the radians that both calls leave behind.
    fn::camera_pitch_to_target(rdram, ctx, into(c));
    fn::camera_yaw_to_target(rdram, ctx, into(c));
    // Takes the automatic lead back out, so view_yaw does not swing with it. A yaw of 10 with an
    // offset of 30 gives -20, stored as 340.
    float view = get(rdram, c, cam::yaw) - get(rdram, c, cam::auto_yaw_offset);
    if (view < 0.0f) view += 360.0f;
    put(rdram, c, cam::view_yaw, view);
    put(rdram, c, cam::view_yaw_radians, view * rodata(rdram, camera_data::view_yaw_radians));
    fn::camera_update_basis(rdram, ctx, into(c));
}

RECOMP_FUNC void camera_update_basis(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const float p = get(rdram, c, cam::pitch_radians), y = get(rdram, c, cam::yaw_radians);
    const float sin_y = sin_of(rdram, ctx, y), cos_p = cos_of(rdram, ctx, p);
    const float sin_p = sin_of(rdram, ctx, p), cos_y = cos_of(rdram, ctx, y);
    // Unit vector; pitch 0 and yaw 0 look along +z. The yaw zero differs from that of
    // char_aim_view_step, where it is +x.
    set_vec(rdram, c, cam::view_dir, {sin_y * cos_p, -sin_p, cos_y * cos_p});
}

// Works out the yaw and pitch offsets from the running direction relative to the view and from the
// speed. Non-zero addresses in r5 and r6 receive the values in place of the camera's own offsets;
// otherwise a reset snaps the offsets and a normal step springs them.
RECOMP_FUNC void camera_auto_offsets_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), yaw_out = U32(ctx->r5), pitch_out = U32(ctx->r6);
    const int32_t remembered = get(rdram, c, cam::view_profile);
    if (flags(rdram, c) & 0x40) put(rdram, c, cam::view_profile, 0);
    const float step_dt = dt(rdram, c);
    const int16_t look = get(rdram, c, cam::aim_look_state);
    // While frozen, in a look state other than 0 or 3, or in a death phase, both offsets ease back
    // to zero and nothing is written to yaw_out or pitch_out.
    if (read_u32(rdram, freeze_block) != 0 || (look != 0 && look != 3) || state_u8(rdram, c, ps::death_phase) != 0) {
        spring(rdram, ctx, c + cam::auto_yaw_offset, 0.0f, c + cam::auto_yaw_velocity, 6.0f, 9.0f, step_dt);
        spring(rdram, ctx, c + cam::auto_pitch_offset, 0.0f, c + cam::auto_pitch_velocity, 1.5f, 2.5f, step_dt);
        return;
    }
    const vaddr e = offset_profiles + 20 * static_cast<uint32_t>(get(rdram, c, cam::view_profile));
    // Profile row of five floats: e0 and e1 scale the angle's share of pitch and yaw, e2 and e3
    // the speed's share, and e4 is a constant pitch.
    const float e0 = read_f32(rdram, e), e1 = read_f32(rdram, e + 4), e2 = read_f32(rdram, e + 8);
    const float e3 = read_f32(rdram, e + 12), e4 = read_f32(rdram, e + 16);
    const bool reset = resetting(rdram, c);
    const float s = reset || e0 == e2 ? 0.0f : std::min(load(rdram, followed(rdram, c), chr::speed), 30.0f);

    const float behind = get(rdram, c, cam::behind_yaw_offset);
    const uint32_t entity = get(rdram, c, cam::entity_kind);
    float d = get(rdram, c, cam::shot_active) != 0 && (entity == 10 || entity == 14) ? std::fabs(behind) : behind;
    while (d > 180.0f) d = 360.0f - d;
    // Together these two lines amount to d - 90: 0 gives -90, 90 gives 0 and 180 gives 90. An
    // angle of 200 was first mirrored to 160 and gives 70.
    if (d < 90.0f) d -= 180.0f;
    d = d >= 0.0f ? d - 90.0f : d + 90.0f;
    float pitch = d * rodata(rdram, pitch_offset_factor) * e0 - d * s * rodata(rdram, pitch_speed_factor) * e2 + e4;
    if (flags(rdram, c) & 0x100) pitch = 0.0f;
    // Stays true if the pitch was handed out or snapped, and turns false when it is sprung. It
    // then picks the yaw factors below, so asking for the pitch also changes the yaw result.
    bool settled = true;
    if (pitch_out != 0) {
        write_f32(rdram, pitch_out, pitch);
    } else if (reset) {
        put(rdram, c, cam::auto_pitch_offset, pitch);
        put(rdram, c, cam::auto_pitch_velocity, 0.0f);
    } else {
        spring(rdram, ctx, c + cam::auto_pitch_offset, pitch, c + cam::auto_pitch_velocity, 1.5f, 2.5f, step_dt);
        settled = false;
    }

    // A huge float can lose a subtraction of 360 to rounding, and the loop below would then never
    // end; such values are wrapped in one go first.
    float g = behind > 1.0e6f ? wrap_360(behind) : behind;
    while (g > 180.0f) g -= 360.0f;
    // Folds the angle into a triangle: 120 becomes 60, 180 becomes 0 and -120 becomes -60. The
    // lead peaks when the character runs across the view and vanishes when it runs straight
    // towards or away from it.
    if (g > 90.0f) g = 180.0f - g;
    else if (g < -90.0f) g = -180.0f - g;
    const float k = rodata(rdram, settled ? yaw_offset_factor_snap : yaw_offset_factor);
    const float k2 = rodata(rdram, settled ? yaw_speed_factor_snap : yaw_speed_factor);
    const float yaw = -(g * k * e1) - (g * s * k2 * e3);
    if (yaw_out != 0) {
        write_f32(rdram, yaw_out, yaw);
    } else if (reset) {
        put(rdram, c, cam::auto_yaw_velocity, 0.0f);
        put(rdram, c, cam::auto_yaw_offset, yaw);
    } else {
        const bool aiming = flags(rdram, c) & 0x100;
        spring(rdram, ctx, c + cam::auto_yaw_offset, yaw, c + cam::auto_yaw_velocity, aiming ? 6.0f : 1.5f,
               aiming ? 9.0f : 2.5f, step_dt);
    }
    put(rdram, c, cam::view_profile, remembered);
}

// Sways the camera by a phase-driven roll while the effect is on. Afterwards it lets the phase
// shrink, so the sway fades out and does not stop dead.
RECOMP_FUNC void camera_wobble_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t f = flags(rdram, c);
    const bool flythrough = f & 0x80000;
    float phase = get(rdram, c, cam::wobble_phase);
    StackFrame frame(rdram, ctx, 0x30);
    if (flythrough || ((conditions(rdram, c) & 0x8) && !(f & 0x40000))) {
        // n is 0, 1 or 2, so the phase advances by 0, 2 or 4 steps at random and the sway never
        // settles into an even rhythm.
        const uint32_t n = random_u32(rdram, ctx) % 3;
        phase += static_cast<float>(2 * n) * rodata(rdram, wobble_speed) * read_f32(rdram, frame_time);
        const float period = rodata(rdram, wobble_period);
        // With a period of zero or less the subtraction would not bring the phase down and the
        // loop could not finish.
        if (period > 0.0f) {
            while (phase > period) phase -= period;
        }
        put(rdram, c, cam::wobble_phase, phase);
        const float roll = get(rdram, c, cam::roll);
        // Moves the roll a fraction of the way to 4 * sin(phase); the remaining lag smooths the
        // uneven phase steps.
        const float next = roll + (4.0f * sin_of(rdram, ctx, phase) - roll) * rodata(rdram, wobble_ease);
        put(rdram, c, cam::roll, next);
        const float a = next * rodata(rdram, wobble_scale);
        wobble_turn(rdram, ctx, c, a * (flythrough ? 4.0f : 1.0f), a * (flythrough ? 4.0f : 20.0f));
    } else if (phase != 0.0f) {
        // Runs while some phase is left over, including when flag 0x40000 suppresses the effect.
        // As the phase nears 0 its sine does too, and the roll eases back to level.
        phase -= phase * rodata(rdram, wobble_decay);
        put(rdram, c, cam::wobble_phase, phase);
        const float roll = get(rdram, c, cam::roll);
        const float next = roll + (4.0f * sin_of(rdram, ctx, phase) - roll) * rodata(rdram, wobble_ease_off);
        put(rdram, c, cam::roll, next);
        const float a = next * rodata(rdram, wobble_scale_off);
        wobble_turn(rdram, ctx, c, a, 20.0f * a);
    }
}

RECOMP_FUNC void camera_target_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // Sets the look-at's x and z; the height update at the end of this method supplies y.
    fn::camera_target_point_update(rdram, ctx, into(c));
    const vaddr ch = followed(rdram, c);
    const Vec3 p = read_vec3(rdram, ch + chr::pos), prev = vec(rdram, c, cam::target_prev_pos);
    // An exact float comparison: the smallest shift in position counts as movement.
    if (p.x == prev.x && p.y == prev.y && p.z == prev.z) {
        put(rdram, c, cam::target_moving, 0);
    } else if (flags(rdram, c) & ~0x100u) {
        // Movement counts if some flag other than 0x100 is set. Without one, target_moving is
        // cleared below while the timer and target_still keep their values.
        put(rdram, c, cam::target_moving, 1);
        put(rdram, c, cam::target_moved_timer, 60);
        put(rdram, c, cam::target_still, 0);
    } else {
        put(rdram, c, cam::target_moving, 0);
    }
    if ((behaviour(rdram, c) & 0x200000) && load(rdram, ch, chr::class_word) != 30 &&
        load(rdram, ch, chr::bounce_flag) == 0 && (held_buttons(rdram, c) & 0xF) && !(flags(rdram, c) & 0x40)) {
        fn::camera_mode_track_lookat(rdram, ctx, into(c));
    }
    // A null out makes the call move the camera's own look-at height; with an address it hands
    // back the target height.
    fn::camera_lookat_height_update(rdram, ctx, into(c), nullptr);
}

RECOMP_FUNC void camera_target_point_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (get(rdram, c, cam::blend_state) != 0) return;
    const vaddr s = state_of(rdram, c);
    const bool hanging = s != 0 && (read_u8(rdram, s + ps::pole + 3) != 0 || load(rdram, s, ps::ladder) != 0);
    // On a pole or ladder the target closes a quarter of the gap per call, otherwise all of it.
    // The fraction is itself sprung, so grabbing on or letting go does not make the camera jump.
    put(rdram, c, cam::follow_fraction_target, hanging ? 0.25f : 1.0f);
    const bool reset = resetting(rdram, c);
    if (reset) {
        put(rdram, c, cam::follow_fraction, get(rdram, c, cam::follow_fraction_target));
        put(rdram, c, cam::follow_fraction_velocity, 0.0f);
    } else {
        spring(rdram, ctx, c + cam::follow_fraction, get(rdram, c, cam::follow_fraction_target),
               c + cam::follow_fraction_velocity, get(rdram, c, cam::distance_gain) * 0.25f,
               get(rdram, c, cam::distance_rate) * 0.25f, dt(rdram, c));
    }
    Vec3 m = read_vec3(rdram, followed(rdram, c) + chr::pos);
    if (get(rdram, c, cam::second_char_index) != 0) {
        const Vec3 b = read_vec3(rdram, get(rdram, c, cam::second_char) + chr::pos);
        // With a second character the camera aims at the midpoint of the two.
        m = {(m.x + b.x) * 0.5f, (m.y + b.y) * 0.5f, (m.z + b.z) * 0.5f};
    }
    Vec3 t = vec(rdram, c, cam::target_point);
    if (reset) {
        t = m;
    } else {
        const float f = get(rdram, c, cam::follow_fraction);
        // With f at 0.25 and the character 40 units away in x, the target moves 10 in this call.
        // Height is taken over at once, as the look-at has its own vertical spring.
        t.x += (m.x - t.x) * f;
        t.z += (m.z - t.z) * f;
        t.y = m.y;
    }
    // Testing the current offset as well as the wanted one keeps the spring running until an
    // offset that is no longer wanted has eased out.
    if (get(rdram, c, cam::target_side_offset) != 0.0f || get(rdram, c, cam::wanted_side_offset) != 0.0f) {
        if (reset) {
            put(rdram, c, cam::target_side_offset, get(rdram, c, cam::wanted_side_offset));
            put(rdram, c, cam::target_side_velocity, 0.0f);
        } else {
            spring(rdram, ctx, c + cam::target_side_offset, get(rdram, c, cam::wanted_side_offset),
                   c + cam::target_side_velocity, 4.0f, 6.0f, dt(rdram, c));
        }
        // This yaw is the one stored before the update at the end of the method, as the new yaw
        // depends on the point being worked out here.
        const float side = get(rdram, c, cam::target_side_offset), y = get(rdram, c, cam::yaw_radians);
        t.x += sin_of(rdram, ctx, y - rodata(rdram, side_angle_a)) * side;
        t.z += cos_of(rdram, ctx, y - rodata(rdram, side_angle_b)) * side;
    }
    set_vec(rdram, c, cam::target_point, t);
    put(rdram, c, cam::lookat[0], t.x);
    put(rdram, c, cam::lookat[2], t.z);
    // The look-at has moved sideways, so yaw, pitch and view direction must be worked out again.
    // Its y still holds the earlier height at this point.
    fn::camera_angles_update(rdram, ctx, into(c));
}

// Builds the look-at height in two stages: h, the height on the body to look at, then a target
// that combines h with the character's or the floor's y. The target is then handed back, snapped
// to, or sprung towards.
RECOMP_FUNC void camera_lookat_height_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), out = U32(ctx->r5);
    if (get(rdram, c, cam::blend_state) != 0 && out == 0) return;
    const vaddr ch = followed(rdram, c), s = state_of(rdram, c);
    const uint32_t f = flags(rdram, c);
    const bool reset = resetting(rdram, c);
    float h;
    if (s == 0) {
        StackFrame frame(rdram, ctx, 0x28);
        fn::func_1507C3E0(rdram, ctx, ptr(ch), into(frame.at(0x18)), into(frame.at(0x1A)), into(frame.at(0x1C)));
        h = read_s16(rdram, frame.at(0x18));
    } else {
        const float e = load(rdram, s, ps::aim_height), b = load(rdram, ch, chr::draw_offset);
        // In this movement mode the height is a share of aim_height alone, without the draw offset
        // the other cases add.
        if ((load(rdram, s, ps::movement_mode) & 0xF) == 1) {
            h = e * rodata(rdram, (f & 0x100) ? height_special_aim : height_special);
        } else if (f & 0x100) {
            if (get(rdram, c, cam::aim_kind) == 0) {
                h = b + e * (get(rdram, c, cam::aim_pitch) < -15.0f ? rodata(rdram, height_aim_low) : 0.75f);
            } else {
                h = b + e * rodata(rdram, height_aim_other);
            }
        } else {
            // Looks at three quarters of the height, or at the full height once the probe has
            // shortened the distance. With b 0 and e 160 that is 120 against 160.
            h = !reset && get(rdram, c, cam::probe_shortened) != 0 ? b + e : b + 0.75f * e;
        }
        const uint32_t cond = conditions(rdram, c);
        // The first matching bit wins. The first two raise h, while 0x800 replaces it with a fixed
        // height.
        if (cond & 0x100) h += 50.0f;
        else if (cond & 0x200) h += 150.0f;
        else if (cond & 0x800) h = 135.0f;
    }
    const float step_dt = dt(rdram, c);
    if (state_u8(rdram, c, ps::death_phase) != 0) {
        StackFrame frame(rdram, ctx, 0x28);
        fn::char_joint_position(rdram, ctx, ptr(ch), into(frame.at(0x18)), into(frame.at(0x1C)), into(frame.at(0x20)));
        // In a death phase the look-at follows the y of the joint position, the middle of the
        // three floats, and the height rules below are skipped.
        spring(rdram, ctx, c + cam::lookat[1], read_f32(rdram, frame.at(0x1C)), c + cam::lookat_height_velocity, 4.0f,
               8.0f, step_dt);
        return;
    }
    if ((f & 0x100) && is_probe_accept_kind(get(rdram, c, cam::aim_kind))) h += 30.0f;

    const float y = load(rdram, ch, chr::pos[1]), floor = load(rdram, ch, chr::floor_y);
    const float above = load(rdram, ch, chr::floor_dist);
    float target;
    // The first match in this chain wins, so the water cases come before the floor and jump rules.
    // A quarter of h keeps the look-at low on the body.
    if ((f & 0x80) || fn::camera_char_submerged(rdram, ctx, ptr(c)) != 0) {
        target = y + 0.25f * h;
    } else if (behaviour(rdram, c) & 0x20000000) {
        target = floor + h;
    } else if (read_u8(rdram, camera_hold_byte) != 0 || load(rdram, ch, chr::ledge_state) != 0 ||
               load(rdram, ch, chr::anim_id) == 0x194 || load(rdram, ch, chr::water) == 1) {
        target = y + h;
    } else if (get(rdram, c, cam::surface_height) == rodata(rdram, no_surface_lookat) &&
               !(behaviour(rdram, c) & 0x200000) && above < 170.0f && get(rdram, c, cam::distance) > 300.0f) {
        // For jumps below 170 seen from more than 300 away the look-at stays at floor height, so
        // the view does not bob with each hop.
        target = floor + h;
    } else {
        // The weight grows with height above the floor, so low jumps barely lift the view. At
        // above 100 and w 0.5 the target is floor + 50 + h; at w 1 the full height is followed.
        const float w = std::clamp(above * rodata(rdram, jump_follow), 0.0f, 1.0f);
        target = floor + above * w + h;
    }
    const bool close = load(rdram, ch, chr::bounce_flag) != 0;
    if (close) {
        // Replaces whatever the chain chose. Nearer than 100 the look-at is set 10 units to the
        // side of the character on which the eye lies.
        if (get(rdram, c, cam::distance) >= 100.0f) target = y;
        else target = get(rdram, c, cam::eye[1]) >= y ? y + 10.0f : y - 10.0f;
    }
    if (out != 0) {
        write_f32(rdram, out, target);
        return;
    }
    // A reset snaps to the target and clears the velocity, so no speed from before the cut carries
    // into the next spring step.
    if (reset) {
        put(rdram, c, cam::lookat[1], target);
        put(rdram, c, cam::lookat_height_velocity, 0.0f);
        return;
    }
    float gain = 4.0f, rate = 8.0f;
    if (conditions(rdram, c) & 0x80) gain = 5.0f, rate = 8.0f;
    else if (f & 0x100) gain = 5.0f, rate = 9.0f;
    else if (close) gain = 7.0f, rate = 9.0f;
    // Under this behaviour bit a falling target is chased with doubled constants, for example 4
    // and 8 become 8 and 16.
    if ((behaviour(rdram, c) & 0x200000) && target < get(rdram, c, cam::lookat_prev[1])) gain *= 2, rate *= 2;
    spring(rdram, ctx, c + cam::lookat[1], target, c + cam::lookat_height_velocity, gain, rate, step_dt);
}

RECOMP_FUNC void camera_char_submerged(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = followed(rdram, U32(ctx->r4));
    // The distance is truncated before the test, so 99.9 counts as 99 and fails while 100 passes.
    const int32_t d = TRUNC_W_S(std::fabs(load(rdram, ch, chr::pos[1]) - load(rdram, ch, chr::water_y)));
    ctx->r2 = load(rdram, ch, chr::water) == 1 && d >= 100 ? 1 : 0;
}

RECOMP_FUNC void camera_set_target_character(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t n = U32(ctx->r5);
    // Index 0 stands for no second character and clears the pointer too.
    // camera_target_point_update tests the index before it reads through the pointer, so the two
    // must be changed together.
    put(rdram, c, cam::second_char_index, n);
    put(rdram, c, cam::second_char, n != 0 ? character_of_slot(n) : 0);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(camera_target_point_update, 0x151247C0, 0),
    GAME_FUNC(camera_set_target_character, 0x15124770, 0),
    GAME_FUNC(camera_update_basis, 0x15124AB4, 0),
    GAME_FUNC(camera_lookat_height_update, 0x15124C38, 0),
    GAME_FUNC(camera_pitch_to_target, 0x1512523C, 0),
    GAME_FUNC(camera_yaw_to_target, 0x15125330, 0),
    GAME_FUNC(camera_char_submerged, 0x15125490, 0),
    GAME_FUNC(camera_angles_update, 0x15125594, 0),
    GAME_FUNC(camera_wobble_update, 0x151256BC, 0),
    GAME_FUNC(camera_target_step, 0x15126138, 0),
    GAME_FUNC(camera_auto_offsets_update, 0x151287E0, 0),
};
} // namespace

extern const FunctionTable camera_angle_functions = functions;

} // namespace game

// Turning a joint towards a look target: the LookState, the blocking test,
// directions into yaw and pitch, the limits and char_look_apply.
#include <cmath>

#include "game/camera/camera_record.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/chardraw/looks.h"
#include "game/chardraw/pose.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/gfx/matrix.h"
#include "game/gfx/viewports.h"
#include "game/hud/angles.h"
#include "game/hud/matrices.h"
#include "game/kernel/heap.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/modes/scene_player.h"

namespace game {

using namespace look_data;
namespace cr = character_record;
namespace ls = look_state;

namespace {

constexpr uint32_t channels = 3;
// Counted in runs of char_look_apply. hold is refilled to 40 by each completed run that has a
// target and runs down once the target is gone; blend runs from 10 to 0 while the look fades in or
// out.
constexpr uint8_t full_hold = 40, full_blend = 10;

// Either byte stops the look: while frozen, neither hold nor blend counts down and the angles take
// no step, but the joint is still written with the last angles.
bool frozen(uint8_t* rdram) {
    return read_u8(rdram, game_paused) != 0 || read_u8(rdram, character_frame::time_divisor) != 0;
}

// Folds only the upper side: 270 becomes -90 and 180 stays 180. A value below -180 passes
// unchanged.
float wrap180(float a) { return a > 180.0f ? a - 360.0f : a; }

struct Angles {
    float yaw, pitch;
};

// atan2f_positive(a, b) in degrees, less a turn above 180.
float angle(uint8_t* rdram, recomp_context* ctx, float a, float b) {
    return wrap180(fn::atan2f_positive(rdram, ctx, a, b) * read_f32(rdram, degrees));
}

// Projects v onto one row of m, so in_frame gives v's components along the frame's own three axes.
// The translation row is left out, which suits directions but not positions, and a scaled row
// scales its component.
float dot_row(const FloatMatrix& m, int row, const Vec3& v) { return v.x * m.at(row, 0) + v.y * m.at(row, 1) + v.z * m.at(row, 2); }
Vec3 in_frame(const FloatMatrix& b, const Vec3& v) { return {dot_row(b, 0, v), dot_row(b, 1, v), dot_row(b, 2, v)}; }

// One 24-byte row of look_limits, in the order the floats lie in memory. The minimums are signed
// values and not distances, while each margin is a width beyond both ends of its range.
struct Limits {
    float yaw_max, yaw_min, pitch_max, pitch_min, yaw_margin, pitch_margin;
};
Limits limits_of(uint8_t* rdram, uint32_t n) {
    const vaddr l = look_limits + 24 * n;
    return {read_f32(rdram, l), read_f32(rdram, l + 4), read_f32(rdram, l + 8), read_f32(rdram, l + 12),
            read_f32(rdram, l + 16), read_f32(rdram, l + 20)};
}

// Yaw decides first: beyond its margin the whole look is dropped for the animated angles, whereas
// pitch beyond its margin drops only the pitch and keeps the yaw already clamped. With yaw_max 60
// and yaw_margin 30, a yaw of 80 is held at 60 and a yaw of 95 returns anim_yaw and anim_pitch.
// Without margins both are simply held within the range.
void clamp_with(const Limits& l, float& yaw, float& pitch, float anim_yaw, float anim_pitch, bool margins) {
    if (margins && (yaw > l.yaw_max + l.yaw_margin || yaw < l.yaw_min - l.yaw_margin)) {
        yaw = anim_yaw;
        pitch = anim_pitch;
        return;
    }
    if (yaw < l.yaw_min) {
        yaw = l.yaw_min;
    } else if (yaw > l.yaw_max) {
        yaw = l.yaw_max;
    }
    if (margins && (pitch > l.pitch_max + l.pitch_margin || pitch < l.pitch_min - l.pitch_margin)) {
        pitch = anim_pitch;
        return;
    }
    if (pitch < l.pitch_min) {
        pitch = l.pitch_min;
    } else if (pitch > l.pitch_max) {
        pitch = l.pitch_max;
    }
}

// Compares the whole flag word, so a camera with aiming and another flag set does not count.
bool camera_aiming(uint8_t* rdram, vaddr c) {
    const vaddr camera = load(rdram, c, cr::camera);
    return camera != 0 && load(rdram, camera, camera_record::mode_flags) == aiming;
}

} // namespace

// Gives the character in r4 a zeroed LookState whose angles hold the "none" marker. The marker
// must be written after the bzero: char_look_apply takes it as the sign to start from the animated
// angles, while a plain 0 would make the first look start from straight ahead.
RECOMP_FUNC void char_look_state_alloc(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // The request may not fail: a full heap stops the game.
    const vaddr s = heap::alloc(rdram, ctx, {ls::size, heap::Owner::level, heap::Align::mode0, heap::Direction::lowest,
                                             heap::Policy::fatal});
    store(rdram, c, cr::look_state, s);
    fn::bzero(rdram, ctx, into(s), S32(ls::size));
    const float none = read_f32(rdram, none_alloc);
    for (uint32_t ch = 0; ch < channels; ch++) {
        store(rdram, s, ls::yaw[ch], none);
        store(rdram, s, ls::pitch[ch], none);
    }
}

// Only ever adds the blocked bit to look_flags; nothing here takes it off again. A character
// without a LookState is left alone.
RECOMP_FUNC void char_look_block_check(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr s = load(rdram, c, cr::look_state);
    if (s == 0) return;
    const uint8_t type = load(rdram, c, cr::type);
    const uint16_t anim = load(rdram, c, cr::anim_id);
    // Makes a block in this frame act as an old one. With blend at 0 and blocked_prev set, apply
    // finds no fresh block to fade and drops the look at once, with no ten-run blend out.
    if ((type == 83 && anim == 21) || read_u8(rdram, room_changed_frame) != 0) {
        for (uint32_t ch = 0; ch < channels; ch++) {
            store(rdram, s, ls::hold[ch], full_hold);
            store(rdram, s, ls::blend[ch], 0);
            store(rdram, s, ls::blocked_prev[ch], blocked);
        }
    }
    // The byte is a list number counted from 1, so list k sits at entry k - 1. A 0, or a type from
    // 187 up, ends the check here, which means that such types skip the life and speed tests as
    // well.
    const uint8_t k = type < 187 ? read_u8(rdram, no_look_list_of_type + type) : 0;
    if (k == 0) return;
    const auto block = [&] { store(rdram, c, cr::look_flags, load(rdram, c, cr::look_flags) | blocked); };
    const vaddr list = read_u32(rdram, no_look_lists + 4 * (k - 1u));
    const uint32_t length = read_u8(rdram, no_look_list_lengths + k - 1u);
    // A null list just skips the search; the tests below still apply.
    for (uint32_t i = 0; list != 0 && i < length; i++) {
        if (read_u16(rdram, list + 2 * i) == anim) return block();
    }
    bool stop = load(rdram, c, cr::life) == 0;
    // Class 1 has further reasons: slower than 5 in water, faster than 20 anywhere, or a request
    // to aim. At speed 3 on land none of the speed tests holds, but the same speed in water
    // blocks.
    if (load(rdram, c, cr::class_word) == 1) {
        const float speed = load(rdram, c, cr::speed);
        const vaddr p = load(rdram, c, cr::player_state);
        stop = stop || (load(rdram, c, cr::water) != 0 && speed < 5.0f) ||
               (p != 0 && load(rdram, p, player_state::aim_requested) != 0) || speed > 20.0f;
    }
    if (stop) block();
}

// Turns a direction into yaw and pitch in degrees and writes them to the addresses in r4 and r5.
// The axis tells which way counts as straight ahead, and must agree with the forward table in
// apply: each case yields 0 and 0 for its own forward vector. With the default case, (1, 0, 1)
// gives yaw 45 and pitch 0.
RECOMP_FUNC void look_dir_to_angles(uint8_t* rdram, recomp_context* ctx) {
    const vaddr yaw_out = U32(ctx->r4), pitch_out = U32(ctx->r5);
    const Vec3 d{bits_float(ctx->r6), bits_float(ctx->r7), arg_float(rdram, ctx, 4)};
    const uint32_t axis = arg_word(rdram, ctx, 5);
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    Angles a;
    switch (axis) {
    case 1: a = {angle(rdram, ctx, -d.z, d.x), angle(rdram, ctx, d.y, flat)}; break;
    case 2: a = {angle(rdram, ctx, d.z, -d.x), angle(rdram, ctx, d.y, flat)}; break;
    // Here forward is -y, so pitch is measured against the length in the y-z plane and not against
    // the flat x-z length the other cases use.
    case 3: a = {angle(rdram, ctx, d.z, -d.y), angle(rdram, ctx, -d.x, std::sqrt(d.y * d.y + d.z * d.z))}; break;
    default: a = {angle(rdram, ctx, d.x, d.z), angle(rdram, ctx, d.y, flat)}; break;
    }
    write_f32(rdram, yaw_out, a.yaw);
    write_f32(rdram, pitch_out, a.pitch);
}

// Returns the address of the row itself, with the row number taken from r5. A write through it
// changes the limits for every later clamp that uses the row.
RECOMP_FUNC void look_limits_get(uint8_t*, recomp_context* ctx) { ctx->r2 = reg_of(look_limits + 24 * U32(ctx->r5)); }

// Clamps the two floats in place. Row 0 takes the detour through look_clamp_first because its
// margins depend on the character's camera, which is why the slot travels along as the last
// argument; other rows always use their margins.
RECOMP_FUNC void look_clamp(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4);
    const vaddr yaw = U32(ctx->r5), pitch = U32(ctx->r6);
    const float anim_yaw = bits_float(ctx->r7), anim_pitch = arg_float(rdram, ctx, 4);
    if (n == 0) {
        fn::look_clamp_first(rdram, ctx, into(yaw), into(pitch), anim_yaw, anim_pitch, arg_word(rdram, ctx, 5));
        return;
    }
    float y = read_f32(rdram, yaw), p = read_f32(rdram, pitch);
    clamp_with(limits_of(rdram, n), y, p, anim_yaw, anim_pitch, true);
    write_f32(rdram, yaw, y);
    write_f32(rdram, pitch, p);
}

RECOMP_FUNC void look_clamp_first(uint8_t* rdram, recomp_context* ctx) {
    const vaddr yaw = U32(ctx->r4), pitch = U32(ctx->r5);
    float y = read_f32(rdram, yaw), p = read_f32(rdram, pitch);
    const vaddr c = character_of_slot(arg_word(rdram, ctx, 4) % character_data::slot_count);
    // A character without a camera, or one aiming, is only held within the
    // limits: the margins never give its look up.
    const bool plain = load(rdram, c, cr::camera) == 0 || camera_aiming(rdram, c);
    clamp_with(limits_of(rdram, 0), y, p, bits_float(ctx->r6), bits_float(ctx->r7), !plain);
    write_f32(rdram, yaw, y);
    write_f32(rdram, pitch, p);
}

namespace {

// joint_a is the joint that gets turned and joint_b the one whose frame the angles are measured
// in. Bit 0 of mask lets the look drive yaw and bit 1 pitch; a cleared bit leaves that angle to
// the animation. additive puts the turn on top of joint_a's animated matrix, otherwise the matrix
// is rebuilt from joint_b's.
struct Apply {
    uint32_t joint_a, joint_b;
    vaddr target;
    uint32_t slot, limits, speed, ch, mask;
    bool no_clamp, additive;
    uint32_t axis;
};

FloatMatrix identity_matrix() {
    FloatMatrix m{};
    for (int i = 0; i < 4; i++) m.at(i, i) = 1.0f;
    return m;
}

// Settles the timers, measures where joint_a points in joint_b's frame, measures where it should
// point, moves the stored angles a step and writes the joint's matrix. An early return leaves the
// animated rotation and position in place, so the matrices must already hold this frame's pose.
void apply(uint8_t* rdram, recomp_context* ctx, const Apply& in) {
    const vaddr c = character_of_slot(in.slot % character_data::slot_count);
    const vaddr s = load(rdram, c, cr::look_state);
    const vaddr joints = load(rdram, c, cr::joints);
    if (s == 0 || joints == 0) return;
    const uint32_t ch = in.ch % channels;
    // head_yaw belongs to the character, not to a channel, so just the runs with look_hook_counter
    // at 0 reset and write it.
    const bool first = read_u8(rdram, look_hook_counter) == 0;
    if (first) store(rdram, c, cr::head_yaw, 0);
    write_u8(rdram, look_override_active, 0);

    // The slots fill the frame exactly: two 64-byte matrices at 0x20 and 0x60, two quaternions at
    // 0xA0 and 0xB0, the angle pair at 0xC0 and the result matrix from 0xD0 to 0x110. A new slot
    // needs a larger frame.
    StackFrame frame(rdram, ctx, 0x110);
    const vaddr angles_out = frame.at(0x10), m1 = frame.at(0x20), m2 = frame.at(0x60), pair = frame.at(0xC0),
                turned = frame.at(0xD0);
    const auto pair_read = [&] { return Angles{read_f32(rdram, pair), read_f32(rdram, pair + 4)}; };
    // The called functions return angles through guest memory, so both helpers go through the same
    // pair slot and its content lasts only until the next call.
    const auto to_angles = [&](const Vec3& local) {
        fn::look_dir_to_angles(rdram, ctx, into(pair), into(pair + 4), local.x, local.y, local.z, in.axis % 4);
        return pair_read();
    };
    const auto clamp = [&](Angles& v, const Angles& animated) {
        write_f32(rdram, pair, v.yaw);
        write_f32(rdram, pair + 4, v.pitch);
        fn::look_clamp(rdram, ctx, in.limits, into(pair), into(pair + 4), animated.yaw, animated.pitch, in.slot);
        v = pair_read();
    };
    // Cleared first so that the angles and the roll read as 0 if the call below stores nothing.
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, angles_out + 4 * i, 0.0f);
    // A result of 1 means that the scene dictates the angles. The target's address goes in too,
    // which is why the target is read only after this call.
    const bool override =
        fn::scene_char_look_target(rdram, ctx, into(angles_out), into(angles_out + 4), into(angles_out + 8),
                                   into(in.target), in.slot, 0u) == 1;
    const Angles given{read_f32(rdram, angles_out), read_f32(rdram, angles_out + 4)};
    const float roll = read_f32(rdram, angles_out + 8);
    const float none_test = read_f32(rdram, none_apply_test);
    const Vec3 target = read_vec3(rdram, in.target);
    const bool no_target = target.x == none_test && target.y == none_test && target.z == none_test;
    const float none = read_f32(rdram, none_apply_store);
    // Setting yaw back to the marker makes the next run start from the animated angles. With
    // reset_blend that run also fades in over ten steps.
    const auto clear = [&](bool reset_blend) {
        store(rdram, s, ls::yaw_rate[ch], 0.0f);
        store(rdram, s, ls::pitch_rate[ch], 0.0f);
        if (reset_blend) store(rdram, s, ls::blend[ch], full_blend);
        store(rdram, s, ls::yaw[ch], none);
        store(rdram, s, ls::pitch[ch], read_f32(rdram, none_apply_store_b));
    };
    const auto clear_offsets = [&] {
        store(rdram, s, ls::yaw_offset[ch], 0);
        store(rdram, s, ls::pitch_offset[ch], 0);
    };
    // Nothing to look at and no hold left: the state is reset and the animated pose stays as it
    // is.
    if (no_target && !override && load(rdram, s, ls::hold[ch]) == 0) {
        clear(true);
        clear_offsets();
        return;
    }
    const uint8_t is_blocked = load(rdram, c, cr::look_flags) & blocked;
    // A block that has just begun starts a blend of 10, and the look fades towards the animation
    // as line after line of runs counts it down. At 0 the state is cleared and later runs stop
    // here until the block ends.
    if (!override && is_blocked != 0) {
        if (load(rdram, s, ls::blocked_prev[ch]) == 0) store(rdram, s, ls::blend[ch], full_blend);
        if (load(rdram, s, ls::blend[ch]) == 0) {
            clear(false);
            clear_offsets();
            return;
        }
    }
    store(rdram, s, ls::blocked_prev[ch], is_blocked);
    const bool is_frozen = frozen(rdram);
    bool expired = false;
    // Hold waits until a blend is nearly done, so a fade is not cut short by a lost target. From
    // 40, the fortieth run counted without a target brings it to 0 and sets expired.
    if (load(rdram, s, ls::blend[ch]) < 2 && load(rdram, s, ls::hold[ch]) > 0 && !is_frozen) {
        store(rdram, s, ls::hold[ch], load(rdram, s, ls::hold[ch]) - 1);
        expired = load(rdram, s, ls::hold[ch]) == 0;
    }
    // The target came back during the last steps of a fade out. The blend is picked so that the
    // fade reverses from the same point: a hold of 4 gives a blend of 6, and both formulas below
    // yield t = 0.6.
    if (!no_target) {
        const uint8_t hold = load(rdram, s, ls::hold[ch]);
        if (hold > 0 && hold < 10) {
            store(rdram, s, ls::blend[ch], full_blend - hold);
            store(rdram, s, ls::hold[ch], 0);
        }
    }
    const Vec3 forward[4] = {{0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, -1, 0}};
    const uint32_t axis = in.axis % 4;
    const vaddr ma = joints + 64 * in.joint_a, mb = joints + 64 * in.joint_b;
    // Forces the fourth column to 0, 0, 0, 1 in both joints before they are read, so that the
    // products below work on plain rotation, scale and translation.
    for (const vaddr m : {ma, mb}) {
        for (uint32_t row = 0; row < 3; row++) write_f32(rdram, m + 16 * row + 12, 0.0f);
        write_f32(rdram, m + 60, 1.0f);
    }
    // This copy keeps the animated matrix, whose rotation and position are still needed after the
    // turned one is worked out.
    FloatMatrix a = read_float_matrix(rdram, ma);
    const FloatMatrix b = read_float_matrix(rdram, mb);
    Angles animated = given;
    // Sends the joint's forward vector through A and reads the result in B's frame, which is the
    // animation's own yaw and pitch. If A and B have the same rotation, both are 0. Under an
    // override the scene's angles stand in for them.
    if (!override) {
        const Vec3 f = forward[axis];
        const Vec3 w{f.x * a.at(0, 0) + f.y * a.at(1, 0) + f.z * a.at(2, 0), f.x * a.at(0, 1) + f.y * a.at(1, 1) + f.z * a.at(2, 1),
                     f.x * a.at(0, 2) + f.y * a.at(1, 2) + f.z * a.at(2, 2)};
        animated = to_angles(in_frame(b, w));
    }
    animated.yaw = wrap180(animated.yaw);
    animated.pitch = wrap180(animated.pitch);
    // Start of a new look: the step begins at the animated angles with no speed, so the joint does
    // not jump.
    if (load(rdram, s, ls::yaw[ch]) == read_f32(rdram, none_apply_test)) {
        store(rdram, s, ls::yaw[ch], animated.yaw);
        store(rdram, s, ls::pitch[ch], animated.pitch);
        store(rdram, s, ls::yaw_rate[ch], 0.0f);
        store(rdram, s, ls::pitch_rate[ch], 0.0f);
    }
    // Written before the return below, so head_yaw follows the animation even on a run that ends
    // there.
    if (first) store(rdram, c, cr::head_yaw, static_cast<int8_t>(trunc_w_s(animated.yaw * read_f32(rdram, bias_first))));
    // After a room change the old angles mean nothing, so the look restarts, override or not.
    if ((expired && !override) || read_u8(rdram, room_changed_frame) != 0) {
        clear(true);
        return;
    }
    const Vec3 pos{a.at(3, 0), a.at(3, 1), a.at(3, 2)};
    Angles want = animated;
    if (!(no_target && !override)) {
        Vec3 d{target.x - pos.x, target.y - pos.y, target.z - pos.z};
        if (override) {
            write_u8(rdram, look_override_active, 1);
            write_f32(rdram, look_override_angles, animated.yaw);
            write_f32(rdram, look_override_angles + 4, animated.pitch);
        } else {
            want = to_angles(in_frame(b, d));
        }
        // The camera asked about is that of the character in current_slot, not of the one being
        // turned. A target more than 100 degrees to the side is mirrored to the front: in an
        // unturned frame with axis 0, (0, 0, -50) becomes (0, 20, 50), and yaw 180 becomes 0.
        if (camera_aiming(rdram, character_of_slot(read_u8(rdram, character_data::current_slot) % character_data::slot_count)) &&
            (want.yaw > 100.0f || want.yaw < -100.0f)) {
            d = {-d.x, 20.0f - d.y, -d.z};
            want = to_angles(in_frame(b, d));
        }
        // d is not normalised, so the point lies at 100 times the distance of the target, on the
        // same line from the joint.
        write_vec3(rdram, look_far_point, {pos.x + 100.0f * d.x, pos.y + 100.0f * d.y, pos.z + 100.0f * d.z});
        if (!in.no_clamp) clamp(want, animated);
    }

    // The step.
    Angles now{load(rdram, s, ls::yaw[ch]), load(rdram, s, ls::pitch[ch])};
    // Mode 0 moves by a limited rate, 1 is the end of a hold and 2 a running blend. In the last
    // two, t is the share of the animated rotation in the final matrix, from 0 for the full look
    // to 1 for the animation.
    int mode = 0;
    float t = 0.0f;
    if (!is_frozen) {
        const vaddr sp = look_speeds + 16 * in.speed;
        float gy = read_f32(rdram, sp), gp = read_f32(rdram, sp + 4), ay = read_f32(rdram, sp + 8), ap = read_f32(rdram, sp + 12);
        // A running scene replaces the table's gains and accelerations, so the look goes for the
        // whole remaining angle.
        if (read_u8(rdram, character_frame::scene_running) == 1) {
            gy = gp = 1.0f;
            ay = ap = 5.0f;
        }
        const uint8_t blend = load(rdram, s, ls::blend[ch]), hold = load(rdram, s, ls::hold[ch]);
        // A blocked look fades out and an unblocked one fades in. With blend at 7, done is 0.3, so
        // t is 0.3 when blocked and 0.7 when not.
        if (blend > 0) {
            mode = 2;
            const float done = static_cast<float>(10 - blend) / 10.0f;
            t = is_blocked != 0 ? done : 1.0f - done;
        } else if (hold > 0 && hold < 10) {
            // The gains climb to 1 with t, so the angles close in on the animation as the hold
            // ends: at hold 5 a gain of 0.2 becomes 0.6.
            mode = 1;
            t = static_cast<float>(10 - hold) / 10.0f;
            gy += (1.0f - gy) * t;
            gp += (1.0f - gp) * t;
        }
        float yaw_now = load(rdram, s, ls::yaw[ch]);
        // An unclamped look may pass straight behind, so the stored yaw is shifted by a full turn
        // to take the short way. With want 170 and a stored -170, yaw_now becomes 190 and the step
        // is -20 instead of 340.
        if (in.no_clamp) {
            if (want.yaw > 90.0f && yaw_now < -90.0f) {
                yaw_now += 360.0f;
            } else if (want.yaw < -90.0f && yaw_now > 90.0f) {
                yaw_now -= 360.0f;
            }
            store(rdram, s, ls::yaw[ch], yaw_now);
        }
        const float dy = (want.yaw - yaw_now) * gy, dp = (want.pitch - now.pitch) * gp;
        if (mode != 0) {
            now = {yaw_now + dy, now.pitch + dp};
        } else {
            // Speeds up by accel per run and lands exactly once the rest is within reach. With
            // gain 1, accel 5 and 12 degrees to go, the first run moves 5; the remaining 7 is less
            // than 5 + 5, so the second moves 7 and arrives. After a reversal the old speed is
            // first worked off, from -8 to -3 and so on.
            const auto rate = [&](RecordField<float> field, float delta, float accel) {
                float r = load(rdram, s, field);
                if (std::fabs(delta) < std::fabs(r) + accel) {
                    r = delta;
                } else {
                    r += delta >= 0.0f ? accel : -accel;
                }
                store(rdram, s, field, r);
                return r;
            };
            now = {yaw_now + rate(ls::yaw_rate[ch], dy, ay), now.pitch + rate(ls::pitch_rate[ch], dp, ap)};
        }
        // Clamping want is not enough, because the stored angle itself may lie outside the limits.
        if (!in.no_clamp) clamp(now, animated);
    }
    if ((in.mask & 1) == 0) now.yaw = animated.yaw;
    if ((in.mask & 2) == 0) now.pitch = animated.pitch;
    // The scene's angles replace the step and the mask, and mode 0 keeps them from being blended
    // with the animation.
    if (override) {
        mode = 0;
        now = given;
    }
    if (first) store(rdram, c, cr::head_yaw, static_cast<int8_t>(trunc_w_s(now.yaw * read_f32(rdram, bias_final))));

    // The turned matrix: T = M1 x M2 in m1, then either T x A in place, or
    // W = T x B in its own slot, blended, and copied over A whole.
    const float y = now.yaw + load(rdram, s, ls::yaw_offset[ch]), p = now.pitch + load(rdram, s, ls::pitch_offset[ch]);
    // Both triples go to mtx_from_angles, a for M1 and b for M2. The roll always sits in the place
    // of the forward axis: third for z, first for x, second for y.
    struct Turn {
        float a[3], b[3];
    };
    const Turn turns[4] = {{{0, 0, roll}, {-p, y, 0}}, {{0, 0, p}, {roll, y, 0}}, {{0, 0, -p}, {roll, y, 0}}, {{0, 0, -p}, {-y, roll, 0}}};
    const Turn& turn = turns[axis];
    fn::mtx_from_angles(rdram, ctx, into(m1), turn.a[0], turn.a[1], turn.a[2]);
    fn::mtx_from_angles(rdram, ctx, into(m2), turn.b[0], turn.b[1], turn.b[2]);
    fn::mtx_mul(rdram, ctx, ptr(m1), ptr(m2), into(m1));
    // Turns the animated matrix in place. t plays no part on this path, so a fade shows only
    // through the angles.
    if (in.additive) {
        fn::mtx_mul(rdram, ctx, ptr(m1), ptr(ma), into(ma));
    } else {
        fn::mtx_mul(rdram, ctx, ptr(m1), ptr(mb), into(turned));
        // T x B carries B's position; without this the joint would move to joint_b's origin.
        write_vec3(rdram, turned + 48, pos);
        // Quaternions hold rotation only, so the scale is divided out of both matrices, the
        // rotations are mixed by t, and A's scale is put back at the end.
        if (mode != 0) {
            FloatMatrix w = read_float_matrix(rdram, turned);
            FloatMatrix old = identity_matrix(), fresh = identity_matrix();
            // Each column is measured by the length of the row of its number.
            float sa[3];
            for (int col = 0; col < 3; col++) {
                sa[col] = fn::fast_vec3_length(rdram, ctx, ptr(ma + 16 * col));
                const float sw = fn::fast_vec3_length(rdram, ctx, ptr(turned + 16 * col));
                for (int row = 0; row < 3; row++) {
                    // A length of 0 gives zeros instead of a division by zero.
                    old.at(row, col) = sa[col] != 0.0f ? a.at(row, col) / sa[col] : 0.0f;
                    fresh.at(row, col) = sw != 0.0f ? w.at(row, col) / sw : 0.0f;
                }
            }
            const vaddr qn = frame.at(0xA0), qo = frame.at(0xB0);
            write_float_matrix(rdram, m1, fresh);
            write_float_matrix(rdram, m2, old);
            fn::mtx_to_quat(rdram, ctx, ptr(m1), into(qn));
            fn::mtx_to_quat(rdram, ctx, ptr(m2), into(qo));
            // A quaternion and its negative are the same rotation; matching the signs first makes
            // the slerp take the short way.
            fn::quat_align_sign(rdram, ctx, ptr(qn), into(qo));
            fn::quat_slerp(rdram, ctx, ptr(qn), ptr(qo), t, into(qn));
            // Fills m1 before the conversion; afterwards just its 3 by 3 part is taken, so w keeps
            // its position row.
            write_float_matrix(rdram, m1, w);
            fn::quat_to_mtx(rdram, ctx, ptr(qn), into(m1));
            const FloatMatrix q = read_float_matrix(rdram, m1);
            for (int row = 0; row < 3; row++) {
                for (int col = 0; col < 3; col++) w.at(row, col) = q.at(row, col);
            }
            for (int col = 0; col < 3; col++) {
                if (sa[col] == 1.0f) continue;
                for (int row = 0; row < 3; row++) w.at(row, col) *= sa[col];
            }
            write_float_matrix(rdram, turned, w);
        }
        fn::memcpy(rdram, ctx, into(ma), ptr(turned), pose_data::matrix_size);
    }
    // Stored without the offsets, which are added for the matrix alone. Otherwise each run would
    // add them to the angle again.
    store(rdram, s, ls::yaw[ch], now.yaw);
    store(rdram, s, ls::pitch[ch], now.pitch);
    if (!is_frozen && load(rdram, s, ls::blend[ch]) > 0) store(rdram, s, ls::blend[ch], load(rdram, s, ls::blend[ch]) - 1);
    // Refilled last, so the hold tested in the next run tells how long the target has been gone.
    if (!no_target) store(rdram, s, ls::hold[ch], full_hold);
    // The offsets shrink by 10 per tick and stop at 0 without crossing it: with 2 ticks, 45 goes
    // to 25, 5 and 0. This goes on while the look is frozen, but not on runs that returned early.
    const int32_t k = 10 * static_cast<int32_t>(read_u32(rdram, character_frame::frame_ticks));
    for (const RecordField<int16_t> f : {ls::yaw_offset[ch], ls::pitch_offset[ch]}) {
        const int32_t v = load(rdram, s, f);
        store(rdram, s, f, v > k ? v - k : v < -k ? v + k : 0);
    }
}

} // namespace

// Unpacks the call: four arguments in registers and seven words on the stack. The joints and the
// slot are cut to a byte here, and apply brings slot, ch and axis into range; limits and speed are
// used as table rows unchanged, so the caller must pass valid ones.
RECOMP_FUNC void char_look_apply(uint8_t* rdram, recomp_context* ctx) {
    Apply in{};
    in.joint_a = U32(ctx->r4) & 0xFF;
    in.joint_b = U32(ctx->r5) & 0xFF;
    in.target = U32(ctx->r6);
    in.slot = U32(ctx->r7) & 0xFF;
    in.limits = arg_word(rdram, ctx, 4);
    in.speed = arg_word(rdram, ctx, 5);
    in.ch = arg_word(rdram, ctx, 6);
    in.mask = arg_word(rdram, ctx, 7);
    in.no_clamp = arg_word(rdram, ctx, 8) != 0;
    in.additive = arg_word(rdram, ctx, 9) != 0;
    in.axis = arg_word(rdram, ctx, 10);
    apply(rdram, ctx, in);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_look_state_alloc, 0x15036C70, 0),
    GAME_FUNC(look_dir_to_angles, 0x15038468, 0),
    GAME_FUNC(char_look_apply, 0x15038620, 0),
    GAME_FUNC(look_limits_get, 0x15039A54, 0),
    GAME_FUNC(look_clamp_first, 0x15039A78, 0),
    GAME_FUNC(char_look_block_check, 0x15039CC8, 0),
    GAME_FUNC(look_clamp, 0x15039ED0, 0),
};
} // namespace

extern const FunctionTable look_turning_functions = functions;

} // namespace game

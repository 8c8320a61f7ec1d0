// Keeping the eye out of the world: the eye probe that moves a stand-in
// character from last frame's eye to this frame's, the C-button orbit, the
// exclusion circles of level entities and the swing away from a look-at
// that came too near.
#include <algorithm>

#include "camera_kit.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/kit.h"
#include "game/hud/angles.h"
#include "game/collision/probe.h"
#include "game/hud/vectors.h"
#include "game/hud/collision_probe.h"

namespace game {

using namespace camera_kit;

namespace {

// The eye probe's console frame: the stand-in character lies at +0x74.
namespace probe_frame {
// Bytes reserved for the stack frame in camera_eye_probe; the two offsets below are positions
// inside it, so they must stay within this size.
inline constexpr uint32_t size = 0x3A8;
inline constexpr uint32_t floor_height = 0x18;
inline constexpr uint32_t scratch = 0x74;
} // namespace probe_frame

// In this room the probe runs with the second collision set switched off, whatever the behaviour
// bits say.
constexpr uint32_t room_without_set2 = 55;
// In this room a hit does not trigger the 40-unit floor clearance at the end of the probe.
constexpr uint32_t room_without_clearance = 27;
constexpr uint32_t room_small_probe = 49;

struct ProbeSize {
    float radius, height;
    // Does not change the radius or height. It only keeps mode 0x100 from switching on probe
    // option c.
    bool wide;
};

// The first matching test wins, so the order is a priority list. With condition 0x800 set, for
// example, a follow distance of 600 still gives 20 by 40 and not 70 by 140. The result is a
// target; camera_eye_probe springs the live size towards it.
ProbeSize probe_size(uint8_t* rdram, vaddr c) {
    const uint32_t cond = conditions(rdram, c);
    if (cond & 0x800) return {20, 40, false};
    if (cond & 0x10) return {20, 72, false};
    if (get(rdram, c, cam::follow_distance) > 580.0f) return {70, 140, false};
    if (read_u32(rdram, current_room) == room_small_probe && get(rdram, c, cam::aim_kind) == 3) return {20, 50, true};
    const int16_t look = get(rdram, c, cam::aim_look_state);
    if (look != 0 && look != 1 && look != 3) return {20, 20, false};
    const vaddr ch = followed(rdram, c);
    const bool close = load(rdram, ch, chr::bounce_flag) != 0;
    // The exact float comparison asks whether the followed character has moved in x or z since the
    // stored position. Height is left out, so purely vertical movement still falls through to the
    // later tests.
    if (close && (get(rdram, c, cam::target_prev_pos[0]) != load(rdram, ch, chr::pos[0]) ||
                  get(rdram, c, cam::target_prev_pos[2]) != load(rdram, ch, chr::pos[2]))) {
        return {20, 20, false};
    }
    if (state_u8(rdram, c, ps::strafed) != 0) return {20, 20, false};
    if (close) return {25, 30, true};
    return {30, 60, false};
}

// The collision switches the probe sets, put back as they were found (the
// first option byte back to 0).
struct ProbeSwitches {
    uint8_t set1, set2, option_b, option_c;

    // Takes its snapshot on construction, so it has to be built before the first switch is
    // written; otherwise restore would put the probe's own settings back.
    explicit ProbeSwitches(uint8_t* rdram)
        : set1(read_u8(rdram, col_set_enable + 1)), set2(read_u8(rdram, col_set_enable + 2)),
          option_b(read_u8(rdram, probe_option_b)), option_c(read_u8(rdram, probe_option_c)) {}
    void restore(uint8_t* rdram) const {
        write_u8(rdram, col_set_enable + 1, set1);
        write_u8(rdram, col_set_enable + 2, set2);
        write_u8(rdram, probe_option_a, 0);
        write_u8(rdram, probe_option_b, option_b);
        write_u8(rdram, probe_option_c, option_c);
    }
};

// The eye is both the input and the output address, so successive calls add up: two turns of 4
// degrees leave the eye 8 degrees round the target point.
void rotate_eye(uint8_t* rdram, recomp_context* ctx, vaddr c, float degrees) {
    rotate_y_about(rdram, ctx, c + cam::eye, c + cam::target_point, degrees, c + cam::eye);
}

// Runs a hook with the camera in s0 and one float register handed over.
float scaled_by_hook(uint8_t* rdram, recomp_context* ctx, const HostHook& hook, vaddr c, fpr recomp_context::*reg,
                     float value) {
    // s0 belongs to the caller, so it is saved and put back around the hook. The float register is
    // not, because it carries the result.
    const gpr saved = ctx->r16;
    // The cast to a signed 32-bit value sign-extends the address into the 64-bit register, the
    // form in which MIPS holds a 32-bit address.
    ctx->r16 = static_cast<int32_t>(c);
    (ctx->*reg).fl = value;
    hook(rdram, ctx);
    ctx->r16 = saved;
    return (ctx->*reg).fl;
}

} // namespace

// Moves the eye from eye_prev to its wanted place through the collision code and writes the
// resulting position back to the camera. It relies on eye_prev still holding last frame's eye and
// on the wanted eye being in place already.
RECOMP_FUNC void camera_eye_probe(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    StackFrame frame(rdram, ctx, probe_frame::size);
    ctx->r4 = static_cast<int32_t>(c);
    hooks::free_camera_update(rdram, ctx);
    // Read after the hook, so the tests below see whatever the hook changed in the camera.
    const uint32_t b = behaviour(rdram, c), mode = flags(rdram, c), room = read_u32(rdram, current_room);
    // In these states the eye stays where it was put. It is reported as a miss, and the surface
    // flags are still refreshed for that position.
    if ((b & (0x40000 | 0x80 | 0x200)) || state_u8(rdram, c, ps::ladder) != 0 || mode == 0x40) {
        put(rdram, c, cam::probe_missed, 1);
        fn::camera_surface_flags_update(rdram, ctx, into(c));
        return;
    }
    const ProbeSize size = probe_size(rdram, c);
    put(rdram, c, cam::probe_radius_target, size.radius);
    put(rdram, c, cam::probe_height_target, size.height);
    const bool reset = resetting(rdram, c);
    // On a reset the size jumps straight to its target with zero velocity, so the springs have no
    // leftover motion to carry into the next frame.
    if (reset) {
        put(rdram, c, cam::probe_radius_velocity, 0.0f);
        put(rdram, c, cam::probe_height_velocity, 0.0f);
        put(rdram, c, cam::probe_radius, size.radius);
        put(rdram, c, cam::probe_height, size.height);
    } else {
        spring(rdram, ctx, c + cam::probe_radius, size.radius, c + cam::probe_radius_velocity, 4.0f, 6.0f, dt(rdram, c));
        spring(rdram, ctx, c + cam::probe_height, size.height, c + cam::probe_height_velocity, 4.0f, 6.0f, dt(rdram, c));
    }

    // The stand-in starts from zero: the collision code reads only the
    // camera kind's fields, but no stale stack bytes reach it.
    const vaddr scratch = frame.at(probe_frame::scratch);
    for (uint32_t i = 0; i < chr::size; i += 4) write_u32(rdram, scratch + i, 0);
    const bool raised = conditions(rdram, c) & 0x800;
    // The offset is added for the probe and taken off again afterwards. With an eye at 100 and an
    // offset of 30, the probe runs at 130; if it ends at 125, the eye gets 95.
    const float lift = raised ? get(rdram, c, cam::height_offset) : 0.0f;
    Vec3 eye = vec(rdram, c, cam::eye);
    const float reference = get(rdram, c, cam::reference_height);
    store(rdram, scratch, chr::class_word, camera_kind);
    write_vec3(rdram, scratch + chr::pos, {eye.x, eye.y + lift, eye.z});
    store(rdram, scratch, chr::speed_y, 0.0f);
    // Has to agree with the position and floor_y stored beside it: a probe height of 130 over a
    // reference of 20 gives 110.
    store(rdram, scratch, chr::floor_dist, eye.y + lift - reference);
    store(rdram, scratch, chr::facing, get(rdram, c, cam::yaw));
    store(rdram, scratch, chr::floor_y, reference);
    store(rdram, scratch, chr::floor_tri, get(rdram, c, cam::floor_probe_cells[1]));
    store(rdram, scratch, chr::camera, c);

    const ProbeSwitches found(rdram);
    const vaddr ch = followed(rdram, c);
    // These switches are shared memory and not part of the camera, so they are changed for this
    // one probe only and restored straight after it.
    if ((b & 0x80000000u) || room == room_without_set2) write_u8(rdram, col_set_enable + 2, 0);
    if (b & 0x10000) write_u8(rdram, col_set_enable + 1, 0);
    write_u8(rdram, probe_option_a, 1);
    write_u8(rdram, probe_option_b, load(rdram, ch, chr::bounce_flag) != 0 ? 1 : 0);
    // The conditional applies to the whole expression: option c is 1 on a reset, or in mode 0x100
    // with a size that is not wide.
    write_u8(rdram, probe_option_c, reset || (mode == 0x100 && !size.wide) ? 1 : 0);
    const Vec3 start = vec(rdram, c, cam::eye_prev);
    const bool hit = fn::char_col_probe_sets(rdram, ctx, start.x, start.y, start.z, into(scratch), 0, 0) != 0;
    found.restore(rdram);

    if (hit) {
        put(rdram, c, cam::probe_missed, 0);
        put(rdram, c, cam::collision_ease, rodata(rdram, probe_hit_ease));
    } else {
        put(rdram, c, cam::probe_missed, 1);
        const float ease = get(rdram, c, cam::collision_ease);
        // Closes a fixed share of the gap to 1 on each miss. With a share of 0.5, an ease of 0.2
        // would go to 0.6 and then 0.8; a hit throws it back to the starting value.
        put(rdram, c, cam::collision_ease, ease + (1.0f - ease) * rodata(rdram, probe_miss_ease));
    }
    const Vec3 moved = read_vec3(rdram, scratch + chr::pos);
    // Mode 0x100 takes only x and z from the probe and keeps the height the eye came in with.
    eye = {moved.x, mode == 0x100 ? eye.y : moved.y - lift, moved.z};
    set_vec(rdram, c, cam::eye, eye);
    if (room != room_without_clearance && hit && mode != 0x100) {
        const vaddr h = frame.at(probe_frame::floor_height);
        fn::col_find_floor(rdram, ctx, nullptr, nullptr, into(h), nullptr, nullptr, nullptr, eye.x, eye.y, eye.z,
                           get(rdram, c, cam::eye_prev[1]), 0, nullptr, rodata(rdram, probe_floor_extent), eye.y, 1);
        const float lowest = read_f32(rdram, h) + 40.0f;
        // Only ever raises the eye. Over a floor at 100, an eye at 120 goes to 140, and one at 150
        // stays.
        if (get(rdram, c, cam::eye[1]) < lowest) put(rdram, c, cam::eye[1], lowest);
    }
    fn::camera_surface_flags_update(rdram, ctx, into(c));
}

// Holding a button builds up orbit speed and releasing it lets the speed die away, so the eye
// coasts to rest. While turn_lock is set and a button is held, neither happens and the speed keeps
// its value.
RECOMP_FUNC void camera_orbit_input(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint16_t held = held_buttons(rdram, c);
    const float frames = read_f32(rdram, frame_time);
    float speed = get(rdram, c, cam::orbit_speed);
    if ((held & 0x3) && !(behaviour(rdram, c) & 0x200000)) {
        if (get(rdram, c, cam::turn_lock) == 0) {
            // Bit 0x1 wins when both buttons are held, so the input is then 1.
            put(rdram, c, cam::turn_input, (held & 0x1) ? 1 : -1);
            const gpr saved = ctx->r16;
            ctx->r16 = static_cast<int32_t>(c);
            // Runs between the write of turn_input and its use below, so the hook can change the
            // sign before it reaches the speed.
            hooks::aim_invert_turning(rdram, ctx);
            ctx->r16 = saved;
            put(rdram, c, cam::orbit_held, get(rdram, c, cam::orbit_held) + 1);
            // Speed grows by 0.5 per frame unit and stops at 10 either way: 9.8 becomes 10, not
            // 10.3. At 10 with a frame time of 1, the angle before the hook is 10 / 2.5 = 4
            // degrees.
            speed = std::clamp(speed + static_cast<float>(get(rdram, c, cam::turn_input)) * 0.5f * frames, -10.0f, 10.0f);
            put(rdram, c, cam::orbit_speed, speed);
            // In this mode the speed is still built up, but the eye is not turned here.
            if (flags(rdram, c) & 0x400) {
                put(rdram, c, cam::orbit_held, 20);
            } else {
                const float angle = scaled_by_hook(rdram, ctx, hooks::aim_scale_turn_a, c, &recomp_context::f18,
                                                   speed * frames / 2.5f);
                rotate_eye(rdram, ctx, c, angle);
            }
        }
    } else if (speed != 0.0f) {
        // The loss is proportional to the speed, so fast turns slow down quickly and the last part
        // fades gently. This branch also runs when behaviour bit 0x200000 blocks held buttons.
        speed -= speed * rodata(rdram, orbit_decay) * frames;
        put(rdram, c, cam::orbit_speed, speed);
        const float angle = scaled_by_hook(rdram, ctx, hooks::aim_scale_turn_b, c, &recomp_context::f4,
                                           speed * frames / 2.5f);
        rotate_eye(rdram, ctx, c, angle);
    }
    const gpr saved = ctx->r16;
    ctx->r16 = static_cast<int32_t>(c);
    hooks::free_camera_note_follow(rdram, ctx);
    ctx->r16 = saved;
}

// Handles a request that lasts for one call: each way out clears exclusion_request, so the circle
// must be requested again to stay in force. An eye inside it is moved out to the rim.
RECOMP_FUNC void camera_avoid_circle(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (get(rdram, c, cam::exclusion_request) == 0) {
        write_f32(rdram, exclusion_distance, 0.0f);
        put(rdram, c, cam::exclusion_yaw, 0.0f);
        put(rdram, c, cam::exclusion_request, 0);
        return;
    }
    const float radius = get(rdram, c, cam::exclusion_radius);
    const Vec3 eye = vec(rdram, c, cam::eye);
    // Distance is measured on the ground plane, and an eye exactly on the rim counts as outside. A
    // radius of 0 therefore ends here too.
    if (horizontal(eye, vec(rdram, c, cam::exclusion_centre)) >= radius) {
        write_f32(rdram, exclusion_distance, 0.0f);
        put(rdram, c, cam::exclusion_yaw, get(rdram, c, cam::yaw));
        put(rdram, c, cam::exclusion_request, 0);
        return;
    }
    // Offsets of the working vectors in the 0x58-byte frame. Each vector takes 12 bytes, and delta
    // at 0x4C fills the frame to its end.
    enum : uint32_t { flat_eye = 0x18, flat_target = 0x24, unit = 0x30, rim = 0x3C, angle = 0x48, delta = 0x4C };
    StackFrame frame(rdram, ctx, 0x58);
    const vaddr reach = frame.at(delta);  // u x radius, then T - P
    // The centre is flattened in the camera record itself, matching the flat copies of eye and
    // target below, so the directions have no vertical part. It must precede the read on the next
    // line.
    put(rdram, c, cam::exclusion_centre[1], 0.0f);
    const Vec3 centre = vec(rdram, c, cam::exclusion_centre), target = vec(rdram, c, cam::target_point);
    write_vec3(rdram, frame.at(flat_eye), {eye.x, 0.0f, eye.z});
    write_vec3(rdram, frame.at(flat_target), {target.x, 0.0f, target.z});
    fn::vec3_direction(rdram, ctx, ptr(c + cam::exclusion_centre), ptr(frame.at(flat_eye)), into(frame.at(unit)));
    // Turning by 180 gives the yaw from the rim back through the centre. A yaw of 90 becomes -90,
    // which is why it is wrapped before it is compared.
    write_f32(rdram, frame.at(angle), yaw_of_vec(rdram, ctx, frame.at(unit)) - 180.0f);
    fn::angle_wrap_360_ptr(rdram, ctx, into(frame.at(angle)));
    const float a1 = read_f32(rdram, frame.at(angle));
    fn::vec3_scale(rdram, ctx, ptr(frame.at(unit)), radius, into(reach));
    const Vec3 r = read_vec3(rdram, reach);
    const Vec3 p{centre.x + r.x, centre.y + r.y, centre.z + r.z};
    write_vec3(rdram, frame.at(rim), p);
    // Distance and yaw are taken from the rim point before the 5-degree turn below, so the
    // published values do not include that turn.
    const float dist = horizontal(target, p);
    fn::vec3_delta(rdram, ctx, ptr(frame.at(rim)), ptr(frame.at(flat_target)), into(reach));
    write_f32(rdram, frame.at(angle), yaw_of_vec(rdram, ctx, reach));
    fn::angle_wrap_360_ptr(rdram, ctx, into(frame.at(angle)));
    const float a2 = read_f32(rdram, frame.at(angle));
    put(rdram, c, cam::exclusion_yaw, a2);
    const float d = delta_deg(rdram, ctx, a1, a2);
    // A small difference means the line to the target runs close to the centre. With centre
    // (0,0,0), radius 100, an eye at x = 60 and a target at x = -300, the rim point is x = 100 and
    // the difference is 0, so the point turns by 5 degrees.
    if (std::fabs(d) < 35.0f) {
        rotate_y_about(rdram, ctx, frame.at(rim), c + cam::exclusion_centre, d <= 0.0f ? 5.0f : -5.0f, frame.at(rim));
    }
    write_f32(rdram, exclusion_distance, dist);
    const Vec3 pushed = read_vec3(rdram, frame.at(rim));
    // Only x and z are replaced; the eye keeps its height.
    put(rdram, c, cam::eye[0], pushed.x);
    put(rdram, c, cam::eye[2], pushed.z);
    put(rdram, c, cam::exclusion_request, 0);
}

// Starts a swing when the eye is within 42 units of the look-at point on the ground plane, and
// runs a step whether or not one was started.
RECOMP_FUNC void camera_near_swing_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const float side = get(rdram, c, cam::behind_yaw_offset) < 180.0f ? 2.0f : -2.0f;
    const uint32_t mode = flags(rdram, c);
    if (mode != 0x80 && mode != 0x40) {
        const float d = horizontal(vec(rdram, c, cam::eye), vec(rdram, c, cam::lookat));
        put(rdram, c, cam::distance, d);
        if (d < 42.0f) {
            put(rdram, c, cam::swing_progress, 0.0f);
            // The side factor makes this a 90-degree offset. With a yaw of 100 and a behind offset
            // below 180, the swing starts from 100 - 45 * 2 = 10.
            put(rdram, c, cam::swing_yaw, get(rdram, c, cam::yaw) - 45.0f * side);
            fn::camera_place_collide(rdram, ctx, into(c));
            put(rdram, c, cam::placement_flags, get(rdram, c, cam::placement_flags) | 0x2);
        }
    }
    fn::camera_near_swing_step(rdram, ctx, into(c));
}

RECOMP_FUNC void camera_near_swing_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // The cap makes progress land on exactly 1, which the equality test below depends on to end
    // the swing.
    const float progress = std::min(get(rdram, c, cam::swing_progress) + rodata(rdram, swing_step), 1.0f);
    put(rdram, c, cam::swing_progress, progress);
    if (progress == 1.0f) {
        put(rdram, c, cam::placement_flags, get(rdram, c, cam::placement_flags) & ~0x2u);
        put(rdram, c, cam::swing_yaw, rodata(rdram, swing_end_yaw));
    } else {
        const float swing = get(rdram, c, cam::swing_yaw);
        // Moves by a growing share of the remaining angle. From 10 towards 100, a progress of 0.25
        // gives 32.5, and 0.5 on the next step gives 66.25.
        put(rdram, c, cam::swing_yaw, swing + delta_deg(rdram, ctx, swing, get(rdram, c, cam::yaw)) * progress);
    }
}

// Leaves the camera and registers untouched, yet has an entry below so that its address leads to a
// function.
RECOMP_FUNC void camera_mode_stub(uint8_t*, recomp_context*) {}

namespace {
// Ties these functions to their fixed addresses. A changed address here would leave calls to the
// old one without their function.
const GameFunction functions[] = {
    GAME_FUNC(camera_eye_probe, 0x1512BB10, 0),
    GAME_FUNC(camera_near_swing_start, 0x1512C068, 0),
    GAME_FUNC(camera_near_swing_step, 0x1512C150, 0),
    GAME_FUNC(camera_mode_stub, 0x1512C200, 0),
    GAME_FUNC(camera_avoid_circle, 0x1512C20C, 0),
    GAME_FUNC(camera_orbit_input, 0x1512D390, 0),
};
} // namespace

// A const object at namespace scope is private to its source file by default; extern lets other
// sources link to the table.
extern const FunctionTable camera_probe_functions = functions;

} // namespace game

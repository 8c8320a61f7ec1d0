// The turret step of the tracked vehicles: computer aim leading a target,
// pad aim with a barrel assist in a cone, camera aim by the look angles or
// the camera's centre ray; the angles are published as two joint angles.
#include <cmath>

#include "game/behaviours/block3/tank.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/behaviours/common/geometry.h"
#include "game/characters/motion.h"
#include "game/hud/angles.h"
#include "game/hud/trig.h"
#include "game/collision/segment_test.h"

namespace game {

namespace cr = character_record;
namespace tt = tank_turret;
using namespace tank_data;

namespace {

// Each enumerator is the index of a float in the table at turret_constants, so the order is the
// data layout. Inserting or moving one shifts the constants read by those after it.
enum Constant : uint32_t {
    lead_facing, offset_radians, roll_radians, pitch_radians, to_degrees, computer_gain, idle_decay,
    assist_range, assist_gain, assist_decay, ray_range, camera_gain, camera_decay,
};
float k(uint8_t* rdram, Constant c) { return read_f32(rdram, turret_constants + 4 * c); }

constexpr uint32_t not_by_pad = 0x84;   // PlayerState byte
constexpr uint32_t look_view = 0x197;   // PlayerState byte
constexpr uint32_t look_yaw = 0x16C, look_pitch = 0x170;  // PlayerState floats
constexpr uint32_t crosshair = 0x128;   // PlayerState byte, bit 0x40: the ray meets a character
constexpr uint32_t camera_player = 0x3D4, camera_eye = 0x2F8, camera_look = 0x2BC;
// One value serves two bytes: the character flag that assist_aim tests, and the crosshair bit that
// camera_aim clears and sets.
constexpr uint32_t targetable = 0x40;
constexpr uint16_t c_right = 0x0001, c_left = 0x0002;

struct Point {
    float x, y, z;
};
Point position(uint8_t* rdram, vaddr c) { return {load(rdram, c, cr::pos[0]), load(rdram, c, cr::pos[1]), load(rdram, c, cr::pos[2])}; }
Point point_at(uint8_t* rdram, vaddr a) { return {read_f32(rdram, a), read_f32(rdram, a + 4), read_f32(rdram, a + 8)}; }

float sin_of(uint8_t* rdram, recomp_context* ctx, float a) { return fn::sinf(rdram, ctx, a); }
float cos_of(uint8_t* rdram, recomp_context* ctx, float a) { return fn::cosf(rdram, ctx, a); }
float delta(uint8_t* rdram, recomp_context* ctx, float a, float b) { return fn::angle_delta_signed(rdram, ctx, a, b); }
float bearing(uint8_t* rdram, recomp_context* ctx, vaddr vehicle, vaddr target) {
    return fn::char_facing_offset_to(rdram, ctx, ptr(vehicle), ptr(target));
}
float distance_xz(uint8_t* rdram, recomp_context* ctx, vaddr a, vaddr b) {
    return fn::char_distance_xz(rdram, ctx, ptr(a), ptr(b));
}
float horizontal(const Point& a, const Point& b) {
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.z - a.z) * (b.z - a.z));
}

// The error arrives in f0, so it must be taken before another call can overwrite the register. The
// elevation passed matters only for a vehicle without joints, as shell_aim_error otherwise
// measures the barrel itself.
float aim_error(uint8_t* rdram, recomp_context* ctx, vaddr vehicle, float elevation, const Point& p, float offset) {
    fn::shell_aim_error(rdram, ctx, ptr(vehicle), elevation, p.x, p.y, p.z, offset);
    return ctx->f0.fl;
}

// Into [-180, 180], a turn at a time; a value too large for a turn to change
// it is left as it is.
float half_turns(float a) {
    while (a > 180.0f && a - 360.0f != a) a -= 360.0f;
    while (a < -180.0f && a + 360.0f != a) a += 360.0f;
    // Both bounds count as inside the range: 540 comes out as 180, and -540 as -180.
    return a;
}

struct Aim {
    float pitch, yaw;
};

// Leads target slot t by its speed over the distance and turns an eighth of
// the way towards it. The target's record stands at the predicted point
// while its bearing and the shell's error are taken, so a replaced bearing
// routine reads it there; its own position is put back after.
void computer_aim(uint8_t* rdram, recomp_context* ctx, vaddr vehicle, vaddr ps, Aim& aim) {
    // The target slot is signed. A negative value or one past the slots means no target, and both
    // angles then shrink by the idle factor instead of stopping dead.
    const int8_t t = read_s8(rdram, ps + tt::target);
    if (t < 0 || static_cast<uint32_t>(t) >= slots) {
        aim.yaw *= k(rdram, idle_decay);
        aim.pitch *= k(rdram, idle_decay);
        return;
    }
    const vaddr target = character_of_slot(static_cast<uint32_t>(t));
    const int8_t error = read_s8(rdram, ps + tt::aim_error);
    Point p = position(rdram, target);
    // The distance is measured from the target's real position, before the record is moved. A
    // speed of 10 at a distance of 1000 leads by 50 units.
    const float lead = load(rdram, target, cr::speed) * distance_xz(rdram, ctx, vehicle, target) / 200.0f;
    const float a = load(rdram, target, cr::facing) * k(rdram, lead_facing);
    p.x += sin_of(rdram, ctx, a) * lead;
    p.z += cos_of(rdram, ctx, a) * lead;
    // The coordinates are saved as raw bits so that the restore below is exact. Only x and z are
    // moved, so y needs no saving.
    const uint32_t x_bits = read_u32(rdram, target + cr::pos.offset), z_bits = read_u32(rdram, target + cr::pos.offset + 8);
    store(rdram, target, cr::pos[0], p.x);
    store(rdram, target, cr::pos[2], p.z);
    // The offset is split into sine and cosine, each shortened by the hull's roll or pitch, and
    // joined again by the arc tangent to give a yaw in the tilted hull's plane. On a level hull
    // this returns the offset itself. An aim error of 2 adds 20 degrees here and 800 units to the
    // range offset below.
    const float o = bearing(rdram, ctx, vehicle, target) * k(rdram, offset_radians);
    const float n = sin_of(rdram, ctx, o) * cos_of(rdram, ctx, load(rdram, vehicle, cr::lean_angle) * k(rdram, roll_radians));
    const float m = cos_of(rdram, ctx, o) * cos_of(rdram, ctx, load(rdram, vehicle, cr::pitch) * k(rdram, pitch_radians));
    const float goal = fn::atan2f_positive(rdram, ctx, 1000.0f * n, 1000.0f * m) * k(rdram, to_degrees) +
                       10.0f * static_cast<float>(error);
    // delta returns the yaw minus the goal, so subtracting an eighth of it closes the gap: from 50
    // towards 10 the difference is 40 and the new yaw is 45.
    aim.yaw -= 0.125f * delta(rdram, ctx, goal, aim.yaw);
    // position() reads the predicted point from the record here, so this call has to stay ahead of
    // the two writes that put the old coordinates back.
    const float e = aim_error(rdram, ctx, vehicle, aim.pitch - load(rdram, vehicle, cr::pitch), position(rdram, target),
                              400.0f * static_cast<float>(error));
    write_u32(rdram, target + cr::pos.offset, x_bits);
    write_u32(rdram, target + cr::pos.offset + 8, z_bits);
    // A shell falling short gives a positive error and raises the barrel. Nothing is limited here;
    // publish clamps the pitch.
    aim.pitch += e * k(rdram, computer_gain);
}

// The barrel turns toward the best character in a 35-degree cone, by at most
// 4 x frame_time degrees a frame.
void assist_aim(uint8_t* rdram, recomp_context* ctx, vaddr vehicle, uint32_t skip, bool multiplayer, Aim& aim) {
    const int8_t players_in = read_s8(rdram, player_count);
    // In multiplayer only the slots of the players present are searched, and a negative count is
    // taken as 0. In single player all slots are searched and the targetable flag does the
    // filtering.
    const uint32_t count = multiplayer ? std::min<uint32_t>(players_in > 0 ? players_in : 0, slots) : slots;
    float best_score = 0.0f;
    int32_t best = -1;
    for (uint32_t i = 0; i < count; i++) {
        const vaddr c = character_of_slot(i);
        if (i == skip || (!multiplayer && !(load(rdram, c, cr::flags) & targetable))) continue;
        // The offset is measured from where the turret points, not from the hull's facing, so the
        // cone turns with the turret.
        const float off = delta(rdram, ctx, bearing(rdram, ctx, vehicle, c), aim.yaw);
        const float w = std::max(35.0f - std::fabs(off), 0.0f);
        if (w <= 0.0f) continue;
        const float d = distance_xz(rdram, ctx, vehicle, c);
        if (!(d < k(rdram, assist_range))) continue;
        // Weighs closeness to the aim line against distance. A character 10 degrees off at 500
        // units scores 25 / 500 = 0.05, while one 20 degrees off at 200 scores 15 / 200 = 0.075
        // and wins. The floor of 1 prevents a division by zero, and on a tie the lower slot stays.
        const float score = w / std::max(d, 1.0f);
        if (score > best_score) best_score = score, best = static_cast<int32_t>(i);
    }
    // With nobody in the cone the barrel sinks back toward level; the yaw is left to the pad.
    if (best < 0) {
        aim.pitch *= k(rdram, assist_decay);
        return;
    }
    const vaddr t = character_of_slot(static_cast<uint32_t>(best));
    Point p = position(rdram, t);
    // The aim height is the top of the head in single player and 40 above the position in
    // multiplayer.
    if (!multiplayer) p.y = static_cast<float>(load(rdram, t, cr::head_top_y));
    else p.y += 40.0f;
    const float limit = 4.0f * read_f32(rdram, character_frame::frame_time);
    aim.pitch += std::clamp(aim_error(rdram, ctx, vehicle, 0.0f, p, 0.0f) * k(rdram, assist_gain), -limit, limit);
}

// Aim from camera record cv - 1: its player's look angles, or what its
// centre ray meets first.
void camera_aim(uint8_t* rdram, recomp_context* ctx, vaddr vehicle, uint32_t cv, Aim& aim) {
    // cv counts from 1. A cv of 0 wraps to a huge unsigned number and is turned away by the same
    // test as one past the players.
    if (cv - 1 >= players) return;
    const vaddr cam = read_u32(rdram, camera_records) + camera_record_size * (cv - 1);
    const vaddr lp = read_u32(rdram, cam + camera_player);
    if (lp == 0) return;
    // In first-person look the angles are set outright, relative to the hull and without any gain.
    // With a facing of 90 and a look yaw of 30 the yaw is -30, which publish turns into 330.
    if (read_u8(rdram, lp + look_view) != 0) {
        aim.pitch = half_turns(-read_f32(rdram, lp + look_pitch) - load(rdram, vehicle, cr::pitch));
        aim.yaw = half_turns(load(rdram, vehicle, cr::facing) - 90.0f - read_f32(rdram, lp + look_yaw));
        return;
    }
    const Point eye = point_at(rdram, cam + camera_eye), look = point_at(rdram, cam + camera_look);
    Point dir{look.x - eye.x, look.y - eye.y, look.z - eye.z};
    const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    // When eye and look point coincide, the direction stays zero rather than being divided by
    // zero.
    if (length > 0.0f) dir = {dir.x / length, dir.y / length, dir.z / length};
    StackFrame frame(rdram, ctx, 0x70);
    const vaddr range = frame.at(0x20), entry = frame.at(0x24), exit = frame.at(0x30), near = frame.at(0x3C),
                far = frame.at(0x40), eye_at = frame.at(0x44), dir_at = frame.at(0x50), centre_at = frame.at(0x5C);
    // The slot holds the ray's limit on entry and is read back after the test, so r starts from
    // what the call leaves there.
    write_f32(rdram, range, k(rdram, ray_range));
    int hit = fn::col_segment_test(rdram, ctx, eye.x, eye.y, eye.z, dir.x, dir.y, dir.z, nullptr, nullptr, nullptr, nullptr, nullptr, into(range), nullptr,
                                   nullptr, 0.0f) != 0 ? 1 : 0;
    float r = read_f32(rdram, range);
    const int8_t players_in = read_s8(rdram, player_count);
    const uint32_t count = std::min<uint32_t>(players_in > 0 ? players_in : 0, slots);
    for (uint32_t i = 0; i < count; i++) {
        const vaddr c = character_of_slot(i);
        // Skipping the vehicle's own team also skips the vehicle itself.
        if (load(rdram, c, cr::team) == load(rdram, vehicle, cr::team)) continue;
        const Point p = position(rdram, c);
        // Leaves out a character that can't be nearer than the present hit. With r at 1000, one
        // 850 units away is passed over, since 850 + 200 is not below 1000.
        if (!(horizontal(eye, p) + 200.0f < r)) continue;
        // The ray-sphere test takes its three points by address.
        const auto put = [&](vaddr at, const Point& q) {
            write_f32(rdram, at, q.x);
            write_f32(rdram, at + 4, q.y);
            write_f32(rdram, at + 8, q.z);
        };
        put(eye_at, eye);
        put(dir_at, dir);
        put(centre_at, p);
        const gpr meets = fn::ray_sphere_intersect(rdram, ctx, ptr(eye_at), ptr(dir_at), ptr(centre_at), 150.0f,
                                                   into(entry), into(exit), into(near), into(far));
        // r shrinks with each nearer meeting, so the closest one wins. hit becomes 2 for a
        // character, even if the segment test had already set it to 1.
        if (meets != 0 && read_f32(rdram, near) < r) r = read_f32(rdram, near), hit = 2;
    }
    // Last frame's bit is cleared before the no-hit return, so the crosshair mark can't outlast
    // its target.
    write_u8(rdram, lp + crosshair, read_u8(rdram, lp + crosshair) & ~targetable);
    if (hit == 0) {
        aim.pitch *= k(rdram, camera_decay);
        return;
    }
    if (hit == 2) write_u8(rdram, lp + crosshair, read_u8(rdram, lp + crosshair) | targetable);
    const Point at_point{eye.x + r * dir.x, eye.y + r * dir.y, eye.z + r * dir.z};
    // The ray corrects the barrel's pitch only; on this path the yaw is whatever the caller passed
    // in.
    aim.pitch += aim_error(rdram, ctx, vehicle, 0.0f, at_point, 0.0f) * k(rdram, camera_gain);
}

// Stores the angles as floats for the next frame and as 16-bit joint angles in fiftieths of a
// degree, the pitch negated: a yaw of 90 is written as 4500, a pitch of 20 as -1000 (0xFC18). The
// yaw is corrected by at most one turn, which is enough for the small steps of a frame.
void publish(uint8_t* rdram, vaddr vehicle, vaddr ps, Aim aim) {
    aim.pitch = std::clamp(aim.pitch, -20.0f, 80.0f);
    if (aim.yaw > 360.0f) aim.yaw -= 360.0f;
    if (aim.yaw < 0.0f) aim.yaw += 360.0f;
    write_f32(rdram, ps + tt::pitch, aim.pitch);
    write_f32(rdram, ps + tt::yaw, aim.yaw);
    write_u16(rdram, vehicle + 0x2E4, static_cast<uint16_t>(trunc_w_s(aim.yaw * 50.0f)));
    write_u16(rdram, vehicle + 0x2E6, static_cast<uint16_t>(-trunc_w_s(aim.pitch * 50.0f)));
}

} // namespace

// Takes last frame's angles from the vehicle's player state, lets one of the aim routines change
// them, and publishes the result. Without a player state nothing is read or written. An undriven
// vehicle, or one whose driver is dead, publishes its old angles again.
void tank_turret_aim_step(uint8_t* rdram, recomp_context* ctx, vaddr vehicle, uint32_t k_slot, uint32_t s, bool driven,
                          bool alive) {
    const vaddr ps = load(rdram, vehicle, cr::player_state);
    if (ps == 0) return;
    Aim aim{read_f32(rdram, ps + tt::pitch), read_f32(rdram, ps + tt::yaw)};
    // A vehicle of no player (index 255) does not aim; it still publishes.
    if (k_slot >= slots) return publish(rdram, vehicle, ps, aim);
    const bool multiplayer = read_u8(rdram, multiplayer_flag) != 0;
    const vaddr kps = load(rdram, character_of_slot(k_slot), cr::player_state);
    // The choice goes by the player state of the slot's character, while the angles and the target
    // belong to the vehicle's. The computer's branch does not look at driven or alive.
    if (kps != 0 && read_u8(rdram, kps + not_by_pad) != 0) {
        computer_aim(rdram, ctx, vehicle, ps, aim);
    } else if (driven && alive) {
        const float step = 3.0f * read_f32(rdram, character_frame::frame_time);
        uint32_t cv = 0;
        const int8_t gunner = k_slot < 2 ? read_s8(rdram, gunner_table + k_slot) : 0;
        if (multiplayer && gunner != 0) {
            // The gunner's number becomes a camera number counted from 1, so gunner 1 aims through
            // camera record 1. The driver's C buttons are not read in that case.
            cv = static_cast<uint32_t>(gunner + 1);
        } else if (k_slot < players) {
            const uint16_t held = read_u16(rdram, controller_pads + 6 * k_slot);
            if (held & c_right) aim.yaw += step;
            if (held & c_left) aim.yaw -= step;
        }
        const vaddr dps = s < slots ? load(rdram, character_of_slot(s), cr::player_state) : 0;
        // The driver's own first-person look takes precedence over the gunner's camera chosen
        // above.
        if (dps != 0 && read_u8(rdram, dps + look_view) != 0) cv = k_slot + 1;
        if (cv == 0) assist_aim(rdram, ctx, vehicle, k_slot, multiplayer, aim);
        else camera_aim(rdram, ctx, vehicle, cv, aim);
    }
    publish(rdram, vehicle, ps, aim);
}

} // namespace game

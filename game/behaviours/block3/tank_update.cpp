// The tracked vehicles' frame: who drives, the pad's drive and steering,
// firing, the driven update, climbing in, the treads, the brake lights and
// the turret.
#include <cmath>

#include "game/behaviours/block3/tank.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/attach_effects/attach_list.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/characters/character_kinds.h"
#include "game/characters/motion.h"
#include "game/player/player_moves.h"
#include "game/scripting/bot_board.h"

namespace game {

namespace cr = character_record;
using namespace tank_data;

namespace {

// These are indexes into the float table at drive_constants, so their order must match the data.
enum DriveConstant : uint32_t { drive_factor, turn_scale, tread_drive_mix, tread_speed_mix };
float k(uint8_t* rdram, DriveConstant c) { return read_f32(rdram, drive_constants + 4 * c); }

constexpr uint16_t button_a = 0x8000, button_z = 0x2000, button_r = 0x0010;
constexpr uint32_t not_by_pad = 0x84, held_kind = 0x75, held_weapon = 0x78;  // PlayerState bytes
// The power-up byte at 0x128 is the same byte that holds the turret's crosshair bit, so its bits
// have to be tested and changed singly, never by writing the whole byte.
constexpr uint32_t respawning = 0x120, powerups = 0x128, powerup_time = 0x12C;
constexpr uint8_t timed_immunity = 0x80, timed_powerup = 0x10, aim_moving = 0x02, boost = 0x01;
constexpr uint32_t stall = 0x89, driven_dir = 0xD0, drive_timer = 0x114, fire_request = 0x244;
constexpr uint32_t yaw_by_behaviour = 0x40, may_board = 0x400;
constexpr uint8_t boarding_jump = 13;
constexpr uint8_t aim_weapon = 31;

void release_pickup(uint8_t* rdram, recomp_context* ctx, uint32_t s) { fn::pickup_release(rdram, ctx, s, 0u); }

// The power-up timers of a multiplayer driver.
void driver_powerups(uint8_t* rdram, recomp_context* ctx, vaddr vehicle, uint32_t s) {
    // Runs for computer drivers too, since tank_update calls it before it looks at driven.
    const vaddr d = character_of_slot(s);
    const vaddr ps = load(rdram, d, cr::player_state);
    if (load(rdram, d, cr::life) == 0 || ps == 0) return;
    const uint8_t flags = read_u8(rdram, ps + powerups);
    const uint16_t left = read_u16(rdram, ps + powerup_time);
    const uint32_t ticks = read_u32(rdram, character_frame::frame_ticks);
    if ((flags & timed_immunity) && left != 0) {
        // The immunity is renewed on every call while time is left, and set to 0 in the call that
        // uses the time up.
        store(rdram, vehicle, cr::hit_immunity, 255);
        // The strict comparison keeps the 16-bit subtraction from wrapping. With 5 left and 2
        // ticks a frame the timer goes 3, 1, and then the pickup is released.
        if (ticks < left) {
            write_u16(rdram, ps + powerup_time, static_cast<uint16_t>(left - ticks));
        } else {
            write_u16(rdram, ps + powerup_time, 0);
            release_pickup(rdram, ctx, s);
            store(rdram, vehicle, cr::hit_immunity, 0);
        }
    } else if ((flags & timed_powerup) && left == 0) {
        // This branch counts nothing down; it only releases the pickup once the shared timer reads
        // 0.
        release_pickup(rdram, ctx, s);
    }
}

// The pad's drive: requested speed, steering towards a target yaw, firing.
// Returns whether the driver is alive.
bool pad_drive(uint8_t* rdram, recomp_context* ctx, vaddr vehicle, uint32_t s, bool multiplayer) {
    const vaddr d = character_of_slot(s);
    const vaddr ps = load(rdram, d, cr::player_state);
    const vaddr pad = controller_pads + 6 * s;
    float f = 0.0f;
    uint8_t w = 0;
    const bool alive = load(rdram, d, cr::life) != 0;
    // A dead driver skips all of this with f and w still 0, so the requested speed and the held
    // weapon are both cleared below.
    if (alive) {
        int32_t sx = read_s8(rdram, pad + 2);
        f = k(rdram, drive_factor);
        const vaddr live_pad = tank_pad_of(rdram, s);
        const uint8_t flags = ps ? read_u8(rdram, ps + powerups) : 0;
        if ((flags & boost) && live_pad && (read_u16(rdram, live_pad) & button_a) && read_u16(rdram, ps + powerup_time) != 0) {
            // Writes full forward into the pad's stick byte, which the speed request at the end
            // reads, so boosting with A needs no push on the stick. Together with the doubled
            // factor the request is 80 x 2 x drive_factor.
            write_u8(rdram, pad + 3, 80);
            f *= 2.0f;
            const uint16_t left = read_u16(rdram, ps + powerup_time);
            const uint32_t ticks = read_u32(rdram, character_frame::frame_ticks);
            if (ticks < left) {
                write_u16(rdram, ps + powerup_time, static_cast<uint16_t>(left - ticks));
            } else {
                write_u16(rdram, ps + powerup_time, 0);
                release_pickup(rdram, ctx, s);
            }
        }
        const float ft = read_f32(rdram, character_frame::frame_time);
        // The turn rate falls as speed rises. At rest r1 is 18 and r is 18 x frame time; at the
        // speed where r1 reaches 0 only 9 x frame time remains, and the floor of 10 applies if
        // that is less. The division needs f before the aiming branch below sets it to 0.
        const int16_t r1 = static_cast<int16_t>(trunc_w_s(18.0f - load(rdram, vehicle, cr::speed) * k(rdram, turn_scale) / f));
        int16_t r = static_cast<int16_t>(trunc_w_s((static_cast<float>(r1) * 0.5f + 9.0f) * ft));
        if (r < 10) r = 10;
        // Holding R stops the vehicle dead and gives the driver the aiming weapon. In multiplayer
        // it does so only with the aim_moving bit set.
        if ((read_u16(rdram, pad) & button_r) && (!multiplayer || (flags & aim_moving))) {
            f = 0.0f, w = aim_weapon, sx = 0;
            store(rdram, vehicle, cr::climb_rate, 0);
            store(rdram, vehicle, cr::speed, 0.0f);
        }
        // climb_rate serves as the memory of the steering. Single player moves a quarter of the
        // way to the stick each frame: from 0 towards 40 it goes to 10, then 17.
        const int32_t g = load(rdram, vehicle, cr::climb_rate);
        int32_t steer = multiplayer ? sx : g + (sx - g) / 4;
        // The integer division gives 0 once the remainder is under 4, so steering would stay at 3
        // for good with the stick released; this snaps it to rest.
        if (sx == 0 && steer >= -4 && steer <= 4) steer = 0;
        store(rdram, vehicle, cr::climb_rate, static_cast<int8_t>(steer));
        store(rdram, vehicle, cr::state_flags, load(rdram, vehicle, cr::state_flags) | yaw_by_behaviour);
        const int32_t yaw = load(rdram, vehicle, cr::yaw) - int32_t{load(rdram, vehicle, cr::climb_rate)} * r;
        // The cast wraps the yaw round the full turn. From 100, steering 20 at rate 18 gives -260,
        // stored as 65276.
        store(rdram, vehicle, cr::heading_target, static_cast<uint16_t>(yaw));
        uint32_t controller = s;
        // With a gunner in the table, Z is read from the gunner's pad and the driver's own trigger
        // does not fire.
        if (multiplayer && s < 2 && read_s8(rdram, gunner_table + s) != 0) controller = static_cast<uint8_t>(read_s8(rdram, gunner_table + s));
        if (controller < players && (read_u16(rdram, pad_pressed + 2 * controller) & button_z)) {
            store(rdram, vehicle, cr::move_timer, 0);
            // (category, key): the category is not read; move list 2.
            store(rdram, vehicle, cr::move_script, U32(fn::char_type_find_move(rdram, ctx, 0u, 2u)));
        }
    }
    // The stall runs down whether the driver lives or not.
    if (const uint8_t left = read_u8(rdram, vehicle + stall)) {
        // Counts calls rather than ticks. While it runs the requested speed is 0, but the steering
        // set above still holds.
        write_u8(rdram, vehicle + stall, left - 1);
        f = 0.0f;
    }
    store(rdram, vehicle, cr::speed_target, static_cast<float>(read_s8(rdram, pad + 3)) * f);
    if (ps != 0) {
        // Written on every call, so letting go of R or dying puts the weapon back to 0.
        write_u8(rdram, ps + held_kind, w);
        write_u8(rdram, ps + held_weapon, w);
    }
    return alive;
}

// Climbing in: the boarding jump's catch, or the jump and a direct catch in
// single player.
void boarding(uint8_t* rdram, recomp_context* ctx, vaddr vehicle, bool multiplayer) {
    // While the default key is the boarding jump, only the catch is tried, and no new jump can
    // start.
    if (load(rdram, vehicle, cr::default_key) == boarding_jump) {
        fn::char_catch_target(rdram, ctx, into(vehicle), 180.0f, 5u, 0x44u, 1u, 16u, 255u, 0u, 0u, 0u);
        return;
    }
    // From here on boarding is for single player, and only while bit 0 of the contact mask is set.
    if (multiplayer || !(read_u32(rdram, char_contact_mask) & 1)) return;
    const vaddr p = character_of_slot(load(rdram, vehicle, cr::target));
    const vaddr pps = load(rdram, p, cr::player_state);
    // A character that already has an owner or holds a weapon can't climb in.
    if (load(rdram, p, cr::owner) != 0 || (pps != 0 && read_u8(rdram, pps + held_weapon) != 0)) return;
    if (!(load(rdram, vehicle, cr::alert_flags) & may_board)) return;
    // A running jump, with both requested speed and upward speed high, starts the boarding jump. A
    // character merely well above the floor and within 100 units is caught directly instead.
    if (load(rdram, p, cr::speed_target) > 15.0f && load(rdram, p, cr::speed_y) > 10.0f) {
        fn::char_owner_react(rdram, ctx, into(vehicle), 68.0f, 4.0f, 13u, 5u);
    } else if (read_u8(rdram, p + stall) == 0 && load(rdram, p, cr::floor_dist) > 70.0f &&
               load(rdram, p, cr::action_hold) == 0) {
        fn::char_distance_xz(rdram, ctx, ptr(p), ptr(vehicle));
        if (ctx->f0.fl < 100.0f)
            fn::char_catch_target(rdram, ctx, into(vehicle), 180.0f, 5u, 0x44u, 1u, 16u, 255u, 0u, 1u, 0u);
    }
}

void treads(uint8_t* rdram, recomp_context* ctx, vaddr vehicle, uint16_t yaw0) {
    if (load(rdram, vehicle, cr::life) == 0) {
        fn::tank_tread_scroll(rdram, ctx, ptr(vehicle), 0u, 0u);
        return;
    }
    // The 16-bit cast keeps the turn small across the wrap: from 65500 to 100 the difference is
    // 136, not -65400, and t is 1.
    const int32_t t = static_cast<int16_t>(load(rdram, vehicle, cr::yaw) - yaw0) / 70;
    const float speed = load(rdram, vehicle, cr::speed), wanted = load(rdram, vehicle, cr::speed_target);
    // With hardly any speed requested the treads follow the real speed. Otherwise the request is
    // mixed in, so they answer the stick before the hull has caught up.
    const int32_t b = std::fabs(wanted) <= 4.0f
                          ? trunc_w_s(speed)
                          : trunc_w_s(speed * k(rdram, tread_speed_mix) + wanted * k(rdram, tread_drive_mix));
    // The turn is added on one side and taken from the other: b = 10 and t = 3 give 13 and 7.
    // tank_tread_scroll clamps both.
    fn::tank_tread_scroll(rdram, ctx, ptr(vehicle), static_cast<uint32_t>(b + t), static_cast<uint32_t>(b - t));
}

void brake_lights(uint8_t* rdram, recomp_context* ctx, vaddr vehicle) {
    const uint8_t type = load(rdram, vehicle, cr::type);
    if (type != 40 && type != 119) return;
    const float speed = load(rdram, vehicle, cr::speed), wanted = load(rdram, vehicle, cr::speed_target);
    // Braking means moving at more than 5 while the request is zero or points the other way. Below
    // that speed the lights stay in their normal state.
    const bool braking = (speed > 5.0f && wanted <= 0.0f) || (speed < -5.0f && wanted >= 0.0f);
    fn::attach_kind_message(rdram, ctx, ptr(vehicle), 25u, braking ? 13u : 14u, 0u);
    store(rdram, vehicle, cr::eye_a, braking ? 22 : 25);
    store(rdram, vehicle, cr::eye_b, 19);
}

} // namespace

// Runs one frame in a fixed order: read the driver's input, update the body, then boarding,
// treads, lights and turret. The later steps use the yaw, speed and facing that the update has
// left, so they can't be moved ahead of it.
RECOMP_FUNC void tank_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr vehicle = U32(ctx->r4);
    const bool multiplayer = read_u8(rdram, multiplayer_flag) != 0;
    const uint32_t k_slot = multiplayer ? load(rdram, vehicle, cr::player) : 0;
    store(rdram, vehicle, cr::hidden_views_extra, 0);
    store(rdram, vehicle, cr::target, 0);
    // Taken before anything can turn the hull, as treads compares it with the yaw after the
    // update.
    const uint16_t yaw0 = load(rdram, vehicle, cr::yaw);
    const uint32_t s = k_slot;
    bool driven = false, alive = true;
    if (!multiplayer) {
        // In single player a linked character makes the vehicle driven, and the slot used is
        // always 0.
        driven = load(rdram, vehicle, cr::link) != 0;
        const float speed = load(rdram, vehicle, cr::speed);
        if (driven && std::fabs(speed) > 5.0f) {
            write_u8(rdram, vehicle + driven_dir, speed < 0.0f ? 2 : 1);
            write_f32(rdram, vehicle + drive_timer, 2.0f);
        }
    } else if (s < players) {
        // Only the four players have pads; a vehicle of no player (255) is not driven.
        const vaddr dps = load(rdram, character_of_slot(s), cr::player_state);
        // A computer driver leaves driven false, so pad_drive is skipped for it; the turret step
        // finds it through the same byte.
        driven = dps != 0 && read_u8(rdram, dps + not_by_pad) == 0;
        driver_powerups(rdram, ctx, vehicle, s);
    }
    if (driven) alive = pad_drive(rdram, ctx, vehicle, s, multiplayer);
    const int8_t count = read_s8(rdram, player_count);
    // The slot is compared with a signed count, so a negative count makes this no player's
    // vehicle.
    const bool player_vehicle = read_u8(rdram, current_char_slot) < count;
    if (!driven && player_vehicle) {
        fn::player_timer_store(rdram, ctx, ptr(vehicle));
        // A player's vehicle that is not driven by pad still turns a held Z into a fire request,
        // either from the pad or from current_buttons as already set.
        if (const vaddr pad = tank_pad_of(rdram, s); pad && (read_u16(rdram, pad) & button_z))
            write_u32(rdram, current_buttons, button_z);
        if (read_u32(rdram, current_buttons) & button_z) write_u16(rdram, vehicle + fire_request, 1);
    }
    store(rdram, vehicle, cr::acceleration, 50);
    store(rdram, vehicle, cr::brake, 50);
    const vaddr own_ps = load(rdram, vehicle, cr::player_state);
    // During a multiplayer respawn the body update is held back, while the treads, lights and
    // turret carry on.
    const bool held = multiplayer && player_vehicle && own_ps != 0 && read_u8(rdram, own_ps + respawning) != 0;
    if (!held) fn::char_update_driven(rdram, ctx, into(vehicle));
    // Has to follow the update, which may leave the record with a zero class word; nothing after
    // this touches such a record.
    if (load(rdram, vehicle, cr::class_word) == 0) return;
    boarding(rdram, ctx, vehicle, multiplayer);
    treads(rdram, ctx, vehicle, yaw0);
    brake_lights(rdram, ctx, vehicle);
    tank_turret_aim_step(rdram, ctx, vehicle, k_slot, s, driven, alive);
}

namespace {
// Pairs each routine with its address in the game. tank_turret_aim_step is absent because
// tank_update calls it directly as ordinary C++.
const GameFunction functions[] = {
    GAME_FUNC(angle_delta_signed, 0x150ED1D0, 0),
    GAME_FUNC(char_facing_offset_to, 0x150ED234, 0),
    GAME_FUNC(shell_aim_error, 0x150ED298, 0),
    GAME_FUNC(tank_sight_mark, 0x150ED578, 0),
    GAME_FUNC(tank_tread_scroll, 0x150ED638, 0),
    GAME_FUNC(tank_update, 0x150ED748, 0),
    GAME_FUNC(tank_driver_release, 0x150EEC84, 0),
    GAME_FUNC(tank_wreck_update, 0x150EEDA8, 0),
};
} // namespace

extern const FunctionTable tank_functions = functions;

} // namespace game

// The aim and look options inside the game's camera and aiming code.
#include "host/hooks/aim_hooks.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "game/host_hooks.h"
#include "game/kit.h"
#include "host/hooks/field_of_view.h"
#include "host/hooks/free_camera.h"
#include "host/hooks/game_ram.h"
#include "host/hooks/look_samples.h"
#include "host/hooks/switches.h"
#include "host/settings/control_options.h"
#include "host/settings/settings.h"
#include "host/shared_keys.h"
#include "hostinput/players.h"
#include "osemu/clock.h"

namespace fennik {

namespace {

// Camera record fields.
namespace aim_camera {
constexpr uint32_t player = 0x23D;       // byte: 0..3, anything else no player
constexpr uint32_t look_kind = 0x23E;    // byte
constexpr uint32_t look_x = 0x2E0;       // floats: the look point as copied for the view
constexpr uint32_t look_z = 0x2E8;
constexpr uint32_t eye_x = 0x2F8;
constexpr uint32_t eye_z = 0x300;
constexpr uint32_t pad = 0x36C;          // word: the player's controller pad
constexpr uint32_t yaw = 0x37C;          // float: the shown view yaw
constexpr uint32_t followed = 0x3D0;     // word: the followed character
constexpr uint32_t aim = 0x3D4;          // word: the aim record
constexpr uint32_t turn_direction = 0x6B0; // word: +1 C-Right, -1 C-Left
constexpr uint32_t size = 0x6B4;
} // namespace aim_camera

// View-angle record (t0 of the camera update).
namespace angles {
constexpr uint32_t yaw_velocity = 0x18;
constexpr uint32_t pitch_velocity = 0x1C;
constexpr uint32_t target_yaw = 0x34;
constexpr uint32_t target_pitch = 0x38;
constexpr uint32_t shown_pitch = 0x3C;
} // namespace angles

constexpr uint32_t aim_pending_turn = 0x12; // s16 of the aim record
// The walking direction; char_facing is the way the body points. Both count 65,536 units to the
// turn, so 16-bit wraparound is harmless.
constexpr uint32_t char_heading = 0x76; // s16
constexpr uint32_t char_facing = 0x7A;  // s16
constexpr uint32_t char_type = 4;       // byte
constexpr uint32_t char_weapon = 0x31C; // word
constexpr uint8_t shotgun = 0x3B;

// Player 1's character and weapon as the shotgun step and the laser sight see them.
constexpr uint32_t held_buttons = 0x800CC290;
constexpr uint32_t laser_marker = 0x800CC2B0;
constexpr uint32_t player_speed = 0x800CC30C;
constexpr uint32_t player_forward_speed = 0x800CC314;
constexpr uint32_t aim_player_anim = 0x800CC356;
constexpr uint32_t player_anim_state = 0x800CC5A0;
constexpr uint32_t aim_player_weapon = 0x800CC5EC;
constexpr uint32_t aim_weapon_kind = 0x78;
constexpr uint32_t weapon_laser_flags = 0x8A;
constexpr uint32_t weapon_shot_wait = 0x19E;
constexpr uint32_t weapon_sight_flags = 0x1B4;

constexpr float unit_turn_rate = 182.04445f;    // 65,536 / 360
constexpr float fast_turn_rate = 520.127f;
constexpr double units_per_degree = 182.04444444444445;
constexpr int32_t pending_limit = 9000;
constexpr int64_t aiming_for = 80'000'000;
// Half the minimum, so that now() minus it cannot overflow at ordinary clock values and still
// gives an age far beyond aiming_for.
constexpr int64_t never = std::numeric_limits<int64_t>::min() / 2;

const FlagSwitch cam_trace{"FENNIK_CAM_TRACE"};

// Written on the game thread, read by the controller read.
std::array<std::atomic<int64_t>, 4> aim_time{never, never, never, never};
std::array<std::atomic<bool>, 4> shotgun_held{};

// Game thread only.
struct Player {
    float remembered_yaw = 0.0f;
    // Set by aim_camera_update and cleared by aim_place_camera_behind, so a remembered yaw is used
    // for one placement.
    bool yaw_pending = false;
};
std::array<Player, 4> players;

// Carries values between hooks: a turn-rate hook sets rate, aim_look_update consumes it and fills
// in the mouse and gyro fields, and aim_camera_update applies them. The remainder outlives the
// frame, as it holds the fraction of a turn unit not yet applied.
struct CameraFrame {
    float rate = 0.0f;
    bool look_moved = false;
    float pitch_target = 0.0f;
    float direct_yaw = 0.0f;
    float direct_pitch = 0.0f;
    float remainder = 0.0f;
};
CameraFrame frame;

// What aim_shotgun_step remembers from the walk before a shot, and how far it has got with the
// current shot.
struct Shotgun {
    uint16_t walk_anim = 0;
    float walk_speed = 0.0f;
    bool keep_walking = false;
    bool sped_up = false;
};
Shotgun shot;

int64_t now() { return osemu::time_since_start(); }
uint32_t u32(gpr reg) { return static_cast<uint32_t>(reg); }
// Asks for the cached 0x80 address segment on top of the RAM check, so other aliases of RAM are
// refused.
bool kseg0_record(uint32_t address, uint32_t bytes) { return (address >> 24) == 0x80 && game::in_ram(address, bytes); }
uint32_t option(const OptionKey& key) { return general_option_u32(std::string(key.id)); }
bool valid_player(int p) { return p >= 0 && p < 4; }

int player_of(uint8_t* rdram, uint32_t camera) { return game::read_u8(rdram, camera + aim_camera::player); }

// The camera in s0, when its record lies in RAM.
bool camera_in(recomp_context* ctx, uint32_t& camera) {
    camera = u32(ctx->r16);
    return game::in_ram(camera, aim_camera::size);
}

// Stamps the player as aiming now, which aim_sticks_swapped tests by age. The shotgun flag has no
// age: it keeps its value until the next mark.
void aim_mark(uint8_t* rdram, uint32_t camera, int p) {
    if (!valid_player(p)) return;
    aim_time[p].exchange(now());
    const uint32_t followed = game::read_u32(rdram, camera + aim_camera::followed);
    shotgun_held[p].exchange(kseg0_record(followed, 8) && game::read_u8(rdram, followed + char_type) == shotgun);
}

bool laser_sight_wanted(uint8_t* rdram) {
    // Bit 0x0010 must be set and 0x2000 clear: R held without Z, in the console's button word.
    return aim_sticks_swapped(0) && (game::read_u32(rdram, held_buttons) & 0x2010) == 0x0010;
}

void set_laser_sight(uint8_t* rdram, uint32_t character) {
    if (!game::in_ram(character + char_weapon, 4)) return;
    const uint32_t weapon = game::read_u32(rdram, character + char_weapon);
    // This reaches the highest field touched, so it covers weapon_laser_flags, at a lower offset,
    // as well.
    if (!game::in_ram(weapon, weapon_sight_flags + 1)) return;
    game::write_u8(rdram, weapon + weapon_laser_flags, game::read_u8(rdram, weapon + weapon_laser_flags) | 0x20);
    game::write_u8(rdram, laser_marker, 1);
    game::write_u8(rdram, weapon + weapon_sight_flags, game::read_u8(rdram, weapon + weapon_sight_flags) | 0x04);
}

void add_f32(uint8_t* rdram, uint32_t at, float delta) { game::write_f32(rdram, at, game::read_f32(rdram, at) + delta); }
// Keeps the low 16 bits, which makes angles wrap: 32,768 is stored as -32,768, the same direction.
void write_s16(uint8_t* rdram, uint32_t at, int32_t value) { game::write_u16(rdram, at, static_cast<uint16_t>(value)); }

// Swapped sticks while aiming: the body turns to where the player aims and
// walks the way the C-buttons (fed by the left stick) push.
void swapped_stick_walk(uint8_t* rdram, uint32_t camera, float rate) {
    const uint32_t pad = game::read_u32(rdram, camera + aim_camera::pad);
    const uint32_t character = game::read_u32(rdram, camera + aim_camera::followed);
    const uint32_t aim = game::read_u32(rdram, camera + aim_camera::aim);
    if (!game::in_ram(pad, 2) || !game::in_ram(character, char_facing + 2) || !game::in_ram(aim, aim_pending_turn + 2)) {
        return;
    }
    const uint16_t h = game::read_u16(rdram, pad);
    // C-Right minus C-Left, and below C-Up minus C-Down. Opposite buttons held together cancel
    // out, and with no direction left nothing is changed.
    const int dx = (h & 1) - ((h >> 1) & 1);
    const int dy = ((h >> 3) & 1) - ((h >> 2) & 1);
    if (dx == 0 && dy == 0) return;
    // The angle is relative to the body: up gives 0, left 16,384, right -16,384 and down 32,768.
    const long walk = std::lround(std::atan2(-dx, dy) * 32768.0 / std::numbers::pi);
    // Converts the pending turn from the current rate back to plain angle units. At the normal
    // rate the factor is 1; at 520.127 it is about 0.35, so 1,000 pending units turn the body by
    // 350.
    const long turn = std::lround(units_per_degree / rate * game::read_s16(rdram, aim + aim_pending_turn));
    // The pending turn is about to be taken over whole by the body, so the fraction belonging to
    // it goes too.
    frame.remainder = 0.0f;
    const int32_t facing = game::read_s16(rdram, character + char_facing) - static_cast<int32_t>(turn);
    write_s16(rdram, character + char_facing, facing);
    write_s16(rdram, aim + aim_pending_turn, 0);
    // Uses the facing just stored, cut to 16 bits, so that the heading is the new body direction
    // plus the push of the buttons.
    write_s16(rdram, character + char_heading, static_cast<int16_t>(facing) + static_cast<int32_t>(walk));
}

// Mouse and gyro yaw go into the pending aim turn, held within ±9000 units;
// the excess turns the body at once.
void add_pending_turn(uint8_t* rdram, uint32_t camera, float yaw, float rate) {
    const uint32_t character = game::read_u32(rdram, camera + aim_camera::followed);
    const uint32_t aim = game::read_u32(rdram, camera + aim_camera::aim);
    if (!game::in_ram(character, char_facing + 2) || !game::in_ram(aim, aim_pending_turn + 2)) return;
    // Whole units go in now and the fraction waits for the next call, so slow movements are not
    // lost. With a rate of 182.04445 and a yaw of 0.5 degrees, u is about 91.02: 91 units are
    // applied and 0.02 is kept.
    const float u = yaw * rate + frame.remainder;
    const int32_t n = static_cast<int32_t>(std::trunc(u));
    frame.remainder = u - static_cast<float>(n);
    int32_t d = game::read_s16(rdram, aim + aim_pending_turn) - n;
    if (d < -pending_limit || d > pending_limit) {
        const int32_t bound = d < 0 ? -pending_limit : pending_limit;
        // The pending turn counts against the facing, hence bound minus d. If d is -9,100, the
        // bound is -9,000, the body turns by +100 and -9,000 stays pending.
        const int32_t facing = game::read_s16(rdram, character + char_facing) + bound - d;
        write_s16(rdram, character + char_facing, facing);
        write_s16(rdram, character + char_heading, facing);
        d = bound;
    }
    write_s16(rdram, aim + aim_pending_turn, d);
}

// Ratio of the tangents of two half angles from the player's view record, used to slow the look as
// the view narrows. Angles of 20 and 60 degrees give 0.176 / 0.577, about 0.31. Returns 1 when the
// record is outside RAM or an angle is not strictly between 0 and 180.
float zoom_factor(uint8_t* rdram, int p) {
    const uint32_t view = game::read_u32(rdram, game_ram::viewports) + game_ram::viewport_record_size * p;
    if (!game::in_ram(view, game_ram::viewport_record_size)) return 1.0f;
    const float c = game::read_f32(rdram, view + 0x74), d = game::read_f32(rdram, view + 0x6C);
    // Written as a negated range test so that NaN is refused as well.
    if (!(c > 0.0f && c < 180.0f && d > 0.0f && d < 180.0f)) return 1.0f;
    constexpr float half_radians = 0.008726646f;
    return std::clamp(std::tan(c * half_radians) / std::tan(d * half_radians), 0.02f, 2.0f);
}

bool shot_animation(uint16_t a) { return a == 546 || a == 551 || a == 566 || a == 567; }
bool aiming_walk(uint16_t a) { return a == 547 || a == 548 || a == 795; }

} // namespace

// Holds for a short time after the last aim_mark, so aiming ends by itself once the camera hooks
// stop marking. A true answer also proves the player index is 0 to 3, which callers rely on to
// index players.
bool aim_sticks_swapped(int player) {
    if (!valid_player(player) || option(options::aim_swap_sticks) != 1 || !hostinput::is_single_player_mode()) {
        return false;
    }
    const int64_t age = now() - aim_time[player].load();
    // A negative age, from a stamp later than the clock, counts as not aiming.
    return age >= 0 && age <= aiming_for;
}

bool aim_shotgun_flag(int player) { return valid_player(player) && shotgun_held[player].load(); }

void aim_lock_on_gate(uint8_t*, recomp_context* ctx) {
    if (option(options::aim_lock_on) == 0) ctx->r9 = 0;
}

// The bits are the float 182.04445, and in the fast variant 520.127. Setting a rate also tells the
// next aim_look_update that the turning code ran; a rate of 0 there means the body is left alone.
void aim_turn_rate_normal(uint8_t*, recomp_context*) { frame.rate = std::bit_cast<float>(0x43360B61u); }
void aim_turn_rate_fast(uint8_t*, recomp_context*) { frame.rate = std::bit_cast<float>(0x44020821u); }

// This hook and the next two recompute a result register from its two operands when the option
// asks for the other sign; otherwise the game's own result stands.
void aim_look_y_hook(uint8_t*, recomp_context* ctx) {
    if (look_stick_x_inverted()) ctx->f6.fl = ctx->f18.fl + ctx->f8.fl;
}
void aim_look_z_hook(uint8_t*, recomp_context* ctx) {
    if (look_stick_x_inverted()) ctx->f18.fl = ctx->f10.fl + ctx->f4.fl;
}
void aim_look_x_hook(uint8_t*, recomp_context* ctx) {
    if (look_stick_y_not_inverted()) ctx->f10.fl = ctx->f6.fl - ctx->f8.fl;
}

// Runs before aim_camera_update and prepares frame for it. Every player's camera is marked as
// aiming and may walk with swapped sticks, but mouse, gyro and laser sight belong to player 0.
void aim_look_update(uint8_t* rdram, recomp_context* ctx) {
    uint32_t camera;
    if (!camera_in(ctx, camera)) return;
    const uint32_t view = u32(ctx->r8);
    free_camera_request_reset(rdram, camera);
    const float rate = frame.rate;
    // Taken and cleared at once, so a rate serves one update even when the function returns early
    // below.
    frame.rate = 0.0f;
    frame.look_moved = false;
    frame.pitch_target = 0.0f;
    frame.direct_yaw = frame.direct_pitch = 0.0f;

    const int p = player_of(rdram, camera);
    aim_mark(rdram, camera, p);
    if (p == 0 && laser_sight_wanted(rdram)) set_laser_sight(rdram, game::read_u32(rdram, camera + aim_camera::followed));
    // Comes before the mouse and gyro are added: it empties the pending turn, and this frame's
    // movement then starts a new one.
    if (rate != 0.0f && aim_sticks_swapped(p)) swapped_stick_walk(rdram, camera, rate);
    if (p != 0) return;
    aim_log_look_mode(game::read_u8(rdram, camera + aim_camera::look_kind));

    float mx, my, gx, gy;
    // The record is checked first, so the look delta is not taken when there is nowhere to put it.
    if (!game::in_ram(view, angles::shown_pitch + 4) || !aim_take_look_delta(&mx, &my, &gx, &gy)) return;
    const float yaw = mx + gx, pitch = my + gy;
    if (yaw == 0.0f && pitch == 0.0f) return;
    add_f32(rdram, view + angles::target_yaw, yaw);
    if (rate != 0.0f) add_pending_turn(rdram, camera, yaw, rate);
    add_f32(rdram, view + angles::target_pitch, pitch);
    // Remembered after the addition, so that aim_camera_update can tell whether the game has
    // changed the target since.
    frame.pitch_target = game::read_f32(rdram, view + angles::target_pitch);
    frame.look_moved = true;
    // Mouse and gyro each have their own response option. With value 1 their share also goes
    // straight to the shown angles; without it they move just the targets.
    if (option(options::look_mouse_response) == 1) {
        frame.direct_yaw += mx;
        frame.direct_pitch += my;
    }
    if (option(options::look_gyro_response) == 1) {
        frame.direct_yaw += gx;
        frame.direct_pitch += gy;
    }
}

void aim_camera_update(uint8_t* rdram, recomp_context* ctx) {
    uint32_t camera;
    const uint32_t view = u32(ctx->r8);
    if (!camera_in(ctx, camera) || !game::in_ram(view, angles::shown_pitch + 4)) return;
    free_camera_request_reset(rdram, camera);
    const int p = player_of(rdram, camera);
    const float target_yaw = game::read_f32(rdram, view + angles::target_yaw);
    // With swapped sticks the shown yaw jumps to its target and its velocity is cleared, so no
    // leftover smoothing moves it on. The yaw is also kept for aim_place_camera_behind.
    if (aim_sticks_swapped(p)) {
        game::write_f32(rdram, camera + aim_camera::yaw, target_yaw);
        game::write_f32(rdram, view + angles::yaw_velocity, 0.0f);
        players[p].remembered_yaw = target_yaw;
        players[p].yaw_pending = true;
    }
    // Shown angles equal their targets here, which already include mouse and gyro. Returning keeps
    // the direct shares from being added a second time.
    if (option(options::look_stick_response) == 1) {
        game::write_f32(rdram, camera + aim_camera::yaw, target_yaw);
        game::write_f32(rdram, view + angles::shown_pitch, game::read_f32(rdram, view + angles::target_pitch));
        game::write_f32(rdram, view + angles::yaw_velocity, 0.0f);
        game::write_f32(rdram, view + angles::pitch_velocity, 0.0f);
        return;
    }
    if (!frame.look_moved) return;
    add_f32(rdram, camera + aim_camera::yaw, frame.direct_yaw);
    float e = game::read_f32(rdram, view + angles::target_pitch);
    // How far the game moved the pitch target after the look was added. Say it was 95 and the game
    // clamped it to 90, so k is -5: a shown pitch of 88 plus a direct 7 would be 95, past the
    // target, and 90 is written instead.
    const float k = e - frame.pitch_target;
    const float g = game::read_f32(rdram, view + angles::shown_pitch) + frame.direct_pitch;
    // A Direct mouse or gyro moves the shown pitch at once, never past a
    // target the game clamped.
    if (!((k < 0.0f && e < g) || (k > 0.0f && e > g))) e = g;
    game::write_f32(rdram, view + angles::shown_pitch, e);
}

void aim_view_update(uint8_t* rdram, recomp_context* ctx) {
    // The stick's signs are settled before mouse and gyro are added below, so the stick options do
    // not flip those.
    if (look_stick_x_inverted()) ctx->f14.fl = -ctx->f14.fl;
    if (look_stick_y_not_inverted()) ctx->f12.fl = -ctx->f12.fl;
    uint32_t camera;
    if (!camera_in(ctx, camera)) return;
    const int p = player_of(rdram, camera);
    aim_mark(rdram, camera, p);
    if (p != 0) return;
    const float a = zoom_factor(rdram, p);
    aim_log_state(a < 0.9f);
    float mx, my, gx, gy;
    if (!aim_take_look_delta(&mx, &my, &gx, &gy)) return;
    // Scaled by the zoom ratio, so the same hand movement turns the view less when it is narrowed.
    ctx->f14.fl -= (mx + gx) * a;
    ctx->f12.fl += (my + gy) * a;
}

// While the sticks are swapped, swings the look point around the eye to match the yaw, keeping its
// horizontal distance and leaving its height alone.
void aim_place_camera_behind(uint8_t* rdram, recomp_context* ctx) {
    uint32_t camera;
    if (!camera_in(ctx, camera)) return;
    const int p = player_of(rdram, camera);
    if (!aim_sticks_swapped(p)) return;
    const float cx = game::read_f32(rdram, camera + aim_camera::eye_x), cz = game::read_f32(rdram, camera + aim_camera::eye_z);
    const float dx = game::read_f32(rdram, camera + aim_camera::look_x) - cx;
    const float dz = game::read_f32(rdram, camera + aim_camera::look_z) - cz;
    const float r = std::sqrt(dx * dx + dz * dz);
    // With the two points nearly on top of each other there is no usable distance to keep, so the
    // game's placement stands.
    if (r < 1.0f) return;
    const float yaw = players[p].yaw_pending ? players[p].remembered_yaw : game::read_f32(rdram, camera + aim_camera::yaw);
    players[p].yaw_pending = false;
    // Turns the game's yaw into an angle in the x-z plane, in radians. Yaw 0 becomes 270 degrees,
    // which puts the look point at cz - r; yaw 90 becomes 180 degrees, which puts it at cx - r.
    const float angle = (270.0f - yaw) * 0.017453292f;
    game::write_f32(rdram, camera + aim_camera::look_x, cx + r * std::cos(angle));
    game::write_f32(rdram, camera + aim_camera::look_z, cz + r * std::sin(angle));
}

void aim_invert_turning(uint8_t* rdram, recomp_context* ctx) {
    uint32_t camera;
    if (!camera_in(ctx, camera) || !camera_invert_x()) return;
    const int32_t direction = static_cast<int32_t>(game::read_u32(rdram, camera + aim_camera::turn_direction));
    game::write_u32(rdram, camera + aim_camera::turn_direction, static_cast<uint32_t>(-direction));
}

void aim_scale_turn_a(uint8_t*, recomp_context* ctx) { ctx->f18.fl *= camera_turn_speed(); }
void aim_scale_turn_b(uint8_t*, recomp_context* ctx) { ctx->f4.fl *= camera_turn_speed(); }

void aim_flag_hook(uint8_t* rdram, recomp_context* ctx) {
    // Here s0 holds the character, not the camera as in the camera hooks.
    if (laser_sight_wanted(rdram)) set_laser_sight(rdram, u32(ctx->r16));
}

void aim_anim_swap(uint8_t* rdram, recomp_context* ctx) {
    // Both numbers count as an aiming walk in aiming_walk, so the shotgun step treats the
    // replacement like the animation it replaces.
    if (u32(ctx->r3) == 548 && laser_sight_wanted(rdram)) ctx->r3 = 795;
}

// Lets the player keep walking through a shotgun shot and shortens its end. Outside a shot it
// records the current aiming walk; during one it writes that speed back and, once, changes the
// animation state. Losing the shotgun, the option or single-player mode forgets everything.
void aim_shotgun_step(uint8_t* rdram) {
    const uint32_t weapon = game::read_u32(rdram, aim_player_weapon);
    if (!aim_move_while_shooting_enabled() || !hostinput::is_single_player_mode() ||
        !kseg0_record(weapon, weapon_shot_wait + 2) || game::read_u8(rdram, weapon + aim_weapon_kind) != shotgun) {
        shot = {};
        return;
    }
    const uint16_t anim = game::read_u16(rdram, aim_player_anim);
    const float speed = game::read_f32(rdram, player_speed);
    const bool moving = game::read_f32(rdram, player_forward_speed) >= 5.0f;
    if (!shot_animation(anim)) {
        if (aiming_walk(anim) && speed > 0.0f && moving) {
            shot.walk_anim = anim;
            shot.walk_speed = speed;
        } else {
            // Standing still or doing something else before the shot means there is no walk to
            // carry on.
            shot.walk_anim = 0;
        }
        shot.keep_walking = shot.sped_up = false;
        return;
    }
    const int16_t wait = game::read_s16(rdram, weapon + weapon_shot_wait);
    // Decided while the wait is still 59 or more and the speed-up has not happened; below that the
    // earlier decision stays for the rest of the shot.
    if (wait >= 59 && !shot.sped_up) shot.keep_walking = shot.walk_anim != 0;
    if (!moving) return;
    // Stands before the return below, so the walking speed goes on being restored after the
    // speed-up. For example, a walk at speed 12 is written back as 12 at each step while the
    // player is moving forward.
    if (shot.keep_walking) game::write_f32(rdram, player_speed, shot.walk_speed);
    if (shot.sped_up || wait > 48) return;
    const uint32_t state = game::read_u32(rdram, player_anim_state);
    // The state must still name the animation being played; otherwise its field is left alone.
    if (kseg0_record(state, 0x14) && game::read_u16(rdram, state + 6) == anim) game::write_f32(rdram, state + 0x10, 6.0f);
    // Set whether or not the state matched, so the change is tried once per shot. The next step
    // outside a shot animation clears it.
    shot.sped_up = true;
    if (cam_trace.is_set()) std::printf("[shoot] the rest of the shot %X quicker (wait %d)\n", anim, wait);
}

void install_aim_hooks() {
    namespace hooks = game::hooks;
    // The slots are held by reference, so install acts on the game's own slots and not on copies.
    const struct {
        game::HostHook& slot;
        recomp_func_t* body;
    } bodies[] = {
        {hooks::aim_lock_on_gate, aim_lock_on_gate},
        {hooks::aim_turn_rate_normal, aim_turn_rate_normal},
        {hooks::aim_turn_rate_fast, aim_turn_rate_fast},
        {hooks::aim_look_y_hook, aim_look_y_hook},
        {hooks::aim_look_z_hook, aim_look_z_hook},
        {hooks::aim_look_x_hook, aim_look_x_hook},
        {hooks::aim_look_update, aim_look_update},
        {hooks::aim_camera_update, aim_camera_update},
        {hooks::aim_view_update, aim_view_update},
        {hooks::aim_place_camera_behind, aim_place_camera_behind},
        {hooks::aim_invert_turning, aim_invert_turning},
        {hooks::aim_scale_turn_a, aim_scale_turn_a},
        {hooks::aim_scale_turn_b, aim_scale_turn_b},
        {hooks::aim_flag_hook, aim_flag_hook},
        {hooks::aim_anim_swap, aim_anim_swap},
        {hooks::prompt_glyph_mark, prompt_glyph_mark},
        {hooks::view_fov_override, view_fov_override},
    };
    for (const auto& entry : bodies) entry.slot.install(entry.body);
}

void reset_aim_hooks() {
    // Back to never, not 0: a stamp of 0 would count as aiming while the clock is still within
    // aiming_for of its start.
    for (auto& t : aim_time) t = never;
    for (auto& s : shotgun_held) s = false;
    players = {};
    frame = {};
    shot = {};
    reset_look_samples();
}

} // namespace fennik

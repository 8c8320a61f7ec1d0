// A bot's aim and fire step: a smoothed aim point per slot follows the
// target (leading it for projectile weapons, shifted by the aim wobble),
// becomes a look yaw and pitch, and is applied the way the held weapon
// wants it: look angles set at once, or stick deflections (the controller
// pad's when a player views through the character). The fire button is
// pressed, held or released by weapon kind, the aim button held, and the
// steadiness eases towards a target that grows with the deflection.
#include "game/scripting/bot_board.h"

#include <cmath>

#include "game/gfx/viewports.h"
#include "game/scripting/script_timers.h"
#include "game/kit.h"
#include "game/behaviours/common/angles.h"
#include "game/characters/character_services.h"
#include "game/hud/angles.h"
#include "game/hud/trig.h"
#include "bot_kit.h"
#include "game/characters/turning.h"
#include "game/behaviours/block2/spray_stream.h"

namespace game {

using namespace bot_kit;

namespace {

constexpr vaddr tick_count = 0x800BE9AC;
constexpr vaddr hold_limits = 0x800872D8;  // s8 per bot level: kind 9 holds up to it
constexpr vaddr throw_phase = 0x8009DA7C, throw_wobble = 0x8009DA80, throw_scale = 0x8009DA84, throw_base = 0x8009DA88;

// Offsets in the character record. The head point is three signed halfwords, x, y and z, unlike
// the float position at 0x14.
constexpr uint32_t camera_pointer = 0x318, class_word = 0x00, facing = 0x40, yaw_a = 0x76, yaw_b = 0x7A, head_point = 0x1A4;
constexpr uint32_t last_x = 0x2C, last_z = 0x34;
constexpr uint32_t looks_from_above = 31;
namespace ps_field {
inline constexpr uint32_t kind = 0x78, stick_x = 0x85, stick_y = 0x86, held = 0x8A, pressed = 0x8C, hold_count = 0x8E,
                          press_count = 0x8F, steadiness = 0x90, eye_height = 0x140, yaw = 0x16C, pitch = 0x170,
                          yaw_copy = 0x174, pitch_copy = 0x178;
}
// Offsets from the camera pointer. The pad pointer at 0x36C is the furthest one read and sets the
// 0x370 bytes that aim_fire checks for.
constexpr uint32_t cam_pad = 0x36C, cam_steadiness = 0x1A4, cam_scaled_steadiness = 0x1A8;
constexpr uint16_t fire_button = 0x2000, aim_button = 0x0010;
constexpr int16_t countdown_script = 0xB9;

// How work_trigger turns the fire request into buttons. A charge weapon works the other way round
// from a press: the button is held while the request is false and let go when it turns true.
enum class Fire { press, hold, charge, throw_it, steady_hold };

struct Weapon {
    uint8_t kind;
    Fire fire;
    vaddr lead;  // game-data factor, 0 none
};
// Kinds not listed look with their angles, press to fire and do not lead.
constexpr Weapon weapons[] = {
    {3, Fire::throw_it, 0},  {9, Fire::hold, 0},         {20, Fire::press, 0x8009DA70}, {63, Fire::press, 0x8009DA70},
    {21, Fire::hold, 0},     {22, Fire::press, 0x8009DA78}, {24, Fire::charge, 0x8009DA6C}, {65, Fire::charge, 0x8009DA6C},
    {27, Fire::steady_hold, 0x8009DA74}, {35, Fire::charge, 0}, {36, Fire::charge, 0}, {56, Fire::hold, 0},
};

Weapon weapon_of(uint8_t kind) {
    for (const Weapon& w : weapons) {
        if (w.kind == kind) return w;
    }
    return {kind, Fire::press, 0};
}

// Converts a 16-bit angle, 65536 to the turn, into degrees from 0 up to but not including 360:
// 0x4000 gives 90.
float degrees_of(uint8_t* rdram, recomp_context* ctx, float a, float b) {
    const uint32_t yaw = fn::yaw16_from_delta(rdram, ctx, a, b) & 0xFFFF;
    return static_cast<float>(yaw) * 360.0f / 65536.0f;
}
float wrap(uint8_t* rdram, recomp_context* ctx, float degrees) {
    return fn::wrap_angle_360b(rdram, ctx, degrees);
}
// Maps 0..360 to the signed range, so 270 becomes -90. It only lowers: anything at or below 180
// passes unchanged.
float half_turn(float degrees) {
    while (degrees > 180.0f) degrees -= 360.0f;
    return degrees;
}

// What one call of aim_fire has looked up, shared with its helpers: b is the board, a the bot's
// character, ps its player state, and cam is 0 when the character has no camera.
struct Step {
    uint8_t* rdram;
    recomp_context* ctx;
    vaddr b, a, ps, cam, pad;  // pad 0 when the stick and buttons are virtual only
    uint32_t slot;
    Weapon weapon;
};

// Where the aim point heads for: the target's body or head, led by its
// last frame's movement for projectile weapons in the harder matches.
void follow_target(const Step& s, vaddr t, bool head, float rate) {
    uint8_t* rdram = s.rdram;
    float gx = read_f32(rdram, t + 0x14), gz = read_f32(rdram, t + 0x1C);
    if (head) {
        gx = static_cast<float>(read_s16(rdram, t + head_point));
        gz = static_cast<float>(read_s16(rdram, t + head_point + 4));
    }
    // Leading needs the countdown script or a bot level of at least 3, and also a weapon with a
    // factor.
    const bool leads = read_s16(rdram, s.b + board::script_id) == countdown_script || read_s8(rdram, bot_level) >= 3;
    if (leads && s.weapon.lead != 0) {
        const float dx = read_f32(rdram, t + 0x14) - read_f32(rdram, s.a + 0x14);
        const float dy = read_f32(rdram, t + 0x18) - read_f32(rdram, s.a + 0x18);
        const float dz = read_f32(rdram, t + 0x1C) - read_f32(rdram, s.a + 0x1C);
        // Flight time is distance times the weapon's factor over the tick scale. At distance 1000,
        // factor 0.01 and scale 1 it is 10, so a target that moved 3 units last frame is led by
        // 30. Only x and z are led, though the distance includes height.
        const float ticks = std::sqrt(dx * dx + dy * dy + dz * dz) * read_f32(rdram, s.weapon.lead) /
                            read_f32(rdram, s.b + board::tick_scale);
        gx += (read_f32(rdram, t + 0x14) - read_f32(rdram, t + last_x)) * ticks;
        gz += (read_f32(rdram, t + 0x1C) - read_f32(rdram, t + last_z)) * ticks;
    }
    // Moves x and z part of the way to the goal: at rate 0.25 a point at 100 with its goal at 200
    // goes to 125, and at rate 1 it lands on it. The height, 0x40 into the block, is eased by
    // aim_fire.
    for (const auto& [offset, goal] : {std::pair{0u, gx}, {0x80u, gz}}) {
        const vaddr p = slot_field(s.b, board::aim_point + offset, s.slot);
        write_f32(rdram, p, read_f32(rdram, p) + (goal - read_f32(rdram, p)) * rate);
    }
}

// Keeps the low byte of the truncated value. The stick values passed in stay within -90..90, so
// they fit a signed byte: -90 is stored as 0xA6.
void set_s8(uint8_t* rdram, vaddr at, float v) { write_u8(rdram, at, static_cast<uint8_t>(trunc_w_s(v))); }
void add_bits(uint8_t* rdram, vaddr at, uint16_t bits) { write_u16(rdram, at, read_u16(rdram, at) | bits); }

// Strength grows with horizontal distance: 0 up to 136, 0.5 at 468 and 1 at 800. The wobble is
// added before the cap at 1, so it cannot push a long throw past full strength.
void throw_now(const Step& s, float hd, float sx) {
    uint8_t* rdram = s.rdram;
    float strength = std::max((hd - 136.0f) / 664.0f, 0.0f);
    // The low six bits of the tick count make the wobble's phase repeat every 64 ticks.
    const float phase = static_cast<float>(read_u32(rdram, tick_count) & 63) * read_f32(rdram, throw_phase);
    strength += fn::sinf(rdram, s.ctx, phase) * read_f32(rdram, throw_wobble);
    strength = std::min(strength, 1.0f) * read_f32(rdram, throw_scale) + read_f32(rdram, throw_base);
    write_u8(rdram, s.ps + ps_field::stick_x, 0);
    write_u8(rdram, s.ps + ps_field::stick_y, 0);
    // Turns the body directly, since the sticks are zeroed: 16 angle units per stick unit, so the
    // largest sx of 90 turns it by 1440 units, about 7.9 degrees.
    const uint16_t yaw = static_cast<uint16_t>(read_u16(rdram, s.a + yaw_a) - trunc_w_s(16.0f * sx));
    write_u16(rdram, s.a + yaw_a, yaw);
    write_u16(rdram, s.a + yaw_b, yaw);
    // The facing is the yaw plus a quarter turn, in signed degrees: yaw 0 gives 90. aim_fire takes
    // the 90 off again when it reads the facing for a thrown weapon.
    write_f32(rdram, s.a + facing, static_cast<float>(static_cast<int16_t>(yaw + 0x4000)) * 360.0f / 65536.0f);
    fn::msg_send_type2_code68(rdram, s.ctx, ptr(s.a), strength);
}

void work_trigger(const Step& s, uint32_t target, bool fire, float steadiness_target) {
    uint8_t* rdram = s.rdram;
    const vaddr held = s.ps + ps_field::held;
    const int32_t fire_timer = slot_word(rdram, s.b, board::fire_timer, s.slot);
    switch (s.weapon.fire) {
    case Fire::throw_it:
        break;
    case Fire::steady_hold: {
        const uint32_t sight = U32(slot_word(rdram, s.b, board::sight_mask, s.slot));
        // Either of two bits counts, one at the target's number and one 16 above it. The range
        // test comes first because it bounds the shifts.
        const bool linked = target < slots && (sight & ((1u << target) | (1u << (target + 16)))) != 0;
        // The steadiness tested is this step's target, not the eased value. Below -50 means a
        // stick deflection under about 33, or roughly 4 degrees of yaw error when the pitch is
        // right.
        if (steadiness_target < -50.0f && linked) add_bits(rdram, held, fire_button);
        break;
    }
    case Fire::hold:
        // A negative timer leaves the held buttons as they were. Otherwise the whole halfword is
        // replaced, and then cleared for kind 9 past its level's limit or kind 56 without a fire
        // request. Kind 21 holds whatever the request says.
        if (fire_timer < 0) break;
        write_u16(rdram, held, fire_button);
        if ((s.weapon.kind == 9 && fire_timer > level_s8(rdram, hold_limits)) || (s.weapon.kind == 56 && !fire)) {
            write_u16(rdram, held, 0);
        }
        break;
    case Fire::charge:
        if (fire) {
            write_u16(rdram, s.ps + ps_field::pressed, 0);
            write_u16(rdram, held, 0);
        } else {
            if (s.cam != 0 && s.pad != 0) add_bits(rdram, s.pad, fire_button);
            write_u16(rdram, held, fire_button);
        }
        break;
    case Fire::press:
        // Without a request nothing is written, so an earlier press is not withdrawn here.
        if (fire) {
            write_u16(rdram, s.ps + ps_field::pressed, fire_button);
            write_u8(rdram, s.ps + ps_field::press_count, 1);
        }
        break;
    }
}

// Returns 1 when the aim was more than 45 degrees off in yaw or the step could not be carried out,
// and 0 when it was within that or there is no target.
int32_t aim_fire(uint8_t* rdram, recomp_context* ctx, uint32_t slot, uint32_t target, bool fire, bool head, int32_t side,
                 int32_t up) {
    const vaddr b = current_board(rdram);
    // Tested before the board and slot, so a target of -1 gives 0 even where the other checks
    // would give 1.
    if (S32(target) == -1) return 0;
    if (b == 0 || slot >= slots) return 1;
    Step s{rdram, ctx, b, character_of_slot(slot), 0, 0, 0, slot, {}};
    s.ps = player_state_of(rdram, s.a);
    if (s.ps == 0) return 1;
    const uint8_t kind = read_u8(rdram, s.ps + ps_field::kind);
    s.weapon = weapon_of(kind);
    s.cam = read_u32(rdram, s.a + camera_pointer);
    if (s.cam != 0 && !in_ram(s.cam, 0x370)) return 1;
    // Kinds 9, 21 and 56 keep to the player state even with a camera, for the sticks as well as
    // the steadiness. s.pad is still looked up for them, as the aim button goes there too.
    const bool pad = s.cam != 0 && kind != 9 && kind != 21 && kind != 56;
    if (s.cam != 0) {
        const vaddr p = read_u32(rdram, s.cam + cam_pad);
        s.pad = in_ram(p, 4) ? p : 0;
    }
    // Kinds 3, 21 and 27 steer by stick deflection; the others have their look angles written
    // outright.
    const bool direct = kind != 3 && kind != 21 && kind != 27;
    const vaddr t = U32(fn::char_by_placement_index(rdram, ctx, target & 0xFFFF0FFF));
    if (t == 0 || !in_ram(t, character_record::size)) return 1;

    float height = 40.0f;
    if (kind == 3) head = false;
    if (read_u32(rdram, t + class_word) == looks_from_above) {
        head = false;
        height = 80.0f;
    }
    // Capped at 1 so that a long frame lands on the goal instead of overshooting: 0.3 per tick
    // over 4 ticks would be 1.2.
    float rate = std::min(read_f32(rdram, slot_field(b, board::aim_rate, slot)) *
                              static_cast<float>(read_s32(rdram, script_timers::frame_ticks)),
                          1.0f);
    // A throw aims at the target's present place, without smoothing or the side and up shifts.
    if (kind == 3) {
        rate = 1.0f;
        side = up = 0;
    }
    follow_target(s, t, head, rate);

    const vaddr aim_x = slot_field(b, board::aim_point, slot), aim_y = aim_x + 0x40, aim_z = aim_x + 0x80;
    float dx = read_f32(rdram, aim_x) - read_f32(rdram, s.a + 0x14), dz = read_f32(rdram, aim_z) - read_f32(rdram, s.a + 0x1C);
    float hd = std::sqrt(dx * dx + dz * dz);
    // Keeps the divisions by the distance sound when the aim point is almost on the bot; the
    // sideways shift is skipped too.
    if (hd < 1.0f) {
        hd = 1.0f;
    } else {
        // Close up, a height shift would swing the pitch widely, so it is swapped for a sideways
        // one, 50 units if none was asked for.
        if (hd < 100.0f && up != 0) {
            up = 0;
            if (side == 0) side = 50;
        }
        // Adds a vector of length side at right angles to the line of aim: dx 0, dz 200 and side
        // 50 give q 0.25 and the point (-50, 200). The distance hd is not recomputed, so the pitch
        // below uses the unshifted one.
        const float q = static_cast<float>(side) * (kind == 9 ? 1.25f : 1.0f) / hd;
        const float sdx = dx - dz * q, sdz = dz + dx * q;
        dx = sdx;
        dz = sdz;
    }

    const float yaw = degrees_of(rdram, ctx, dx, -dz);
    const float cy = kind == 3 ? read_f32(rdram, s.a + facing) - 90.0f : read_f32(rdram, s.ps + ps_field::yaw);
    // Signed yaw error, current minus wanted, taken the short way round: 10 against 350 gives
    // -340, which wraps to 20.
    float e = wrap(rdram, ctx, wrap(rdram, ctx, cy) - wrap(rdram, ctx, yaw));
    if (e > 180.0f) e -= 360.0f;
    // Taken before any correction, so the result tells how far off the bot was on entry, even for
    // weapons whose yaw is set at once.
    const bool away = e > 45.0f || e < -45.0f;

    float gy = head ? static_cast<float>(read_s16(rdram, t + head_point + 2)) : read_f32(rdram, t + 0x18) + height;
    gy -= static_cast<float>(up);
    // Uses the same rate as follow_target used for x and z, so the three coordinates approach the
    // goal together.
    write_f32(rdram, aim_y, read_f32(rdram, aim_y) + (gy - read_f32(rdram, aim_y)) * rate);

    const float pitch = half_turn(degrees_of(rdram, ctx, hd, read_f32(rdram, s.ps + ps_field::eye_height) - read_f32(rdram, aim_y)));
    const float cp = half_turn(read_f32(rdram, s.ps + ps_field::pitch));
    const float f = half_turn(wrap(rdram, ctx, cp - pitch));

    // Eight stick units per degree of error, so yaw reaches its limit at 11.25 degrees and pitch
    // at 3.75.
    const float sx = std::clamp(8.0f * e, -90.0f, 90.0f);
    float sy = std::clamp(8.0f * f, -30.0f, 30.0f);
    // Deflections up to about 13 keep the target at -80. At sx 40 and sy 0 it is -80 + (60 - 20) =
    // -40, and with both sticks at their limits about 42.
    float target_steadiness = -80.0f + std::max(0.0f, 1.5f * std::sqrt(sx * sx + sy * sy) - 20.0f);
    if (kind == 3) {
        target_steadiness = 35.0f;
        sy = 0.0f;
    }

    vaddr steadiness = s.ps + ps_field::steadiness;
    if (direct) {
        // The current yaw less the error is the wanted yaw. It is wrapped in place before the
        // copies are made, so yaw and copy hold the same word. The sticks are zeroed so that no
        // deflection adds to the angles.
        write_f32(rdram, s.ps + ps_field::yaw, cy - e);
        fn::angle_wrap_360_ptr(rdram, ctx, into(s.ps + ps_field::yaw));
        write_f32(rdram, s.ps + ps_field::pitch, pitch);
        write_u32(rdram, s.ps + ps_field::yaw_copy, read_u32(rdram, s.ps + ps_field::yaw));
        write_u32(rdram, s.ps + ps_field::pitch_copy, read_u32(rdram, s.ps + ps_field::pitch));
        write_u8(rdram, s.ps + ps_field::stick_x, 0);
        write_u8(rdram, s.ps + ps_field::stick_y, 0);
    } else if (pad) {
        if (s.pad != 0) {
            set_s8(rdram, s.pad + 2, sx);
            set_s8(rdram, s.pad + 3, -sy);
        }
        // The camera's own steadiness is eased in this case, even when there is no pad to take the
        // sticks.
        steadiness = s.cam + cam_steadiness;
    } else {
        set_s8(rdram, s.ps + ps_field::stick_x, sx);
        set_s8(rdram, s.ps + ps_field::stick_y, -sy);
    }

    // Must follow the stick writes, because it zeroes the player state's sticks that the branch
    // above may have set.
    if (kind == 3) throw_now(s, hd, sx);
    // Must come before the aim button is added: hold and charge weapons overwrite the whole held
    // halfword and would drop it.
    work_trigger(s, target, fire, target_steadiness);

    add_bits(rdram, s.ps + ps_field::held, aim_button);
    write_u8(rdram, s.ps + ps_field::hold_count, 1);
    const float v = read_f32(rdram, steadiness);
    // Closes an eighth of the gap per call: from 0 towards -80 it goes to -10, then -18.75.
    write_f32(rdram, steadiness, v + (target_steadiness - v) * 0.125f);
    if (pad) {
        namespace vr = viewport_record;
        const vaddr view = read_u32(rdram, viewports);
        // Without a valid viewport record the ratio is 1 and the scaled steadiness equals the
        // plain one.
        const float ratio = in_ram(view, vr::size) ? read_f32(rdram, view + 0x70) / read_f32(rdram, view + 0x6C) : 1.0f;
        write_f32(rdram, s.cam + cam_scaled_steadiness, read_f32(rdram, s.cam + cam_steadiness) * ratio);
    }
    if (s.cam != 0 && s.pad != 0) add_bits(rdram, s.pad, aim_button);
    return away ? 1 : 0;
}

} // namespace

RECOMP_FUNC void bot_aim_fire(uint8_t* rdram, recomp_context* ctx) {
    // The first four arguments come in registers r4 to r7; side and up are the fifth and sixth,
    // fetched by index.
    const int32_t side = S32(arg_word(rdram, ctx, 4)), up = S32(arg_word(rdram, ctx, 5));
    ctx->r2 = aim_fire(rdram, ctx, U32(ctx->r4), U32(ctx->r5), ctx->r6 != 0, ctx->r7 != 0, side, up);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(bot_aim_fire, 0x1508CAD8, 0),
};
} // namespace

extern const FunctionTable bot_aim_functions = functions;

} // namespace game

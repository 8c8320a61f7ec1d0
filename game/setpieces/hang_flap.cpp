/*
 * Runs a hinged flap that a player can hang from and pull open. The room selects a handle point,
 * an open angle and a reach; each update finds a player at the handle, advances the flap's angle
 * and tells that player's state how to hold on and where. The handle's world position comes from a
 * routine that reads the angles stored in the object, so the angle must be written before the
 * point is asked for. In room 53 the handle belongs to a separate mount, which is first placed on
 * its carrier.
 */
#include "game/setpieces/hang_flap.h"

#include <algorithm>

#include "game/frame.h"
#include "game/setpieces/handler_fields.h"
#include "game/characters/character_sounds.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/matrix.h"
#include "game/hud/trig.h"

namespace game {

using setpieces::Object;
namespace hf = hang_flap_data;

namespace {

constexpr uint32_t creak_default = 1208;
constexpr int32_t catch_sound = 363, stop_sound = 20;
constexpr uint32_t player_state = 0x31C;

// A room's flap: hold point in the flap's frame (z from game data where
// given), open angle, catch reach, creak, and whether it stays open.
struct FlapRoom {
    // In the flap's own units before scaling; the caller multiplies each part by the object's
    // scale.
    float x, y, z;
    vaddr z_data;  // 0: z as given
    float open;
    // Address of a float that holds the square of the distance, not the distance itself.
    vaddr reach;
    uint32_t creak;
    bool always_open;
    bool fixed_catches_none = false;  // a fixed handle is caught by nobody's reach
};

// Fills r and returns true for a room with a flap; for other rooms r is left alone and the caller
// does nothing.
bool flap_room(int32_t room, FlapRoom& r) {
    switch (room) {
    case 1:
    case 41: r = {-13.0f, 76.0f, 354.0f, 0, 40.0f, 0x800A3108, creak_default, false}; return true;
    case 11: r = {70.0f, 120.0f, 0.0f, 0x800A310C, 40.0f, hf::default_reach, 1210, true}; return true;
    case 23: r = {0.0f, 125.0f, 322.0f, 0, 40.0f, hf::default_reach, creak_default, false}; return true;
    case 40: r = {0.0f, 99.0f, 168.0f, 0, 55.0f, hf::default_reach, creak_default, true}; return true;
    case 47: r = {0.0f, 61.0f, 104.0f, 0, 90.0f, 0x800A3114, creak_default, true}; return true;
    case 53: r = {0.0f, -328.0f, 0.0f, 0x800A3110, 20.0f, hf::default_reach, creak_default, false}; return true;
    case 60: r = {22.0f, 13.0f, 0.0f, 0x800A311C, 30.0f, 0x800A3118, creak_default, true}; return true;
    case 64: r = {0.0f, 47.0f, 72.0f, 0, 45.0f, 0x800A3120, creak_default, true}; return true;
    case 65: r = {0.0f, 25.0f, 336.0f, 0, 45.0f, hf::default_reach, creak_default, true, true}; return true;
    default: return false;
    }
}

struct Point {
    float x, y, z;
};

// The world position of a point of the flap, through the routine others call.
Point hold_point(uint8_t* rdram, recomp_context* ctx, const Object& o, const Point& p) {
    // The three results lie in emulated stack memory, so they are read out before the frame object
    // is destroyed.
    StackFrame frame(rdram, ctx, 0x30);
    const vaddr out = frame.at(0x20);
    fn::hold_point_world(rdram, ctx, ptr(o.at), p.x, p.y, p.z, into(out));
    return {read_f32(rdram, out), read_f32(rdram, out + 4), read_f32(rdram, out + 8)};
}

vaddr character(uint32_t i) { return setpiece_at::character_records + character_record::size * i; }

// The PlayerState of a character, 0 when it has none in console memory.
vaddr state_of(uint8_t* rdram, vaddr c) {
    // A null or out-of-range pointer becomes 0, so callers need only one test.
    const vaddr s = read_u32(rdram, c + player_state);
    return in_ram(s, 0x100) ? s : 0;
}

// The first player who reaches up to the handle at P, or 0.
vaddr catching_player(uint8_t* rdram, const Point& p, float reach) {
    const int32_t players = read_s8(rdram, setpiece_at::player_count);
    for (int32_t i = 0; i < players; i++) {
        const vaddr c = character(U32(i));
        const vaddr s = state_of(rdram, c);
        if (s == 0 || read_u8(rdram, c + 0x65) != 0 || read_u8(rdram, c + 0x104) != 0) continue;
        // A hold state of 4 means the player is finished with a fixed handle and is not caught
        // again while it lasts.
        if (read_u8(rdram, s + 0x17) != 0 || read_u8(rdram, s + 0x27) != 0 || read_u8(rdram, s + hf::hold_state) >= 4) continue;
        const float cx = read_f32(rdram, c + 0x14), cy = read_f32(rdram, c + 0x18), cz = read_f32(rdram, c + 0x1C);
        // The handle must be more than 40 above the player's y, so nobody catches it from level
        // with it or from above.
        if (!(cy + 40.0f < p.y)) continue;
        const float dx = p.x - cx, dy = p.y - (cy + static_cast<float>(read_s16(rdram, c + 0xE6))), dz = p.z - cz;
        // Squared distance against a squared reach, which saves a square root. A reach of -1 can
        // never pass.
        if (dx * dx + dy * dy + dz * dz < reach) return c;
    }
    return 0;
}

// The first player already holding on, or 0.
vaddr holding_player(uint8_t* rdram) {
    // Covers a player who has drifted out of reach while the flap is opening; distance is not
    // checked here.
    const int32_t players = read_s8(rdram, setpiece_at::player_count);
    for (int32_t i = 0; i < players; i++) {
        const vaddr s = state_of(rdram, character(U32(i)));
        if (s != 0 && read_u8(rdram, s + hf::hold_state) != 0) return character(U32(i));
    }
    return 0;
}

void set_hold(uint8_t* rdram, vaddr holder, uint32_t hold) {
    const vaddr s = state_of(rdram, holder);
    if (s != 0) write_u8(rdram, s + hf::hold_state, static_cast<uint8_t>(hold));
}

void flap_sound(uint8_t* rdram, recomp_context* ctx, const Object& o, uint32_t id, uint32_t flags) {
    fn::object_sound_update(rdram, ctx, into(o.at), id, 32000u, 1500u, 3500u, flags);
}

} // namespace

// Acts only on model 0x8005 in room 53. It takes a fixed point in the carrier's frame through the
// carrier's matrix and makes the result this object's position, truncated to whole units.
RECOMP_FUNC void dbobj_mount_point_place(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    if (read_u16(rdram, o.at + dbobj::model_id) != 0x8005 || read_s32(rdram, setpiece_at::current_room) != 53) return;
    const vaddr carrier = U32(fn::dbobj_find(rdram, ctx, o.params() & 0xFF));
    if (carrier == 0) return;
    StackFrame frame(rdram, ctx, 0x70);
    // The matrix fills 64 bytes from 0x20, and the point follows at 0x60.
    const vaddr m = frame.at(0x20), out = frame.at(0x60);
    fn::dbobj_build_matrix(rdram, ctx, into(m), ptr(carrier));
    fn::mtx_xform_point(rdram, ctx, ptr(m), -3.0f, 223.0f, 549.0f, into(out), into(out + 4), into(out + 8));
    for (uint32_t k = 0; k < 3; k++) o.s16(dbobj::pos + 2 * k, setpieces::trunc(read_f32(rdram, out + 4 * k)));
}

// Turns a point about the object's x axis, then its y axis, and adds the object's position. Scale
// is not applied, so a caller passes a point that is already scaled.
RECOMP_FUNC void hold_point_world(uint8_t* rdram, recomp_context* ctx) {
    vaddr object = U32(ctx->r4);
    float x = arg_float(rdram, ctx, 1), y = arg_float(rdram, ctx, 2), z = arg_float(rdram, ctx, 3);
    const vaddr out = arg_word(rdram, ctx, 4);
    if (read_u16(rdram, object + dbobj::model_id) == 0x8006 && read_s32(rdram, setpiece_at::current_room) == 53) {
        // The flap hangs from object 253; without it the flap keeps its own point.
        const vaddr mount = U32(fn::dbobj_find(rdram, ctx, uint32_t{hf::mount_id}));
        if (mount != 0) {
            // The mount is placed first, because its position is read below and depends on where
            // the carrier is now.
            fn::dbobj_mount_point_place(rdram, ctx, into(mount));
            object = mount;
            // The caller's point is replaced by one straight up the mount's own y axis.
            x = 0.0f;
            y = read_f32(rdram, hf::mount_height);
            z = 0.0f;
        }
    }
    const Object o{rdram, object};
    const float a = o.f32(dbobj::angles) * read_f32(rdram, hf::x_angle_to_radians);
    const float b = o.f32(dbobj::angles + 4) * read_f32(rdram, hf::y_angle_to_radians);
    const float ca = fn::cosf(rdram, ctx, a), sa = fn::sinf(rdram, ctx, a);
    // With a at a quarter turn, the point 0, 0, 10 goes to y -10 and z 0, so a positive angle
    // lowers a handle that lies along +z.
    const float y1 = y * ca - z * sa, z1 = y * sa + z * ca;
    const float cb = fn::cosf(rdram, ctx, b), sb = fn::sinf(rdram, ctx, b);
    const float x2 = z1 * sb + x * cb, z2 = z1 * cb - x * sb;
    write_f32(rdram, out, x2 + static_cast<float>(o.s16(dbobj::pos)));
    write_f32(rdram, out + 4, y1 + static_cast<float>(o.s16(dbobj::pos + 2)));
    write_f32(rdram, out + 8, z2 + static_cast<float>(o.s16(dbobj::pos + 4)));
}

// State 0 is shut, 1 falling shut, 2 being pulled open and 3 open. Bits 0 and 1 of set_up_byte
// hold the state, bit 2 marks a fixed handle that does not open the flap, and bit 3 a flap that
// stays open. update_state_a packs the engaged flag in bit 0 and the timer in bits 8 to 15.
RECOMP_FUNC void func_15117F3C(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    FlapRoom r{};
    if (!flap_room(read_s32(rdram, setpiece_at::current_room), r)) return;
    const float sx = o.f32(dbobj::scale), sy = o.f32(dbobj::scale + 4), sz = o.f32(dbobj::scale + 8);
    const Point point{r.x * sx, r.y * sy, (r.z_data != 0 ? read_f32(rdram, r.z_data) : r.z) * sz};
    const uint8_t bits = o.u8(dbobj::set_up_byte);
    uint32_t s = bits & 3;
    const bool fixed = (bits & 4) != 0, stay_open = r.always_open || (bits & 8) != 0;
    // The reach is a squared distance, so it grows with the square of the scale.
    const float reach = r.fixed_catches_none && fixed ? -1.0f : read_f32(rdram, r.reach) * (sz * sz);
    if (o.u32(dbobj::update_state_a) == 0) {
        // Bit 1 marks the object as set up; the final store keeps it, so this block runs once.
        o.u32(dbobj::update_state_a, 2);
        if (s == 3) o.f32(dbobj::angles, r.open);
    }
    const uint32_t word = o.u32(dbobj::update_state_a);
    bool engaged = (word & 1) != 0;
    int32_t timer = (word >> 8) & 0xFF;
    float acc = o.f32(dbobj::update_state), speed = o.f32(dbobj::update_state_b), angle = o.f32(dbobj::angles);
    Point p = hold_point(rdram, ctx, o, point);
    vaddr holder = 0;
    // A flap that is open or falling cannot be caught; it has to be shut first.
    if (s == 0 || s == 2) holder = catching_player(rdram, p, reach);
    if (holder == 0 && s == 2) holder = holding_player(rdram);
    const int32_t ticks = setpieces::frame_ticks(rdram);
    if (holder == 0 && s != 2) {
        // A flap that stays open is left alone here, but one already in state 1 finishes its fall.
        if (!(stay_open && s != 1) && angle > 0.0f) {
            if (!engaged) {
                acc = read_f32(rdram, hf::return_acceleration);
                engaged = true;
            }
            s = 1;
            // The fall gains speed on each call up to 30 per call.
            speed = std::min(speed + read_f32(rdram, hf::return_speed_step), 30.0f);
            acc += read_f32(rdram, hf::return_acceleration_step);
            angle -= speed;
            if (angle <= 0.0f) {
                angle = 0.0f;
                s = 0;
                engaged = false;
                acc = speed = 0.0f;
            }
        }
    } else {
        // Plays once per catch, as engaged is set further down.
        if (holder != 0 && !engaged) fn::char_effect_sound(rdram, ctx, U32(catch_sound), into(holder));
        // Stops at 0 rather than going negative, since the timer is stored as a byte.
        const auto count_down = [&] { timer = ticks >= timer ? 0 : timer - ticks; };
        if (!fixed) {
            s = 2;
            if (!engaged) {
                // The player hangs for 50 ticks before the flap gives way. At 2 ticks per call,
                // hold state 1 lasts 25 calls and becomes 2 on the 26th.
                timer = 50;
                engaged = true;
                acc = 0.0f;
            }
            if (holder != 0) set_hold(rdram, holder, timer != 0 ? 1 : 2);
            if (timer != 0) {
                count_down();
            } else {
                speed = std::min(speed + acc, 30.0f);
                acc += read_f32(rdram, hf::open_acceleration);
                // The creak waits for the flap to pick up pace, and a sound handle already in the
                // object keeps it from being started again.
                if (acc > read_f32(rdram, hf::creak_acceleration) && read_u16(rdram, o.at + dbobj::sound) == 0) {
                    flap_sound(rdram, ctx, o, r.creak, 0);
                }
                angle += speed;
                if (angle >= r.open) {
                    angle = r.open;
                    speed = acc = 0.0f;
                    s = 3;
                    engaged = false;
                    flap_sound(rdram, ctx, o, U32(stop_sound), 4);
                    // Lets the player go as the flap reaches its open angle.
                    if (holder != 0) set_hold(rdram, holder, 0);
                }
            }
        } else if (holder != 0 && state_of(rdram, holder) != 0) {
            const vaddr hs = state_of(rdram, holder);
            // On a fixed handle the player hangs with hold state 3 for the same 50 ticks, then
            // gets 4, and the flap's angle does not change.
            if (!engaged && read_u8(rdram, hs + hf::hold_state) == 0) {
                timer = 50;
                engaged = true;
            }
            if (timer != 0) {
                write_u8(rdram, hs + hf::hold_state, 3);
                count_down();
            } else if (read_u8(rdram, hs + hf::hold_state) == 3) {
                write_u8(rdram, hs + hf::hold_state, 4);
                engaged = false;
            }
        }
        if (holder != 0) {
            // Written early, because hold_point_world reads the angle from the object; otherwise
            // the player's hold point would trail the flap by one update.
            o.f32(dbobj::angles, angle);
            p = hold_point(rdram, ctx, o, point);
            const vaddr hs = state_of(rdram, holder);
            if (hs != 0) {
                write_u16(rdram, hs + hf::hold_point, static_cast<uint16_t>(setpieces::trunc(p.x)));
                write_u16(rdram, hs + hf::hold_point + 2, static_cast<uint16_t>(setpieces::trunc(p.y)));
                write_u16(rdram, hs + hf::hold_point + 4, static_cast<uint16_t>(setpieces::trunc(p.z)));
            }
        }
    }
    o.f32(dbobj::angles, angle);
    // Only the two state bits change; the fixed and stay-open bits are kept.
    o.u8(dbobj::set_up_byte, (o.u8(dbobj::set_up_byte) & ~3u) | s);
    // The mask keeps bits 1 to 7 of the old word, among them the set-up mark.
    o.u32(dbobj::update_state_a, (word & 0xFE) | (U32(timer) << 8) | (engaged ? 1 : 0));
    o.f32(dbobj::update_state, acc);
    o.f32(dbobj::update_state_b, speed);
    // Both bits are cleared first, then 0x20 is set while the flap is being pulled or a player's
    // wait on a shut flap is still running.
    uint8_t flags = o.u8(dbobj::collision_flags) & ~0x60u;
    if (s == 2 || (s == 0 && timer != 0)) flags |= 0x20;
    o.u8(dbobj::collision_flags, flags);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(hold_point_world, 0x15117DA4, 408),
    GAME_FUNC(func_15117F3C, 0x15117F3C, 2608),
    GAME_FUNC(dbobj_mount_point_place, 0x1511F31C, 204),
};
} // namespace

extern const FunctionTable hang_flap_functions = functions;

} // namespace game

/*
 * Moves three kinds of setpiece, one step per call: doors that swing on a yaw angle, doors that
 * slide along x and z, and a lift that rides on y. Each routine picks a target from the object's
 * state and parameters, steps toward it and writes the result back, so nothing carries over
 * between calls except the object's own fields. Both kinds of door use the states 0 shut, 1
 * closing, 2 opening and 3 open. The three update_state fields hold different things in each
 * routine, so their contents make sense only to the routine that wrote them.
 */
#include "game/setpieces/doors.h"

#include <algorithm>
#include <cmath>

#include "game/frame.h"
#include "game/setpieces/handler_fields.h"
#include "game/audio/music_handlers.h"
#include "game/audio/sound_channels.h"
#include "game/framework/colour_blends.h"
#include "game/gfx/dbobj.h"
#include "game/hud/angles.h"
#include "game/emitters/effect_table.h"
#include "game/gfx/setpiece_links.h"
#include "game/modes/scene_player.h"

namespace game {

using setpieces::Object;

namespace {

constexpr uint32_t yaw = dbobj::angles + 4;

// A row is 12 bytes of 16-bit ids. The swing door uses entry 0 for starting to open, 1 for
// starting to close, 2 for landing open and 3 for landing shut, so row 2, entry 3 is at byte 30.
int16_t door_sound(uint8_t* rdram, uint32_t row, uint32_t entry) {
    return read_s16(rdram, setpiece_at::door_sound_table + 12 * row + 2 * entry);
}

// Whether a running scene lists the object, which then stays as it is.
bool held_by_scene(uint8_t* rdram, recomp_context* ctx, const Object& o) {
    return read_u8(rdram, setpiece_at::cutscene_flag) == 1 &&
           fn::scene_holds_scenery(rdram, ctx, o.index(), 0u) != 0;
}

// Reports the door's openness: the music level in room 2, else an
// effect-table level and a colour blend of the output entry.
void report_openness(uint8_t* rdram, recomp_context* ctx, const Object& o, float a, float open) {
    // A door with no swing would divide by zero below.
    if (open == 0.0f) return;
    const int32_t room = read_s32(rdram, setpiece_at::current_room);
    if (room == 2) {
        // With open at 90 and a at 45 this is 255 - 127.5, truncated to 127; fully open gives 255
        // and shut gives 0.
        const int32_t level = setpieces::trunc(255.0f - std::fabs((a - open) * 255.0f / open));
        fn::music_set_handler_param(rdram, ctx, U32(level));
        return;
    }
    // Outputs are numbered from 1 here, so that 0 can mean none; the calls below take the number
    // less one.
    const uint32_t output = o.params() >> 24;
    if (output == 0) return;
    const float p = 1.0f - std::fabs((std::fabs(a) - std::fabs(open)) / open);
    fn::effect_table_float_set(rdram, ctx, output - 1, p);
    const int32_t level = setpieces::trunc(p * 255.0f);
    fn::level_group_draw(rdram, ctx, U32(level), output - 1);
    if (room == 1 && output == 1) fn::dbobj_draw_group(rdram, ctx, U32(level), 0u, 0xF8u);
}

} // namespace

// Accelerates the yaw toward 0 in states 0 and 1, or toward the open angle in states 2 and 3, and
// bounces off the target until the rebound is too slow to matter. update_state is the
// acceleration, update_state_a the share of speed a bounce keeps, and update_state_b the velocity
// in degrees per call.
RECOMP_FUNC void swing_door_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    fn::setpiece_link_update(rdram, ctx, into(o.at), U32(ctx->r5));
    const float open = static_cast<float>(setpieces::signed10(o.params()));
    const uint32_t row = (o.params() >> 10) & 0x3F;
    uint32_t s = o.state();
    float a = o.f32(yaw), v = o.f32(dbobj::update_state_b);
    const float target = s < 2 ? 0.0f : open;
    // A resting door is snapped to its target, which makes the motion block below a no-op.
    if (s == 0 || s == 3) {
        v = 0.0f;
        a = target;
    }
    if (a != target || v != 0.0f) {
        const bool locked_closing = s == 1 && o.locked();
        // Zero means not set yet, so a value already in the object wins. Nothing here zeroes the
        // field again, so the default picked on the first move stays with the door.
        if (o.f32(dbobj::update_state_a) == 0.0f) {
            o.f32(dbobj::update_state_a, read_f32(rdram, locked_closing ? door_data::restitution_locked_closing
                                                                         : door_data::restitution));
        }
        if (o.f32(dbobj::update_state) == 0.0f) {
            o.f32(dbobj::update_state, read_f32(rdram, locked_closing ? door_data::acceleration_locked_closing
                                                                       : door_data::acceleration));
        }
        const float k = o.f32(dbobj::update_state_a), g = o.f32(dbobj::update_state);
        int16_t sound = 0;
        // No velocity while a move is due means the door is just setting off.
        if (v == 0.0f) sound = door_sound(rdram, row, target == 0.0f ? 1 : 0);
        a = a + v;
        const float d = fn::angle_delta_deg(rdram, ctx, a, target);
        // The target is within one step, so the door hits it. With k at 0.5, a velocity of 4
        // rebounds at -2 and the bouncing goes on, while 1.5 gives -0.75, under 1, and the door
        // settles exactly on the target.
        if (std::fabs(d) < std::fabs(v)) {
            v = -v * k;
            if (std::fabs(v) < 1.0f) {
                v = 0.0f;
                a = target;
                s = target == 0.0f ? 0 : 3;
                sound = door_sound(rdram, row, target == 0.0f ? 3 : 2);
            } else {
                // Each continued bounce halves the acceleration for good.
                o.f32(dbobj::update_state, g * 0.5f);
            }
        } else {
            v = d > 0.0f ? std::min(v + g, 5.0f) : std::max(v - g, -5.0f);
        }
        // A door turned round in mid-swing drops its old velocity at once. Within 30 degrees of
        // the target it may move away, since that is how a bounce looks.
        if (std::fabs(d) > 30.0f && d * v < 0.0f) v = 0.0f;
        // Keeps the yaw from -180 up to but not including 180, so 183 becomes -177.
        if (a < -180.0f) {
            a += 360.0f;
        } else if (a >= 180.0f) {
            a -= 360.0f;
        }
        o.state(s);
        if (sound != 0) {
            fn::object_sound_update(rdram, ctx, into(o.at), U32(int32_t{sound}), 24000u, 2500u, 4500u, 0u);
        }
    }
    // Stored ahead of the early return, so the velocity is kept even when the yaw did not change.
    o.f32(dbobj::update_state_b, v);
    // On the room entry frame the report goes out even for a still door.
    if (read_u8(rdram, setpiece_at::room_entry_frame) == 0 && a == o.f32(yaw)) return;
    if (held_by_scene(rdram, ctx, o)) {
        // The report must match the yaw that stays in the object, not the one just worked out.
        // State and velocity have already advanced.
        a = o.f32(yaw);
    } else {
        o.f32(yaw, a);
    }
    report_openness(rdram, ctx, o, a, open);
}

RECOMP_FUNC void swing_door_update_shut(uint8_t* rdram, recomp_context* ctx) {
    fn::swing_door_update(rdram, ctx, into(U32(ctx->r4)), 0u);
}

RECOMP_FUNC void swing_door_update_open(uint8_t* rdram, recomp_context* ctx) {
    fn::swing_door_update(rdram, ctx, into(U32(ctx->r4)), 3u);
}

RECOMP_FUNC void swing_door_contact_open(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    const vaddr character = U32(ctx->r5);
    if (!in_ram(character, character_record::size)) return;
    // Only a fully shut, unlocked door reacts, so contact with a moving door does not restart it.
    if (read_u32(rdram, character) == 1 && read_u8(rdram, character + 0x65) == 0 && o.state() == 0 && !o.locked()) {
        o.state(2);
    }
}

namespace {

struct SlideTarget {
    int32_t x, z;  // a coordinate of keep_home stays at home
    float top_speed;
    bool x_first;
    int32_t sound;  // 0 none
};

// Positions are 16-bit, so this cannot clash with a real coordinate; 0 could, as variant 3 opens
// to x 0.
constexpr int32_t keep_home = INT32_MIN;

// Where each variant opens to, how fast, in which order, with which sound
// while it opens.
constexpr SlideTarget slide_open[8] = {
    {-69, -120, 7.0f, true, 78},        {-69, 120, 7.0f, true, 0},        {100, keep_home, 7.0f, false, 78},
    {0, keep_home, 7.0f, false, 0},     {270, -1878, 15.0f, false, 78},   {keep_home, 140, 7.0f, false, 1217},
    {keep_home, -140, 7.0f, false, 0},  {-4100, 422, 15.0f, true, 78},
};

// States 0 and 1 lead home and the others to the table's place. A variant of 8 or more gets home
// as its target in either case and so stays put.
SlideTarget slide_target(uint32_t variant, uint32_t state, int32_t home_x, int32_t home_z) {
    SlideTarget t{home_x, home_z, 7.0f, false, 0};
    if (state >= 2) {
        if (variant < 8) {
            t = slide_open[variant];
            if (t.x == keep_home) t.x = home_x;
            if (t.z == keep_home) t.z = home_z;
            // The sound runs while the door opens; once open it is quiet,
            // and the arrival's stop sound plays out.
            if (state == 3) t.sound = 0;
        }
    } else if (variant == 4 || variant == 7) {
        t.top_speed = 15.0f;
        // Closing retraces the opening path: variant 4 opens z first and shuts x first, and
        // variant 7 does the reverse.
        t.x_first = variant == 4;
        if (state == 1) t.sound = 78;
    }
    return t;
}

void slide_sound(uint8_t* rdram, recomp_context* ctx, const Object& o, int32_t sound) {
    fn::object_sound_update(rdram, ctx, into(o.at), U32(sound), 32000u, 100u, 2500u, 1u);
}

} // namespace

// Slides one axis at a time toward the target from slide_target, and changes state only in a call
// where neither axis has any distance left. update_state_a and update_state keep the home x and z,
// and update_state_b the speed.
RECOMP_FUNC void func_1511B07C(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    if (held_by_scene(rdram, ctx, o)) return;
    if (o.u32(dbobj::update_state_a) == 0) {
        // Bit 31 marks home as recorded, so a home x of 0 still reads as non-zero. The low 16 bits
        // give x back with its sign.
        o.u32(dbobj::update_state_a, U32(int32_t{o.s16(dbobj::pos)}) | 0x80000000u);
        o.u32(dbobj::update_state, U32(int32_t{o.s16(dbobj::pos + 4)}));
    }
    const uint32_t variant = o.params() & 0x3FF;
    if (variant >= 4 && variant <= 6) fn::setpiece_link_update(rdram, ctx, into(o.at), 1u);
    uint32_t s = o.state();
    const SlideTarget t = slide_target(variant, s, static_cast<int16_t>(o.u32(dbobj::update_state_a)),
                                       o.s32(dbobj::update_state));
    if (t.sound != 0) slide_sound(rdram, ctx, o, t.sound);
    float v = o.f32(dbobj::update_state_b);
    if (s == 0 || s == 3) {
        v = 0.0f;
        o.s16(dbobj::pos, t.x);
        o.s16(dbobj::pos + 4, t.z);
    }
    // Closes a fixed share of the gap to top speed on each call, so the door starts softly.
    if (v < t.top_speed) v = v + (t.top_speed - v) * read_f32(rdram, door_data::slide_easing);
    const int32_t x = o.s16(dbobj::pos), z = o.s16(dbobj::pos + 4);
    // The second axis waits until the first is exactly on target.
    const bool move_x = t.x_first ? x != t.x : z == t.z && x != t.x;
    const bool move_z = !move_x && z != t.z;
    if (move_x || move_z) {
        const int32_t from = move_x ? x : z, to = move_x ? t.x : t.z;
        const float diff = static_cast<float>(to - from);
        // The last step is cut to land on the target: with v at 3.6, a gap of 20 moves 3 and a gap
        // of 2 moves 2. A v below 1 truncates to no movement, but it is still stored and grows.
        const int32_t next = diff < -v ? from + setpieces::trunc(-v) : diff > v ? from + setpieces::trunc(v) : to;
        o.s16(move_x ? dbobj::pos : dbobj::pos + 4, next);
        if (move_x && next == t.x) {
            v = 0.0f;  // the next axis starts from rest
            if (variant == 0) slide_sound(rdram, ctx, o, 78);
        }
        o.f32(dbobj::update_state_b, v);
        return;
    }
    const uint32_t arrived = s == 2 ? 3 : s == 1 ? 0 : s;
    if (arrived != s) {
        o.state(arrived);
        const uint32_t handle = read_u16(rdram, o.at + dbobj::sound);
        // The stop sound replaces a running sound; a door with no sound handle arrives silently.
        if (handle != 0) {
            fn::sound_stop(rdram, ctx, handle);
            write_u16(rdram, o.at + dbobj::sound, 0);
            slide_sound(rdram, ctx, o, door_data::slide_stop_sound);
        }
    }
    o.f32(dbobj::update_state_b, v);
}

// Moves y toward a height given as a fraction of the travel above home. The state is 0 on the way
// and 3 on arrival, and a speed of 0 leaves the lift and its state alone.
RECOMP_FUNC void lift_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    if (o.u32(dbobj::update_state_b) == 0) {
        // Recorded even while the lift is idle, before anything here moves it; bit 31 keeps a home
        // of 0 distinct from unset.
        o.u32(dbobj::update_state_b, U32(int32_t{o.s16(dbobj::pos + 2)}) | 0x80000000u);
    }
    const int32_t speed = o.s32(dbobj::update_state_a);
    if (speed == 0) return;
    o.state(0);
    const int32_t travel = o.params() >> 16, fraction = o.s32(dbobj::update_state);
    const int32_t home = static_cast<int16_t>(o.u32(dbobj::update_state_b));
    // The fraction counts in 256ths: a travel of 400 with 128 gives 200 above home.
    const int32_t target = low32(int64_t{travel} * fraction) / 256 + home;
    const int32_t y = o.s16(dbobj::pos + 2);
    if (y == target) {
        o.state(3);
        return;
    }
    const int64_t left = int64_t{target} - y;
    // Only the size of the speed counts; the direction comes from the distance left, and the last
    // step is shortened to that distance.
    const int64_t step = std::llabs(left) < std::llabs(int64_t{speed}) ? left : left > 0 ? std::llabs(int64_t{speed})
                                                                                         : -std::llabs(int64_t{speed});
    o.s16(dbobj::pos + 2, low32(y + step));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(swing_door_update_shut, 0x1511896C, 32),
    GAME_FUNC(swing_door_update_open, 0x1511898C, 32),
    GAME_FUNC(swing_door_update, 0x151189AC, 1400),
    GAME_FUNC(swing_door_contact_open, 0x151193AC, 72),
    GAME_FUNC(lift_update, 0x151193F4, 224),
    GAME_FUNC(func_1511B07C, 0x1511B07C, 1184),
};
} // namespace

// A const object has internal linkage by default, so extern is what lets other source files refer
// to the table.
extern const FunctionTable door_functions = functions;

} // namespace game

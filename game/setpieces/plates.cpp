/*
 * Moves plates that sink under a character, objects that slide out along their own facing, and
 * objects that travel to a target point. The contact routines only turn state 0 into 2; the plate
 * and slide updates then carry it through 2 (going out), 3 (at the end), 1 (returning) and 0
 * (home). Those two store the home position in the update_state words on their first call. The
 * target movers read their goal from the same words and take speed and sounds from the parameters.
 */
#include "game/setpieces/plates.h"

#include <algorithm>
#include <cstdlib>

#include "game/frame.h"
#include "game/setpieces/handler_fields.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/leaf_maths.h"
#include "game/behaviours/block4/power_emitters.h"
#include "game/hud/trig.h"

namespace game {

using setpieces::Object;
namespace pd = plate_data;

namespace {

constexpr uint32_t y_at = dbobj::pos + 2;
constexpr uint32_t player_state = 0x31C;

// Whether the character has a PlayerState that shows a landing with the
// move that starts animation 75.
bool landed(uint8_t* rdram, vaddr character) {
    if (!in_ram(character, character_record::size)) return false;
    const vaddr s = read_u32(rdram, character + player_state);
    return in_ram(s, 0x100) && read_u8(rdram, s + pd::landing_flag) == 1;
}

// Depth is the drop below home and speed the fall per call. rises lets the plate come back up when
// the player steps off, and hook runs switch_end_events at the bottom.
struct PlateRoom {
    int32_t depth, speed;
    bool rises;
    bool hook;
};

PlateRoom plate_room(uint8_t* rdram, const Object& o) {
    const int32_t room = read_s32(rdram, setpiece_at::current_room);
    const uint16_t group = read_u16(rdram, o.at + dbobj::model_id);
    // The order decides: room tests come before the group 4 test, so group 4 in room 52 gets depth
    // 10 and speed 6, not 15 and 3.
    if (group == 0x800B && room == 12) return {34, 3, false, false};
    if (room == 49 || room == 10) return {20, 3, true, false};
    if (room == 52) return {10, 6, true, true};
    if (group == 4) return {15, 3, false, false};
    return {40, 3, false, false};
}

} // namespace

RECOMP_FUNC void press_plate_contact(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    const vaddr character = U32(ctx->r5);
    if (!in_ram(character, character_record::size) || read_u32(rdram, character) != 1) return;
    if (!o.player_on() || o.state() != 0 || o.locked()) return;
    // A non-zero low half of the parameters asks for a landing; with zero, standing on the plate
    // is enough.
    if ((o.params() & 0xFFFF) != 0 && !landed(rdram, character)) return;
    o.state(2);
}

RECOMP_FUNC void press_plate_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    const PlateRoom r = plate_room(rdram, o);
    // The top bit marks the height as stored, so a home of 0 still counts. A home of -5 is kept as
    // 0x8000FFFB, and the 16-bit cast below recovers it.
    if (o.u32(dbobj::update_state_a) == 0) o.u32(dbobj::update_state_a, (U32(int32_t{o.s16(y_at)}) & 0xFFFF) | 0x80000000u);
    const int32_t home = static_cast<int16_t>(o.u32(dbobj::update_state_a));
    const int32_t bottom = static_cast<int16_t>(home - r.depth);
    int32_t y = o.s16(y_at);
    uint32_t s = o.state();
    switch (s) {
    case 3:
        y = bottom;
        if (r.rises && !o.player_on() && !o.locked()) s = 1;
        break;
    case 0:
        // A plate already at the bottom is left down even in state 0; at any other height it snaps
        // to home.
        if (y != bottom) y = home;
        break;
    case 2:
        y -= r.speed;
        if (y <= bottom) {
            y = bottom;
            // The position is written before the hook so that the hook finds the plate at the
            // bottom. The state is written only at the end, so a state set by the hook would be
            // overwritten.
            o.s16(y_at, y);
            if (r.hook) fn::switch_end_events(rdram, ctx, ptr(o.at));
            s = 3;
        }
        break;
    default:
        // Rising is 3 per call in every room, whatever the fall speed.
        y += 3;
        if (y >= home) {
            y = home;
            s = 0;
        }
    }
    o.s16(y_at, y);
    o.state(s);
}

RECOMP_FUNC void slide_out_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    if (o.u32(dbobj::update_state) == 0) {
        // x and y share one word and z takes the other, whose top bit marks the pair as stored.
        // Home x 100 and y -2 pack to 0xFFFE0064.
        o.u32(dbobj::update_state_a, (U32(int32_t{o.s16(dbobj::pos)}) & 0xFFFF) | (U32(int32_t{o.s16(y_at)}) << 16));
        o.u32(dbobj::update_state, U32(int32_t{o.s16(dbobj::pos + 4)}) | 0x80000000u);
    }
    const uint32_t hxy = o.u32(dbobj::update_state_a);
    const int32_t hx = static_cast<int16_t>(hxy), hy = static_cast<int16_t>(hxy >> 16),
                  hz = static_cast<int16_t>(o.u32(dbobj::update_state));
    uint32_t s = o.state();
    if (s == 0) {
        o.s16(dbobj::pos, hx);
        o.s16(y_at, hy);
        o.s16(dbobj::pos + 4, hz);
        return;
    }
    // The high half is a signed distance, its sign choosing the direction; the low half is how
    // long to stay out.
    const int32_t distance = static_cast<int16_t>(o.params() >> 16), wait = o.params() & 0xFFFF;
    const int32_t full = std::abs(distance);
    const int32_t r = S32(fn::dist3d_approx(rdram, ctx, U32(hx - o.s16(dbobj::pos)), U32(hy - o.s16(y_at)),
                                            U32(hz - o.s16(dbobj::pos + 4))));
    // n is the new distance from home and r the present one. Each state only picks n, and the
    // position is worked out once below.
    int32_t n = r;
    if (s == 3) {
        n = full;
        // The wait runs down only while the player is off and the object unlocked; otherwise it is
        // refilled. A wait of 0 keeps the object out for good.
        if (wait != 0 && !o.player_on() && !o.locked()) {
            const int32_t left = o.s32(dbobj::update_state_b) - setpieces::frame_ticks(rdram);
            if (left <= 0) {
                s = 1;
            } else {
                o.u32(dbobj::update_state_b, U32(left));
            }
        } else {
            o.u32(dbobj::update_state_b, U32(wait));
        }
    } else if (s == 2) {
        n = r + 6;
        if (n >= full) {
            n = full;
            s = 3;
            o.u32(dbobj::update_state_b, U32(wait));
        }
    } else {
        n = r - 3;
        if (r < 3) {
            n = 0;
            s = 0;
        }
    }
    if (n != r) {
        float f[6];
        for (uint32_t k = 0; k < 6; k++) {
            // k / 2 picks the axis and k % 2 the function, so f holds cosine and sine for each of
            // the three angles in turn.
            const float angle = o.f32(dbobj::angles + 4 * (k / 2)) * read_f32(rdram, pd::slide_angle_factors + 4 * k);
            f[k] = k % 2 == 0 ? fn::cosf(rdram, ctx, angle) : fn::sinf(rdram, ctx, angle);
        }
        const float cx = f[0], sx = f[1], cy = f[2], sy = f[3], cz = f[4], sz = f[5];
        const float along = static_cast<float>(distance < 0 ? -n : n);
        // This is the object's own z axis after rotation: with all angles 0 it is (0, 0, 1).
        const float dx = cx * sy * cz + sx * sz, dy = cx * sy * sz - sx * cz, dz = cx * cy;
        // Built from home and not from the present position, so the object stays on its line
        // despite truncation.
        o.s16(dbobj::pos, setpieces::trunc(static_cast<float>(hx) + along * dx));
        o.s16(y_at, setpieces::trunc(static_cast<float>(hy) + along * dy));
        o.s16(dbobj::pos + 4, setpieces::trunc(static_cast<float>(hz) + along * dz));
    }
    o.state(s);
}

namespace {

struct MoveSounds {
    int32_t row;
    int16_t travel, stop, cue, lead;
};

MoveSounds move_sounds(uint8_t* rdram, const Object& o) {
    // Parameters carry both the sound row and the speed: 0x0806 gives row 2 here and speed 6 in
    // move_step. Row 0 means silent.
    const int32_t row = static_cast<int32_t>(o.params()) >> 10;
    if (row == 0) return {};
    const vaddr r = setpiece_at::door_sound_table + 12 * U32(row);
    return {row, read_s16(rdram, r), read_s16(rdram, r + 4), read_s16(rdram, r + 8), read_s16(rdram, r + 0xA)};
}

void mover_sound(uint8_t* rdram, recomp_context* ctx, const Object& o, int16_t id, uint32_t flags) {
    fn::object_sound_update(rdram, ctx, into(o.at), U32(int32_t{id}), 24000u, 2000u, 4000u, flags);
}

// Starts the travel sound when none plays; true when it started.
bool start_travel(uint8_t* rdram, recomp_context* ctx, const Object& o, const MoveSounds& m) {
    if (m.row == 0 || read_u16(rdram, o.at + dbobj::sound) != 0 || m.travel == 0) return false;
    mover_sound(rdram, ctx, o, m.travel, 0);
    return true;
}

// Moves each axis toward its target by step; the largest remaining
// distance of the axes still short of their targets.
int32_t step_axes(const Object& o, int32_t step) {
    int32_t left = 0;
    for (uint32_t k = 0; k < 3; k++) {
        const int32_t p = o.s16(dbobj::pos + 2 * k), t = o.s32(dbobj::update_state_a + 4 * k);
        int32_t next = p;
        // Clamping to the target prevents overshoot. From 10 to 14 with step 6, the axis stops at
        // 14, its pos_change is 4, and it adds nothing to the distance left.
        if (p < t) next = std::min(p + step, t);
        if (p > t) next = std::max(p - step, t);
        o.s16(dbobj::pos + 2 * k, next);
        o.s16(dbobj::pos_change + 2 * k, next - p);
        if (next != t) left = std::max(left, std::abs(t - next));
    }
    return left;
}

int32_t move_step(uint8_t* rdram, const Object& o) {
    // Speed is in half units per tick, so speed 6 over 2 ticks moves 6, and speed 3 over 1 tick
    // moves 1.
    return low32(int64_t{static_cast<int32_t>(o.params() & ~0xFC00u)} * setpieces::frame_ticks(rdram)) >> 1;
}

} // namespace

// Takes one step toward the target on each call. On arrival it clears the movement, plays the stop
// sound if a sound was active, and clears that sound, so the stop is heard once.
RECOMP_FUNC void move_to_target(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    const MoveSounds m = move_sounds(rdram, o);
    bool there = true;
    for (uint32_t k = 0; k < 3; k++) there = there && o.s16(dbobj::pos + 2 * k) == o.s32(dbobj::update_state_a + 4 * k);
    if (there) {
        for (uint32_t k = 0; k < 3; k++) o.s16(dbobj::pos_change + 2 * k, 0);
        if (read_u16(rdram, o.at + dbobj::sound) != 0) {
            if (m.row != 0 && m.stop != 0) mover_sound(rdram, ctx, o, m.stop, 4);
            write_u16(rdram, o.at + dbobj::sound, 0);
        }
        return;
    }
    // Handed over before anything has moved, because the cued routine does its own stepping and
    // sound start.
    if (m.row != 0 && m.cue != 0) {
        fn::move_to_target_cued(rdram, ctx, into(o.at));
        return;
    }
    start_travel(rdram, ctx, o, m);
    step_axes(o, move_step(rdram, o));
}

RECOMP_FUNC void move_to_target_cued(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    const MoveSounds m = move_sounds(rdram, o);
    const bool started = start_travel(rdram, ctx, o, m);
    const int32_t step = move_step(rdram, o);
    int32_t left = step_axes(o, step);
    if (m.cue == 0) return;
    const int32_t speed = static_cast<int32_t>(o.params() & ~0xFC00u);
    // Takes off the distance covered in lead ticks, so the cue comes ahead of arrival: lead 10 at
    // speed 4 is 20 units.
    left -= low32(int64_t{m.lead} * speed) >> 1;
    // The range down to -step holds only in the call that crosses the lead point. With that 20 and
    // a step of 4, distances 22, 18 and 14 give 2, -2 and -6, and only -2 plays. started covers a
    // trip that begins inside the lead distance.
    if (left <= 0 && (left > -step || started)) mover_sound(rdram, ctx, o, m.cue, 0);
}

RECOMP_FUNC void move_when_started_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    // Does nothing until bit 1 of the set-up byte is on.
    if ((o.u8(dbobj::set_up_byte) & 2) != 0) fn::move_to_target(rdram, ctx, into(o.at));
}

RECOMP_FUNC void start_move_contact(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    // Unlike the press plate, this one always requires a landing.
    if (o.player_on() && o.state() == 0 && !o.locked() && landed(rdram, U32(ctx->r5))) o.state(2);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(start_move_contact, 0x15116930, 84),
    GAME_FUNC(move_when_started_update, 0x15116984, 48),
    GAME_FUNC(move_to_target, 0x151169B4, 504),
    GAME_FUNC(move_to_target_cued, 0x15116BAC, 464),
    GAME_FUNC(press_plate_update, 0x151177C0, 508),
    GAME_FUNC(slide_out_update, 0x151179BC, 896),
    GAME_FUNC(press_plate_contact, 0x15117D3C, 104),
};
} // namespace

extern const FunctionTable plate_functions = functions;

} // namespace game

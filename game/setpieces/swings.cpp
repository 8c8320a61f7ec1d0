/*
 * Swings one angle of an object back to its rest angle, either as a damped spring or as a weight
 * that falls and bounces. An axis handler reads one angle field, passes it to a step routine and
 * stores the result in the same field. Velocity, pull and damping sit in the object's update_state
 * fields whichever axis is used, so an object carries one swing at a time.
 */
#include "game/setpieces/swings.h"

#include <cmath>

#include "game/frame.h"
#include "game/setpieces/handler_fields.h"
#include "game/gfx/dbobj.h"
#include "game/hud/angles.h"

namespace game {

using setpieces::Object;

namespace {

float delta(uint8_t* rdram, recomp_context* ctx, float a, float b) {
    return fn::angle_delta_deg(rdram, ctx, a, b);
}

// The common start of both steps: false when the object rests at its rest
// angle; starts the row's swing sound when the swing starts from rest.
bool swing_starts(uint8_t* rdram, recomp_context* ctx, const Object& o, float a, float rest) {
    const float v = o.f32(dbobj::update_state_b);
    if (a == rest && v == 0.0f) return false;
    // The params word packs the sound row above its low ten bits, which give the rest angle: 3162
    // is row 3, 36 bytes into the table, with 90 below it. Row 0 is silent.
    const int32_t row = static_cast<int32_t>(o.params()) >> 10;
    if (v == 0.0f && row != 0) {
        const int16_t sound = read_s16(rdram, setpiece_at::door_sound_table + 12 * U32(row));
        if (sound != 0) {
            fn::object_sound_update(rdram, ctx, into(o.at), U32(int32_t{sound}), 24000u, 200u, 2500u, 0u);
        }
    }
    return true;
}

float rest_angle(const Object& o) { return static_cast<float>(setpieces::signed10(o.params())); }

float spring_step(uint8_t* rdram, recomp_context* ctx, const Object& o, float a) {
    const float rest = rest_angle(o);
    if (!swing_starts(rdram, ctx, o, a, rest)) return a;
    float v = o.f32(dbobj::update_state_b);
    const float ticks = static_cast<float>(setpieces::frame_ticks(rdram));
    float next = a + v * ticks;
    const float d = delta(rdram, ctx, next, rest);
    const float spring = o.f32(dbobj::update_state);
    // With d = -10, a pull of 0.1 and a damping of 0.9, a v of 0 becomes -1 and then -0.9. The
    // move above used the old velocity, so the first call from a standstill leaves the angle where
    // it was.
    v = d > 0.0f ? v + std::fabs(d) * spring : v - std::fabs(d) * spring;
    v = v * o.f32(dbobj::update_state_a);
    const float tolerance = read_f32(rdram, swing_data::settle_tolerance);
    // Both must be small: v alone is near zero at a turning point, d alone on a pass through rest.
    if (std::fabs(d) < tolerance && std::fabs(v) < tolerance) {
        // Rest is stored without the wrap, so the exact comparison in swing_starts holds on the
        // next call.
        next = rest;
        v = 0.0f;
    } else {
        next = setpieces::wrap_once_360(next);
    }
    o.f32(dbobj::update_state_b, v);
    return next;
}

float bounce_step(uint8_t* rdram, recomp_context* ctx, const Object& o, float a) {
    const float rest = rest_angle(o);
    if (!swing_starts(rdram, ctx, o, a, rest)) return a;
    float v = o.f32(dbobj::update_state_b);
    const float ticks = static_cast<float>(setpieces::frame_ticks(rdram));
    const float g = o.f32(dbobj::update_state) * ticks;
    const float d0 = delta(rdram, ctx, a, rest);
    float next = a + v * ticks;
    float d1 = delta(rdram, ctx, next, rest);
    // The object hit rest if this move reached or crossed it. The tests on d0 are strict, so an
    // object leaving rest after a bounce, with d0 at 0, is not caught again at once.
    if ((d1 <= 0.0f && d0 > 0.0f) || (d1 >= 0.0f && d0 < 0.0f)) {
        next = rest;
        // With a factor of 0.5, a v of -10 comes back as 5.
        v = -o.f32(dbobj::update_state_a) * v;
        d1 = 0.0f;
    } else {
        v = d1 > 0.0f ? v + g : v - g;
    }
    if (std::fabs(d1) < 2.0f && std::fabs(v) < 1.0f) {
        next = rest;
        v = 0.0f;
    } else {
        next = setpieces::wrap_once_360(next);
    }
    o.f32(dbobj::update_state_b, v);
    return next;
}

// An axis handler hands its angle to the step routine through the dispatch,
// so a replaced step moves every axis that uses it.
void swing_axis(uint8_t* rdram, recomp_context* ctx, RoutineOf<float(Out, float)> step, uint32_t angle) {
    const Object o{rdram, U32(ctx->r4)};
    StackFrame frame(rdram, ctx, 24);
    o.f32(angle, step(rdram, ctx, into(o.at), o.f32(angle)));
}

} // namespace

RECOMP_FUNC void swing_step(uint8_t* rdram, recomp_context* ctx) {
    // The angle arrives as raw float bits in an integer register, and the result leaves in f0.
    ctx->f0.fl = spring_step(rdram, ctx, Object{rdram, U32(ctx->r4)}, bits_float(ctx->r5));
}

RECOMP_FUNC void swing_step_bounce(uint8_t* rdram, recomp_context* ctx) {
    ctx->f0.fl = bounce_step(rdram, ctx, Object{rdram, U32(ctx->r4)}, bits_float(ctx->r5));
}

RECOMP_FUNC void swing_update_z(uint8_t* rdram, recomp_context* ctx) { swing_axis(rdram, ctx, fn::swing_step, dbobj::angles + 8); }
RECOMP_FUNC void swing_update_y(uint8_t* rdram, recomp_context* ctx) { swing_axis(rdram, ctx, fn::swing_step, dbobj::angles + 4); }
RECOMP_FUNC void swing_update_x(uint8_t* rdram, recomp_context* ctx) { swing_axis(rdram, ctx, fn::swing_step, dbobj::angles); }
RECOMP_FUNC void swing_bounce_update_x(uint8_t* rdram, recomp_context* ctx) {
    swing_axis(rdram, ctx, fn::swing_step_bounce, dbobj::angles);
}
RECOMP_FUNC void swing_bounce_update_z(uint8_t* rdram, recomp_context* ctx) {
    swing_axis(rdram, ctx, fn::swing_step_bounce, dbobj::angles + 8);
}

namespace {
// An address plus the number after it gives the next row's address: 0x151172D8 + 456 = 0x151174A0.
const GameFunction functions[] = {
    GAME_FUNC(swing_step, 0x151172D8, 456),
    GAME_FUNC(swing_update_z, 0x151174A0, 40),
    GAME_FUNC(swing_update_y, 0x151174C8, 40),
    GAME_FUNC(swing_update_x, 0x151174F0, 40),
    GAME_FUNC(swing_step_bounce, 0x15117518, 600),
    GAME_FUNC(swing_bounce_update_x, 0x15117770, 40),
    GAME_FUNC(swing_bounce_update_z, 0x15117798, 40),
};
} // namespace

extern const FunctionTable swing_functions = functions;

} // namespace game

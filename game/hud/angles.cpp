/*
 * Provides the scalar maths behind HUD motion: angles in radians, degrees and 256-step turns,
 * powers, damped springs and cubic splines. The routines take arguments from the register context,
 * floats partly as raw bits in integer registers, and return in f0 or r2 or through pointers into
 * game memory. They build on each other through the same context, so arguments are copied to
 * locals before another routine is called. They keep no state between calls; a spring's value and
 * velocity belong to the caller.
 */
#include "game/hud/angles.h"

#include <cmath>

#include "game/frame.h"
#include "game/hud/external_routines.h"
#include "game/hud/trig.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/player/player_moves.h"

namespace game {

namespace {

float data(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }

// Floats of 2^23 and more are all whole numbers.
bool is_whole(float y) {
    // The size test comes first, so huge and infinite values never reach the conversion to a
    // 32-bit integer.
    return std::fabs(y) >= 8388608.0f || static_cast<float>(trunc_w_s(y)) == y;
}

// x to a whole power, one factor (or one division) per unit of the exponent
// as the game counts them. The game counts in floats, which cannot count
// past 2^24: a larger exponent is split as m × 2^k, x^m taken by the same
// steps and then squared k times (an infinite one squares until the result
// settles).
float whole_power(float x, float y) {
    float e = std::fabs(y);
    int squarings = 0;
    // Floats above 2^24 are even, so halving loses nothing: 2^26 becomes 2^24 with two squarings.
    // A finite exponent needs at most 104 halvings, so only an infinite one is still too large
    // after 128.
    while (e > 16777216.0f && squarings < 128) {
        e = e * 0.5f;
        squarings++;
    }
    if (e > 16777216.0f) e = 1.0f;
    const int32_t steps = trunc_w_s(e);
    float p;
    if (y > 0.0f) {
        p = x;
        // Starts at 1 because p already holds one factor; an exponent of 3 takes two
        // multiplications.
        for (int32_t i = 1; i < steps; i++) p = p * x;
    } else {
        p = 1.0f;
        // Divides once per step instead of inverting a product at the end, which would round
        // differently. For x = 4 and y = -2 it gives 1, 0.25, 0.0625.
        for (int32_t i = 0; i < steps; i++) p = p / x;
    }
    for (int i = 0; i < squarings; i++) p = p * p;
    return p;
}

// Steps of 360 stop being exact beyond 2^26 and, far enough out, stop
// changing the value at all: such angles are reduced in one exact step, and
// an infinite one (which no number of steps reduces) becomes 0.
float wrap_360(float a) {
    if (std::isinf(a)) return 0.0f;
    if (std::fabs(a) >= 67108864.0f) a = std::fmod(a, 360.0f);
    while (a < 0.0f) a = a + 360.0f;
    while (a >= 360.0f) a = a - 360.0f;
    // The order of the two loops matters: a tiny negative angle plus 360 can round to exactly 360,
    // which the second loop then brings to 0. The result is therefore at least 0 and below 360; a
    // NaN fails both tests and passes through.
    return a;
}

// Zero counts as positive, which the landing tests of both springs depend on.
float sign_of(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// Coefficients of the cubic k3 t^3 + k2 t^2 + k1 t + p1 for one spline segment.
struct SplineTerms {
    float k3, k2, k1, p1;
};

// Reads the four floats from index i on. The segment runs from the second of them at t = 0 to the
// third at t = 1, with the outer two shaping the slopes. The points 0, 1, 2, 3 give k3 = k2 = 0
// and k1 = p1 = 1, a straight line.
SplineTerms spline_terms(uint8_t* rdram, vaddr points, int32_t i) {
    const vaddr at = points + 4 * U32(i);
    const float p0 = read_f32(rdram, at), p1 = read_f32(rdram, at + 4);
    const float p2 = read_f32(rdram, at + 8), p3 = read_f32(rdram, at + 12);
    return {
        ((-0.5f * p0 + 1.5f * p1) - 1.5f * p2) + 0.5f * p3,
        ((p0 - 2.5f * p1) + 2.0f * p2) - 0.5f * p3,
        0.5f * p2 - 0.5f * p0,
        p1,
    };
}

} // namespace

// Angle of the point (x in f14, y in f12) in radians, from 0 up to a full turn rather than from
// -pi to pi. Zero coordinates are dealt with first, so r is not 0 for the divisions that follow,
// and the origin gives 0.
RECOMP_FUNC void atan2f_positive(uint8_t* rdram, recomp_context* ctx) {
    using namespace atan2_data;
    const float y = ctx->f12.fl, x = ctx->f14.fl;
    float a;
    if (y == 0.0f) {
        a = x >= 0.0f ? 0.0f : data(rdram, pi);
    } else if (x == 0.0f) {
        a = data(rdram, y > 0.0f ? half_pi : three_half_pi);
    } else {
        const float r = fn::sqrtf(rdram, ctx, y * y + x * x);
        if (x < y) {
            a = fn::acos_table_f(rdram, ctx, x / r);
            if (y < 0.0f) a = data(rdram, two_pi) - a;
        } else {
            // A quarter turn less the arc cosine is the arc sine of y / r, which the next two
            // lines move into the right quadrant. For y = -1 and x = 1 it is -0.785, and adding a
            // full turn gives 5.498.
            a = data(rdram, half_pi_b) - fn::acos_table_f(rdram, ctx, y / r);
            if (x < 0.0f) a = data(rdram, pi_b) - a;
            if (a < 0.0f) a = a + data(rdram, two_pi_b);
        }
    }
    ctx->f0.fl = a;
}

// Signed shortest turn from a to b: 350 to 10 gives 20. It corrects by one turn at most, so angles
// between 0 and 360 are expected; a half turn comes out as -180 in either direction.
RECOMP_FUNC void angle_delta_deg(uint8_t* rdram, recomp_context* ctx) {
    const float a = ctx->f12.fl, b = ctx->f14.fl;
    const float d = a - b;
    if (d > 180.0f) {
        ctx->f0.fl = b - (a - 360.0f);
    } else if (d <= -180.0f) {
        ctx->f0.fl = (b - 360.0f) - a;
    } else {
        ctx->f0.fl = b - a;
    }
}

// Integer form of the same rule: for whole degrees, 181 and above equals more than 180. The
// subtractions wrap at 32 bits.
RECOMP_FUNC void angle_delta_int_deg(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t a = U32(ctx->r4), b = U32(ctx->r5);
    const int32_t d = S32(a - b);
    if (d >= 181) {
        ctx->r2 = SUB32(b, a - 360);
    } else if (d <= -180) {
        ctx->r2 = SUB32(b - 360, a);
    } else {
        ctx->r2 = SUB32(b, a);
    }
}

// Goes the short way round but does not wrap the result: halfway from 350 to 10 is 360, not 0.
RECOMP_FUNC void angle_lerp_deg(uint8_t* rdram, recomp_context* ctx) {
    const float t = ctx->f12.fl, a = ctx->f14.fl, b = bits_float(ctx->r6);
    ctx->f0.fl = a + fn::angle_delta_deg(rdram, ctx, a, b) * t;
}

RECOMP_FUNC void angle_wrap_360_ptr(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    write_f32(rdram, p, wrap_360(read_f32(rdram, p)));
}

// Folds the whole turn onto a quarter table of entries 0 to 64 by symmetry: 100 reads the negated
// entry 28, and 200 reads entry 56.
RECOMP_FUNC void byte_angle_cosf(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4) & 0xFF;
    auto table = [&](uint32_t i) { return read_f32(rdram, byte_cos_table + 4 * i); };
    if (n <= 64) {
        ctx->f0.fl = table(n);
    } else if (n <= 128) {
        ctx->f0.fl = -table(128 - n);
    } else if (n <= 192) {
        ctx->f0.fl = -table(n - 128);
    } else {
        ctx->f0.fl = table(256 - n);
    }
}

RECOMP_FUNC void byte_angle_sinf(uint8_t* rdram, recomp_context* ctx) {
    // Sine is cosine a quarter turn (64 steps) earlier; the mask brings angles below 64 back into
    // range, so 0 becomes 192.
    fn::byte_angle_cosf(rdram, ctx, ((U32(ctx->r4) & 0xFF) - 64) & 0xFF);
}

RECOMP_FUNC void powf(uint8_t* rdram, recomp_context* ctx) {
    const float x = ctx->f12.fl, y = ctx->f14.fl;
    // Tested before the zero exponent, so zero to the power zero gives 0 here, as does zero to a
    // negative power.
    if (x == 0.0f) {
        ctx->f0.fl = 0.0f;
    } else if (y == 0.0f) {
        ctx->f0.fl = 1.0f;
    } else if (is_whole(y)) {
        ctx->f0.fl = whole_power(x, y);
    } else if (x < 0.0f) {
        // A negative base with a fractional exponent has no real result and would be outside the
        // logarithm's domain, so it yields 0.
        ctx->f0.fl = 0.0f;
    } else {
        const float l = fn::logf(rdram, ctx, x);
        ctx->f0.fl = fn::expf(rdram, ctx, l * y);
    }
}

// Moves a value toward its target with a velocity that itself closes in on gain times the
// remaining distance, at the rate set by response. From 0 to 10 with gain 2, response 5 and dt
// 0.1, the first call gives velocity 10 and value 1.
RECOMP_FUNC void spring_approach(uint8_t* rdram, recomp_context* ctx) {
    const vaddr value = U32(ctx->r4), velocity = U32(ctx->r6);
    const float target = bits_float(ctx->r5), gain = bits_float(ctx->r7);
    const float response = arg_float(rdram, ctx, 4), dt = arg_float(rdram, ctx, 5);
    const float current = read_f32(rdram, value);
    const float e = target - current;
    float v = read_f32(rdram, velocity);
    v = v + ((e * gain - v) * response) * dt;
    write_f32(rdram, velocity, v);
    const float next = v * dt + current;
    // Compares the side of the target before and after the step. If it changed, the value lands on
    // the target and stops, so this spring does not swing past it.
    if ((target < next ? -1.0f : 1.0f) == sign_of(e)) {
        write_f32(rdram, value, next);
    } else {
        write_f32(rdram, value, target);
        write_f32(rdram, velocity, 0.0f);
    }
}

RECOMP_FUNC void angle_spring_approach(uint8_t* rdram, recomp_context* ctx) {
    const vaddr angle = U32(ctx->r4), velocity = U32(ctx->r6);
    const float target = bits_float(ctx->r5), gain = bits_float(ctx->r7);
    const float response = arg_float(rdram, ctx, 4), dt = arg_float(rdram, ctx, 5);
    const float current = read_f32(rdram, angle);
    // The error is the short way round, so the spring crosses 0/360 instead of going back through
    // the whole circle.
    const float e = fn::angle_delta_deg(rdram, ctx, current, target);
    float v = read_f32(rdram, velocity);
    v = v + ((e * gain - v) * response) * dt;
    write_f32(rdram, velocity, v);
    // Near the target a step that would pass it lands on it; further away
    // the step is taken whole.
    bool lands = false;
    // The limit is needed because the sign of the short way also flips on the far side of the
    // circle: with the target at 10, going from 200 to 180 changes the error from 170 to -170
    // without passing the target.
    if (std::fabs(e) < 10.0f) {
        const float next = v * dt + current;
        lands = sign_of(fn::angle_delta_deg(rdram, ctx, next, target)) != sign_of(e);
    }
    if (lands) {
        write_f32(rdram, angle, target);
        write_f32(rdram, velocity, 0.0f);
    } else {
        write_f32(rdram, angle, current + v * dt);
    }
    // Wraps after either branch, which keeps the stored angle in the range that angle_delta_deg
    // expects on the next call.
    fn::angle_wrap_360_ptr(rdram, ctx, into(angle));
}

RECOMP_FUNC void catmull_rom_f(uint8_t* rdram, recomp_context* ctx) {
    const SplineTerms s = spline_terms(rdram, U32(ctx->r4), S32(ctx->r5));
    const float t = bits_float(ctx->r6);
    ctx->f0.fl = ((s.k3 * t + s.k2) * t + s.k1) * t + s.p1;
}

// Stores the derivative with respect to t at the address in r7 and returns the position itself in
// f0. The slope is per unit of t, not per unit of time.
RECOMP_FUNC void catmull_rom_tangent_f(uint8_t* rdram, recomp_context* ctx) {
    const vaddr points = U32(ctx->r4);
    const int32_t i = S32(ctx->r5);
    const SplineTerms s = spline_terms(rdram, points, i);
    const float t = bits_float(ctx->r6);
    write_f32(rdram, U32(ctx->r7), (3.0f * s.k3 * t + 2.0f * s.k2) * t + s.k1);
    ctx->f0.fl = fn::catmull_rom_f(rdram, ctx, ptr(points), i, t);
}

namespace {
// Sizes run to the next routine the game's tables name.
const GameFunction functions[] = {
    GAME_FUNC(atan2f_positive, 0x150484A0, 0x140),
    GAME_FUNC(angle_lerp_deg, 0x15048720, 0x38),
    GAME_FUNC(angle_wrap_360_ptr, 0x15048758, 0x88),
    GAME_FUNC(byte_angle_cosf, 0x150489B0, 0x90),
    GAME_FUNC(byte_angle_sinf, 0x15048A40, 0x30),
    GAME_FUNC(angle_delta_deg, 0x15048A70, 0x60),
    GAME_FUNC(angle_delta_int_deg, 0x15048AD0, 0x40),
    GAME_FUNC(spring_approach, 0x150495B0, 0xD8),
    GAME_FUNC(angle_spring_approach, 0x15049688, 0x158),
    GAME_FUNC(catmull_rom_f, 0x150497E0, 0xC4),
    GAME_FUNC(catmull_rom_tangent_f, 0x150498A4, 0xFC),
    GAME_FUNC(powf, 0x1504A400, 0x1E0),
};
} // namespace

extern const FunctionTable hud_angle_functions = functions;

} // namespace game

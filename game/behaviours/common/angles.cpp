/*
 * Converts between angles and vectors, and brings angles back into a range. Three units occur:
 * byte angles with 256 steps to a turn, 16-bit angles with 65536, and floats in degrees or
 * radians. Byte-angle sines and cosines all come down to one quarter-turn table in cos_byte_angle,
 * and the range routines share wrap_steps. Arguments arrive in the registers of ctx and results
 * leave in f0, in r2 or through addresses the caller passes. Nested game calls work on the same
 * ctx, so arguments still needed afterwards are copied to locals first.
 */
#include "game/behaviours/common/angles.h"

#include <algorithm>
#include <cmath>

#include "game/behaviours/common/external_routines.h"
#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/angles.h"
#include "game/hud/trig.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/characters/turning.h"

namespace game {

using namespace behaviour_angle_data;
namespace chr = character_record;

namespace {

// Steps beyond this many spans are taken in one exact step.
constexpr float max_wrap_steps = 65536.0f;

// The remainder from fmod has the sign of the dividend, so a negative one is moved up by one span:
// x = -30 in [0, 360] gives r = -30, then 330. Doubles hold the intermediate values; the clamp
// keeps the narrowing back to float from landing just outside a bound.
float reduce_in_one_step(float x, float lo, float hi) {
    const double span = static_cast<double>(hi) - lo;
    double r = std::fmod(static_cast<double>(x) - lo, span);
    if (r < 0) r += span;
    return std::clamp(static_cast<float>(lo + r), lo, hi);
}

// x brought into [lo, hi] one span (hi - lo) at a time, in single precision,
// as the game's loops do: down while above hi, then up while below lo. The
// game's loops never end for an input whose step no longer changes it, or
// for an empty span: such inputs, and inputs that need more than
// max_wrap_steps steps, are reduced in one exact step; infinite inputs and
// an empty span leave the value as it is.
float wrap_steps(float x, float lo, float hi) {
    const float span = hi - lo;
    // Written as a negation so that a NaN span is caught together with zero and negative ones. A
    // NaN x gets past this line, fails both comparisons below and is returned unchanged.
    if (!(span > 0.0f) || std::isinf(x)) return x;
    // Only values strictly above hi step down, so hi itself is a valid result: in [0, 360], 725
    // becomes 365 and then 5, while 360 stays 360.
    if (x > hi) {
        if ((x - hi) / span > max_wrap_steps) return reduce_in_one_step(x, lo, hi);
        do {
            const float next = x - span;
            // For a large x the span can be smaller than half the gap between neighbouring floats;
            // the subtraction then rounds back to x and the loop would not advance.
            if (next == x) return reduce_in_one_step(x, lo, hi);
            x = next;
        } while (x > hi);
    }
    // A tiny negative x can round to exactly hi after one step, which is accepted because both
    // ends belong to the range.
    if (x < lo) {
        if ((lo - x) / span > max_wrap_steps) return reduce_in_one_step(x, lo, hi);
        do {
            const float next = x + span;
            if (next == x) return reduce_in_one_step(x, lo, hi);
            x = next;
        } while (x < lo);
    }
    return x;
}

float sine(uint8_t* rdram, recomp_context* ctx, float x) { return fn::sinf(rdram, ctx, x); }
float cosine(uint8_t* rdram, recomp_context* ctx, float x) { return fn::cosf(rdram, ctx, x); }

} // namespace

// The result also stays in ctx->f0, so a caller that needs both sine and cosine has to save the
// first before asking for the second.
float cosine_of_byte_angle(uint8_t* rdram, recomp_context* ctx, uint32_t angle) {
    fn::cos_byte_angle(rdram, ctx, angle & 0xFF);
    return ctx->f0.fl;
}

// The sine is the cosine a quarter turn (64 steps) earlier. The unsigned subtraction may wrap
// below zero; the mask turns angle 0 into 192, as intended.
float sine_of_byte_angle(uint8_t* rdram, recomp_context* ctx, uint32_t angle) {
    return cosine_of_byte_angle(rdram, ctx, (angle - 64) & 0xFF);
}

RECOMP_FUNC void cos_byte_angle(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t a = U32(ctx->r4) & 0xFF;
    const uint32_t quadrant = a & 0xC0;
    // The table is read forwards in the first and third quarters and backwards in the other two,
    // so it needs entries 0 to 64 inclusive. Angle 96 reads entry 64 - 32 = 32; angle 64 reads
    // entry 64.
    const uint32_t i = (a & 0x40) ? 64 - (a & 63) : a & 63;
    const float v = read_f32(rdram, byte_cos_table + 4 * i);
    // A cosine is negative in the second and third quarters, 64 to 191.
    ctx->f0.fl = quadrant == 0x40 || quadrant == 0x80 ? -v : v;
}

// Angle 0 points along +z and angle 64 along +x, which is why x takes the sine and z the cosine.
RECOMP_FUNC void polar_to_xz(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t a = U32(ctx->r4);
    const float r = bits_float(ctx->r5);
    const vaddr out_x = U32(ctx->r6), out_z = U32(ctx->r7);
    const float c = cosine_of_byte_angle(rdram, ctx, a);
    const float s = sine_of_byte_angle(rdram, ctx, a);
    write_f32(rdram, out_x, r * s);
    write_f32(rdram, out_z, r * c);
}

RECOMP_FUNC void dir_from_angles(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t yaw = U32(ctx->r4), pitch = U32(ctx->r5);
    const float length = bits_float(ctx->r6);
    const vaddr out = U32(ctx->r7);
    const float cos_pitch = cosine_of_byte_angle(rdram, ctx, pitch);
    const float sin_pitch = sine_of_byte_angle(rdram, ctx, pitch);
    const float cos_yaw = cosine_of_byte_angle(rdram, ctx, yaw);
    const float sin_yaw = sine_of_byte_angle(rdram, ctx, yaw);
    // Pitch first splits the length into a level part and a height, then yaw spreads the level
    // part over x and z. A positive pitch points down, hence the minus on y.
    const float level = length * cos_pitch;
    write_vec3(rdram, out, {level * sin_yaw, -length * sin_pitch, level * cos_yaw});
}

// The halfwords are still byte angles: dir_from_angles keeps only their low eight bits, so -1 acts
// as 255.
RECOMP_FUNC void dir_from_angles_s16(uint8_t* rdram, recomp_context* ctx) {
    const int32_t yaw = static_cast<int16_t>(ctx->r4), pitch = static_cast<int16_t>(ctx->r5);
    fn::dir_from_angles(rdram, ctx, yaw, pitch, bits_float(ctx->r6), into(U32(ctx->r7)));
}

RECOMP_FUNC void dir_from_angles_rad(uint8_t* rdram, recomp_context* ctx) {
    // Under the MIPS calling convention only the first two float arguments travel in f12 and f14;
    // the length arrives as raw bits in an integer register.
    const float yaw = ctx->f12.fl, pitch = ctx->f14.fl, length = bits_float(ctx->r6);
    const vaddr out = U32(ctx->r7);
    const float cos_pitch = cosine(rdram, ctx, pitch);
    const float sin_pitch = sine(rdram, ctx, pitch);
    const float cos_yaw = cosine(rdram, ctx, yaw);
    const float sin_yaw = sine(rdram, ctx, yaw);
    const float level = length * cos_pitch;
    write_vec3(rdram, out, {level * sin_yaw, -length * sin_pitch, level * cos_yaw});
}

RECOMP_FUNC void polar_to_xz_rad(uint8_t* rdram, recomp_context* ctx) {
    const float angle = ctx->f12.fl, radius = ctx->f14.fl;
    const vaddr out_x = U32(ctx->r6), out_z = U32(ctx->r7);
    const float s = sine(rdram, ctx, angle);
    const float c = cosine(rdram, ctx, angle);
    write_f32(rdram, out_x, radius * s);
    write_f32(rdram, out_z, radius * c);
}

RECOMP_FUNC void angles_from_vector(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 v = read_vec3(rdram, U32(ctx->r4));
    const vaddr yaw_out = U32(ctx->r5), pitch_out = U32(ctx->r6);
    write_f32(rdram, yaw_out, fn::atan2f_positive(rdram, ctx, v.x, v.z) * read_f32(rdram, yaw_degrees));
    // The pitch address is optional; with zero only the yaw is written.
    if (pitch_out == 0) return;
    const float horizontal = std::sqrt(v.x * v.x + v.z * v.z);
    // The angle is measured from the +y axis, so taking off 90 makes a level vector 0, one
    // pointing up negative and one pointing down positive, the same sense as in dir_from_angles.
    const float pitch = fn::atan2f_positive(rdram, ctx, horizontal, v.y) * read_f32(rdram, pitch_degrees);
    write_f32(rdram, pitch_out, pitch - 90.0f);
}

// Always writes a vector for length 2000 to out. The addresses up and tilted are each optional and
// receive vectors of length 1000 for the same yaw, the second with extra_pitch (radians, the fifth
// argument) added.
RECOMP_FUNC void aim_offset_ahead(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), out = U32(ctx->r5), up = U32(ctx->r6), tilted = U32(ctx->r7);
    const float extra_pitch = arg_float(rdram, ctx, 4);
    const vaddr ps = load(rdram, c, chr::player_state);
    const int32_t body_yaw = load(rdram, c, chr::yaw);
    int32_t yaw, pitch;
    // Type 150 aims with its own yaw and pitch while the state's flag is set.
    if (load(rdram, c, chr::type) == 150 && ps != 0 && read_u8(rdram, ps + 0x7D) != 0) {
        yaw = body_yaw + read_s16(rdram, ps + 0x80);
        pitch = read_s16(rdram, ps + 0x82) + 0x400;
    } else {
        yaw = ps != 0 ? body_yaw - load(rdram, ps, player_state::aim_turn) : body_yaw;
        pitch = load(rdram, c, chr::lean) * 200;
    }
    // Narrowing to 16 bits wraps the sums into one turn: 40000 becomes -25536, the same direction.
    const int16_t yaw16 = static_cast<int16_t>(yaw), pitch16 = static_cast<int16_t>(pitch);
    // The factor is 360 / 65536, so 16384 becomes 90 degrees.
    const float pitch_deg = static_cast<float>(pitch16) * 0.0054931640625f;
    const float p = pitch_deg * read_f32(rdram, aim_pitch_radians);
    // x, then z, then y.
    fn::vec_from_yaw16_pitch(rdram, ctx, static_cast<int32_t>(yaw16), 2000.0f, pitch_deg, into(out), into(out + 8),
                             into(out + 4));
    if (up == 0 && tilted == 0) return;
    // This factor applies to the raw 16-bit yaw, whereas aim_pitch_radians applies to degrees; the
    // two are not interchangeable.
    const float q = static_cast<float>(yaw16) * read_f32(rdram, aim_yaw_radians);
    const float cos_q = cosine(rdram, ctx, q), sin_q = sine(rdram, ctx, q);
    // The angle is measured from +y: at 0 the vector is (0, 1000, 0), and as it grows the vector
    // leans towards (cos_q, -sin_q) in x and z.
    auto write_up = [&](vaddr at, float angle) {
        const float reach = 1000.0f * sine(rdram, ctx, angle);
        write_vec3(rdram, at, {cos_q * reach, 1000.0f * cosine(rdram, ctx, angle), -sin_q * reach});
    };
    if (up != 0) write_up(up, p);
    if (tilted != 0) write_up(tilted, p + extra_pitch);
}

RECOMP_FUNC void wrap_angle_360(uint8_t* rdram, recomp_context* ctx) {
    const float span = read_f32(rdram, wrap_span);
    ctx->f0.fl = wrap_steps(ctx->f12.fl, 0.0f, span);
}

RECOMP_FUNC void wrap_angle_360b(uint8_t* rdram, recomp_context* ctx) {
    ctx->f0.fl = wrap_steps(ctx->f12.fl, 0.0f, 360.0f);
}

RECOMP_FUNC void camera_yaw_360(uint8_t* rdram, recomp_context* ctx) {
    const vaddr camera = read_u32(rdram, camera_records) + U32(ctx->r4) * camera_record::size;
    // The wrapped yaw is only returned; the camera record keeps its own value.
    ctx->f0.fl = wrap_steps(load(rdram, camera, camera_record::view_yaw), 0.0f, 360.0f);
}

RECOMP_FUNC void angle_difference(uint8_t* rdram, recomp_context* ctx) {
    // Saved before the first wrap call, which may overwrite the argument registers.
    const float b = ctx->f14.fl;
    const float a_wrapped = fn::wrap_angle_360(rdram, ctx, ctx->f12.fl);
    const float b_wrapped = fn::wrap_angle_360(rdram, ctx, b);
    float d = std::fabs(a_wrapped - b_wrapped);
    // Takes the shorter way round: with a fold of 180 and a base of 360, the angles 350 and 10
    // differ by 340 and give 20.
    if (d > read_f32(rdram, difference_fold)) d = read_f32(rdram, difference_base) - d;
    ctx->f0.fl = d;
}

RECOMP_FUNC void wrap_float_range(uint8_t* rdram, recomp_context* ctx) {
    // The upper bound comes second, in f14, and the lower bound third, as bits in r6: 200 with
    // bounds 180 and -180 gives -160.
    ctx->f0.fl = wrap_steps(ctx->f12.fl, bits_float(ctx->r6), ctx->f14.fl);
}

RECOMP_FUNC void byte_angle_from_halfword(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t yaw = load(rdram, U32(ctx->r4), chr::yaw);
    // The high byte of the yaw is turned on by a quarter turn and wrapped: 0xF000 gives 0xF0 +
    // 0x40, masked to 0x30.
    ctx->r2 = ((yaw >> 8) + 64) & 0xFF;
}

RECOMP_FUNC void char_yaw_byte(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const int32_t yaw = load(rdram, c, chr::yaw);
    const vaddr ps = load(rdram, c, chr::player_state);
    const int32_t aim = ps != 0 ? yaw - load(rdram, ps, player_state::aim_turn) : yaw;
    // Unlike byte_angle_from_halfword, this is sign-extended and not masked to a byte: yaw 0x1000
    // with a turn of 0x2000 gives -16, not 240.
    ctx->r2 = static_cast<gpr>(static_cast<int16_t>(aim >> 8));
}

RECOMP_FUNC void camera_eye_position(uint8_t* rdram, recomp_context* ctx) {
    const vaddr camera = read_u32(rdram, camera_records) + U32(ctx->r4) * camera_record::size;
    // Returns the address inside the record, not a copy, so the caller sees later changes to the
    // eye.
    ctx->r2 = reg_of(camera + camera_record::eye);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(cos_byte_angle, 0x151423D8, 108),
    GAME_FUNC(dir_from_angles_rad, 0x151436B4, 0),
    GAME_FUNC(polar_to_xz_rad, 0x1514373C, 0),
    GAME_FUNC(dir_from_angles, 0x15143794, 0),
    GAME_FUNC(dir_from_angles_s16, 0x15143834, 64),
    GAME_FUNC(polar_to_xz, 0x15143874, 100),
    GAME_FUNC(byte_angle_from_halfword, 0x15143E08, 28),
    GAME_FUNC(char_yaw_byte, 0x15143E24, 0),
    GAME_FUNC(camera_yaw_360, 0x15144AA8, 140),
    GAME_FUNC(camera_eye_position, 0x15144B34, 52),
    GAME_FUNC(wrap_angle_360, 0x15144B68, 96),
    GAME_FUNC(wrap_angle_360b, 0x15144BC8, 100),
    GAME_FUNC(angle_difference, 0x15144C8C, 96),
    GAME_FUNC(wrap_float_range, 0x15144528, 112),
    GAME_FUNC(aim_offset_ahead, 0x15145740, 0),
    GAME_FUNC(angles_from_vector, 0x15145974, 0),
};
} // namespace

// A const at namespace scope has internal linkage by default; extern lets other units link to the
// table.
extern const FunctionTable behaviour_angle_functions = functions;

} // namespace game

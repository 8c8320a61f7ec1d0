// Fitting a floor decal to the floor: two perpendicular axes in the floor
// triangle's plane set the four corners, and the decal's angle turns the
// texture within the square.
#include <algorithm>
#include <cmath>

#include "emitter_args.h"
#include "game/sprite_particles/floor_decals.h"
#include "game/collision/probe.h"
#include "game/gfx/shadows.h"
#include "game/hud/trig.h"

namespace game {

namespace {

namespace fd = floor_decal;
namespace fdd = floor_decal_data;
using sprite_particles::trunc16;
using sprite_particles::trunc32;

// Reads a float constant from the game's memory, so these factors and limits are data and not
// literals in the code.
float k(uint8_t* rdram, vaddr at) { return read_f32(rdram, at); }

struct V3 {
    float x, y, z;
};

} // namespace

// Takes the triangle's slopes, builds two perpendicular vectors lying in its plane and scales them
// to size. These and their negatives become the corners around (cx, cy, cz). Returns 1 when the
// four vertices are written, or 0 with them untouched.
RECOMP_FUNC void floor_decal_fit_triangle(uint8_t* rdram, recomp_context* ctx) {
    const vaddr vertices = U32(ctx->r4), triangle = U32(ctx->r5);
    const float cx = arg_float(rdram, ctx, 2), cy = arg_float(rdram, ctx, 3), cz = arg_float(rdram, ctx, 4);
    const float angle = arg_float(rdram, ctx, 5);
    const int32_t size = static_cast<int32_t>(arg_word(rdram, ctx, 6));
    const uint32_t width = arg_word(rdram, ctx, 7) & 0xFF;
    // The working length for the axes. Division drops the fraction, so size 160 gives 10 and size
    // 8 would give 0. Raising 0 to 1 keeps the axes and the divisors below from being zero.
    int32_t h = size / 16;
    if (h == 0) h = 1;
    const float hf = static_cast<float>(h);
    float gx, gz;
    {
        const RecordField<float> gx_slot{0x10}, gz_slot{0x14};
        StackFrame frame(rdram, ctx, 0x18);
        // A zero result means no slopes could be had for the triangle. The slopes are copied out
        // of the guest stack before the inner scope closes the frame.
        if (fn::tri_plane_gradients(rdram, ctx, ptr(triangle), nullptr, into(frame.at(gx_slot)), into(frame.at(gz_slot))) == 0) {
            ctx->r2 = 0;
            return;
        }
        gx = frame.get(rdram, gx_slot);
        gz = frame.get(rdram, gz_slot);
    }
    // With height changing by gx per unit of x and gz per unit of z, this steps along z alone and
    // follows the floor's height.
    const V3 u{0.0f, -hf * gz, -hf};
    float d = 4.0f * hf + 4.0f * hf * (gz * gz);  // the square first
    if (d == 0.0f) d = k(rdram, fdd::zero_divisor);
    // Solves for the y that keeps v in the plane and at right angles to u; it reduces to -hf * gx
    // / (1 + gz * gz). With hf 10 and both slopes 1, vy is -5 and v is (-10, -5, 5), whose dot
    // product with u (0, -10, -10) is 0.
    const float vy = (2.0f * hf * (-2.0f * hf * gx)) / d;
    // Without slope along z the plane equation can't give v.z, and the division would be by zero;
    // 0 is the right component there.
    const V3 v{-hf, vy, gz != 0.0f ? (vy + hf * gx) / gz : 0.0f};
    const float floor_sq = static_cast<float>(h * h);
    // The squared lengths are capped first and then raised to at least h * h. The lower limit wins
    // over the caps, so the square roots used as divisors are at least 1. When a cap applies, the
    // divisor is shorter than the axis and that corner lands farther out than size.
    float lu2 = std::min(hf * hf + (hf * gz) * (hf * gz), k(rdram, fdd::first_axis_cap));
    float lv2 = std::min(hf * hf + v.y * v.y + v.z * v.z, k(rdram, fdd::second_axis_cap));
    if (lu2 < floor_sq) lu2 = floor_sq;
    if (lv2 < floor_sq) lv2 = floor_sq;
    const float lu = std::sqrt(lu2), lv = std::sqrt(lv2), s = static_cast<float>(size);
    // size is the distance from centre to corner, not half a side. On a flat floor with size 160,
    // ru is (0, 0, -160) and rv is (-160, 0, 0).
    const V3 ru{u.x * s / lu, u.y * s / lu, u.z * s / lu}, rv{v.x * s / lv, v.y * s / lv, v.z * s / lv};
    const V3 corners[4] = {ru, rv, {-ru.x, -ru.y, -ru.z}, {-rv.x, -rv.y, -rv.z}};

    // The corners don't depend on the angle; it just turns the texture coordinates about the
    // texture's middle. At 225 the turn is zero and the table values come through with 8192 added.
    const float b = (angle - 225.0f) * k(rdram, fdd::texture_angle_factor);
    const float cb = fn::cosf(rdram, ctx, b), sb = fn::sinf(rdram, ctx, b);
    const vaddr table = width == 16 ? fdd::corner_st_16 : width == 32 ? fdd::corner_st_32 : fdd::corner_st_64;
    // Half the texture width in 1/32 texel units: 16 * 32 / 2 = 256. Widths other than 16 and 32
    // use the 64 table and its 1024.
    const float m = width == 16 ? 256.0f : width == 32 ? 512.0f : 1024.0f;
    for (uint32_t i = 0; i < 4; i++) {
        const vaddr vtx = vertices + dl_vertex::size * i;
        const float si = read_s16(rdram, table + 4 * i) - m, ti = read_s16(rdram, table + 4 * i + 2) - m;
        write_u16(rdram, vtx + fd::vs, static_cast<uint16_t>(trunc32(si * cb - ti * sb + m + 8192.0f)));
        write_u16(rdram, vtx + fd::vt, static_cast<uint16_t>(trunc32(ti * cb + si * sb + m + 8192.0f)));
        // The relative corner, as stored, moves to the centre.
        const int16_t rel[3] = {trunc16(corners[i].x), trunc16(corners[i].y), trunc16(corners[i].z)};
        // The fraction is dropped twice, before and after adding the centre: a corner at 10.7 with
        // centre 0.6 gives 10, where one cut of the sum would give 11.
        write_u16(rdram, vtx + fd::vx, static_cast<uint16_t>(trunc16(rel[0] + cx)));
        write_u16(rdram, vtx + fd::vy, static_cast<uint16_t>(trunc16(rel[1] + cy)));
        write_u16(rdram, vtx + fd::vz, static_cast<uint16_t>(trunc16(rel[2] + cz)));
    }
    ctx->r2 = 1;
}

// Moves the point by offset along the angle, probes for a floor there and passes the triangle
// found to floor_decal_fit_triangle. Returns 0 if there is no floor or the fit fails.
RECOMP_FUNC void floor_decal_fit_floor(uint8_t* rdram, recomp_context* ctx) {
    const vaddr vertices = U32(ctx->r4);
    const float x = arg_float(rdram, ctx, 1), y = arg_float(rdram, ctx, 2), z = arg_float(rdram, ctx, 3);
    const float angle = arg_float(rdram, ctx, 4);
    const int32_t offset = static_cast<int32_t>(arg_word(rdram, ctx, 5));
    const uint32_t size = arg_word(rdram, ctx, 6), width = arg_word(rdram, ctx, 7);
    // At angle 90 this is 0, so the offset runs along +x: x 100 with offset 50 probes at 150. The
    // offset is signed, and a negative one goes the other way.
    const float a = (angle - 90.0f) * k(rdram, fdd::probe_angle_factor);
    const float c = fn::cosf(rdram, ctx, a), s = fn::sinf(rdram, ctx, a);
    const float px = x + static_cast<float>(offset) * c, pz = z + static_cast<float>(offset) * s;
    const RecordField<uint32_t> tri_slot{0x30}, word_slot{0x38};
    const RecordField<float> floor_slot{0x34};
    StackFrame frame(rdram, ctx, 0x40);
    // Cleared so that a probe that stores no triangle is seen as a miss, not as whatever the stack
    // held.
    frame.set(rdram, tri_slot, 0u);
    fn::col_probe_floor_b(rdram, ctx, into(frame.at(tri_slot)), nullptr, into(frame.at(floor_slot)), nullptr,
                          into(frame.at(word_slot)), nullptr, px, y, pz, y, 0u, nullptr);
    const vaddr triangle = frame.get(rdram, tri_slot);
    const float floor = frame.get(rdram, floor_slot);
    // Either sign counts as a miss: no triangle, or a height equal to the probe's no-floor value.
    if (triangle == 0 || floor == k(rdram, fdd::probe_no_floor)) {
        ctx->r2 = 0;
        return;
    }
    // The decal is centred on the probed point and floor height, not on the caller's x, y, z. The
    // result of the fit is passed on unchanged.
    ctx->r2 = reg_of(fn::floor_decal_fit_triangle(rdram, ctx, into(vertices), ptr(triangle), px, floor, pz, angle, size,
                                                  width));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(floor_decal_fit_triangle, 0x151725FC, 0),
    GAME_FUNC(floor_decal_fit_floor, 0x15172B20, 0),
};
} // namespace

extern const FunctionTable floor_decal_fit_functions = functions;

} // namespace game

/*
 * Turns a z coordinate into a ground colour by blending across three bands, and packs that colour
 * as bytes or as the four corner entries of a quad.
 */
#include "game/behaviours/block2/ground_tint.h"

#include "game/frame.h"
#include "game/kit.h"

namespace game {

using namespace ground_tint_data;

RECOMP_FUNC void ground_tint_at_z(uint8_t* rdram, recomp_context* ctx) {
    const float z = ctx->f12.fl;
    const vaddr red = U32(ctx->r5), green = U32(ctx->r6), blue = U32(ctx->r7);
    float r, g, b;
    if (0.0f < z) {
        r = g = b = 255.0f;
    } else if (read_f32(rdram, white_band_end) < z) {
        // No clamp is applied: t = 0 gives white and t = 1 gives (172, 142, 82), the colour the
        // next band starts from.
        const float t = -z * read_f32(rdram, dark_band_rate);
        r = 255.0f - 83.0f * t;
        g = 255.0f - 113.0f * t;
        b = 255.0f - 173.0f * t;
    } else {
        // At t = 1 this band reaches (122, 100, 83); blue rises slightly while red and green fall.
        const float t = -(z + read_f32(rdram, brown_band_offset)) * read_f32(rdram, brown_band_rate);
        r = 172.0f - 50.0f * t;
        g = 142.0f - 42.0f * t;
        b = 82.0f - (-1.0f) * t;
    }
    write_f32(rdram, red, r);
    write_f32(rdram, green, g);
    write_f32(rdram, blue, b);
}

GroundTint ground_tint_bytes(uint8_t* rdram, recomp_context* ctx, float z, vaddr scratch) {
    // ground_tint_at_z takes z from f12, so the register is set here. The scratch area must hold
    // 12 bytes, one float per channel.
    ctx->f12.fl = z;
    fn::ground_tint_at_z(rdram, ctx, z, into(scratch), into(scratch + 4), into(scratch + 8));
    const auto byte = [&](uint32_t i) { return static_cast<uint8_t>(float_to_unsigned(read_f32(rdram, scratch + 4 * i))); };
    return {byte(0), byte(1), byte(2)};
}

void ground_tint_corners(uint8_t* rdram, vaddr colours, GroundTint tint) {
    for (uint32_t corner = 0; corner < 4; corner++) {
        // Each corner is five halfwords, 10 bytes, so colours must have room for 40.
        const vaddr e = colours + 10 * corner;
        const uint16_t values[] = {tint.r, tint.g, tint.b, 255, 0};
        for (uint32_t i = 0; i < 5; i++) write_u16(rdram, e + 2 * i, values[i]);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(ground_tint_at_z, 0x150CCD90, 0),
};
} // namespace

extern const FunctionTable ground_tint_functions = functions;

} // namespace game

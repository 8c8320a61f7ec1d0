#include "game/attach_effects/burst_kit.h"

#include "game/attach_effects/external_routines.h"
#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/behaviours/common/angles.h"

namespace game::burst_kit {

Vec3 cone_velocity(const Vec3& u, const Vec3& v, const Vec3& axis, float x, float z, float scale) {
    return {(u.x * x + v.x * z + axis.x) * scale, (u.y * x + v.y * z + axis.y) * scale,
            (u.z * x + v.z * z + axis.z) * scale};
}

void polar(uint8_t* rdram, recomp_context* ctx, uint32_t angle, float radius, float& x, float& z) {
    StackFrame frame(ctx, 8);
    fn::polar_to_xz(rdram, ctx, angle, radius, into(frame.at(0)), into(frame.at(4)));
    x = read_f32(rdram, frame.at(0));
    z = read_f32(rdram, frame.at(4));
}

float float_draw(uint8_t* rdram, recomp_context* ctx, vaddr record, uint32_t min_at, uint32_t range_at) {
    return draw_unit(rdram, ctx) * read_f32(rdram, record + range_at) + read_f32(rdram, record + min_at);
}

uint32_t s16_draw(uint8_t* rdram, recomp_context* ctx, vaddr record, uint32_t min_at, uint32_t range_at) {
    return pick(draw_u32(rdram, ctx), static_cast<uint32_t>(int32_t{read_s16(rdram, record + min_at)}),
                static_cast<uint32_t>(int32_t{read_s16(rdram, record + range_at)}));
}

uint32_t u32_draw(uint8_t* rdram, recomp_context* ctx, vaddr record, uint32_t min_at, uint32_t range_at) {
    return pick(draw_u32(rdram, ctx), read_u32(rdram, record + min_at), read_u32(rdram, record + range_at));
}

uint32_t u8_draw(uint8_t* rdram, recomp_context* ctx, vaddr record, uint32_t min_at, uint32_t range_at) {
    return pick(draw_u32(rdram, ctx), read_u8(rdram, record + min_at), read_u8(rdram, record + range_at));
}

float jitter(uint8_t* rdram, recomp_context* ctx, float j) {
    return draw_unit(rdram, ctx) * (j + j) - j;
}

void rotations(uint8_t* rdram, recomp_context* ctx, vaddr out) {
    for (uint32_t axis = 0; axis < 3; axis++) write_f32(rdram, out + 4 * axis, draw_unit(rdram, ctx) * 360.0f);
}

void direction(uint8_t* rdram, recomp_context* ctx, int32_t yaw, int32_t pitch, float length, vaddr out) {
    fn::dir_from_angles(rdram, ctx, static_cast<uint32_t>(yaw), static_cast<uint32_t>(pitch), length, into(out));
}

Vec3 byte_angle_direction(uint8_t* rdram, recomp_context* ctx, int32_t yaw, int32_t pitch, float length) {
    const auto angle = [&](int32_t a) {
        fn::cos_byte_angle(rdram, ctx, static_cast<uint32_t>(a) & 0xFF);
        return ctx->f0.fl;
    };
    const float p = angle(pitch), p_quarter = angle(pitch - 64);
    const float y_quarter = angle(yaw - 64), y = angle(yaw);
    return {length * p * y_quarter, -length * p_quarter, length * p * y};
}

} // namespace game::burst_kit

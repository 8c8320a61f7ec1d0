/*
 * Builds the random values and direction vectors that burst effects start from. surface_cone turns
 * a source triangle into a cone, and surface_cone_direction then draws directions inside it by way
 * of polar and cone_velocity. The draw helpers read a minimum and a range from a guest record at
 * offsets the caller chooses. Draws happen in a fixed order, so moving one changes the values that
 * follow.
 */
#include "game/attach_effects/burst_kit.h"

#include "game/attach_effects/bursts.h"
#include "game/attach_effects/external_routines.h"
#include "game/behaviours/common/geometry.h"
#include "game/behaviours/common/vectors.h"
#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/behaviours/common/angles.h"

namespace game::burst_kit {

// The scale is applied after the axis is added, so it changes the length of the result and leaves
// its direction within the cone alone.
Vec3 cone_velocity(const Vec3& u, const Vec3& v, const Vec3& axis, float x, float z, float scale) {
    return {(u.x * x + v.x * z + axis.x) * scale, (u.y * x + v.y * z + axis.y) * scale,
            (u.z * x + v.z * z + axis.z) * scale};
}

// The routine returns its two floats through guest addresses, so they pass through a small guest
// stack frame before reaching the host references.
void polar(uint8_t* rdram, recomp_context* ctx, uint32_t angle, float radius, float& x, float& z) {
    StackFrame frame(rdram, ctx, 8);
    fn::polar_to_xz(rdram, ctx, angle, radius, into(frame.at(0)), into(frame.at(4)));
    x = read_f32(rdram, frame.at(0));
    z = read_f32(rdram, frame.at(4));
}

// A zero return from the normal routine or from a normalize ends the work before cone is assigned,
// so on false the caller's cone keeps its old contents.
bool surface_cone(uint8_t* rdram, recomp_context* ctx, vaddr source, SurfaceCone& cone) {
    StackFrame frame(rdram, ctx, 36);
    const vaddr in_plane = frame.at(0), edge = frame.at(12), normal = frame.at(24);
    if (U32(fn::triangle_normal(rdram, ctx, ptr(source + surface_source::triangle), into(in_plane), into(edge),
                                into(normal))) == 0) {
        return false;
    }
    for (const vaddr v : {normal, in_plane, edge}) {
        if (U32(fn::vec3_normalize(rdram, ctx, ptr(v), into(v), nullptr, nullptr)) == 0) return false;
    }
    // A negative dot product means the normal points away from the reference vector. It is then
    // negated, so the cone opens on the reference's side whatever the triangle's winding.
    const bool far_side = fn::vec3_dot(rdram, ctx, ptr(normal), ptr(source + surface_source::reference)) < 0.0f;
    const Vec3 n = read_vec3(rdram, normal);
    cone = {read_vec3(rdram, in_plane), read_vec3(rdram, edge),
            scaled(far_side ? Vec3{-n.x, -n.y, -n.z} : n, spray_cone::axis_length),
            load(rdram, source, surface_source::spread)};
    return true;
}

Vec3 surface_cone_direction(uint8_t* rdram, recomp_context* ctx, const SurfaceCone& cone, float scale) {
    const uint32_t angle = draw_u32(rdram, ctx) & 0xFF;
    const float radius = draw_unit(rdram, ctx) * cone.spread;
    float x, z;
    polar(rdram, ctx, angle, radius, x, z);
    return cone_velocity(cone.in_plane, cone.edge, cone.normal, x, z, scale);
}

float float_draw(uint8_t* rdram, recomp_context* ctx, vaddr record, uint32_t min_at, uint32_t range_at) {
    return draw_unit(rdram, ctx) * read_f32(rdram, record + range_at) + read_f32(rdram, record + min_at);
}

// Both halfwords are sign-extended before the unsigned cast, so a minimum of -5 reaches pick as
// 0xFFFFFFFB and not as 65531.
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

// Spreads a unit draw over -j to j: with j = 3, a draw of 0.25 gives 0.25 * 6 - 3 = -1.5.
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
    // The cosine comes back in f0, so it must be read before another call overwrites it. The mask
    // wraps negative angles: 10 - 64 = -54 becomes 202.
    const auto angle = [&](int32_t a) {
        fn::cos_byte_angle(rdram, ctx, static_cast<uint32_t>(a) & 0xFF);
        return ctx->f0.fl;
    };
    // A turn is 256 steps, so the cosine taken 64 steps back is the sine. Yaw 0 and pitch 0
    // therefore give (0, 0, length), and a small positive pitch gives a negative y.
    const float p = angle(pitch), p_quarter = angle(pitch - 64);
    const float y_quarter = angle(yaw - 64), y = angle(yaw);
    return {length * p * y_quarter, -length * p_quarter, length * p * y};
}

} // namespace game::burst_kit

#include "game/attach_effects/burst_kit.h"

#include "game/attach_effects/external_routines.h"
#include "game/frame.h"

namespace game::burst_kit {

Vec3 cone_velocity(const Vec3& u, const Vec3& v, const Vec3& axis, float x, float z, float scale) {
    return {(u.x * x + v.x * z + axis.x) * scale, (u.y * x + v.y * z + axis.y) * scale,
            (u.z * x + v.z * z + axis.z) * scale};
}

void polar(uint8_t* rdram, recomp_context* ctx, uint32_t angle, float radius, float& x, float& z) {
    StackFrame frame(ctx, 8);
    call_address(rdram, ctx, attach_at::polar_to_xz, angle, float_bits(radius), frame.at(0), frame.at(4));
    x = read_f32(rdram, frame.at(0));
    z = read_f32(rdram, frame.at(4));
}

} // namespace game::burst_kit

#pragma once
// The game-data constants the view routines read: the degree and radian
// factors of the projections, fits, cull planes and light angles, the
// default horizontal angles, the cone bases by layout, the orthographic
// far plane, the light blends, and the fixed identity matrix the draw hooks
// load as the model view. Test values; the cartridge's own are not known.
#include <cstdint>
#include <numbers>

#include "game/frame.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"

namespace test {

inline void plant_view_constants(uint8_t* rdram) {
    using namespace game;
    for (uint32_t layout = 0; layout < 4; layout++) {
        write_f32(rdram, view_fov_defaults + 4 * layout, 1.0f + 0.25f * static_cast<float>(layout));
    }
    const float to_radians = std::numbers::pi_v<float> / 180;
    const float to_degrees = 180 / std::numbers::pi_v<float>;
    for (vaddr k : {tan_factor_x_radians, tan_factor_y_radians, fit_angles_radians, cull_planes_radians_h,
                    cull_planes_radians_v, light_pitch_radians, light_yaw_radians, perspective_radians_h,
                    perspective_radians_v}) {
        write_f32(rdram, k, to_radians);
    }
    write_f32(rdram, fit_angles_degrees_x, to_degrees);
    write_f32(rdram, fit_angles_degrees_y, to_degrees);
    write_f32(rdram, base_angle_h_default, 60.0f);
    write_f32(rdram, two_view_base_angle, 70.0f);
    write_f32(rdram, two_view_width_step, 0.75f);
    write_f32(rdram, ortho_far, 1000.0f);
    write_f32(rdram, light_blend_slow, 0.125f);
    write_f32(rdram, light_blend_normal, 0.5f);
    // A fixed-point matrix: the sixteen whole parts, then the fractions.
    for (uint32_t i = 0; i < 16; i++) write_u16(rdram, identity_fixed_matrix + 2 * i, i % 5 == 0 ? 1 : 0);
    for (uint32_t i = 0; i < 16; i++) write_u16(rdram, identity_fixed_matrix + 32 + 2 * i, 0);
}

} // namespace test

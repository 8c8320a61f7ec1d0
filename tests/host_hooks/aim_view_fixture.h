#pragma once
// The free camera's console and settings, a manual host clock for the aim
// and prompt stamps, a camera record of player 1 with its view-angle record,
// character, aim record and pad, and every aim, view and room unit started
// afresh.
#include <chrono>

#include "free_camera_fixture.h"
#include "game/frame.h"
#include "game/gfx/view_setup.h"
#include "game/host_hooks.h"
#include "game/hud/matrices.h"
#include "game/hud/trig.h"
#include "host/hooks/aim_hooks.h"
#include "host/hooks/field_of_view.h"
#include "host/hooks/look_samples.h"
#include "host/hooks/rooms.h"
#include "host/hooks/wide_factor.h"
#include "osemu/renderer_context.h"
#include "support/manual_clock.h"

namespace test {

class AimViewFixture : public FreeCameraFixture {
protected:
    static constexpr uint32_t angles = 0x80220000;    // t0 of the camera update
    static constexpr uint32_t character = 0x80230000;
    static constexpr uint32_t aim = 0x80240000;
    static constexpr uint32_t views = 0x80250000;

    void SetUp() override {
        FreeCameraFixture::SetUp();
        osemu::set_host_clock(&manual);
        manual.advance(std::chrono::seconds(1));
        start_units_again();
        // The input layer scales its motion by the settings' sensitivities.
        set_option("mouse_sensitivity", 100.0);
        set_option("gyro_sensitivity", 100.0);
        write_u32(camera + 0x3D0, character);
        write_u32(camera + 0x3D4, aim);
        write_u32(0x800BE628, views);
        ctx.r16 = game::reg_of(camera);
        ctx.r8 = game::reg_of(angles);
    }
    void TearDown() override {
        for (game::HostHook* slot : {&game::hooks::view_fov_override, &game::hooks::keep_4_3_fov,
                                     &game::hooks::keep_4_3_view_planes, &game::hooks::cull_widen_scale_hook,
                                     &game::hooks::cull_widen_planes_hook}) {
            slot->install(nullptr);
        }
        start_units_again();
        set_window(0, 0, 0);
        osemu::set_host_clock(nullptr);
        FreeCameraFixture::TearDown();
    }
    static void start_units_again() {
        fennik::reset_aim_hooks();
        fennik::reset_field_of_view();
        fennik::reset_rooms();
    }

    void advance_ms(int64_t ms) { manual.advance(std::chrono::milliseconds(ms)); }

    // One controller read with this mouse motion (and no gyro).
    void mouse_read(float x, float y) {
        hostinput::add_mouse_motion(x, y);
        hostinput::poll_inputs();
        fennik::mouse_look_sample();
    }

    static void set_window(int32_t width, int32_t height, int32_t ar_option = 1) {
        osemu::renderer::GraphicsConfig config = osemu::renderer::get_graphics_config();
        config.ar_option = ar_option;
        osemu::renderer::set_graphics_config(config);
        fennik::publish_window_size(width, height);
    }

    // The game's sine and cosine, and a projection builder that leaves each
    // matrix row as (0, 1, 0, 3), for the game's view routines.
    void fake_view_maths() {
        neighbours.fake(game::fn::cosf, [](uint8_t*, recomp_context* c) { c->f0.fl = std::cos(c->f12.fl); });
        neighbours.fake(game::fn::sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = std::sin(c->f12.fl); });
        neighbours.fake(game::fn::mtx_perspective_f, [](uint8_t* memory, recomp_context* c) {
            const uint32_t matrix = static_cast<uint32_t>(c->r4);
            for (uint32_t i = 0; i < 16; i++) game::write_f32(memory, matrix + 4 * i, i % 4 == 1 ? 1.0f : i % 4 == 3 ? 3.0f : 0.0f);
        });
    }
    // The vertical and horizontal angles of the last projection built.
    std::pair<float, float> last_projection_angles() {
        const auto calls = neighbours.calls_to(game::fn::mtx_perspective_f.address);
        if (calls.empty()) return {0.0f, 0.0f};
        return {std::bit_cast<float>(calls.back().args[2]), std::bit_cast<float>(calls.back().args[3])};
    }

    using Hook = void (*)(uint8_t*, recomp_context*);
    void run(Hook hook) { hook(rdram, &ctx); }

    ManualClock manual;
};

} // namespace test

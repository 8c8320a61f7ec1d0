#pragma once
// The harness's console with one camera record following the player, the
// game's distance presets, the camera world's stand-ins, the game settings
// on the temporary data folder, the input module's fakes, and the free
// camera started again for each case.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "camera_world.h"
#include "harness_fixture.h"
#include "host/hooks/camera_trace.h"
#include "host/hooks/free_camera.h"
#include "input_fakes.h"
#include "settings_fixture.h"
#include "support/neighbours.h"

namespace test {

inline constexpr float degree = 3.14159265358979f / 180.0f;

class FreeCameraFixture : public HarnessFixture {
protected:
    static constexpr uint32_t camera = 0x80200000;
    static constexpr uint32_t stack_top = 0x807FFF00;

    void SetUp() override {
        HarnessFixture::SetUp();
        fennik::reset_settings();
        recomp::set_app_folder_path(folder.path());
        fennik::set_renderer_link(&renderer);
        write_text(folder / "fennik.json", R"({"experience": "Custom"})");
        fennik::init_settings();
        set_option("free_camera", 2u);
        start_camera_again();
        world.install(neighbours);
        ctx.r29 = game::reg_of(stack_top);
        plant_camera(camera, 0);
        write_u32(0x800DBFF0, camera);
        // Presets 100, 200, 300 and 400 away with the look point 50 above the feet.
        for (uint32_t i = 0; i < 4; i++) {
            write_f32(0x800A34B0 + 8 * i, 100.0f * static_cast<float>(i + 1));
            write_f32(0x800A34B0 + 8 * i + 4, 50.0f);
        }
    }
    void TearDown() override {
        start_camera_again();
        fennik::reset_settings();
        fennik::set_renderer_link(nullptr);
        HarnessFixture::TearDown();
    }

    // The harness, the game clock, the switches and the free camera as at
    // start.
    static void start_camera_again() {
        start_again();
        fennik::reset_free_camera();
        fennik::set_walk_trace_source(nullptr);
        fennik::set_photo_camera_place(nullptr);
    }
    static void set_variable(const char* name, const char* value) {
        setenv(name, value, 1);
        fennik::reread_environment_switches();
    }
    template <typename T>
    static void set_option(const char* id, T value) {
        hostui::config::get_config("general").set_option_value(id, recomp::config::ConfigValue{value});
    }

    // A camera of a player slot: look point (0, 50, 0) over feet at 0, the
    // game's eye `distance` along +x at the look point's height, and a game
    // camera as far away.
    void plant_camera(uint32_t c, uint8_t player, float distance = 100.0f) {
        write_u8(c + 573, player);
        write_f32(c + 680, 0.0f);
        write_vec(c + 700, {0, 50, 0});
        write_vec(c + 748, {distance, 50, 0});
        write_vec(c + 760, {distance, 50, 0});
        write_f32(c + 836, 50.0f);
        write_f32(c + 884, distance);
        write_u32(c + 0x36C, pad);
    }

    void write_vec(uint32_t at, const game::Vec3& v) { game::write_vec3(rdram, at, v); }
    game::Vec3 read_vec(uint32_t at) { return game::read_vec3(rdram, at); }
    float distance_of(uint32_t at) {
        const game::Vec3 v = read_vec(at);
        return std::sqrt(v.x * v.x + (v.y - 50) * (v.y - 50) + v.z * v.z);
    }

    static void advance(double seconds) {
        for (long i = std::lround(seconds * 60); i > 0; i--) fennik::advance_game_clock();
    }

    void run_hook(void (*hook)(uint8_t*, recomp_context*), gpr recomp_context::*reg, uint32_t c) {
        ctx.*reg = game::reg_of(c);
        hook(rdram, &ctx);
    }
    // One game frame of a camera in follow mode: the follow camera's report,
    // the orbit update and the end-of-frame smoothing.
    void follow_frame(uint32_t c = camera) {
        run_hook(fennik::free_camera_note_follow, &recomp_context::r16, c);
        run_hook(fennik::free_camera_update, &recomp_context::r4, c);
        run_hook(fennik::camera_follow_smoothing, &recomp_context::r4, c);
    }

    fennik::FreeCameraSlot& slot(int player = 0) { return fennik::free_camera_slot(player); }

    static constexpr uint32_t pad = 0x80210000;

    InputScope input{false};
    Neighbours neighbours;
    RecordingRenderer renderer;
    CameraWorld world;
};

} // namespace test

#pragma once
// Photo mode on the free camera's console: a manual host clock, the player's
// record with a PlayerState block, fakes of the game routines photo mode
// calls (the animation fake writes the id and start frame as the game does),
// and helpers that run one game frame: a controller read, then the frame
// hook, then the clock moves on.
#include <SDL2/SDL_events.h>

#include <chrono>
#include <string>
#include <vector>

#include "free_camera_fixture.h"
#include "game/camera/camera.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_life.h"
#include "game/chardraw/draw_pass.h"
#include "game/collision/point_queries.h"
#include "game/gfx/view_setup.h"
#include "game/host_hooks.h"
#include "host/hooks/attach_traces.h"
#include "host/hooks/photo_mode.h"
#include "photo_state.h"
#include "support/manual_clock.h"

namespace test {

class PhotoFixture : public FreeCameraFixture {
protected:
    static constexpr uint32_t player = 0x800CC2D0;
    static constexpr uint32_t record_size = 812;
    static constexpr uint32_t block = 0x80260000;
    static constexpr game::Vec3 game_eye{300, 50, 0};
    static constexpr game::Vec3 game_look{0, 50, 0};

    void SetUp() override {
        FreeCameraFixture::SetUp();
        osemu::set_host_clock(&manual);
        manual.advance(std::chrono::seconds(1));
        fennik::reset_photo_mode();
        fennik::reset_attach_traces();
        write_u32(player, 1);
        write_u32(player + 0x31C, block);
        write_f32(player + 0x4C, 0.75f);
        write_u16(player + 0x84, 0x10);
        write_f32(player + 0xB4, 12.5f);
        write_u16(block + 0x5A, 25);
        neighbours.fake(game::fn::char_set_animation, [this](uint8_t* ram, recomp_context*) {
            const DeclaredCall call = neighbours.last(game::fn::char_set_animation);
            game::write_u16(ram, player + 0x84, static_cast<uint16_t>(call.u32("id")));
            game::write_f32(ram, player + 0xB4, call.f32("start"));
        });
        neighbours.fake(game::fn::col_region_for_camera, [this](uint8_t* ram, recomp_context*) {
            region_eyes.push_back({game::read_f32(ram, camera + 0x2F8), game::read_f32(ram, camera + 0x300)});
        });
        neighbours.fake_all(game::fn::char_attach, game::fn::char_detach, game::fn::char_draw_prepare,
                            game::fn::view_set_perspective, game::fn::camera_compute_view,
                            game::fn::viewports_build_matrices);
        see_camera();
    }
    void TearDown() override {
        fennik::reset_photo_mode();
        fennik::reset_attach_traces();
        osemu::set_host_clock(nullptr);
        FreeCameraFixture::TearDown();
    }

    // The game's placement of its main camera, as photo mode records it.
    bool see_camera(uint32_t c = camera) {
        ctx.r16 = game::reg_of(c);
        write_vec(stack_top + 0xEC, game_eye);
        write_vec(stack_top + 0xE0, game_look);
        return fennik::photo_camera_place(rdram, &ctx);
    }

    // One controller read; returns the buttons the game goes on with.
    uint16_t read(uint16_t buttons, float* x = nullptr, float* y = nullptr) {
        float sx = x != nullptr ? *x : 0.0f, sy = y != nullptr ? *y : 0.0f;
        fennik::photo_mode_input(&buttons, &sx, &sy);
        if (x != nullptr) *x = sx;
        if (y != nullptr) *y = sy;
        return buttons;
    }
    // One game frame with `buttons` held; returns the frame hook's answer.
    int frame(uint16_t buttons = 0, std::chrono::milliseconds length = std::chrono::milliseconds(16)) {
        float x = left_x, y = left_y;
        read(buttons, &x, &y);
        ::testing::internal::CaptureStdout();
        const int answer = fennik::photo_mode_frame(rdram, &ctx);
        log += ::testing::internal::GetCapturedStdout();
        manual.advance(length);
        return answer;
    }
    // A press: one frame held, one released.
    void press(uint16_t button, int times = 1) {
        for (int i = 0; i < times; i++) {
            frame(button);
            frame();
        }
    }
    static void key_p() {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.scancode = SDL_SCANCODE_P;
        fennik::photo_sdl_watch(nullptr, &event);
    }
    static void wheel(int y, bool flipped = false) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = y;
        event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        fennik::photo_sdl_watch(nullptr, &event);
    }
    void open_photo() {
        key_p();
        frame();
        ASSERT_TRUE(fennik::photo_mode_active());
    }
    void select_row(int row) {
        while (fennik::photo_panel_snapshot().selected_row != row) press(fennik::photo_button::d_down);
    }
    static std::string value(int row) { return fennik::photo_panel_snapshot().values[row]; }
    static fennik::photo::PhotoState& state() { return fennik::photo::state(); }

    // The animations started on the player, in order.
    std::vector<uint32_t> animations_started() const {
        std::vector<uint32_t> ids;
        for (const DeclaredCall& call : neighbours.calls_to(game::fn::char_set_animation)) ids.push_back(call.u32("id"));
        return ids;
    }

    struct EyeWords {
        float x, z;
    };
    std::vector<EyeWords> region_eyes;
    float left_x = 0.0f, left_y = 0.0f; // the left stick of every frame's read
    std::string log;
    ManualClock manual;
};

} // namespace test

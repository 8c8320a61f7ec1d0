#pragma once
// A console with the player's record, the game settings on a temporary
// folder, a manual host clock, and the input filters, swimming state and
// ledge grab started afresh for each case.
#include <chrono>

#include "game/kit.h"
#include "host/hooks/field_of_view.h"
#include "host/hooks/game_ram.h"
#include "host/hooks/input_filters.h"
#include "host/hooks/swimming.h"
#include "settings_fixture.h"
#include "support/console_fixture.h"
#include "support/manual_clock.h"

namespace test {

class MovementFixture : public ConsoleFixture {
protected:
    static constexpr uint32_t p = fennik::player::record;

    void SetUp() override {
        ConsoleFixture::SetUp();
        osemu::set_host_clock(&clock);
        clock.advance(std::chrono::seconds(10));
        fennik::reset_settings();
        recomp::set_app_folder_path(folder.path());
        fennik::set_renderer_link(&renderer);
        write_text(folder / "fennik.json", R"({"experience": "Custom"})");
        fennik::init_settings();
        start_again();
    }
    void TearDown() override {
        start_again();
        fennik::reset_settings();
        fennik::set_renderer_link(nullptr);
        osemu::set_host_clock(nullptr);
        ConsoleFixture::TearDown();
    }
    static void start_again() {
        fennik::reset_input_filters();
        fennik::reset_swimming();
        fennik::reset_ledge_grab();
        fennik::reset_field_of_view();
    }

    static void set_flag(const char* id, bool on) {
        hostui::config::get_config("accessibility").set_option_value(id, recomp::config::ConfigValue{on});
    }
    static void set_choice(const char* id, uint32_t value) {
        hostui::config::get_config("accessibility").set_option_value(id, recomp::config::ConfigValue{value});
    }
    void advance_ms(int64_t ms) { clock.advance(std::chrono::milliseconds(ms)); }

    void set_room_timer(int32_t frames) { write_u32(fennik::game_ram::room_timer, static_cast<uint32_t>(frames)); }
    void set_pose(uint8_t movement, uint16_t animation) {
        write_u8(p + fennik::player::movement, movement);
        write_u16(p + fennik::player::animation, animation);
    }
    // `vis` retraces of the per-VI step.
    void tick(int vis = 1) {
        for (int i = 0; i < vis; i++) fennik::swim_state_tick(rdram);
    }
    // The player standing in a ground animation, seen by one VI.
    void stand_on_ground() {
        set_pose(1, 0);
        tick();
    }
    // The game's air update of the player this frame, at room timer `frame`,
    // with frame step `step`; returns what it adds to the air counter.
    int32_t air_update(int32_t frame, int32_t step = 1) {
        set_room_timer(frame);
        ctx.r16 = game::reg_of(p);
        ctx.r13 = step;
        fennik::longer_breath_scale(rdram, &ctx);
        return static_cast<int32_t>(ctx.r13);
    }

    ManualClock clock;
    TempFolder folder;
    RecordingRenderer renderer;
};

} // namespace test

// Skipping a cutscene by holding L.
#include <gtest/gtest.h>

#include <SDL2/SDL_scancode.h>

#include <cmath>

#include "host/hooks/cutscene_skip.h"
#include "hostinput/profiles.h"
#include "movement_fixture.h"

namespace {

namespace pad = fennik::pad;

constexpr uint32_t room_state = 0x800C35E8;
constexpr uint32_t frame_buttons = 0x800BE710;

class CutsceneSkip : public test::MovementFixture {
protected:
    void SetUp() override {
        MovementFixture::SetUp();
        fennik::reset_cutscene_skip();
        hostui::config::get_config("fennik").set_option_value("skip_any_cutscene", recomp::config::ConfigValue{true});
    }
    void TearDown() override {
        fennik::reset_cutscene_skip();
        MovementFixture::TearDown();
    }
    // One run of the game's skip test: the game answers `game_answer` with
    // its own frame buttons; L as the player holds it. Returns the answer
    // the game goes on with.
    uint32_t skip_test(bool l_held, uint32_t game_answer = 1) {
        fennik::remember_buttons(l_held ? pad::l : 0);
        write_u16(frame_buttons, l_held ? pad::l : 0);
        ctx.r2 = game_answer;
        fennik::skip_cutscene_hook(rdram, &ctx);
        return static_cast<uint32_t>(ctx.r2);
    }
    static int dots() { return static_cast<int>(std::lround(fennik::cutscene_skip_progress() * 24)); }
};

TEST_F(CutsceneSkip, HoldingLForOnePointTwoSecondsSkipsOneDotPerFiftyMilliseconds) {
    EXPECT_EQ(skip_test(false, 1), 1u) << "the game's own answer without its L or START trigger";
    EXPECT_EQ(skip_test(true, 1), 0u) << "a tap: the game's trigger is cancelled";
    advance_ms(100);
    EXPECT_EQ(skip_test(false, 0), 0u);

    skip_test(true, 0);
    for (int k = 1; k < 24; k++) {
        advance_ms(50);
        ASSERT_EQ(skip_test(true, 0), 0u) << k;
        EXPECT_EQ(dots(), k);
    }
    advance_ms(50);
    EXPECT_EQ(skip_test(true, 0), 1u) << "1.2 s: skip now";
    EXPECT_EQ(dots(), 0);
    EXPECT_TRUE(fennik::cutscene_skip_hold_consumed());

    // Held on into the next cutscene: nothing until L is released and held
    // again.
    advance_ms(2000);
    EXPECT_EQ(skip_test(true, 0), 0u);
    EXPECT_EQ(dots(), 0);
    skip_test(false, 0);
    EXPECT_FALSE(fennik::cutscene_skip_hold_consumed());
    skip_test(true, 0);
    advance_ms(600);
    skip_test(true, 0);
    EXPECT_EQ(dots(), 12);
}

TEST_F(CutsceneSkip, ReleasingBeforeTheEndEmptiesTheRing) {
    skip_test(true, 0);
    advance_ms(1100);
    skip_test(true, 0);
    EXPECT_EQ(dots(), 22);
    EXPECT_EQ(skip_test(false, 0), 0u);
    EXPECT_EQ(dots(), 0);
    skip_test(true, 0);
    advance_ms(200);
    EXPECT_EQ(skip_test(true, 0), 0u) << "the next hold starts from zero";
    EXPECT_EQ(dots(), 4);
}

TEST_F(CutsceneSkip, TheBlockedSceneStartsTheAPulseInstead) {
    write_u32(fennik::game_ram::current_room, 0x18);
    write_u8(room_state, 15);
    EXPECT_EQ(skip_test(true, 1), 1u) << "the game's answer is left alone";
    advance_ms(1200);
    EXPECT_EQ(skip_test(true, 0), 0u);
    // The input thread now presses A while the cutscene runs.
    EXPECT_EQ(fennik::cutscene_skip_pulse_a(0), pad::a);

    write_u8(room_state, 14);
    skip_test(true, 0);
    EXPECT_EQ(fennik::cutscene_skip_pulse_a(0), 0) << "another scene stops the pulse";
}

TEST_F(CutsceneSkip, OffLeavesTheAnswerButStillStampsTheHook) {
    hostui::config::get_config("fennik").set_option_value("skip_any_cutscene", recomp::config::ConfigValue{false});
    for (int i = 0; i < 30; i++) {
        EXPECT_EQ(skip_test(true, 1), 1u);
        EXPECT_EQ(skip_test(true, 0), 0u);
        advance_ms(50);
    }
    EXPECT_EQ(dots(), 0);
    EXPECT_TRUE(fennik::cutscene_hook_recent());
}

TEST_F(CutsceneSkip, TheKeyNameIsTheFirstKeyBoundToL) {
    hostinput::create_sp_profiles();
    const int profile = hostinput::get_sp_keyboard_profile_index();
    hostinput::clear_input_bindings(profile, hostinput::L);
    EXPECT_EQ(fennik::skip_key_name(), "");
    hostinput::set_binding(profile, hostinput::L, 1, hostinput::make_keyboard_binding(SDL_SCANCODE_Q));
    EXPECT_EQ(fennik::skip_key_name(), hostinput::make_keyboard_binding(SDL_SCANCODE_Q).to_string());
    hostinput::set_binding(profile, hostinput::L, 0, hostinput::make_keyboard_binding(SDL_SCANCODE_E));
    EXPECT_EQ(fennik::skip_key_name(), hostinput::make_keyboard_binding(SDL_SCANCODE_E).to_string());
    EXPECT_NE(fennik::skip_key_name(), "");
}

} // namespace

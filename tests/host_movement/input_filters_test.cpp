// The filter chain of player 0's controller state.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "movement_fixture.h"

namespace {

namespace pad = fennik::pad;

class InputFilters : public test::MovementFixture {
protected:
    // One poll of the walk filter; returns the stick the game would see.
    std::pair<float, float> walk_poll(uint16_t buttons, float x, float y) {
        fennik::walk_button_filter(buttons, &x, &y);
        return {x, y};
    }
    bool walking() {
        bool walk = false, ground = false;
        float length = 0.0f;
        fennik::walk_state_get(&walk, &ground, &length);
        return walk;
    }
};

TEST_F(InputFilters, HoldLWalksOnlyWhileOnTheGround) {
    set_choice("walk_button", 1);
    stand_on_ground();

    auto [x, y] = walk_poll(pad::l, 0.6f, 0.8f);
    EXPECT_FLOAT_EQ(std::hypot(x, y), 0.3f);
    EXPECT_FLOAT_EQ(x / y, 0.75f) << "the direction is kept";
    std::tie(x, y) = walk_poll(pad::l, 0.5f, 0.0f);
    EXPECT_FLOAT_EQ(x, 0.15f) << "a small deflection is scaled by 0.3";
    std::tie(x, y) = walk_poll(0, 1.0f, 0.0f);
    EXPECT_EQ(x, 1.0f) << "released: the full stick again";
    EXPECT_FALSE(walking());

    // Off the ground (in the air, swimming) the flag falls after 8 VIs:
    // walking stays true but the stick is left alone.
    set_pose(0, 0);
    tick(8);
    std::tie(x, y) = walk_poll(pad::l, 1.0f, 0.0f);
    EXPECT_EQ(x, 1.0f);
    EXPECT_TRUE(walking());
    bool walk, ground;
    float length;
    fennik::walk_state_get(&walk, &ground, &length);
    EXPECT_FALSE(ground);
    EXPECT_EQ(length, 1.0f);
}

TEST_F(InputFilters, ToggleLFlipsOnlyOnAShortTapAwayFromCutscenes) {
    const struct {
        const char* name;
        int64_t held_ms;
        std::optional<int64_t> cutscene_ms_before; // cutscene hook run this long before the press
        bool on_ground;
        bool toggles;
    } rows[] = {
        {"tap", 250, std::nullopt, true, true},
        {"hold of 0.3 s", 300, std::nullopt, true, false},
        {"tap in the air", 100, std::nullopt, false, false},
        {"tap 0.8 s after a cutscene", 100, 800, true, false},
        {"tap 1.5 s after a cutscene", 100, 1500, true, true},
    };
    set_choice("walk_button", 2);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        start_again();
        if (row.on_ground) stand_on_ground();
        if (row.cutscene_ms_before) {
            fennik::cutscene_hook_mark();
            advance_ms(*row.cutscene_ms_before);
        }
        walk_poll(pad::l, 0, 0);
        advance_ms(row.held_ms);
        walk_poll(pad::l, 0, 0);
        walk_poll(0, 0, 0);
        EXPECT_EQ(walking(), row.toggles);
    }

    // A second tap toggles back; switching the mode off forgets the toggle.
    start_again();
    stand_on_ground();
    for (bool expected : {true, false, true}) {
        walk_poll(pad::l, 0, 0);
        walk_poll(0, 0, 0);
        EXPECT_EQ(walking(), expected);
    }
    set_choice("walk_button", 0);
    walk_poll(0, 0, 0);
    set_choice("walk_button", 2);
    walk_poll(0, 0, 0);
    EXPECT_FALSE(walking());
}

TEST_F(InputFilters, ToggledButtonsLatchPerPressAndCutscenesClearThem) {
    const struct {
        const char* option;
        uint16_t bit;
    } rows[] = {{"toggle_crouch", pad::z}, {"toggle_r_look", pad::r}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.option);
        start_again();
        const uint16_t other = pad::a;
        auto poll = [&](bool down) { return fennik::toggle_buttons_filter(down ? row.bit | other : other); };

        set_flag(row.option, false);
        EXPECT_EQ(poll(true), row.bit | other) << "off: passes as it is";
        EXPECT_EQ(poll(false), other);

        set_flag(row.option, true);
        EXPECT_EQ(poll(true), row.bit | other);
        EXPECT_EQ(poll(false), row.bit | other) << "held for the game after the release";
        EXPECT_EQ(poll(false), row.bit | other);
        EXPECT_EQ(poll(true), other) << "the next press lets go";
        EXPECT_EQ(poll(false), other);

        poll(true);
        poll(false);
        fennik::cutscene_hook_mark();
        EXPECT_EQ(poll(false), other) << "a running cutscene clears the latch";
        advance_ms(300);
        EXPECT_EQ(poll(false), other);
        EXPECT_EQ(poll(true), row.bit | other);
        set_flag(row.option, false);
        EXPECT_EQ(poll(false), other) << "switching the option off clears the latch";
        set_flag(row.option, true);
        EXPECT_EQ(poll(false), other);
    }
}

TEST_F(InputFilters, SwimmingInvertsTheVerticalAxisOnlyUnderWater) {
    set_flag("invert_swimming", true);
    float y = 0.5f;
    fennik::invert_swimming_filter(&y);
    EXPECT_EQ(y, 0.5f) << "on land";

    // Deep under water, with the air update running.
    write_f32(p + fennik::player::water_surface, 100.0f);
    write_f32(p + fennik::player::y, 0.0f);
    set_pose(16, 200);
    air_update(500);
    tick();
    ASSERT_TRUE(fennik::player_underwater());
    fennik::invert_swimming_filter(&y);
    EXPECT_EQ(y, -0.5f);
    float zero = 0.0f;
    fennik::invert_swimming_filter(&zero);
    EXPECT_TRUE(std::signbit(zero)) << "the sign bit is flipped";

    set_flag("invert_swimming", false);
    fennik::invert_swimming_filter(&y);
    EXPECT_EQ(y, -0.5f);
}

TEST_F(InputFilters, TheSkipPulsePressesAFourPollsOnFourOff) {
    fennik::cutscene_hook_mark();
    fennik::set_cutscene_skip_flags(true, false);
    EXPECT_EQ(fennik::cutscene_skip_pulse_a(pad::b), pad::b) << "not blocked: no pulse";

    fennik::set_cutscene_skip_flags(true, true);
    for (int poll = 0; poll < 12; poll++) {
        const bool pressed = poll < 4 || poll >= 8;
        EXPECT_EQ(fennik::cutscene_skip_pulse_a(pad::b), pressed ? (pad::a | pad::b) : pad::b) << "poll " << poll;
    }
    advance_ms(250);
    EXPECT_EQ(fennik::cutscene_skip_pulse_a(pad::a), pad::a) << "no cutscene running: unchanged";
}

TEST_F(InputFilters, TheWordsAreKeptForOtherUnits) {
    fennik::remember_buttons(pad::b | pad::l);
    EXPECT_EQ(fennik::last_buttons(), pad::b | pad::l);

    const int64_t before = fennik::last_shoulder_time();
    fennik::remember_aim_buttons(pad::a);
    EXPECT_EQ(fennik::last_aim_buttons(), pad::a);
    EXPECT_EQ(fennik::last_shoulder_time(), before) << "no shoulder button: no stamp";
    advance_ms(5);
    fennik::remember_aim_buttons(pad::r);
    EXPECT_EQ(fennik::last_shoulder_time(), osemu::time_since_start());
}

} // namespace

// The crosshair in the UI run as the renderer runs it, headless, with the
// game settings on a temporary data folder.
#include <chrono>
#include <functional>

#include "hostui/widget_fixture.h"
#include "overlay_fixture.h"
#include "host/hooks/field_of_view.h"
#include "host/hooks/switches.h"

namespace {

class Crosshair : public test::OverlayFixture {
protected:
    void SetUp() override {
        OverlayFixture::SetUp();
        // A skip in the base SetUp only returns from that function, so this one must stop by
        // itself before touching the UI.
        if (IsSkipped()) return;
        fennik::reset_field_of_view();
        everything_on();
    }
    void TearDown() override {
        fennik::reset_crosshair();
        fennik::reset_field_of_view();
        unsetenv("FENNIK_TEST_CROSSHAIR");
        // The switches are cached, so unsetting the variable has no effect until they are read
        // again. Without this the test switch would carry over into later cases.
        fennik::reread_environment_switches();
        OverlayFixture::TearDown();
    }

    // Ready, the option on, the game running in single-player mode, and
    // aiming (unzoomed) just now.
    void everything_on() {
        fennik::aiming_set_ready();
        set_crosshair_option(1u);
        recomp::game_start_state() = 1;
        set_single_player(true);
        // This also stamps the current time as the last aim, which the 0.1 s limit is measured
        // from.
        fennik::aim_log_state(false);
    }
    static void set_crosshair_option(uint32_t on) {
        hostui::config::get_config("fennik").set_option_value("aiming_crosshair", recomp::config::ConfigValue{on});
    }
    static void set_single_player(bool on) {
        hostinput::edit_player_assignment([on](hostinput::PlayerAssignmentState& s) { s.single_player = on; });
    }

    // Runs one crosshair frame and reports the result. A null context counts as hidden, since
    // there may be nothing built to show.
    bool shown_after_frame() {
        fennik::crosshair_frame();
        const hostui::ContextId id = fennik::crosshair_context();
        return !id.is_null() && hostui::is_context_shown(id);
    }

};

TEST_F(Crosshair, ShowsOnlyWhenEveryConditionHolds) {
    ASSERT_TRUE(shown_after_frame());
    const hostui::ContextId id = fennik::crosshair_context();
    // The crosshair lies over a running game, so it must take neither input nor the mouse away
    // from it.
    EXPECT_FALSE(id.captures_input());
    EXPECT_FALSE(id.captures_mouse());

    // Each row breaks exactly one condition while the others hold, so a failure names the
    // condition that was ignored.
    const struct {
        const char* broken;
        std::function<void()> apply;
    } rows[] = {
        {"ready flag", [] { fennik::clear_ready_flags(); }},
        {"option", [] { set_crosshair_option(0u); }},
        {"game not started", [] { recomp::game_start_state() = 0; }},
        {"two players", [] { set_single_player(false); }},
        {"aimed 100 ms ago", [this] { advance(100); }},
        {"cutscene hook ran", [] { fennik::cutscene_hook_mark(); }},
        {"prompt glyph drawn", [] { fennik::prompt_glyph_mark(nullptr, nullptr); }},
    };
    for (const auto& row : rows) {
        // Restores whatever the previous row broke, including the ready flag, the option and the
        // player mode.
        everything_on();
        advance(300); // older cutscene and prompt stamps no longer count
        // The 300 ms step has also outdated the aim stamp set by everything_on, so it is renewed
        // here.
        fennik::aim_log_state(false);
        // The crosshair has to be visible before the row is applied, or the hidden result below
        // would prove nothing.
        ASSERT_TRUE(shown_after_frame()) << row.broken;
        row.apply();
        EXPECT_FALSE(shown_after_frame()) << row.broken;
    }
    EXPECT_EQ(fennik::crosshair_context(), id) << "one context, built once";
}

// A red dot of 18 with a dark ring of 2, its centre on the screen's.
TEST_F(Crosshair, IsASmallRedDotInTheMiddle) {
    using hostui::test::colour_of;
    using hostui::test::describe;
    using hostui::test::dp;
    using uidoc::PropertyId;
    ASSERT_TRUE(shown_after_frame());
    const std::vector<hostui::Element*>& children = fennik::crosshair_context().get_root_element()->get_children();
    ASSERT_EQ(children.size(), 1u);
    const hostui::Element* dot = children[0];
    // The unit is checked along with the number, as 50 percent follows the screen's size and a
    // fixed length of 50 would not.
    for (const PropertyId side : {PropertyId::Left, PropertyId::Top}) {
        const uidoc::Property* at = dot->get_base()->local_property(side);
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(at->unit, uidoc::Unit::Percent);
        EXPECT_EQ(at->get_float(), 50.0f);
    }
    EXPECT_EQ(dp(dot, PropertyId::Width), 18.0f);
    EXPECT_EQ(dp(dot, PropertyId::Height), 18.0f);
    EXPECT_EQ(dp(dot, PropertyId::BorderTopWidth), 2.0f);
    // A radius of 9 is half the width of 18, which makes the box a circle.
    EXPECT_EQ(dp(dot, PropertyId::BorderBottomLeftRadius), 9.0f);
    EXPECT_EQ(describe(colour_of(dot, PropertyId::BorderTopColor)), describe({0x20, 0x00, 0x00, 0xC0}));
    EXPECT_EQ(describe(colour_of(dot, PropertyId::BackgroundColor)), describe({0xFF, 0x20, 0x20, 0xF0}));
}

TEST_F(Crosshair, GoesSoonAfterAimingAndNeverForAScope) {
    ASSERT_TRUE(shown_after_frame());
    // The limit is exclusive: 99 ms after the last aim the crosshair still shows, and at 100 ms it
    // is gone.
    advance(99);
    EXPECT_TRUE(shown_after_frame());
    advance(1);
    EXPECT_FALSE(shown_after_frame()) << "0.1 s after the last aim frame";

    // This aim is fresh, so only its zoomed state can hide the crosshair.
    fennik::aim_log_state(true);
    EXPECT_FALSE(shown_after_frame()) << "zoomed aiming";
    // No time passes between the two calls, so the look mode alone brings the crosshair back after
    // the zoomed state.
    fennik::aim_log_look_mode(0x3B);
    EXPECT_TRUE(shown_after_frame()) << "the look mode of kind 0x3B aims";
}

TEST_F(Crosshair, TestSwitchAimsAtEveryFrame) {
    // Long past the 100 ms limit, so the crosshair can only come back through the switch.
    advance(500);
    EXPECT_FALSE(shown_after_frame());
    setenv("FENNIK_TEST_CROSSHAIR", "1", 1);
    fennik::reread_environment_switches();
    EXPECT_TRUE(shown_after_frame());
}

} // namespace

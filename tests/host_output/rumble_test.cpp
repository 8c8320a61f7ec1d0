// Rumble: the eased and exact styles, strength and motors, controllers whose
// rumble fails, ports without a device, and each player's own controller. Controllers are SDL virtual
// joysticks whose rumble callback records what it is sent.
#include <gtest/gtest.h>

#include "host/controllers.h"
#include "host/settings/rumble.h"
#include "hostinput/devices.h"
#include "hostinput/players.h"
#include "output_fixture.h"

namespace {

using test::OutputFixture;

// A virtual controller whose motor calls are logged (SDL passes a call on
// only when the strengths change); `fails` makes every call fail.
struct RumblePad {
    explicit RumblePad(bool fails = false) : log(refusing(fails)), pad({.rumble = &log}) {}
    size_t calls() const { return log.high.size(); }
    uint16_t low() const { return log.low.back(); }
    uint16_t high() const { return log.high.back(); }

    // Declared before pad because members are built in this order and destroyed in reverse: pad is
    // given the address of log, so log must exist first and go last. That address is also why a
    // RumblePad has to stay where it was built.
    test::RumbleLog log;
    test::VirtualPad pad;

private:
    // Sets the callback's answer before pad is built: -1 is SDL's failure result, 0 its success.
    static test::RumbleLog refusing(bool fails) {
        test::RumbleLog log;
        log.answer = fails ? -1 : 0;
        return log;
    }
};

class Rumble : public OutputFixture {
protected:
    void SetUp() override {
        OutputFixture::SetUp();
        hostinput::set_single_player_mode(true);
    }
    void TearDown() override {
        // The test's pads are gone by now. Join order decides the ports, so a player left over
        // here would shift the ports of the next test.
        fennik::reset_controllers();
        hostinput::set_single_player_mode(false);
        OutputFixture::TearDown();
    }
    // The front end takes the pad as the next player: it presses a button.
    static void join(RumblePad& pad) {
        fennik::refresh_controller_ids();
        pad.pad.button(SDL_CONTROLLER_BUTTON_A, true);
        test::VirtualPad::update();
        SDL_GameController* players[fennik::max_pad_players] = {};
        // The press is read here, so A must still be down and SDL updated. The release afterwards
        // keeps this pad from looking like the one pressing at the next join.
        fennik::count_connected_controllers(players);
        pad.pad.button(SDL_CONTROLLER_BUTTON_A, false);
        test::VirtualPad::update();
    }
    static void style(uint32_t value) { set_option("general", "rumble_style", value); }
    // 0 drives the high value, 1 the low value and 2 both.
    static void motor(uint32_t value) { set_option("general", "rumble_motor", value); }
    static void strength(double value) { set_option("general", "rumble_strength", value); }
    // One call stands for one retrace; requests and option changes reach a pad only through it.
    static void update(int times = 1) {
        for (int i = 0; i < times; ++i) fennik::rumble_vi_update();
    }
};

TEST_F(Rumble, SmoothEasesInAndOut) {
    RumblePad pad;
    join(pad);
    fennik::set_rumble_request(0, true);
    // Each retrace adds 0.17: five give 0.85, and the sixth would give 1.02 but is held at 1.
    update(5);
    EXPECT_LT(fennik::rumble_level(0), 1.0f);
    update();
    EXPECT_EQ(fennik::rumble_level(0), 1.0f); // full after 6 retraces
    EXPECT_EQ(pad.high(), 16383);   // 25 % of full, on the small motor
    EXPECT_EQ(pad.low(), 0);
    fennik::set_rumble_request(0, false);
    int retraces = 0;
    // The fixed step is what brings the level to exactly 0, after about 27 retraces; the factor
    // alone would only approach it. The limit of 100 ends the loop if it never arrives.
    while (fennik::rumble_level(0) > 0.0f && retraces < 100) {
        update();
        ++retraces;
    }
    EXPECT_LT(retraces, 30);
    EXPECT_EQ(pad.high(), 0);
}

TEST_F(Rumble, SmoothShapesTheLevelAndDecaysItByItsFactorThenItsStep) {
    RumblePad pad;
    join(pad);
    strength(100);
    fennik::set_rumble_request(0, true);
    // 0.17² × (3 − 2 × 0.17) = 0.0769, and 0.0769 of 65535 is about 5038.
    update();
    // Level 0.17: the smoothstep's 0.0769, not the level itself.
    EXPECT_NEAR(pad.high(), 5038, 1);
    update(5);
    EXPECT_EQ(pad.high(), 65535);
    fennik::set_rumble_request(0, false);
    update();
    // Level 1 × 0.92 − 0.01 = 0.91: 0.977 of full (0.9108 would give 64063).
    EXPECT_NEAR(fennik::rumble_level(0), 0.91f, 1e-6f);
    // Close enough to tell the order of the two operations: taking the step first gives (1 − 0.01)
    // × 0.92 = 0.9108.
    EXPECT_NEAR(pad.high(), 64038, 2);
}

TEST_F(Rumble, OnOffStrengthAndMotors) {
    RumblePad pad;
    join(pad);
    style(1);
    strength(100);
    fennik::set_rumble_request(0, true);
    update();
    ASSERT_EQ(pad.calls(), 1u);
    EXPECT_EQ(pad.high(), 65535); // at once, not eased
    fennik::set_rumble_request(0, false);
    update();
    EXPECT_EQ(pad.high(), 0);

    const struct {
        uint32_t motor;
        uint16_t low, high;
    } motors[] = {{0, 0, 32767}, {1, 32767, 0}, {2, 32767, 32767}};
    strength(50);
    fennik::set_rumble_request(0, true);
    // The request stays on while the motor changes, so the motor no longer chosen must be sent 0.
    // Half of 65535 is 32767.5, cut to 32767.
    for (const auto& m : motors) {
        motor(m.motor);
        update();
        EXPECT_EQ(pad.low(), m.low) << m.motor;
        EXPECT_EQ(pad.high(), m.high) << m.motor;
    }
    // Strength 0 still sends its amplitude: the motors stop.
    strength(0);
    update();
    EXPECT_EQ(pad.low(), 0);
    EXPECT_EQ(pad.high(), 0);
}

TEST_F(Rumble, AFailingControllerIsLeftAloneTheOthersGoOn) {
    RumblePad failing(true);
    RumblePad working;
    // Joined first, so it is port 0 and the working pad is port 1.
    join(failing);
    join(working);
    style(1);
    fennik::set_rumble_request(0, true);
    fennik::set_rumble_request(1, true);
    update();
    // With the default 25 % sent above, these make four different strengths, so SDL passes each
    // one on. The working pad logs four calls, the failing one only its first.
    for (double s : {50.0, 75.0, 100.0}) {
        strength(s);
        update();
    }
    EXPECT_EQ(failing.calls(), 1u);
    EXPECT_EQ(working.calls(), 4u);
    EXPECT_EQ(working.high(), 65535);
}

TEST_F(Rumble, PortsBeyondTheDevicesKeepTheirLevelAndSendNothing) {
    RumblePad pad;
    join(pad);
    fennik::set_rumble_request(2, true);
    fennik::set_rumble_request(7, true); // no such port
    update(3);
    // 3 × 0.17: the level eases in even with no device on the port.
    EXPECT_NEAR(fennik::rumble_level(2), 0.51f, 1e-5f);
    EXPECT_EQ(pad.calls(), 0u);
    // Outside single-player mode the ports follow the assigned players: none.
    hostinput::set_single_player_mode(false);
    // The port this pad joined on, so only the change of mode keeps it still.
    fennik::set_rumble_request(0, true);
    update();
    EXPECT_EQ(pad.calls(), 0u);
}

TEST_F(Rumble, InSinglePlayerThePortsFollowTheFrontEndsPlayers) {
    RumblePad idle;
    RumblePad held;
    style(1);
    strength(100);
    fennik::set_rumble_request(0, true);
    update();
    EXPECT_EQ(idle.calls() + held.calls(), 0u) << "no player yet: nobody rumbles";
    // The second pad created joins first, so ports numbered by connection would fail here. The
    // request made before the join still stands and needs no repeat.
    join(held);
    update();
    ASSERT_EQ(held.calls(), 1u) << "player 1 plays on the second controller";
    EXPECT_EQ(held.high(), 65535);
    EXPECT_EQ(idle.calls(), 0u) << "the controller nobody picked up stays still";
    join(idle);
    fennik::set_rumble_request(0, false);
    fennik::set_rumble_request(1, true);
    update();
    EXPECT_EQ(held.high(), 0);
    ASSERT_EQ(idle.calls(), 1u) << "now player 2's";
    EXPECT_EQ(idle.high(), 65535);
}

TEST_F(Rumble, OutsideSinglePlayerEachPlayerRumblesItsOwnController) {
    RumblePad first;
    RumblePad second;
    hostinput::set_single_player_mode(false);
    hostinput::PlayerSlotList slots;
    slots.add_controller(first.pad.controller);
    slots.add_controller(second.pad.controller);
    // The place in the committed list is the port: first is 0, second is 1.
    hostinput::edit_player_assignment([&](hostinput::PlayerAssignmentState& s) { s.committed = slots; });
    style(1);
    strength(100);
    fennik::set_rumble_request(1, true);
    update();
    ASSERT_EQ(second.calls(), 1u);
    EXPECT_EQ(second.high(), 65535);
    for (uint16_t sent : first.log.high) EXPECT_EQ(sent, 0) << "port 0 never asked for rumble";
    fennik::set_rumble_request(1, false);
    update();
    EXPECT_EQ(second.high(), 0);
    // The list names controllers of this test's pads, so it is emptied while they still exist.
    hostinput::edit_player_assignment([](hostinput::PlayerAssignmentState& s) { s.committed = {}; });
}

} // namespace

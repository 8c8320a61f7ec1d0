// The assign-players capture and its commit, driven through the event pump
// with keys in SDL's queue and virtual controllers.
#include <gtest/gtest.h>

#include <chrono>

#include "hostinput/player_assignment.h"
#include "hostinput/players.h"
#include "hostinput/profiles.h"
#include "hostinput/ui_queries.h"
#include "pump_fixture.h"

namespace player_assignment_test {

using namespace hostinput;
using namespace std::chrono_literals;

// The time that presses are stamped with. Tests move it by hand, so a stamp tells which press it
// came from.
Timestamp fake_now{};
Timestamp fake_clock() { return fake_now; }

class PlayerAssignment : public test::PumpTest {
protected:
    void SetUp() override {
        PumpTest::SetUp();
        // Not zero, so that a stamp from the first press differs from an empty Timestamp.
        fake_now = 1s;
        set_time_source(fake_clock);
    }
    void TearDown() override {
        // Undone before the base class tears down, the reverse of the order in SetUp.
        set_time_source(nullptr);
        PumpTest::TearDown();
    }
    static void key(int scancode) {
        // The key is handled at once, so it is stamped with the current fake_now and keys never
        // wait in the queue together.
        test::push_key(scancode);
        handle_events();
    }
};

TEST_F(PlayerAssignment, WithOnePlayerToAssignTheFirstKeyFillsTheList) {
    test::InputScope scope(false);
    set_num_players_to_assign(1);
    start_player_assignment();
    EXPECT_TRUE(is_input_capture_active());
    key(SDL_SCANCODE_SPACE);
    // A live status of 1 is a keyboard, 0 a controller and 2 an empty slot.
    EXPECT_EQ(get_player_assignment_status(0, true), 1);
    EXPECT_FALSE(can_assign_more_players());
    // A full list ends the capture, but the assignment itself stays open until it is committed.
    EXPECT_FALSE(is_input_capture_active());
    EXPECT_TRUE(is_assigning_players());
}

TEST_F(PlayerAssignment, TheKeyboardIsClaimedOnceAndArrowsNeitherClaimNorRefresh) {
    test::InputScope scope(false);
    set_num_players_to_assign(3);
    start_player_assignment();
    for (int arrow : {SDL_SCANCODE_RIGHT, SDL_SCANCODE_LEFT, SDL_SCANCODE_DOWN, SDL_SCANCODE_UP}) key(arrow);
    EXPECT_EQ(get_player_slot_list(true).count(), 0u);

    key(SDL_SCANCODE_A);
    fake_now = 2s;
    key(SDL_SCANCODE_UP);
    // The arrow at 2s left the stamp of the A key at 1s.
    EXPECT_EQ(get_player_device_slot(0, true).last_input, 1s);
    fake_now = 3s;
    test::push_key(SDL_SCANCODE_B, 0, true); // a repeat refreshes too
    handle_events();
    EXPECT_EQ(get_player_slot_list(true).count(), 1u);
    EXPECT_EQ(get_player_device_slot(0, true).last_input, 3s);
}

TEST_F(PlayerAssignment, EscapeStopsWithoutFinishing) {
    test::InputScope scope(false);
    start_player_assignment();
    key(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(is_assigning_players());
    EXPECT_EQ(get_player_slot_list(true).count(), 0u);
    // After the cancel a key claims nothing, and the event it brings does not close the screen as
    // it would after a commit.
    key(SDL_SCANCODE_A);
    EXPECT_EQ(scope.ui.assign_modal_closes, 0);
    EXPECT_EQ(get_player_slot_list(true).count(), 0u);
}

TEST_F(PlayerAssignment, ControllersClaimPlayersInPressOrder) {
    test::InputScope scope(false);
    test::PluggedPad first(0x0201);
    test::PluggedPad second(0x0202);
    set_num_players_to_assign(4);
    start_player_assignment();
    EXPECT_EQ(get_player_assignment_status(0, true), 2);

    // The pad plugged in second presses first and so becomes player 0: the order of presses
    // decides, not the order of connection.
    second.press(SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(get_player_assignment_status(0, true), 0);
    fake_now = 2s;
    first.press(SDL_CONTROLLER_BUTTON_A);
    fake_now = 3s;
    // This pad already has slot 0, so the press moves its stamp to 3s instead of claiming a third
    // slot.
    second.press(SDL_CONTROLLER_BUTTON_X);

    const PlayerSlotList live = get_player_slot_list(true);
    ASSERT_EQ(live.count(), 2u);
    EXPECT_EQ(live.slot(0).controller, second.controller);
    EXPECT_EQ(live.slot(0).last_input, 3s);
    EXPECT_EQ(live.slot(1).controller, first.controller);
    EXPECT_EQ(live.slot(1).last_input, 2s);
    // With slots 0 and 1 taken, the next player to be filled is index 2.
    EXPECT_TRUE(is_player_being_assigned(2));
}

TEST_F(PlayerAssignment, CommitGivesEachPlayerItsDevicesProfileAndClosesTheScreenOnTheNextEvent) {
    test::InputScope scope(false);
    test::PluggedPad remembered(0x0203);
    // A controller that connected in single-player mode has no profile yet.
    set_single_player_exit_handler([] {});
    // The mode is on only while the second pad connects. Leaving it runs the exit handler, which
    // is an empty one here.
    test::InputScope::set_mode(true);
    test::PluggedPad unknown(0x0204);
    set_single_player_mode(false);
    set_single_player_exit_handler(nullptr);
    ASSERT_EQ(get_controller_profile_index(unknown.controller), -1);
    const int remembered_profile = get_controller_profile_index(remembered.controller);
    ASSERT_GE(remembered_profile, 0);
    const int earlier = add_profile("assign-earlier", "Earlier", InputDevice::Controller, true);
    // Player 2 will press with the pad that has no profile, so this earlier choice must survive
    // the commit.
    set_player_profile_index(2, earlier, InputDevice::Controller);

    set_num_players_to_assign(3);
    start_player_assignment();
    // The presses make the remembered pad player 0, the keyboard player 1 and the unknown pad
    // player 2.
    remembered.press(SDL_CONTROLLER_BUTTON_A);
    key(SDL_SCANCODE_K);
    unknown.press(SDL_CONTROLLER_BUTTON_A);
    commit_player_assignment();

    EXPECT_FALSE(is_assigning_players());
    EXPECT_EQ(get_num_assigned_players(), 3u);
    EXPECT_EQ(get_committed_controller(0), remembered.controller);
    EXPECT_EQ(get_player_profile_index(0, InputDevice::Controller), remembered_profile);
    EXPECT_EQ(get_player_profile_index(1, InputDevice::Keyboard), find_player_keyboard_profile(1));
    // Rules out that the comparison above held merely because both sides were -1.
    EXPECT_GE(find_player_keyboard_profile(1), 0);
    EXPECT_EQ(get_player_profile_index(2, InputDevice::Controller), earlier);

    // The commit only marks the screen for closing; the next event, of whatever type, closes it.
    EXPECT_EQ(scope.ui.assign_modal_closes, 0);
    test::push_type(SDL_KEYUP);
    handle_events();
    EXPECT_EQ(scope.ui.assign_modal_closes, 1);
    EXPECT_EQ(scope.ui.controls_updates, 1);
    test::push_type(SDL_KEYUP);
    handle_events();
    // The request is used up by the first event, so a second one does not close the screen again.
    EXPECT_EQ(scope.ui.assign_modal_closes, 1);
}

} // namespace player_assignment_test

/*
 * Checks the bookkeeping of players: how many there are, which device each slot holds, when it
 * last gave input, and how an assignment goes from live to committed. The free functions work on
 * state shared by the whole program, so tests change it through setters and edit_player_assignment
 * and read it back through the getters. TearDown puts back the clock, the exit handler and the
 * assignment state. PlayerSlotList is also tested alone, for its limit.
 */
#include "hostinput/players.h"

#include <gtest/gtest.h>

#include <vector>

#include "input_fakes.h"
#include "osemu/clock.h"
#include "support/manual_clock.h"

namespace players_test {

using namespace hostinput;
using namespace std::chrono_literals;

// A made-up address that stands for a controller. The tests store and compare it but never
// dereference it.
auto* const kPadHandle = reinterpret_cast<SDL_GameController*>(0x1000);

Timestamp fake_now = 0ns;
Timestamp fake_clock() { return fake_now; }

class PlayerSlots : public ::testing::Test {
protected:
    void SetUp() override { set_time_source(&fake_clock); }
    void TearDown() override {
        set_time_source(nullptr);
        set_single_player_exit_handler(nullptr);
        // An empty state clears the live and the committed slots and the assigning flag together.
        edit_player_assignment([](PlayerAssignmentState& s) { s = {}; });
    }
};

TEST_F(PlayerSlots, SinglePlayerModeHasOnePlayer) {
    set_player_counts(1, 3);
    EXPECT_EQ(get_num_players(), 3u);
    set_single_player_mode(true);
    EXPECT_EQ(get_num_players(), 1u);
    // The mode wins over the count: a new number of players is not visible while it is on.
    set_num_players(6);
    EXPECT_EQ(get_num_players(), 1u);
}

TEST_F(PlayerSlots, LeavingSinglePlayerModeFirstRunsTheExitHandler) {
    std::vector<bool> seen; // the mode each call of the handler saw
    // The handler refers to a local that dies with the test body, so TearDown has to remove it
    // before anything can call it again.
    set_single_player_exit_handler([&] { seen.push_back(is_single_player_mode()); });

    set_single_player_mode(false); // already off
    set_single_player_mode(true);
    set_single_player_mode(true);
    EXPECT_TRUE(seen.empty());

    set_single_player_mode(false);
    // One call in all, made while the mode was still on: setting the mode to what it is already,
    // or turning it on, does not run the handler.
    EXPECT_EQ(seen, std::vector<bool>{true});
    EXPECT_FALSE(is_single_player_mode());
}

TEST_F(PlayerSlots, StatusOfCommittedAndLiveSlots) {
    PlayerSlotList slots;
    slots.add_controller(kPadHandle);
    slots.add_keyboard();
    test::InputScope::commit(slots);

    struct Case { int player; bool live; int status; bool assigned; };
    // Status 0 is a controller, 1 a keyboard, 2 no device. Indexes outside 0 to 127 answer like an
    // empty slot, and the live list is empty because only the committed one was filled.
    for (Case c : {Case{0, false, 0, true}, Case{1, false, 1, true}, Case{2, false, 2, false},
                   Case{5, false, 2, false}, Case{-1, false, 2, false}, Case{128, false, 2, false},
                   Case{0, true, 2, false}}) {
        EXPECT_EQ(get_player_assignment_status(c.player, c.live), c.status) << c.player << " live " << c.live;
        EXPECT_EQ(is_player_assigned(c.player, c.live), c.assigned) << c.player << " live " << c.live;
    }
    EXPECT_EQ(get_num_assigned_players(), 2u);
    EXPECT_EQ(get_player_device_slot(0, false).controller, kPadHandle);
    EXPECT_TRUE(get_player_device_slot(1, false).keyboard);
    EXPECT_EQ(get_player_device_slot(2, false).controller, nullptr);
    EXPECT_FALSE(get_player_device_slot(500, false).keyboard);
    EXPECT_EQ(get_committed_controller(0), kPadHandle);
    // Player 1 is assigned but plays on the keyboard, so there is no controller to return.
    EXPECT_EQ(get_committed_controller(1), nullptr);
    EXPECT_EQ(get_player_slot_list(false).count(), 2u);
}

TEST_F(PlayerSlots, TimeSinceInputOfLiveSlots) {
    fake_now = 100ns;
    edit_player_assignment([](PlayerAssignmentState& s) { s.live.add_keyboard(); });
    fake_now = 350ns;
    // The slot was stamped at 100ns when it was added, and 350 - 100 = 250. Empty slots and
    // negative indexes give zero instead of the time since the start.
    EXPECT_EQ(get_time_since_player_input(0), 250ns);
    EXPECT_EQ(get_time_since_player_input(1), 0ns);
    EXPECT_EQ(get_time_since_player_input(-3), 0ns);
}

// Without a clock of its own the list stamps with the runtime's clock, the one
// a lockstep run replaces and the rest of the UI reads.
TEST_F(PlayerSlots, StampsComeFromTheRuntimesClock) {
    test::ManualClock clock;
    osemu::set_host_clock(&clock);
    // Drops the fixture's fake clock, so that stamps fall back to the runtime's clock set above.
    set_time_source(nullptr);
    clock.advance(1500ms);
    edit_player_assignment([](PlayerAssignmentState& s) { s.live.add_keyboard(); });
    EXPECT_EQ(get_player_device_slot(0, true).last_input, Timestamp(osemu::time_since_start()));
    EXPECT_EQ(get_player_device_slot(0, true).last_input, 1500ms);
    clock.advance(250ms);
    EXPECT_EQ(get_time_since_player_input(0), 250ms);
    // The runtime was given the address of a local, so it must let go of it before the test
    // returns.
    osemu::set_host_clock(nullptr);
}

TEST_F(PlayerSlots, AssignmentProgress) {
    set_num_players_to_assign(2);
    EXPECT_FALSE(can_assign_more_players()); // not assigning
    edit_player_assignment([](PlayerAssignmentState& s) {
        s.assigning = true;
        s.live.add_controller(kPadHandle);
    });
    EXPECT_TRUE(is_assigning_players());
    EXPECT_TRUE(can_assign_more_players());
    EXPECT_FALSE(is_player_assignment_full());
    // Slot 0 is filled, so the player now being assigned is the next one, index 1.
    EXPECT_TRUE(is_player_being_assigned(1));
    EXPECT_FALSE(is_player_being_assigned(0));
    EXPECT_FALSE(has_keyboard_player());

    edit_player_assignment([](PlayerAssignmentState& s) { s.live.add_keyboard(); });
    EXPECT_TRUE(is_player_assignment_full());
    EXPECT_FALSE(can_assign_more_players());
    EXPECT_TRUE(has_keyboard_player());
    // Full means the live list has reached the wanted number, 2; complete also needs the slots to
    // be committed, as the last step does.
    EXPECT_FALSE(is_player_assignment_complete());

    edit_player_assignment([](PlayerAssignmentState& s) { s.committed = s.live; });
    EXPECT_TRUE(is_player_assignment_complete());
}

TEST(PlayerSlotList, HoldsAtMostOneHundredTwentyEightSlots) {
    PlayerSlotList slots;
    for (size_t i = 0; i < kMaxPlayers; ++i) slots.add_keyboard();
    // The slot after the 128th is dropped without replacing an earlier one: the last slot below is
    // still a keyboard.
    slots.add_controller(kPadHandle);
    EXPECT_EQ(slots.count(), kMaxPlayers);
    EXPECT_TRUE(slots.slot(kMaxPlayers - 1).keyboard);
    EXPECT_TRUE(slots.is_valid_index(127));
    EXPECT_FALSE(slots.is_valid_index(128));

    slots.clear();
    EXPECT_EQ(slots.count(), 0u);
    // Reading a slot beyond the count is allowed and gives an empty one.
    EXPECT_FALSE(slots.slot(0).keyboard);
}

} // namespace players_test

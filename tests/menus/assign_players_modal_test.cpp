// The assign-players modal on a started UI state: its buttons and focus
// through a capture, Back, the rows of player cards, and closing when input
// reports the assignment finished.
#include <gtest/gtest.h>

#include "controls_fixture.h"
#include "hostinput/player_assignment.h"
#include "hostui/buttons.h"
#include "hostui/modal_fixture.h"
#include "menus/assign_players_modal.h"
#include "menus/player_card.h"

namespace hostui::test {
namespace assign_players_modal_test {

using P = uidoc::PropertyId;

// Each test gets a newly initialised modal and its own PlayerSetup, which puts the assignment into
// a capture or a committed state. Tests set that state, open the modal, run a frame and compare
// the line buttons() returns.
class AssignPlayersModal : public ModalTest {
protected:
    void SetUp() override {
        ModalTest::SetUp();
        // GoogleTest runs TearDown after a skipped SetUp too, so TearDown has to cope with players
        // still being null.
        if (IsSkipped()) return;
        players = std::make_unique<PlayerSetup>();
        install_assign_players_links();
        menu_links().init_assign_players_modal();
        modal = get_assign_players_modal();
    }
    void TearDown() override {
        // The modal is forgotten first, while the player setup and the base fixture's UI state
        // still exist.
        forget_assign_players_modal();
        players.reset();
        ModalTest::TearDown();
    }

    // The modal's state as one line: keep players, retry, confirm (each
    // "-" hidden, "off" or "on"), the retry text, and what has the focus.
    std::string buttons() {
        const ContextOpenScope open(get_assign_players_context());
        // Pending updates are applied before anything is read, so a caller sees the effect of a
        // click or a Back without running a frame.
        get_assign_players_context().process_updates();
        auto look = [](const Button* b) {
            // Hidden wins over enabled: a button not displayed reads "-" in either state.
            return std::string(b->get_display() == Display::None ? "-" : b->is_enabled() ? "on" : "off");
        };
        const Element* focused = get_assign_players_context().get_focused_element();
        // "other" also stands for the confirm button and for no focus at all.
        const std::string focus = focused == modal->get_focus_sink()            ? "sink"
                                  : focused == modal->get_keep_players_button() ? "keep"
                                  : focused == modal->get_retry_button()        ? "retry"
                                                                                : "other";
        // For example "on on - Reassign keep": keep players and retry can be pressed, confirm is
        // hidden, the retry button reads Reassign and keep players has the focus.
        return look(modal->get_keep_players_button()) + " " + look(modal->get_retry_button()) + " " +
               look(modal->get_confirm_button()) + " " +
               content_of(*modal->get_retry_button()->get_label()->get_base()) + " " + focus;
    }
    void back() {
        // The event goes straight to the modal rather than through the input queue, so its context
        // has to be opened here.
        const ContextOpenScope open(get_assign_players_context());
        modal->handle_event(make_event(EventMenuAction{MenuAction::Back}));
    }
    static bool finished() {
        bool flag = false;
        hostinput::edit_player_assignment([&](hostinput::PlayerAssignmentState& s) { flag = s.finished; });
        return flag;
    }

    std::unique_ptr<PlayerSetup> players;
    // Not owned. It is null when SetUp was skipped, and is still read after
    // forget_assign_players_modal() in the last test.
    hostui::AssignPlayersModal* modal = nullptr;
};

TEST_F(AssignPlayersModal, WhileCapturingTheSinkKeepsTheFocusAndConfirmWaitsForEveryPlayer) {
    // Two players are wanted and none has a device yet, so both retry and confirm are off.
    players->capture(2, {});
    open_assign_players_modal();
    frame();
    EXPECT_TRUE(is_context_shown(get_assign_players_context()));
    EXPECT_EQ(buttons(), "- off off Retry sink");

    players->capture(2, {gamepad(0), gamepad(1)});
    frame();
    EXPECT_EQ(buttons(), "- on on Retry sink") << "the focus stays until moved";

    // Confirm commits; input's event hook then closes the modal.
    modal->get_confirm_button()->get_base()->click();
    EXPECT_TRUE(hostinput::is_player_assignment_complete());
    // Still open after the click: the closing comes from the hook below, not from the button.
    EXPECT_TRUE(modal->is_open());
    // A zeroed event is enough, as the hook acts on the finished assignment and not on what the
    // event holds.
    hostinput::handle_player_assignment_event(SDL_Event{});
    EXPECT_FALSE(modal->is_open());
    EXPECT_FALSE(is_context_shown(get_assign_players_context()));
}

TEST_F(AssignPlayersModal, WithACompleteAssignmentKeepPlayersLeadsAndBackClosesInTwoSteps) {
    players->commit(2, {gamepad(0), keyboard});
    open_assign_players_modal();
    frame();
    EXPECT_EQ(buttons(), "on on - Reassign keep");

    back();
    EXPECT_TRUE(finished()) << "Back on keep players";
    EXPECT_EQ(hostinput::get_player_assignment_status(1, false), 1) << "the players stay";

    // The first Back set the flag. It is cleared by hand so that the next Backs can be seen to
    // leave it or set it again.
    hostinput::edit_player_assignment([](hostinput::PlayerAssignmentState& s) { s.finished = false; });
    {
        const ContextOpenScope open(get_assign_players_context());
        // With the focus away from keep players, Back takes two steps: the first returns the focus
        // there, the second finishes.
        modal->get_retry_button()->focus();
    }
    back();
    EXPECT_FALSE(finished());
    EXPECT_EQ(buttons(), "on on - Reassign keep") << "the first Back only returns the focus";
    back();
    EXPECT_TRUE(finished());

    // Reassign starts a new capture.
    modal->get_retry_button()->get_base()->click();
    EXPECT_TRUE(hostinput::is_assigning_players());
    // The new capture starts with no player slots filled, although two players were committed
    // before.
    EXPECT_EQ(hostinput::get_player_slot_list(true).count(), 0u);
    EXPECT_EQ(buttons(), "- off off Retry sink");
}

TEST_F(AssignPlayersModal, AnIncompleteAssignmentWithoutCaptureFocusesReassign) {
    // One device for three players: keep players is shown but off, so the focus falls to the retry
    // button.
    players->commit(3, {gamepad(0)});
    open_assign_players_modal();
    frame();
    EXPECT_EQ(buttons(), "off on - Reassign retry");
}

TEST_F(AssignPlayersModal, CardsStandInRowsOfFourAndMoreThanTwelveScrollInAFrame) {
    struct Case {
        std::size_t players;
        std::vector<std::size_t> cards_per_row;
        std::size_t fillers;
        float max_height, border;
    };
    // Rows hold four cards, and the last of several rows is filled up: 5 players give rows of 4
    // and 1 with 3 fillers, while 3 players in a single row get none. A fourth row, at 16 players,
    // brings the lower height limit and the border.
    const Case cases[] = {
        {3, {3}, 0, 1080, 0},
        {5, {4, 1}, 3, 1080, 0},
        {12, {4, 4, 4}, 0, 1080, 0},
        {16, {4, 4, 4, 4}, 0, 528, 1.1f},
    };
    for (const Case& c : cases) {
        players->commit(c.players, {});
        // The same modal is opened again for each case without being closed, and no frame runs
        // before the checks, so opening must itself lay out the cards for the new count.
        open_assign_players_modal();
        const ContextOpenScope open(get_assign_players_context());
        const Element* area = modal->get_cards_area();
        const CardRows rows = card_rows(area);
        EXPECT_EQ(rows.cards, c.cards_per_row) << c.players;
        EXPECT_EQ(rows.filler_widths, std::vector<float>(c.fillers, 128.0f)) << c.players;
        EXPECT_EQ(dp(area, P::MaxHeight), c.max_height) << c.players;
        EXPECT_NEAR(dp(area, P::BorderTopWidth), c.border, 1e-6) << c.players;
        // The wrappers are numbered from 0 and the last one is the area's last child: with 16
        // players it is PlayerCardRowWrapper3.
        EXPECT_EQ(area->get_children().back()->name, "PlayerCardRowWrapper" + std::to_string(rows.cards.size() - 1));
        EXPECT_EQ(modal->get_player_cards().size(), c.players);
    }
}

TEST_F(AssignPlayersModal, AChangedPlayerCountRebuildsTheCardsAtTheNextUpdate) {
    players->commit(2, {});
    open_assign_players_modal();
    frame();
    ASSERT_EQ(modal->get_player_cards().size(), 2u);
    // The count changes while the modal is open, and the next frame has to pick it up without a
    // new opening.
    hostinput::set_player_counts(6, 6);
    frame();
    EXPECT_EQ(modal->get_player_cards().size(), 6u);
}

TEST_F(AssignPlayersModal, OpeningKeepsTheContextOpenOnTheThreadOpen) {
    const Menu menu = make_menu();
    players->commit(1, {});
    // Another menu's context is open on this thread, as when the modal is opened from that menu's
    // code. Opening must leave it current, or the close below would not match it.
    menu.id.open();
    open_assign_players_modal();
    EXPECT_EQ(get_current_context(), menu.id);
    close_assign_players_modal();
    menu.id.close();
    EXPECT_FALSE(modal->is_open());
}

TEST_F(AssignPlayersModal, BeforeItsInitOpenAndCloseDoNothing) {
    // Puts back the state before init. TearDown forgets the modal once more, so doing it twice has
    // to be harmless.
    forget_assign_players_modal();
    open_assign_players_modal();
    close_assign_players_modal();
    EXPECT_EQ(get_assign_players_modal(), nullptr);
    EXPECT_FALSE(modal->is_open());
    EXPECT_FALSE(is_context_shown(get_assign_players_context()));
}

} // namespace assign_players_modal_test
} // namespace hostui::test

// The controls page: on an open context for its modes, layouts and binding
// capture; inside the configuration modal's controls tab for the prompt
// row, the profile file and the assignment that ends through input.
#include <gtest/gtest.h>

#include "controls_fixture.h"
#include "hostinput/player_assignment.h"
#include "hostui/buttons.h"
#include "hostui/modal_fixture.h"
#include "hostui/pill_buttons.h"
#include "hostui/toggle.h"
#include "hostui/widget_fixture.h"
#include "menus/assign_players_modal.h"
#include "menus/config_modal.h"
#include "menus/config_registry.h"
#include "menus/controls_page.h"
#include "menus/player_card.h"
#include "menus/standard_tabs.h"
#include "recomp/app_folders.h"

namespace hostui::test {
namespace controls_page_test {

using P = uidoc::PropertyId;
using hostinput::GameInput;
using hostinput::InputField;
using hostinput::InputType;

const InputField pad_y{InputType::ControllerDigital, SDL_CONTROLLER_BUTTON_Y};

// Builds the page directly under the test's root, with no modal around it. Tests set the mode,
// players and bindings before calling page() when the first display has to reflect them.
class ControlsPage : public WidgetTest {
protected:
    // Adds one more page to root and runs an update so that its rows or cards can be read. An
    // earlier page stays under root unless the test removes it.
    ConfigPageControls* page() {
        auto* made = context.create_element<ConfigPageControls>(root);
        update();
        return made;
    }
    // Gives null for an input without a row, such as a disabled one. The callers use the result
    // unchecked, so they ask for enabled inputs only.
    static GameInputRow* row_of(ConfigPageControls* page, GameInput input) {
        for (GameInputRow* row : page->get_input_rows()) {
            if (row->get_input() == input) return row;
        }
        return nullptr;
    }
    static std::string text(const Element* element) { return content_of(*element->get_base()); }

    // Destroyed with the fixture object, after TearDown. Its destructor stops a running capture,
    // empties the player lists, enables the inputs again and detaches the virtual controllers.
    PlayerSetup players;
};

// With no controller the page opens on the keyboard's profile, the one a
// player can use; with one, on the controller's.
TEST_F(ControlsPage, SinglePlayerShowsTheListAndTheSwitchPicksTheKeyboardProfile) {
    hostinput::set_single_player_mode(true);
    const int keys = hostinput::get_sp_keyboard_profile_index();
    const InputField key_k = hostinput::make_keyboard_binding(SDL_SCANCODE_K);
    // Bound before the page is built, so seeing K in the row proves that the page reads the
    // keyboard profile and not a default table.
    hostinput::set_binding(keys, GameInput::A, 0, key_k);
    ConfigPageControls* without_controller = page();
    EXPECT_EQ(without_controller->get_profile_index(), keys);
    EXPECT_TRUE(without_controller->get_device_toggle()->is_checked());
    EXPECT_EQ(row_of(without_controller, GameInput::A)->get_binding_buttons()[0]->get_binding(), key_k.to_string());

    // The device is chosen when a page is made, so the controller is attached first and a second
    // page is built to see the other choice.
    players.controller(0);
    ConfigPageControls* made = page();

    EXPECT_EQ(made->get_header()->get_display(), Display::None);
    EXPECT_EQ(made->get_footer()->get_display(), Display::Flex);
    EXPECT_EQ(made->get_profile_index(), hostinput::get_sp_controller_profile_index());
    // The 24 rows cover both wrappers: index 0 holds the game inputs, index 1 the menu inputs.
    ASSERT_EQ(made->get_input_rows().size(), 24u);
    ASSERT_EQ(made->get_row_wrappers().size(), 2u);
    const GameInputRowsWrapper* menu = made->get_row_wrappers()[1];
    EXPECT_EQ(menu->get_display(), Display::Block);

    IconToggle* toggle = made->get_device_toggle();
    ASSERT_NE(toggle, nullptr);
    toggle->get_base()->click();
    EXPECT_EQ(made->get_profile_index(), keys);
    EXPECT_EQ(menu->get_display(), Display::None) << "no menu inputs for the keyboard";
    EXPECT_EQ(row_of(made, GameInput::A)->get_binding_buttons()[0]->get_binding(), key_k.to_string());
    const GameInputRowsWrapper* game = made->get_row_wrappers()[0];
    // The bottom margin belongs to the last visible wrapper. With the menu inputs hidden the game
    // wrapper has 8 below it; once they are shown again it drops to 0 and the menu wrapper takes
    // the 8.
    EXPECT_EQ(std::make_pair(dp(game, P::MarginTop), dp(game, P::MarginBottom)), std::make_pair(8.0f, 8.0f));

    toggle->get_base()->click();
    EXPECT_EQ(menu->get_display(), Display::Block);
    EXPECT_EQ(dp(game, P::MarginBottom), 0.0f);
    EXPECT_EQ(dp(menu, P::MarginBottom), 8.0f);
}

TEST_F(ControlsPage, RowsKeepTheInputOrderAndADisabledInputHasNone) {
    hostinput::set_single_player_mode(true);
    // Set before the page is made, since rows are built from the inputs enabled at that time. The
    // flags are global, and PlayerSetup turns them on again afterwards.
    hostinput::set_game_input_disabled(GameInput::B, true);
    hostinput::set_game_input_disabled(GameInput::APPLY_MENU, true);
    ConfigPageControls* made = page();
    std::vector<int> order;
    for (const GameInputRow* row : made->get_input_rows()) order.push_back(row->get_input());
    std::vector<int> expected;
    for (int i = 0; i < hostinput::kGameInputCount; i++) {
        // The expected list is the enum order with two gaps, so a row that is missing, moved or
        // repeated fails the comparison.
        if (i != GameInput::B && i != GameInput::APPLY_MENU) expected.push_back(i);
    }
    EXPECT_EQ(order, expected);
    EXPECT_EQ(made->get_row_wrappers()[1]->get_children().size(), 1u + 5u) << "title and five rows";
    // This row has the reset icon because its button restores the default binding instead of
    // leaving the input empty.
    EXPECT_EQ(src_of(row_of(made, GameInput::TOGGLE_MENU)->get_clear_button()->get_svg()), "icons/Reset.svg");

    // Focus or hover shows the input's description.
    row_of(made, GameInput::START)->handle_event(make_event(EventHover{true}));
    update();
    EXPECT_EQ(text(made->get_description()), hostinput::get_game_input_description(GameInput::START));
}

TEST_F(ControlsPage, PlayerCardsStandInRowsOfFourWithFillersOnlyPastFour) {
    struct Case {
        std::size_t players;
        std::vector<std::size_t> cards_per_row;
        std::size_t fillers;
    };
    // Six players give a row of 4 and a row of 2 with two fillers, and nine give 4, 4 and 1 with
    // three. Three players leave one place free but get no filler, because there is no full row
    // above to line up with.
    const Case cases[] = {{3, {3}, 0}, {4, {4}, 0}, {6, {4, 2}, 2}, {9, {4, 4, 1}, 3}};
    for (const Case& c : cases) {
        // No devices are committed: a card is made for each wanted player, whether or not a device
        // has been assigned.
        players.commit(c.players, {});
        ConfigPageControls* made = page();
        EXPECT_EQ(made->get_header()->get_display(), Display::Flex);
        EXPECT_NE(made->get_assign_players_button()->get_display(), Display::None);
        EXPECT_EQ(made->get_footer()->get_display(), Display::None);
        EXPECT_EQ(made->get_body()->get_right()->get_display(), Display::None);
        const CardRows layout = card_rows(made->get_body()->get_left());
        EXPECT_EQ(layout.cards, c.cards_per_row) << c.players;
        EXPECT_EQ(layout.filler_widths, std::vector<float>(c.fillers, 256.0f)) << c.players;
        const std::vector<Element*>& rows = made->get_body()->get_left()->get_children();
        EXPECT_EQ(dp(rows.back(), P::MarginBottom), 0.0f);
        // Rows before the last pull the next one up by 64. With a single row, front and back are
        // the same element, so its margin is 0.
        EXPECT_EQ(dp(rows.front(), P::MarginBottom), rows.size() > 1 ? -64.0f : 0.0f);
        EXPECT_TRUE(made->get_player_cards()[0]->is_primary_focus());
        // Removes the page before the next case, so that pages for different player counts do not
        // pile up under root.
        made->get_parent()->remove_child(made, true);
    }
}

TEST_F(ControlsPage, EditProfileShowsThatProfileAndGoBackReturnsToTheCard) {
    // Three players are wanted but two devices given: player 0 has the keyboard, player 1 the
    // controller, and player 2 stays without a device for the refusals checked below.
    players.commit(3, {keyboard, gamepad(0)});
    const int pad_profile = hostinput::get_sp_controller_profile_index();
    hostinput::set_player_profile_index(1, pad_profile, hostinput::InputDevice::Controller);
    ConfigPageControls* made = page();

    // A player without a device cannot be edited.
    made->get_player_cards()[2]->notify_edit_profile();
    update();
    EXPECT_FALSE(made->is_editing());

    made->get_player_cards()[1]->get_edit_profile_button()->get_base()->click();
    // Fails only if the edit flag is set and the 24 rows are already built, so either one alone
    // may change before the update.
    EXPECT_FALSE(made->is_editing() && made->get_input_rows().size() == 24u) << "the switch waits for the update";
    update();
    EXPECT_TRUE(made->is_editing());
    EXPECT_EQ(made->get_profile_index(), pad_profile);
    EXPECT_EQ(text(made->get_editing_label()), "Editing: " + hostinput::get_profile_name(pad_profile));
    EXPECT_NE(made->get_go_back_button()->get_display(), Display::None);
    EXPECT_EQ(made->get_assign_players_button()->get_display(), Display::None);
    EXPECT_EQ(made->get_footer()->get_display(), Display::Flex);
    EXPECT_EQ(made->get_device_toggle(), nullptr) << "no device switch with several players";
    EXPECT_EQ(made->get_row_wrappers()[1]->get_display(), Display::Block) << "a controller has menu inputs";
    // Cards are gone while editing, so focus has to move to the first binding button or a
    // controller user would have nothing to navigate from.
    EXPECT_EQ(context.get_focused_element(), made->get_input_rows()[0]->get_binding_buttons()[0]);

    made->get_go_back_button()->get_base()->click();
    update();
    EXPECT_EQ(made->get_editing_label()->get_display(), Display::None);
    EXPECT_EQ(made->get_go_back_button()->get_display(), Display::None);
    EXPECT_NE(made->get_assign_players_button()->get_display(), Display::None);
    // The label is hidden and kept rather than removed, so a second edit can reuse it. A count of
    // 2 would mean that another label was added.
    EXPECT_EQ(made->get_header()->get_left()->get_children().size(), 1u) << "one label, made once";
    update();
    // Read after a further update. Focus goes to the card that was left, player 1's, not to the
    // page's first card.
    EXPECT_EQ(context.get_focused_element(), made->get_player_cards()[1]->get_edit_profile_button());

    // A profile chosen on a card goes to the player's device kind.
    const int keys = hostinput::get_sp_keyboard_profile_index();
    // The card passes only a profile index. The page looks up the player's device and stores the
    // index under Keyboard for player 0.
    made->get_player_cards()[0]->notify_profile_changed(keys);
    EXPECT_EQ(hostinput::get_player_profile_index(0, hostinput::InputDevice::Keyboard), keys);
    // "No profile" goes through as it is; a player without a device keeps his.
    made->get_player_cards()[1]->notify_profile_changed(-1);
    EXPECT_EQ(hostinput::get_player_profile_index(1, hostinput::InputDevice::Controller), -1);
    auto profiles_of_2 = [] {
        return std::make_pair(hostinput::get_player_profile_index(2, hostinput::InputDevice::Controller),
                              hostinput::get_player_profile_index(2, hostinput::InputDevice::Keyboard));
    };
    // Both device kinds are compared, since with no device there is no telling which of the two a
    // wrong write would hit.
    const auto before = profiles_of_2();
    made->get_player_cards()[2]->notify_profile_changed(-1);
    EXPECT_EQ(profiles_of_2(), before);
}

TEST_F(ControlsPage, TheEditingLabelIsSetAgainOnlyWhenTheProfileNameChanged) {
    players.commit(1, {keyboard});
    const int own_profile = hostinput::get_or_create_player_keyboard_profile(0);
    hostinput::set_player_profile_index(0, own_profile, hostinput::InputDevice::Keyboard);
    ConfigPageControls* made = page();
    // One full round of leaving and editing again. The go-back button is null until the first edit
    // has made it, and each step gets its own update because the page switches views there.
    auto edit_again = [&] {
        if (made->get_go_back_button() != nullptr) made->get_go_back_button()->get_base()->click();
        update();
        made->get_player_cards()[0]->notify_edit_profile();
        update();
    };
    edit_again();
    const std::string own = hostinput::get_profile_name(own_profile);
    EXPECT_EQ(text(made->get_editing_label()), "Editing: " + own);

    // A marker the page would never write. If it survives the next round, set_text() was not
    // called for the unchanged name.
    made->get_editing_label()->set_text("written by hand");
    edit_again();
    EXPECT_EQ(text(made->get_editing_label()), "written by hand") << "same name: not set again";

    const int keys = hostinput::get_sp_keyboard_profile_index();
    // Pointing the player at a different profile changes the name, so this round must overwrite
    // the marker.
    hostinput::set_player_profile_index(0, keys, hostinput::InputDevice::Keyboard);
    edit_again();
    EXPECT_EQ(text(made->get_editing_label()), "Editing: " + hostinput::get_profile_name(keys));
}

TEST_F(ControlsPage, ABindingButtonCapturesAndTheEndOfTheCaptureRefreshesTheListOnce) {
    hostinput::set_single_player_mode(true);
    players.controller(0);  // the page opens on the controller's profile
    const int profile = hostinput::get_sp_controller_profile_index();
    // Slot 1 is emptied so that a binding seen there later can only have come from the capture or
    // from this test.
    hostinput::set_binding(profile, GameInput::A, 1, {});
    // Player 0's own profile from a multiplayer session is not the one shown.
    const int other = hostinput::add_profile("other_pad", "Other pad", hostinput::InputDevice::Controller, true);
    // With this set, a page that looked up player 0's profile in single player would write the
    // capture into the wrong profile. The check on `other` further down catches that.
    hostinput::set_player_profile_index(0, other, hostinput::InputDevice::Controller);
    hostinput::set_binding(other, GameInput::A, 1, {});
    ConfigPageControls* made = page();
    BindingButton* second = row_of(made, GameInput::A)->get_binding_buttons()[1];

    // The click puts input, slot and device kind into the global capture state. The button shows
    // itself as binding until the page notices in an update that the capture has ended.
    second->get_base()->click();
    EXPECT_TRUE(hostinput::is_binding_capture_active());
    EXPECT_EQ(hostinput::get_binding_capture_input(), GameInput::A);
    EXPECT_EQ(hostinput::get_binding_capture_device_kind(), hostinput::InputDevice::Controller);
    EXPECT_TRUE(second->get_is_binding());
    update();
    EXPECT_TRUE(second->get_is_binding()) << "still waiting";

    // Cancelled: the next update redraws the list once, from the profile.
    hostinput::stop_binding_capture();
    update();
    EXPECT_FALSE(second->get_is_binding());
    EXPECT_EQ(second->get_binding(), "");
    // Changes the profile behind the page's back. The button staying empty shows that the redraw
    // follows the end of a capture and does not repeat on each update.
    hostinput::set_binding(profile, GameInput::A, 1, pad_y);
    update();
    EXPECT_EQ(second->get_binding(), "") << "no capture ended: nothing redrawn";

    // A captured binding shows once the capture ends.
    hostinput::set_binding(profile, GameInput::A, 1, {});
    second->get_base()->click();
    // Stands in for the input event that would end the capture. The value must reach slot 1 of the
    // displayed profile and then the button in the same update.
    hostinput::set_captured_binding(pad_y);
    update();
    EXPECT_EQ(hostinput::get_binding(profile, GameInput::A, 1), pad_y);
    EXPECT_EQ(hostinput::get_binding(other, GameInput::A, 1), InputField{});
    EXPECT_EQ(second->get_binding(), pad_y.to_string());
}

TEST_F(ControlsPage, ClearingAndResettingChangeTheProfileAndTheRows) {
    hostinput::set_single_player_mode(true);
    players.controller(0);  // the page opens on the controller's profile
    const int profile = hostinput::get_sp_controller_profile_index();
    ConfigPageControls* made = page();
    // Both inputs get a binding set by the test first, so that clearing one and restoring the
    // other are visible changes.
    hostinput::set_binding(profile, GameInput::A, 0, pad_y);
    hostinput::set_binding(profile, GameInput::TOGGLE_MENU, 0, pad_y);

    row_of(made, GameInput::A)->get_clear_button()->get_base()->click();
    EXPECT_EQ(hostinput::get_binding(profile, GameInput::A, 0), InputField{});
    // The same button acts differently here: TOGGLE_MENU gets its default back where A was left
    // empty, so the input that opens the menu cannot end up unbound through it.
    row_of(made, GameInput::TOGGLE_MENU)->get_clear_button()->get_base()->click();
    const auto toggle_default =
        hostinput::get_default_mapping(hostinput::InputDevice::Controller, GameInput::TOGGLE_MENU);
    ASSERT_FALSE(toggle_default.empty());
    EXPECT_EQ(hostinput::get_binding(profile, GameInput::TOGGLE_MENU, 0), toggle_default[0]);
    EXPECT_EQ(row_of(made, GameInput::TOGGLE_MENU)->get_binding_buttons()[0]->get_binding(),
              toggle_default[0].to_string());

    // A's first slot was emptied above, so its default can only return through the reset. The row
    // is read without an update, as the click itself refreshes it.
    made->get_reset_button()->get_base()->click();
    const auto a_default = hostinput::get_default_mapping(hostinput::InputDevice::Controller, GameInput::A);
    ASSERT_FALSE(a_default.empty());
    EXPECT_EQ(row_of(made, GameInput::A)->get_binding_buttons()[0]->get_binding(), a_default[0].to_string());
}

// In multiplayer the page edits the chosen player's profile of that player's
// device: a capture started on a keyboard player's row is that player's,
// for the keyboard and the slot pressed, and "Reset to defaults" gives the
// profile the keyboard's defaults.
TEST_F(ControlsPage, AKeyboardPlayerOfSeveralCapturesAndResetsForTheKeyboard) {
    // The keyboard belongs to the last player, index 2. A page that used player 0 or assumed a
    // controller would give a different player or device in the capture state below.
    players.commit(3, {gamepad(0), gamepad(1), keyboard});
    // A profile of the player's own making: a reset fills it with the
    // keyboard's table (a player's numbered keyboard profile would be emptied).
    const int own = hostinput::add_profile("keys_3", "Keys 3", hostinput::InputDevice::Keyboard, true);
    hostinput::set_player_profile_index(2, own, hostinput::InputDevice::Keyboard);
    ConfigPageControls* made = page();
    made->get_player_cards()[2]->get_edit_profile_button()->get_base()->click();
    update();
    ASSERT_TRUE(made->is_editing());
    ASSERT_EQ(made->get_profile_index(), own);

    const InputField key_j = hostinput::make_keyboard_binding(SDL_SCANCODE_J);
    hostinput::set_binding(own, GameInput::A, 1, {});
    row_of(made, GameInput::A)->get_binding_buttons()[1]->get_base()->click();
    // Taken as a copy while the capture is running, before set_captured_binding() ends it.
    const hostinput::BindingCaptureState capture = hostinput::get_binding_capture_state();
    EXPECT_EQ(capture.player, 2);
    EXPECT_EQ(capture.game_input, int(GameInput::A));
    EXPECT_EQ(capture.slot, 1);
    EXPECT_EQ(capture.device, hostinput::InputDevice::Keyboard);
    hostinput::set_captured_binding(key_j);
    update();
    EXPECT_EQ(hostinput::get_binding(own, GameInput::A, 1), key_j);
    EXPECT_EQ(row_of(made, GameInput::A)->get_binding_buttons()[1]->get_binding(), key_j.to_string());

    const auto keyboard_default = hostinput::get_default_mapping(hostinput::InputDevice::Keyboard, GameInput::A);
    ASSERT_FALSE(keyboard_default.empty());
    // If both devices had the same default for A, the reset check below could not tell which table
    // was used.
    ASSERT_NE(keyboard_default, hostinput::get_default_mapping(hostinput::InputDevice::Controller, GameInput::A));
    // Slot 0 is moved away from its default, so the reset has something to undo.
    hostinput::set_binding(own, GameInput::A, 0, key_j);
    made->get_reset_button()->get_base()->click();
    EXPECT_EQ(hostinput::get_binding(own, GameInput::A, 0), keyboard_default[0]);
    EXPECT_EQ(row_of(made, GameInput::A)->get_binding_buttons()[0]->get_binding(), keyboard_default[0].to_string());
}

// A key given to two inputs of the list marks the shared slot of both rows
// and names the other input under each; the default bindings share none.
TEST_F(ControlsPage, ABindingTwoInputsShareIsMarkedOnBothRows) {
    hostinput::set_single_player_mode(true);
    players.controller(0);  // the page opens on the controller's profile
    // The keyboard pass starts from a new page that opens on the controller, and the click
    // switches it over. Every row's note must be hidden for both sets of defaults.
    for (bool keyboard : {false, true}) {
        SCOPED_TRACE(keyboard ? "keyboard" : "controller");
        ConfigPageControls* made = page();
        if (keyboard) {
            made->get_device_toggle()->get_base()->click();
            update();
        }
        for (GameInputRow* row : made->get_input_rows()) {
            EXPECT_EQ(local(row->get_duplicate_note(), P::Display), "none")
                << text(row->get_name_label()) << ": " << text(row->get_duplicate_note());
        }
        // Drops the page, so the next pass and the page built after the loop start under an empty
        // root.
        root->clear_children();
    }

    // A button no default binding uses.
    const InputField pad_misc{InputType::ControllerDigital, SDL_CONTROLLER_BUTTON_MISC1};
    const int profile = hostinput::get_sp_controller_profile_index();
    // The shared button sits in slot 0 of A and slot 1 of B, so marking the same column in both
    // rows, or a whole row, would be caught.
    hostinput::set_binding(profile, GameInput::A, 0, pad_misc);
    hostinput::set_binding(profile, GameInput::B, 1, pad_misc);
    // Built after the two bindings are set, because the page does not notice a direct profile
    // change by itself.
    ConfigPageControls* made = page();
    GameInputRow* a = row_of(made, GameInput::A);
    GameInputRow* b = row_of(made, GameInput::B);
    const std::string a_name = hostinput::get_game_input_display_name(int(GameInput::A));
    const std::string b_name = hostinput::get_game_input_display_name(int(GameInput::B));
    update();
    EXPECT_EQ(text(a->get_duplicate_note()), "Also bound to " + b_name);
    EXPECT_EQ(text(b->get_duplicate_note()), "Also bound to " + a_name);
    EXPECT_EQ(local(a->get_duplicate_note(), P::Display), "block");
    EXPECT_TRUE(a->get_binding_buttons()[0]->is_style_enabled("duplicate"));
    EXPECT_FALSE(a->get_binding_buttons()[1]->is_style_enabled("duplicate"));
    EXPECT_TRUE(b->get_binding_buttons()[1]->is_style_enabled("duplicate"));
    EXPECT_EQ(colour_of(a->get_binding_buttons()[0], P::BorderTopColor), get_theme_color(ThemeColor::Warning));

    // Clearing one of them lifts the mark from both.
    b->get_clear_button()->get_base()->click();
    update();
    EXPECT_EQ(local(a->get_duplicate_note(), P::Display), "none");
    EXPECT_FALSE(a->get_binding_buttons()[0]->is_style_enabled("duplicate"));
}

TEST_F(ControlsPage, RenderRequestsBeforeOneUpdateRenderOnce) {
    hostinput::set_single_player_mode(true);
    ConfigPageControls* made = page();
    // Row addresses tell whether a render happened, as a render builds new rows. The pointer is
    // only compared, never followed, since the old row may be gone.
    const GameInputRow* built = made->get_input_rows()[0];
    update();
    EXPECT_EQ(made->get_input_rows()[0], built) << "no request, no render";
    made->queue_render();
    made->queue_render();
    EXPECT_EQ(made->get_input_rows()[0], built) << "renders wait for the update";
    update();
    // One render from building the page and one for the two queued requests together. Without
    // merging, the count would be 3.
    EXPECT_EQ(made->get_renders_done(), 2) << "both requests answered";
    built = made->get_input_rows()[0];
    update();
    EXPECT_EQ(made->get_input_rows()[0], built) << "by one render";
    // The page announces itself as the live one and withdraws when destroyed, so code outside it
    // never gets a dangling pointer here.
    EXPECT_EQ(get_live_controls_page(), made);
    made->get_parent()->remove_child(made, true);
    EXPECT_EQ(get_live_controls_page(), nullptr);
}

// The page as the configuration modal's controls tab shows it.
class ControlsTab : public ModalTest {
protected:
    // The order matters: tabs are registered before finalize(), and finalize() must run before the
    // modal is initialised, which otherwise throws. If the base fixture skips the test, nothing
    // here is created and `players` and `modal` stay null.
    void SetUp() override {
        ModalTest::SetUp();
        if (IsSkipped()) return;
        players = std::make_unique<PlayerSetup>();
        config::clear_registry();
        recomp::set_app_folder_path(data.path());
        config::create_controls_tab("Controls");
        config::create_sound_tab("Sound");
        config::finalize();
        config::install_config_modal_links();
        menu_links().init_assign_players_modal();
        menu_links().init_config_modal();
        modal = config::get_modal();
    }
    // Undoes SetUp from the top down: modal and registry go first, then the players, while the
    // base fixture is still up. After a skipped SetUp, resetting the null `players` does nothing.
    void TearDown() override {
        forget_assign_players_modal();
        config::clear_registry();
        players.reset();
        ModalTest::TearDown();
    }
    // Also used to come back after the tab was left. It returns null if no page is live, so
    // callers assert on the result.
    ConfigPageControls* open_controls() {
        menu_links().open_config();
        config::select_tab("controls");
        frame();
        frame();
        return get_live_controls_page();
    }
    // The text of the prompt group that starts with `label`.
    std::string prompt(const std::string& label) {
        for (const std::string& group : prompts(modal)) {
            // rfind() with position 0 is a prefix test. The whole group is returned, label and
            // icons joined by "|", and an empty string if no group matches.
            if (group.rfind(label, 0) == 0) return group;
        }
        return "";
    }

    ::test::TempFolder data;
    std::unique_ptr<PlayerSetup> players;
    TabbedModal* modal = nullptr;
};

TEST_F(ControlsTab, RebindingAMenuInputRebuildsTheModalsPrompts) {
    hostinput::set_single_player_mode(true);
    assign_controller();
    last_input_from(true);
    // Bound before the modal opens, so the first prompt shows the right shoulder button and the
    // later change to Y can be told apart from it.
    bind(pad, GameInput::TAB_RIGHT_MENU, {button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)});
    ConfigPageControls* page = open_controls();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(prompt("Next"), "Next Tab:|" + button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER).to_string());

    GameInputRow* row = nullptr;
    for (GameInputRow* r : page->get_input_rows()) {
        if (r->get_input() == GameInput::TAB_RIGHT_MENU) row = r;
    }
    ASSERT_NE(row, nullptr);
    {
        // The click changes elements of the modal's context, which has to be open for that. The
        // scope ends before frame(), which runs the contexts itself.
        const ContextOpenScope open(modal->get_context());
        row->get_binding_buttons()[0]->get_base()->click();
    }
    // The page sees the end of the capture during the next frame, and the prompts outside the page
    // must follow within that same frame.
    hostinput::set_captured_binding(pad_y);
    frame();
    EXPECT_EQ(prompt("Next"), "Next Tab:|" + pad_y.to_string());
}

// A first visit with no change makes no file; leaving after a change does.
TEST_F(ControlsTab, LeavingTheTabWritesTheProfilesOnlyAfterAChange) {
    ASSERT_NE(open_controls(), nullptr);
    // Moves from Controls to Sound, which is the moment the profiles would be saved. With nothing
    // changed, no file may appear.
    modal->handle_event(make_event(EventMenuAction{MenuAction::TabRight}));
    EXPECT_FALSE(std::filesystem::exists(data / "controls.json"));

    ASSERT_NE(open_controls(), nullptr);
    // Changes the profile directly instead of through a row, so the save has to notice the changed
    // profile data and not a click on the page.
    hostinput::set_binding(hostinput::get_sp_keyboard_profile_index(), GameInput::B, 1,
                           {hostinput::InputType::Keyboard, SDL_SCANCODE_Q});
    EXPECT_FALSE(std::filesystem::exists(data / "controls.json")) << "written before the tab was left";
    modal->handle_event(make_event(EventMenuAction{MenuAction::TabRight}));
    EXPECT_TRUE(std::filesystem::exists(data / "controls.json"));
}

TEST_F(ControlsTab, AnAssignmentConfirmedInTheModalClosesItAndRefreshesTheCards) {
    // Two players without devices make the assignment incomplete, which is why the button below
    // starts a capture.
    players->commit(2, {});
    ConfigPageControls* page = open_controls();
    ASSERT_NE(page, nullptr);
    {
        const ContextOpenScope open(modal->get_context());
        page->get_assign_players_button()->get_base()->click();
    }
    EXPECT_TRUE(hostinput::is_assigning_players()) << "an incomplete assignment starts a capture";
    EXPECT_TRUE(get_assign_players_modal()->is_open());
    EXPECT_TRUE(is_context_shown(get_assign_players_context()));

    // Fills the live list as if both players had pressed something, while the assignment keeps
    // running. The confirm button then has a complete list to accept.
    players->capture(2, {gamepad(0), keyboard});
    frame();
    get_assign_players_modal()->get_confirm_button()->get_base()->click();
    // Read after the confirm click and before the event, so that the difference counts only the
    // render caused by the finished assignment.
    const int before = page->get_renders_done();
    // The next event input handles tells the UI the assignment finished.
    hostinput::handle_player_assignment_event(SDL_Event{});
    EXPECT_FALSE(is_context_shown(get_assign_players_context()));
    frame();
    EXPECT_EQ(page->get_renders_done(), before + 1);
    EXPECT_EQ(page->get_player_cards()[0]->get_icon_state(), PlayerCard::Controller);
    EXPECT_EQ(page->get_player_cards()[1]->get_icon_state(), PlayerCard::Keyboard);
}

} // namespace controls_page_test
} // namespace hostui::test

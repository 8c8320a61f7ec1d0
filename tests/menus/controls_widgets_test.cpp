// The binding list's rows and the player cards on an open context, with the
// player lists set straight into input's assignment state.
#include <gtest/gtest.h>

#include <algorithm>

#include "controls_fixture.h"
#include "hostinput/player_assignment.h"
#include "hostui/basic_elements.h"
#include "hostui/buttons.h"
#include "hostui/pill_buttons.h"
#include "hostui/select.h"
#include "hostui/widget_fixture.h"
#include "menus/game_input_rows.h"
#include "menus/player_card.h"

namespace hostui::test {
namespace controls_widgets_test {

using P = uidoc::PropertyId;
using hostinput::GameInput;
using hostinput::InputField;
using hostinput::InputType;

// Rows under test report to the fixture: the three callbacks append text to one list, so a test
// can compare what was reported, with which arguments and in what order, in a single check.
class GameInputRows : public WidgetTest {
protected:
    // The callbacks capture the fixture itself, so a row reports into the same list however many
    // rows a test makes. Input numbers are written in decimal: pressing slot 1 of the input
    // numbered 4 adds "bind 4 1". The label defaults to "A" whatever the input, as only a test
    // about names needs another.
    GameInputRow* row(Element* parent, GameInput input, std::string name = "A") {
        // The optional flag is asked from input itself, not passed in by the test, so the icon and
        // clear expectations also cover which inputs input counts as optional.
        GameInputContext c{std::move(name), "", input, hostinput::is_optional_input(input)};
        return context.create_element<GameInputRow>(
            parent, c, [this] { heard.push_back("focus"); },
            [this](GameInput i, int slot) {
                heard.push_back("bind " + std::to_string(i) + " " + std::to_string(slot));
            },
            [this](GameInput i, bool reset) {
                heard.push_back("clear " + std::to_string(i) + (reset ? " reset" : " empty"));
            });
    }
    std::vector<std::string> heard;
};

TEST_F(GameInputRows, TheIconFollowsWhetherTheInputMayBeLeftUnboundAndPressesNameTheInput) {
    struct Case {
        GameInput input;
        const char* icon;
        ButtonStyle style;
        const char* clear;
    };
    // The expected clear texts hold literal input numbers (A is 4, TOGGLE_MENU 18, ACCEPT_MENU 19,
    // BACK_MENU 20), while the bind texts are built from the enum. Renumbering the enum therefore
    // fails here on the clear text alone.
    const Case cases[] = {
        {GameInput::A, "icons/Trash.svg", ButtonStyle::Danger, "clear 4 empty"},
        {GameInput::BACK_MENU, "icons/Trash.svg", ButtonStyle::Danger, "clear 20 empty"},
        {GameInput::TOGGLE_MENU, "icons/Reset.svg", ButtonStyle::Warning, "clear 18 reset"},
        {GameInput::ACCEPT_MENU, "icons/Reset.svg", ButtonStyle::Warning, "clear 19 reset"},
    };
    for (const Case& c : cases) {
        // The rows of earlier cases stay under the root and share this list, so it must start
        // empty for each case or the exact comparison below would see old presses.
        heard.clear();
        GameInputRow* made = row(root, c.input);
        EXPECT_EQ(src_of(made->get_clear_button()->get_svg()), c.icon) << c.input;
        EXPECT_EQ(made->get_clear_button()->get_style(), c.style) << c.input;
        made->get_clear_button()->get_base()->click();
        // Slot 1 is pressed before slot 0, so a row that reported the order of presses instead of
        // the slot's index would fail.
        made->get_binding_buttons()[1]->get_base()->click();
        made->get_binding_buttons()[0]->get_base()->click();
        const std::string n = std::to_string(c.input);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(heard, (std::vector<std::string>{c.clear, "bind " + n + " 1", "bind " + n + " 0"}));
    }
    // The number in the name is the zero-based slot index: the second button is "Binding 1".
    EXPECT_EQ(row(root, GameInput::B, "B")->get_binding_buttons()[1]->name, "BindingButton (B Binding 1)");
}

TEST_F(GameInputRows, UpdatingBindingsRedrawsOnlyChangedSlotsButAlwaysEndsWaiting) {
    GameInputRow* made = row(root, GameInput::A);
    BindingButton* first = made->get_binding_buttons()[0];
    BindingButton* second = made->get_binding_buttons()[1];
    const InputField key{InputType::Keyboard, SDL_SCANCODE_A};
    const InputField button{InputType::ControllerDigital, SDL_CONTROLLER_BUTTON_A};

    made->update_bindings({key, {}});
    EXPECT_EQ(first->get_binding(), key.to_string());
    EXPECT_EQ(second->get_binding(), "") << "an empty slot of a new row keeps its empty text";

    // A text put on the button by hand shows whether the row draws again.
    first->set_binding("drawn by hand");
    // Both buttons are put into the binding state first, so the next update, which changes no
    // slot, must still end that state on each of them.
    first->set_is_binding(true);
    second->set_is_binding(true);
    made->update_bindings({key, {}});
    EXPECT_EQ(first->get_binding(), "drawn by hand") << "unchanged slot, glyph untouched";
    EXPECT_FALSE(first->get_is_binding());
    EXPECT_FALSE(second->get_is_binding());

    // Only slot 1 differs from the previous update, so the text put on slot 0 by hand has to
    // survive a redraw of its neighbour.
    made->update_bindings({key, button});
    EXPECT_EQ(first->get_binding(), "drawn by hand");
    EXPECT_EQ(second->get_binding(), button.to_string());
    // Slot 0 goes from the key to an empty field. That counts as a change and replaces the
    // hand-made text, which shows that clearing a binding is drawn too and not skipped as nothing
    // to show.
    made->update_bindings({{}, button});
    EXPECT_EQ(first->get_binding(), "") << "back to no binding";
}

TEST_F(GameInputRows, FocusKeepsAMarginBelowTheRowVisibleAndHoverOnlyHighlights) {
    Element* list = context.create_element<Element>(root, 0, "div", false);
    // A fixed height with vertical scrolling makes the eight rows overflow, which gives focus
    // something to scroll.
    list->set_display(Display::Block);
    list->set_height(200, Unit::Dp);
    list->set_overflow_y(Overflow::Scroll);
    std::vector<GameInputRow*> rows;
    for (int i = 0; i < 8; i++) rows.push_back(row(list, GameInput(i)));
    // Layout has to run before any position or scroll offset below means anything.
    update();
    // Below the visible part, with rows after it to scroll to.
    GameInputRow* below = rows[4];
    EXPECT_EQ(colour_of(below->get_active_style(), P::BackgroundColor),
              get_theme_color(ThemeColor::ElevatedSoft));

    // The row is still outside the visible part here, so a hover that scrolled to it would move
    // the list away from 0.
    below->handle_event(make_event(EventHover{true}));
    EXPECT_TRUE(below->is_style_enabled("cont_opt_active"));
    EXPECT_EQ(list->get_scroll_top(), 0.0f) << "hover does not scroll";
    below->handle_event(make_event(EventHover{false}));
    EXPECT_FALSE(below->is_style_enabled("cont_opt_active"));

    below->handle_event(make_event(EventFocus{true}));
    EXPECT_TRUE(below->is_style_enabled("cont_opt_active"));
    // Read after the focus event, because the row's absolute position has to reflect the new
    // scroll offset.
    const float row_bottom = below->get_absolute_top() + below->get_client_height();
    const float visible_bottom = list->get_absolute_top() + list->get_client_height();
    // Positions are in pixels and the margin in dp, hence the ratio: at a ratio of 2 the gap would
    // be 32 pixels. One pixel of tolerance absorbs rounding in layout and scrolling.
    EXPECT_NEAR(visible_bottom - row_bottom, 16 * list->get_dp_ratio(), 1.0f);
    // The list is not cleared between the hover and focus events, so the two entries are the total
    // for the whole sequence of three events.
    EXPECT_EQ(heard, (std::vector<std::string>{"focus", "focus"}));
}

TEST_F(GameInputRows, AWrapperHasATitleLabelOnlyWhenGivenATitle) {
    auto* plain = context.create_element<GameInputRowsWrapper>(root, "", false);
    EXPECT_EQ(plain->get_title_label(), nullptr);
    EXPECT_TRUE(plain->get_children().empty());
    auto* menu = context.create_element<GameInputRowsWrapper>(root, "Menu Inputs", true);
    // Fatal, because the checks after it read styles through this pointer.
    ASSERT_NE(menu->get_title_label(), nullptr);
    EXPECT_TRUE(menu->is_menu_section());
    EXPECT_EQ(colour_of(menu->get_title_label(), P::Color), get_theme_color(ThemeColor::PrimaryL));
    EXPECT_EQ(dp(menu->get_title_label(), P::MarginTop), 24.0f);
}

// Input's clock for the assignment stamps.
hostinput::Timestamp fake_now{};
hostinput::Timestamp fake_clock() { return fake_now; }

// The fixture has the same name as the widget and hides it inside this namespace, so the widget
// has to be written as hostui::PlayerCard throughout. It replaces input's clock with one that
// moves only when a test moves it, which makes the age of an input exact.
class PlayerCard : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        hostinput::set_time_source(fake_clock);
        // The clock variable is a global and a test may leave it advanced, so each test sets it
        // back to 10 s before it assigns any device.
        fake_now = std::chrono::seconds(10);
    }
    // Takes the fake clock out of input again, so that later tests do not read a time that stands
    // still.
    void TearDown() override {
        hostinput::set_time_source(nullptr);
        WidgetTest::TearDown();
    }
    hostui::PlayerCard* card(int player, bool assign_mode) {
        return context.create_element<hostui::PlayerCard>(root, player, assign_mode);
    }
    // Option values carry the profile index as decimal text. std::stoi throws on text without a
    // number, so a malformed value fails the test instead of passing as profile 0.
    static std::vector<int> option_profiles(const hostui::PlayerCard* made) {
        std::vector<int> profiles;
        for (const SelectOption& option : made->get_profile_select()->get_options()) {
            profiles.push_back(std::stoi(option.value));
        }
        return profiles;
    }
    // Without a transform the result is the identity, scale 1 and rotation 0, so a plain icon can
    // be compared like an animated one. Only the first value of a primitive is read, and if a kind
    // occurs twice the last one wins.
    static std::pair<float, float> scale_and_rotation(const Element* element) {
        float scale = 1, rotation = 0;
        if (const uidoc::TransformPtr transform = element->get_transform()) {
            for (const uidoc::TransformPrimitive& p : transform->primitives) {
                if (p.kind == uidoc::TransformPrimitive::Kind::Scale) scale = p.values[0];
                if (p.kind == uidoc::TransformPrimitive::Kind::Rotate) rotation = p.values[0];
            }
        }
        return {scale, rotation};
    }
    PlayerSetup players;
};

TEST_F(PlayerCard, APageCardOffersTheProfilesOfThePlayersCommittedDevice) {
    const int sp_pad = hostinput::get_sp_controller_profile_index();
    const int sp_keys = hostinput::get_sp_keyboard_profile_index();
    struct Case {
        const char* what;
        std::vector<Device> devices;
        const char* icon;  // empty: hidden
        bool enabled;
        int first_profile;  // -1: the player's own keyboard profile
    };
    // With no device the select is disabled but still filled, with the same keyboard profiles as
    // in the keyboard case; both rows therefore use -1.
    const Case cases[] = {
        {"no device", {}, "", false, -1},
        {"keyboard", {keyboard}, "icons/Keyboard.svg", true, -1},
        {"controller without a remembered profile", {gamepad(0)}, "icons/Cont.svg", true, sp_pad},
    };
    for (const Case& c : cases) {
        // The commit comes before the card is made, so the card is built from this case's devices.
        players.commit(1, c.devices);
        hostui::PlayerCard* made = card(0, false);
        const bool shown = *c.icon != '\0';
        EXPECT_EQ(made->get_device_icon()->get_display(), shown ? Display::Block : Display::None) << c.what;
        if (shown) {
            EXPECT_EQ(src_of(made->get_device_icon()), c.icon) << c.what;
        }
        EXPECT_EQ(made->get_profile_select()->is_enabled(), c.enabled) << c.what;
        EXPECT_EQ(made->get_edit_profile_button()->is_enabled(), c.enabled) << c.what;
        const std::vector<int> profiles = option_profiles(made);
        // Fatal, since the first entry is indexed next; the keyboard branch likewise requires two
        // entries before it reads the second.
        ASSERT_FALSE(profiles.empty()) << c.what;
        if (c.first_profile >= 0) {
            EXPECT_EQ(profiles[0], c.first_profile) << c.what;
        } else {
            ASSERT_GE(profiles.size(), 2u) << c.what;
            // The lookup runs after the card was created, so it finds the profile even if building
            // the card is what added it.
            EXPECT_EQ(profiles[0], hostinput::find_player_keyboard_profile(0)) << c.what << ": made when missing";
            EXPECT_EQ(profiles[1], sp_keys) << c.what;
        }
        // Text and value have to name the same profile, whatever the order of the options.
        for (const SelectOption& option : made->get_profile_select()->get_options()) {
            EXPECT_EQ(option.text, hostinput::get_profile_name(std::stoi(option.value)));
        }
    }
}

TEST_F(PlayerCard, TheCurrentProfileIsChosenAndAChoiceReachesTheOwner) {
    players.commit(1, {gamepad(0)});
    const int sp_pad = hostinput::get_sp_controller_profile_index();
    const int custom = hostinput::add_profile("custom_pad", "Custom pad", hostinput::InputDevice::Controller, true);

    hostinput::set_player_profile_index(0, -1, hostinput::InputDevice::Controller);
    EXPECT_EQ(card(0, false)->get_profile_select()->get_selected_index(), -1) << "not among the options";

    hostinput::set_player_profile_index(0, sp_pad, hostinput::InputDevice::Controller);
    hostui::PlayerCard* made = card(0, false);
    const std::vector<int> profiles = option_profiles(made);
    // A selected index of -1, as in the check above, would index the vector out of range, so this
    // one is fatal.
    ASSERT_GE(made->get_profile_select()->get_selected_index(), 0);
    EXPECT_EQ(profiles[made->get_profile_select()->get_selected_index()], sp_pad);
    // If the profile is missing, find returns the end and the distance equals the size, which the
    // next check rejects. The cast avoids comparing a signed with an unsigned number.
    const auto custom_at = std::find(profiles.begin(), profiles.end(), custom) - profiles.begin();
    ASSERT_LT(std::size_t(custom_at), profiles.size());

    update();
    // A choice takes two clicks, one to open the select and one on the option. The option elements
    // are fetched after the opening click, not kept from before it.
    auto choose = [&](std::ptrdiff_t index) {
        made->get_profile_select()->get_base()->click();
        made->get_profile_select()->get_option_elements()[index]->get_base()->click();
    };
    choose(custom_at);  // no owner's callback yet: nothing
    std::vector<std::pair<int, int>> chosen;
    made->on_profile_changed = [&](int player, int profile) { chosen.emplace_back(player, profile); };
    choose(0);
    EXPECT_EQ(chosen, (std::vector<std::pair<int, int>>{{0, sp_pad}}));
    EXPECT_EQ(hostinput::get_player_profile_index(0, hostinput::InputDevice::Controller), sp_pad)
        << "the card itself stores nothing";
}

TEST_F(PlayerCard, AssignCardsFollowTheCaptureAndFlashOnInput) {
    // Three players are expected and one pad has joined, so the cards cover all three states at
    // once: player 0 is assigned, player 1 is being captured and player 2 waits.
    players.capture(3, {gamepad(0)});
    std::vector<hostui::PlayerCard*> cards;
    for (int i = 0; i < 3; i++) cards.push_back(card(i, true));
    // Two clocks are involved. This one belongs to the interface and drives the spinner, expected
    // at 90 degrees and scale 1.1 at 500 ms; the flash is timed by input's clock, which is
    // advanced separately below.
    set_time_ms(500);
    // 137.6 ms after the input, read in whole milliseconds: t = 0.137 s,
    // k = 0.452, so the scale is 1.0678 (1.06744 from the unrounded time) and
    // the alpha 200 - trunc(-24.86) = 224 (rounding or flooring give 225).
    fake_now += std::chrono::microseconds(137'600);
    for (hostui::PlayerCard* c : cards) c->update();

    struct Expect {
        hostui::PlayerCard::IconState state;
        const char* icon;
        float scale, rotation;
        Color icon_colour, card_colour;
    };
    const Expect expected[] = {
        {hostui::PlayerCard::Controller, "icons/Cont.svg", 1.0678f, 0,
         get_theme_color_with_alpha(ThemeColor::Text, 224), get_theme_color(ThemeColor::PrimaryA20)},
        {hostui::PlayerCard::Capturing, "icons/RecordSpinner.svg", 1.1f, 90,
         get_theme_color(ThemeColor::PrimaryL), get_theme_color_with_alpha(ThemeColor::PrimaryL, 51)},
        {hostui::PlayerCard::Waiting, "icons/RecordBorder.svg", 1, 0, get_theme_color(ThemeColor::TextDim),
         get_theme_color(ThemeColor::Transparent)},
    };
    for (int i = 0; i < 3; i++) {
        const Expect& e = expected[i];
        const hostui::PlayerCard* c = cards[i];
        EXPECT_EQ(c->get_icon_state(), e.state) << i;
        EXPECT_EQ(src_of(c->get_device_icon()), e.icon) << i;
        const auto [scale, rotation] = scale_and_rotation(c->get_device_icon());
        // The tolerance is tight on purpose: the scales from whole and from unrounded
        // milliseconds, 1.0678 and 1.06744, differ by about 0.00036, so 1e-4 still tells them
        // apart.
        EXPECT_NEAR(scale, e.scale, 1e-4) << i;
        EXPECT_NEAR(rotation, e.rotation, 1e-3) << i;
        EXPECT_EQ(colour_of(c->get_device_icon(), P::Color), e.icon_colour) << i;
        EXPECT_EQ(colour_of(c->get_card(), P::BackgroundColor), e.card_colour) << i;
    }

    // The flash is over after a quarter second; at the input's own instant
    // nothing flashes either.
    for (auto since : {std::chrono::milliseconds(300), std::chrono::milliseconds(0)}) {
        // Set from the 10 s start rather than added to, so the clock steps back from 10.3 s to 10
        // s. The zero case matters because the fading formula would be at its strongest there,
        // while the card is expected at rest with scale 1 and alpha 200.
        fake_now = std::chrono::seconds(10) + since;
        cards[0]->update();
        EXPECT_NEAR(scale_and_rotation(cards[0]->get_device_icon()).first, 1.0f, 1e-6);
        EXPECT_EQ(colour_of(cards[0]->get_device_icon(), P::Color), get_theme_color_with_alpha(ThemeColor::Text, 200));
    }
}

TEST_F(PlayerCard, TheAddKeyboardPillShowsOnTheCardBeingCapturedOnceAKeyboardJoined) {
    players.capture(3, {gamepad(0)});
    std::vector<hostui::PlayerCard*> cards;
    for (int i = 0; i < 3; i++) cards.push_back(card(i, true));
    // Updates each card before asking for its pill, since the pill comes and goes with the card's
    // update. The result has one digit per card in player order, so "010" means only the second
    // card shows it.
    auto pills = [&] {
        std::string shown;
        for (hostui::PlayerCard* c : cards) {
            c->update();
            shown += c->get_add_keyboard_pill() != nullptr ? '1' : '0';
        }
        return shown;
    };
    EXPECT_EQ(pills(), "000") << "no keyboard yet";
    // Now the first player joins with a keyboard. The pill appears on card 1, the one waiting for
    // a device, and not on card 0, whose player holds the keyboard.
    players.capture(3, {keyboard});
    EXPECT_EQ(pills(), "010");
    EXPECT_EQ(cards[1]->get_add_keyboard_pill()->name, "AddMultiplayerPill");

    // The pill adds a keyboard player, and the capture moves on.
    cards[1]->get_add_keyboard_pill()->get_base()->click();
    EXPECT_EQ(hostinput::get_player_assignment_status(1, true), 1);
    EXPECT_EQ(pills(), "001");
    // The pill must really leave the card's children; a pill that was merely hidden would make the
    // count three.
    EXPECT_EQ(cards[1]->get_card()->get_children().size(), 2u) << "the label and the icon, the pill gone";
}

TEST_F(PlayerCard, AFocusRequestReachesEditProfileOnlyOnAPageCard) {
    // A committed device is needed because the edit button is disabled without one.
    players.commit(1, {keyboard});
    // The assign card has to come first: focus belongs to the context shared by both cards, so a
    // page card run earlier would leave its button focused and break the null check.
    for (bool assign_mode : {true, false}) {
        hostui::PlayerCard* made = card(0, assign_mode);
        update();
        made->request_edit_profile_focus();
        EXPECT_TRUE(made->is_edit_profile_focus_requested());
        update();
        // The request is used up by one update in both modes. On an assign card it is dropped
        // without moving focus, so it cannot linger and take effect later.
        EXPECT_FALSE(made->is_edit_profile_focus_requested()) << assign_mode;
        Element* focused = context.get_focused_element();
        if (assign_mode) {
            EXPECT_EQ(focused, nullptr);
        } else {
            EXPECT_EQ(focused, made->get_edit_profile_button());
        }
    }
}

} // namespace controls_widgets_test
} // namespace hostui::test

// The Modal: its own hidden context, opening and closing with the on-close
// callback, menu actions, the prompt row for the input in use and the
// background picture behind the panel.
#include "hostui/config_frame.h"
#include "modal_fixture.h"
#include "recomp/run_state.h"
#include "uidoc/property_id.h"

namespace hostui::test {
namespace {

using hostinput::GameInput;
using uidoc::PropertyId;

// The fixture shares its name with the class under test, so inside this file the real one has to
// be written hostui::Modal.
class Modal : public ModalTest {
protected:
    void SetUp() override {
        ModalTest::SetUp();
        // A skip in the base set-up returns only from that function, so this one must check for it
        // before it uses the UI.
        if (IsSkipped()) return;
        // The toggle gets a different binding in each profile, so the prompt's text tells which
        // profile was read.
        bind(pad, hostinput::TOGGLE_MENU, {button(SDL_CONTROLLER_BUTTON_START)});
        bind(keys, hostinput::TOGGLE_MENU, {key(SDL_SCANCODE_ESCAPE)});
        // Created only after the base set-up has started the UI state.
        modal = hostui::Modal::create(ModalType::Fullscreen);
    }

    // Counts entries, because a plain "is it shown" query could not tell one entry from two.
    int shown_entries() const {
        int count = 0;
        for (const auto& entry : get_ui_state()->shown_contexts) {
            count += entry.id == modal->get_context();
        }
        return count;
    }

    hostui::Modal* modal = nullptr;
};

TEST_F(Modal, ANewModalIsHiddenInAContextOfItsOwnWithItsPromptRow) {
    // A second modal, to show that the two don't share a context.
    hostui::Modal* other = hostui::Modal::create(ModalType::Fullscreen);
    EXPECT_NE(modal->get_context(), other->get_context());
    EXPECT_FALSE(modal->is_open());
    EXPECT_FALSE(is_context_shown(modal->get_context()));
    EXPECT_EQ(local(modal, PropertyId::Display), "none");
    EXPECT_EQ(modal->get_context().get_root_element()->get_children(), std::vector<Element*>{modal});
    ASSERT_NE(modal->get_prompt_row(), nullptr);
    EXPECT_EQ(modal->get_prompt_row()->get_parent(), modal->get_overlay());
    // The "Close" action exists from the start, but without a device there is no binding to show
    // and so no group.
    EXPECT_EQ(prompts(modal), std::vector<std::string>{}) << "player 0 has no device";
    EXPECT_EQ(try_close_current_context(), null_context) << "create leaves no context open";
}

TEST_F(Modal, ThePromptRowShowsTheBindingsOfTheInputInUse) {
    // The expected texts come from the bindings' own to_string(), so the test doesn't depend on
    // how a glyph is written.
    const std::string start_glyph = button(SDL_CONTROLLER_BUTTON_START).to_string();
    const std::string escape_text = key(SDL_SCANCODE_ESCAPE).to_string();
    enum Device { None, Controller, Keyboard };
    // The expected device is 0 for a controller, 1 for the keyboard and 2 for none. In the rows
    // with player 0 assigned, the last input comes from the other device, so using it by mistake
    // would give the wrong prompt. The second row does the reverse: player 0 has a controller, but
    // in single player the last input decides.
    const struct {
        const char* what;
        bool single_player;
        bool controller_last;
        Device player0;
        int device;
        bool pad_profile;
        std::vector<std::string> prompts;
    } rows[] = {
        {"single player, last input a controller", true, true, None, 0, true, {"Close:|" + start_glyph}},
        {"single player, last input the keyboard", true, false, Controller, 1, false, {"Close:|" + escape_text}},
        {"player 0 unassigned", false, true, None, 2, false, {}},
        {"player 0 on a controller", false, false, Controller, 0, true, {"Close:|" + start_glyph}},
        {"player 0 on the keyboard", false, true, Keyboard, 1, false, {"Close:|" + escape_text}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        hostinput::set_single_player_mode(row.single_player);
        if (row.player0 == Controller) {
            assign_controller();
        } else if (row.player0 == Keyboard) {
            assign_keyboard();
        } else {
            // Clears what an earlier row assigned, as all rows share one fixture.
            hostinput::edit_player_assignment([](hostinput::PlayerAssignmentState& s) { s.committed.clear(); });
        }
        last_input_from(row.controller_last);
        // Without a device the profile is -1; otherwise it is the profile the row names.
        const PromptInputSource expected{row.device, row.device == 2 ? -1 : row.pad_profile ? pad : keys};
        EXPECT_EQ(get_prompt_input_source(), expected);
        // Called directly, since this modal is never opened and so would not refresh its prompts
        // by itself.
        modal->update_action_prompts();
        EXPECT_EQ(prompts(modal), row.prompts);
    }
}

TEST_F(Modal, PromptsKeepTheirOrderAndLeaveOutWhatHasNothingToShow) {
    assign_keyboard();
    // Accept has a binding, so its absence from the row below can come only from its empty label.
    bind(keys, hostinput::ACCEPT_MENU, {key(SDL_SCANCODE_RETURN)});
    bind(keys, hostinput::APPLY_MENU, {key(SDL_SCANCODE_F), key(SDL_SCANCODE_G)});  // both, in slot order
    bind(keys, hostinput::BACK_MENU, {key(SDL_SCANCODE_F15), key(SDL_SCANCODE_F16)});
    // An empty first slot must not hide the second: Q is still shown.
    bind(keys, hostinput::TAB_LEFT_MENU, {Field{}, key(SDL_SCANCODE_Q)});
    bind(keys, hostinput::TAB_RIGHT_MENU, {key(SDL_SCANCODE_E), key(SDL_SCANCODE_F17)});
    int accepted = 0;
    int applied = 0;
    const auto nothing = [] {};
    // Added as Apply, TabRight, Back, TabLeft, Accept, but expected as Close, Previous, Next,
    // Apply: the row has its own order, whatever the order of adding.
    modal->add_menu_action(MenuAction::Apply, [&] { ++applied; }, "Apply");
    modal->add_menu_action(MenuAction::TabRight, nothing, "Next");
    modal->add_menu_action(MenuAction::Back, nothing, "Back");  // bound only to F15 and F16
    modal->add_menu_action(MenuAction::TabLeft, nothing, "Previous");
    modal->add_menu_action(MenuAction::Accept, [&] { ++accepted; }, "");  // acts, shows nothing

    auto text = [](SDL_Scancode scancode) { return key(scancode).to_string(); };
    EXPECT_EQ(prompts(modal), (std::vector<std::string>{"Close:|" + text(SDL_SCANCODE_ESCAPE),
                                                        "Previous:|" + text(SDL_SCANCODE_Q),
                                                        "Next:|" + text(SDL_SCANCODE_E),
                                                        "Apply:|" + text(SDL_SCANCODE_F) + "|" + text(SDL_SCANCODE_G)}));

    // Events go to the modal directly, so actions run even though it isn't open.
    modal->handle_event(make_event(EventMenuAction{MenuAction::Accept}));
    modal->handle_event(make_event(EventMenuAction{MenuAction::Apply}));
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(applied, 1);

    // Adding an action again replaces both its callback and its label. The counter goes from 1 to
    // 11; had the old callback run as well, it would reach 12.
    modal->add_menu_action(MenuAction::Apply, [&] { applied += 10; }, "Save");
    modal->remove_menu_action(MenuAction::TabRight);
    modal->remove_menu_action(MenuAction::TabRight);  // absent: nothing
    EXPECT_EQ(prompts(modal), (std::vector<std::string>{"Close:|" + text(SDL_SCANCODE_ESCAPE),
                                                        "Previous:|" + text(SDL_SCANCODE_Q),
                                                        "Save:|" + text(SDL_SCANCODE_F) + "|" + text(SDL_SCANCODE_G)}));
    modal->handle_event(make_event(EventMenuAction{MenuAction::Apply}));
    modal->handle_event(make_event(EventMenuAction{MenuAction::TabRight}));  // no entry: ignored
    EXPECT_EQ(applied, 11);
}

TEST_F(Modal, AnOpenModalRebuildsItsPromptsWhenTheDeviceChangesAClosedOneWhenReopened) {
    // Counts groups without applying queued texts, which prompts() would do.
    const auto groups = [&] { return modal->get_prompt_row()->get_children().size(); };
    modal->open();
    frame();
    EXPECT_EQ(groups(), 0u) << "player 0 unassigned";

    assign_controller();
    // The change of device is noticed in a frame, not at the moment of assignment.
    frame();
    EXPECT_EQ(prompts(modal), std::vector<std::string>{"Close:|" + button(SDL_CONTROLLER_BUTTON_START).to_string()});

    // Keeps the group's address, so the checks below can tell whether the same element is still in
    // place.
    const Element* built = modal->get_prompt_row()->get_children()[0];
    frame();
    EXPECT_EQ(modal->get_prompt_row()->get_children()[0], built) << "an unchanged source rebuilds nothing";

    modal->close();
    // The device changes while the modal is closed; the old controller prompt stays until it opens
    // again.
    assign_keyboard();
    frame();
    EXPECT_EQ(modal->get_prompt_row()->get_children()[0], built) << "closed: no rebuild";

    modal->open();
    frame();
    EXPECT_EQ(prompts(modal), std::vector<std::string>{"Close:|" + key(SDL_SCANCODE_ESCAPE).to_string()});

    // The same device with another profile: that profile's bindings.
    hostinput::set_player_profile_index(0, pad, hostinput::InputDevice::Keyboard);
    // The device is still the keyboard and only the profile differs, so a check for changes that
    // looked at the device alone would keep the old prompt.
    frame();
    EXPECT_EQ(prompts(modal), std::vector<std::string>{"Close:|" + button(SDL_CONTROLLER_BUTTON_START).to_string()});
}

TEST_F(Modal, OpenShowsTheContextOnceAndCloseAlwaysRunsTheCallback) {
    int closed = 0;
    modal->set_on_close_callback([&] { ++closed; });

    modal->open();
    // Opening an open modal must not add a second entry to the shown contexts.
    modal->open();
    EXPECT_TRUE(modal->is_open());
    EXPECT_EQ(shown_entries(), 1);
    EXPECT_EQ(local(modal, PropertyId::Display), "block");

    EXPECT_TRUE(modal->close());
    EXPECT_FALSE(modal->is_open());
    EXPECT_FALSE(is_context_shown(modal->get_context()));
    EXPECT_EQ(local(modal, PropertyId::Display), "none");
    EXPECT_EQ(closed, 1);

    // Hidden from elsewhere while open: close still clears the flag and
    // runs the callback.
    modal->open();
    // Hides the context behind the modal's back, so its own open flag is still set when close()
    // runs.
    hide_context(modal->get_context());
    EXPECT_TRUE(modal->close());
    EXPECT_FALSE(modal->is_open());
    EXPECT_EQ(closed, 2);

    // The constructor's "Close" action (the menu toggle) closes it.
    modal->open();
    // Sends the toggle as an event, which reaches the same close path and runs the callback too.
    modal->handle_event(make_event(EventMenuAction{MenuAction::Toggle}));
    EXPECT_FALSE(modal->is_open());
    EXPECT_EQ(closed, 3);
}

// Adds nothing; it only gives the background test a suite name of its own.
class ModalBackground : public Modal {};

TEST_F(ModalBackground, TheLauncherShowsThePictureOverBlackTheRunningGameShowsDimmed) {
    // The control case: a modal without a picture, opened and closed alongside the other.
    hostui::Modal* plain = hostui::Modal::create(ModalType::Fullscreen);
    modal->set_background_image("menu-background");
    ASSERT_EQ(modal->get_background_holder()->get_children().size(), 1u);
    const std::string* src = modal->get_background_holder()->get_children()[0]->get_base()->attribute("src");
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(*src, "menu-background");
    // The panel turns transparent and loses its border, so the picture behind it can be seen.
    EXPECT_EQ(colour_of(modal->get_panel(), PropertyId::BackgroundColor), (Color{0, 0, 0, 0}));
    EXPECT_EQ(dp(modal->get_panel(), PropertyId::BorderTopWidth), 0);

    // The third row goes back to the launcher, which shows that the look is chosen again at each
    // opening and not fixed by the first.
    const struct {
        const char* what;
        int game_started;
        const char* holder;
        Color overlay;
    } rows[] = {
        {"from the launcher", 0, "block", Color{0, 0, 0, 255}},
        {"while the game runs", 1, "none", Color{11, 6, 4, 208}},
        {"back in the launcher", 0, "block", Color{0, 0, 0, 255}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Set before open(), because the checks follow directly with no frame in between. The last
        // row leaves this shared state at 0 for later tests.
        recomp::game_start_state() = row.game_started;
        modal->open();
        plain->open();
        EXPECT_EQ(local(modal->get_background_holder(), PropertyId::Display), row.holder);
        EXPECT_EQ(colour_of(modal->get_overlay(), PropertyId::BackgroundColor), row.overlay);
        EXPECT_EQ(colour_of(plain->get_overlay(), PropertyId::BackgroundColor), get_theme_color(ThemeColor::BGOverlay)) << "no picture: the theme's dimming";
        modal->close();
        plain->close();
    }
}

} // namespace
} // namespace hostui::test

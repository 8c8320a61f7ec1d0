// The configuration modal on a started UI state: tabs from the registry,
// the apply-or-discard prompt of a tab whose store asks for confirmation,
// the files written when tabs are left, the wheel over a page's options,
// the way back to the launcher and the quit question while the game runs.
#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "hostinput/event_pump.h"
#include "hostui/buttons.h"
#include "hostui/menu_links.h"
#include "hostui/modal_fixture.h"
#include "hostui/prompt.h"
#include "hostui/radio.h"
#include "menus/config_modal.h"
#include "menus/config_option_rows.h"
#include "menus/config_registry.h"
#include "menus/dropped_files.h"
#include "menus/options_page.h"
#include "menus/standard_tabs.h"
#include "recomp/app_folders.h"
#include "recomp/run_state.h"
#include "recomp/start.h"

namespace hostui::test {
namespace {

namespace config = hostui::config;
using recomp::config::ConfigValue;

class ConfigModal : public ModalTest {
protected:
    void SetUp() override {
        ModalTest::SetUp();
        if (IsSkipped()) return;
        config::clear_registry();
        recomp::set_app_folder_path(data.path());
        general = &config::create_general_tab({}, "General");
        graphics = &config::create_graphics_tab("Graphics");
        config::register_tab("Controls", "controls");
        config::register_tab("Mods", "mods");
        config::set_tab_enabled("mods", false);
        config::finalize();
        config::install_config_modal_links();
        menu_links().init_config_modal();
        modal = config::get_modal();
    }
    void TearDown() override {
        config::clear_registry();
        ModalTest::TearDown();
    }

    int active() { return modal->get_tab_set()->get_active_index(); }
    void next_tab() { modal->handle_event(make_event(EventMenuAction{MenuAction::TabRight})); }
    void open_on_graphics() {
        menu_links().open_config();
        config::select_tab("graphics");
        frame();
        frame();
    }
    std::string prompt_header() {
        const ContextOpenScope open(prompt_state().ui_context);
        prompt_state().ui_context.process_updates();
        return content_of(*prompt_state().header->get_base());
    }
    // A click as the player gives it: the pointer onto the element, pressed
    // and let go.
    void click_on(Element* element) {
        const uidoc::Box box = element->get_base()->box();
        const int x = int(box.left + box.width / 2), y = int(box.top + box.height / 2);
        queue_event(motion(x, y));
        frame();
        queue_event(mouse_button(true, x, y));
        queue_event(mouse_button(false, x, y));
        frame();
    }
    nlohmann::json graphics_file() { return nlohmann::json::parse(::test::read_text(data / "graphics.json")); }

    ::test::TempFolder data;
    recomp::config::Config* general = nullptr;
    recomp::config::Config* graphics = nullptr;
    hostui::TabbedModal* modal = nullptr;
};

// The menu with the program's seven tabs, in windows from the smallest the
// program is played in to the widest.
class ConfigModalTopBar : public ModalTest {
protected:
    void SetUp() override {
        // The display font the program's buttons are drawn in, once.
        static const bool display_font = (register_extra_font("LuckiestGuy-Regular.ttf", "Luckiest Guy"), true);
        (void)display_font;
        ModalTest::SetUp();
        if (IsSkipped()) return;
        config::clear_registry();
        recomp::set_app_folder_path(data.path());
        for (const char* title : {"Fennik", "Accessibility", "General", "Graphics", "Controls", "Sound", "Mods"}) {
            std::string id = title;
            std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            config::register_tab(title, id, [title](ContextId context, Element* body) {
                context.create_element<Label>(body, title, LabelStyle::Normal);
            });
        }
        config::finalize();
        config::install_config_modal_links();
        menu_links().init_config_modal();
        modal = config::get_modal();
    }
    void TearDown() override {
        config::clear_registry();
        ModalTest::TearDown();
    }
    ::test::TempFolder data;
    TabbedModal* modal = nullptr;
};

// Every tab and the top bar's buttons (Launcher, shown while the game runs,
// Quit and the close button) stay whole inside the window, none over another.
TEST_F(ConfigModalTopBar, EveryTabAndTheCloseButtonStayInsideTheWindow) {
    recomp::game_start_state() = 1;
    for (const auto& [width, height] : {std::pair{800, 600}, std::pair{1024, 768}, std::pair{1280, 720},
                                       std::pair{1920, 1080}}) {
        SCOPED_TRACE(::testing::Message() << width << "x" << height);
        resize(height, width);
        menu_links().open_config();
        frame();
        frame();
        const ContextOpenScope open(modal->get_context());
        std::vector<const uidoc::Element*> boxes;
        for (const Tab* tab : modal->get_tab_set()->get_tabs()) boxes.push_back(tab->get_base());
        for (const Element* button : modal->get_header()->get_right()->get_children()) boxes.push_back(button->get_base());
        ASSERT_EQ(boxes.size(), 10u);
        const auto overlap = [](float a, float a_size, float b, float b_size) {
            return a + a_size > b + 0.5f && b + b_size > a + 0.5f;
        };
        for (size_t i = 0; i < boxes.size(); i++) {
            const uidoc::Element& box = *boxes[i];
            EXPECT_GE(box.absolute_left(), 0.0f) << i;
            EXPECT_LE(box.absolute_left() + box.offset_width(), float(width)) << i << " is cut at the window's right";
            for (size_t j = i + 1; j < boxes.size(); j++) {
                const uidoc::Element& other = *boxes[j];
                EXPECT_FALSE(overlap(box.absolute_left(), box.offset_width(), other.absolute_left(), other.offset_width()) &&
                             overlap(box.absolute_top(), box.offset_height(), other.absolute_top(), other.offset_height()))
                    << i << " and " << j << " overlap";
            }
        }
        config::close();
        frame();
    }
}

TEST_F(ConfigModal, TheModalHoldsTheRegisteredTabsOnce) {
    const std::vector<Tab*>& tabs = modal->get_tab_set()->get_tabs();
    ASSERT_EQ(tabs.size(), 4u);
    EXPECT_EQ(local(tabs[3], uidoc::PropertyId::Display), "none") << "disabled before the modal existed";
    // Once the modal exists, its tabs follow.
    config::set_tab_enabled("mods", true);
    config::set_tab_enabled("controls", false);
    EXPECT_NE(local(tabs[3], uidoc::PropertyId::Display), "none");
    EXPECT_EQ(local(tabs[2], uidoc::PropertyId::Display), "none");
    config::set_tab_enabled("controls", true);
    EXPECT_EQ(modal->get_header()->get_right()->get_children().size(), 3u) << "Launcher, Quit and close";
    EXPECT_EQ(config::get_context(), modal->get_context());

    EXPECT_EQ(active(), 0);
    config::select_tab("nope");
    EXPECT_EQ(active(), 0);
    config::select_tab("controls");
    EXPECT_EQ(active(), 2);
    try {
        config::init_modal();
        ADD_FAILURE() << "built twice";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Config modal has already been initialized.");
    }
}

// The host's picture goes behind the menu when it is named before the menu
// is built; one named later does not reach the built menu.
TEST_F(ConfigModal, TheBackgroundPictureIsTheOneNamedBeforeTheMenuIsBuilt) {
    EXPECT_TRUE(modal->get_background_holder()->get_children().empty()) << "none named";
    config::set_background_image("late-picture");
    EXPECT_TRUE(modal->get_background_holder()->get_children().empty());

    config::clear_registry();
    config::set_background_image("menu-background");
    config::register_tab("Controls", "controls");
    config::finalize();
    config::init_modal();
    Element* holder = config::get_modal()->get_background_holder();
    ASSERT_EQ(holder->get_children().size(), 1u);
    const std::string* src = holder->get_children()[0]->get_base()->attribute("src");
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(*src, "menu-background");
}

// Leaving the graphics tab with a staged edit asks first; either answer
// then goes to the tab asked for, and Escape closes the menu after it, as
// the player clicks through it with the mouse.
TEST_F(ConfigModal, AStagedGraphicsEditAsksAndEitherAnswerGoesToTheTabAskedFor) {
    struct Case {
        bool apply;
        uint32_t committed;
    };
    for (const Case c : {Case{true, 0}, Case{false, 1}}) {
        SCOPED_TRACE(c.apply ? "Apply" : "Discard");
        queue_event(motion(10, 10));
        queue_event(motion(400, 400));
        frame();
        open_on_graphics();
        auto* page = dynamic_cast<ConfigPageOptionsMenu*>(modal->get_body()->get_children().at(0));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->get_title_label()->get_base()->child_count(), 1u);
        auto* aspect = dynamic_cast<ConfigOptionEnum*>(page->get_option_element("ar_option"));
        click_on(aspect->get_radio()->get_options()[0]);
        ASSERT_TRUE(graphics->has_pending_changes());

        click_on(modal->get_tab_set()->get_tabs()[0]);
        EXPECT_EQ(active(), 1) << "the switch waits for the answer";
        EXPECT_TRUE(is_prompt_open());
        EXPECT_EQ(prompt_header(), "Graphics options have unapplied changes.");
        EXPECT_EQ(prompt_state().ui_context.get_autofocus_element(), prompt_state().cancel_button);

        click_on(c.apply ? prompt_state().confirm_button : prompt_state().cancel_button);
        EXPECT_FALSE(is_prompt_open());
        EXPECT_EQ(graphics->get_option_value("ar_option"), ConfigValue{c.committed});
        EXPECT_FALSE(graphics->has_pending_changes());
        EXPECT_EQ(active(), 0);
        frame();
        EXPECT_EQ(modal->get_shown_tab_index(), 0) << "the general page is shown";

        queue_event(key_down(SDL_SCANCODE_ESCAPE));
        frame();
        EXPECT_FALSE(modal->is_open()) << "Escape closes the menu";
        graphics->store_option_value("ar_option", 1u);
        graphics->save_config();
    }
    EXPECT_EQ(graphics_file()["ar_option"], "Expand");
}

// However the focus left every element (here: the focused element went with
// its page), Escape closes the menu at the next frame.
// The options page the modal shows, found under its body.
ConfigPageOptionsMenu* find_options_page(Element* element) {
    if (auto* page = dynamic_cast<ConfigPageOptionsMenu*>(element)) return page;
    for (Element* child : element->get_children()) {
        if (ConfigPageOptionsMenu* page = find_options_page(child)) return page;
    }
    return nullptr;
}

TEST_F(ConfigModal, TheWheelScrollsTheOptionsUnderThePointer) {
    // More options than a short window shows.
    for (int i = 0; i < 12; i++) general->add_bool_option("extra" + std::to_string(i), "Extra", "", false);
    resize(480);
    menu_links().open_config();
    config::select_tab("graphics");
    frame();
    config::select_tab("general");
    frame();
    frame();
    ConfigPageOptionsMenu* page = find_options_page(modal->get_body());
    ASSERT_NE(page, nullptr);
    ConfigOptionElement* row = page->get_rows()[1];
    const Element* list = row->get_parent();
    const uidoc::Box before = row->get_base()->box();
    queue_event(motion(int(before.left + before.width / 2), int(before.top + before.height / 2)));
    frame();

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -1;  // toward the player: down the list
    queue_event(wheel);
    frame();
    // Later frames lay the page out again (the row under the pointer
    // changes): the list stays where the wheel put it.
    frame();
    frame();
    const float scrolled = list->get_scroll_top();
    EXPECT_GT(scrolled, 0.0f);
    EXPECT_FLOAT_EQ(row->get_base()->box().top, before.top - scrolled) << "the row is drawn where it scrolled to";
}

// From the launcher the menu closes back to it; while the game runs its
// Launcher button asks, and going on ends the run to start the program
// again at the launcher.
TEST_F(ConfigModal, WhileTheGameRunsTheLauncherButtonAsksAndStartsTheProgramAgain) {
    auto* launcher = dynamic_cast<Button*>(modal->get_header()->get_right()->get_children()[0]);
    ASSERT_NE(launcher, nullptr);
    menu_links().open_config();
    frame();
    EXPECT_EQ(local(launcher, uidoc::PropertyId::Display), "none");
    config::close();

    recomp::game_start_state() = 1;
    menu_links().open_config();
    frame();
    EXPECT_EQ(local(launcher, uidoc::PropertyId::Display), "flex");
    click_on(launcher);
    ASSERT_TRUE(is_prompt_open());
    EXPECT_EQ(prompt_header(), "Back to the launcher?");
    EXPECT_EQ(prompt_state().ui_context.get_autofocus_element(), prompt_state().cancel_button);
    prompt_state().cancel_button->get_base()->click();
    EXPECT_FALSE(recomp::exit_flag().load());
    EXPECT_FALSE(recomp::relaunch_requested());

    click_on(launcher);
    ASSERT_TRUE(is_prompt_open());
    prompt_state().confirm_button->get_base()->click();
    EXPECT_TRUE(recomp::exit_flag().load()) << "the run ends";
    EXPECT_TRUE(recomp::relaunch_requested()) << "and the program starts again";
    recomp::testing::reset_start_state();
}

// The header's Quit ends the program at once from the launcher's menu, but
// while the game runs it only asks.
TEST_F(ConfigModal, QuitEndsTheProgramFromTheLauncherAndAsksWhileTheGameRuns) {
    auto* quit = dynamic_cast<IconButton*>(modal->get_header()->get_right()->get_children()[1]);
    ASSERT_NE(quit, nullptr);
    int asked = 0;
    menu_links().open_quit_game_prompt = [&asked] { ++asked; };
    menu_links().open_config();
    frame();

    recomp::game_start_state() = 1;
    click_on(quit);
    EXPECT_EQ(asked, 1) << "while the game runs";
    EXPECT_FALSE(recomp::exit_flag().load());

    recomp::game_start_state() = 0;
    click_on(quit);
    EXPECT_EQ(asked, 1) << "from the launcher nothing is asked";
    EXPECT_TRUE(recomp::exit_flag().load());
    menu_links().open_quit_game_prompt = nullptr;
    recomp::testing::reset_start_state();
}

// However the quit question is asked in play, its first opening has Cancel
// focused and ringed, so that a Return given by reflex cancels: the
// window's close (after keys, which leave keyboard mode, or the mouse) and
// the menu's Quit (by Return or a click).
TEST_F(ConfigModal, TheQuitQuestionOpensWithCancelFocusedHoweverItIsAsked) {
    install_dropped_file_links();
    Element* quit = modal->get_header()->get_right()->get_children()[1];
    const auto close_window = [] {
        SDL_Event close{};
        close.window.type = SDL_WINDOWEVENT;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        EXPECT_FALSE(hostinput::handle_event(close));
    };
    const auto play_with = [this](const SDL_Event& event) {
        queue_event(event);
        frame();
    };
    const auto open_menu = [this] {
        menu_links().open_config();
        frame();
        frame();
    };
    const struct {
        const char* way;
        std::function<void()> ask;
    } ways[] = {
        {"the window's close after keys",
         [&] {
             play_with(key_down(SDL_SCANCODE_W));
             close_window();
         }},
        {"the window's close after the mouse",
         [&] {
             play_with(motion(40, 30));
             close_window();
         }},
        {"the menu's Quit by Return",
         [&] {
             open_menu();
             play_with(key_down(SDL_SCANCODE_TAB));
             const ContextOpenScope open(modal->get_context());
             quit->focus();
             queue_event(key_down(SDL_SCANCODE_RETURN));
         }},
        {"the menu's Quit by a click",
         [&] {
             open_menu();
             click_on(quit);
         }},
    };
    for (const auto& [way, ask] : ways) {
        SCOPED_TRACE(way);
        recomp::testing::reset_start_state();
        recomp::game_start_state() = 1;
        ask();
        frame();
        ASSERT_TRUE(is_prompt_open());
        EXPECT_EQ(prompt_header(), "Are you sure you want to quit?");
        {
            const ContextOpenScope open(prompt_state().ui_context);
            EXPECT_EQ(prompt_state().ui_context.get_focused_element(), prompt_state().cancel_button);
        }
        EXPECT_TRUE(prompt_state().cancel_button->is_style_enabled("focus")) << "its ring is shown";
        EXPECT_FALSE(prompt_state().confirm_button->is_style_enabled("focus"));
        queue_event(key_down(SDL_SCANCODE_RETURN));
        frame();
        EXPECT_FALSE(is_prompt_open());
        EXPECT_FALSE(recomp::exit_flag().load()) << "the first Return cancels";
        close_prompt();
        config::close();
        frame();
    }
    recomp::testing::reset_start_state();
}

TEST_F(ConfigModal, EscapeClosesTheMenuAfterTheFocusWasLost) {
    for (const bool mouse : {false, true}) {
        SCOPED_TRACE(mouse ? "mouse" : "keys");
        if (mouse) {
            queue_event(motion(10, 10));
            queue_event(motion(400, 400));
            frame();
        }
        menu_links().open_config();
        config::select_tab("general");  // the graphics page is built anew
        frame();
        open_on_graphics();
        auto* page = dynamic_cast<ConfigPageOptionsMenu*>(modal->get_body()->get_children().at(0));
        auto* aspect = dynamic_cast<ConfigOptionEnum*>(page->get_option_element("ar_option"));
        {
            const ContextOpenScope open(modal->get_context());
            aspect->get_radio()->get_options()[0]->focus();
            modal->get_body()->clear_children();
        }
        frame();
        queue_event(key_down(SDL_SCANCODE_ESCAPE));
        frame();
        EXPECT_FALSE(modal->is_open());
    }
}

TEST_F(ConfigModal, ClosingWithAStagedEditAsksAndEitherAnswerCloses) {
    struct Case {
        bool apply;
        uint32_t committed;
    };
    for (const Case c : {Case{true, 0}, Case{false, 1}}) {
        open_on_graphics();
        graphics->store_option_value("ar_option", 0u);
        EXPECT_FALSE(config::close());
        EXPECT_TRUE(modal->is_open());
        (c.apply ? prompt_state().confirm_button : prompt_state().cancel_button)->get_base()->click();
        EXPECT_FALSE(modal->is_open()) << (c.apply ? "Apply" : "Discard");
        EXPECT_FALSE(graphics->has_pending_changes());
        EXPECT_EQ(graphics->get_option_value("ar_option"), ConfigValue{c.committed});
        graphics->store_option_value("ar_option", 1u);
        graphics->save_config();
    }
}

// A store is written when the player changed one of its values, not
// whenever its tab is left or the menu closes: a file read whole (in a form
// of its own, with a value this version does not know) and its backup stay
// byte for byte until a change, which is written once, the player's file
// its backup. A store that asks for confirmation is written only by Apply.
TEST_F(ConfigModal, LeavingATabWritesItsStoreOnlyWhenChanged) {
    const std::string players = R"({"joystick_deadzone": 12, "background_input_mode": "Sometimes"})";
    ::test::write_text(data / "general.json", players);
    ::test::write_text(data / "general.json.bak", "the older backup");
    ASSERT_TRUE(general->load_config());
    const auto files = [this] {
        return std::pair{::test::read_text(data / "general.json"), ::test::read_text(data / "general.json.bak")};
    };
    const auto unchanged = std::pair{players, std::string{"the older backup"}};
    menu_links().open_config();
    config::select_tab("general");
    frame();
    next_tab();
    EXPECT_EQ(files(), unchanged) << "the tab left";
    config::select_tab("general");
    frame();
    queue_event(key_down(SDL_SCANCODE_ESCAPE));
    frame();
    ASSERT_FALSE(modal->is_open());
    EXPECT_EQ(files(), unchanged) << "the menu closed by Escape";

    menu_links().open_config();
    config::select_tab("general");
    frame();
    general->set_option_value("joystick_deadzone", 23.0);
    next_tab();
    const nlohmann::json written = nlohmann::json::parse(::test::read_text(data / "general.json"));
    EXPECT_EQ(written["joystick_deadzone"], 23);
    EXPECT_EQ(files().second, players) << "the player's file is the backup";

    std::filesystem::remove(data / "graphics.json");
    next_tab();
    EXPECT_FALSE(std::filesystem::exists(data / "graphics.json"));
    EXPECT_EQ(active(), 2);
}

} // namespace
} // namespace hostui::test

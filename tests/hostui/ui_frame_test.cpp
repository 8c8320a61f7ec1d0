// The UI frame: queued input batches, mouse and keyboard/controller mode,
// held menu keys, capture, the shown-context list with its focus rules, the
// dp ratio and images handed over by name.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <stb/stb_image_write.h>

#include "hostinput/event_pump.h"
#include "hostinput/profiles.h"
#include "hostui/file_dialogs.h"
#include "hostui/menu_keys.h"
#include "hostui/mod_ui_api.h"
#include "recomp/overlays.h"
#include "support/scripted_picker.h"
#include "ui_fixture.h"
#include "ui_state_fixture.h"
#include "uidoc/debugger.h"
#include "uidoc/document.h"

namespace hostui::test {
namespace {

using hostinput::InputField;
using hostinput::InputType;
using uidoc::Key;

class UiFrame : public UiStateTest {
protected:
    void SetUp() override {
        UiStateTest::SetUp();
        if (IsSkipped()) return;
        // Player 1's pad: A accepts and applies, B goes back, Start toggles.
        hostinput::create_sp_profiles();
        pad = hostinput::get_sp_controller_profile_index();
        for (int input = 0; input < hostinput::kGameInputCount; ++input) {
            hostinput::clear_input_bindings(pad, hostinput::GameInput(input));
        }
        bind(hostinput::ACCEPT_MENU, SDL_CONTROLLER_BUTTON_A);
        bind(hostinput::APPLY_MENU, SDL_CONTROLLER_BUTTON_A);
        bind(hostinput::BACK_MENU, SDL_CONTROLLER_BUTTON_B);
        bind(hostinput::TOGGLE_MENU, SDL_CONTROLLER_BUTTON_START);
        hostinput::set_player_profile_index(0, pad, hostinput::InputDevice::Controller);
        hostinput::set_single_player_mode(true);
        start();
        menu = make_menu();
        show_context(menu.id);
        frame();
        key_counter.keys.clear();
    }
    void bind(hostinput::GameInput input, int button) {
        hostinput::set_binding(pad, input, 0, InputField{InputType::ControllerDigital, button});
    }

    void batch(const std::vector<SDL_Event>& events) {
        for (const SDL_Event& event : events) {
            queue_event(event);
        }
        frame();
    }
    bool mouse_mode() { return get_ui_state()->mouse_active; }

    int pad = -1;
    Menu menu;
};

TEST_F(UiFrame, MenuKeysForButtonsAndSticks) {
    const struct {
        int button;
        SDL_Keycode key;
    } buttons[] = {
        {SDL_CONTROLLER_BUTTON_A, SDLK_RETURN},  // accept and apply: the accept row comes first
        {SDL_CONTROLLER_BUTTON_B, SDLK_F15},     {SDL_CONTROLLER_BUTTON_START, SDLK_ESCAPE},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, SDLK_UP}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDLK_RIGHT},
        {SDL_CONTROLLER_BUTTON_X, 0},
    };
    for (const auto& row : buttons) {
        EXPECT_EQ(get_menu_key_for_button(row.button), row.key) << row.button;
    }
    EXPECT_EQ(get_menu_key_for_axis(SDL_CONTROLLER_AXIS_LEFTX, 0.0f), SDLK_RIGHT);
    EXPECT_EQ(get_menu_key_for_axis(SDL_CONTROLLER_AXIS_LEFTY, -0.6f), SDLK_UP);
    EXPECT_EQ(get_menu_key_for_axis(SDL_CONTROLLER_AXIS_RIGHTX, 0.9f), 0);
    EXPECT_EQ(convert_menu_key(SDLK_F15), int(Key::F15));
    EXPECT_EQ(convert_menu_key(SDLK_F24), int(Key::F24));
    EXPECT_EQ(get_menu_action_input(MenuAction::TabRight), hostinput::TAB_RIGHT_MENU);
    EXPECT_EQ(get_menu_action_input(MenuAction::None), hostinput::COUNT);
    EXPECT_TRUE(is_skipped_prompt_binding(107));
    EXPECT_FALSE(is_skipped_prompt_binding(105));

    batch({controller_button(SDL_CONTROLLER_BUTTON_A, true)});
    EXPECT_EQ(key_counter.keys, std::vector<Key>{Key::Return});
    EXPECT_TRUE(last_input_was_controller());
    batch({key_down(SDL_SCANCODE_A)});
    EXPECT_FALSE(last_input_was_controller());
}

TEST_F(UiFrame, AHeldMenuKeyRepeatsAfterHalfASecondThenEveryFiftyMilliseconds) {
    struct Step {
        const char* what;
        int advance_ms;
        std::vector<SDL_Event> events;
        std::vector<Key> new_keys;
    };
    const Step steps[] = {
        {"press down", 0, {controller_button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true)}, {Key::Down}},
        {"499 ms", 499, {}, {}},
        {"500 ms", 1, {}, {Key::Down}},
        {"549 ms", 49, {}, {}},
        {"550 ms", 1, {}, {Key::Down}},
        {"a late frame repeats once", 200, {}, {Key::Down}},
        {"and catches up one a frame", 0, {}, {Key::Down}},
        {"one more", 0, {}, {Key::Down}},
        {"up to the present", 0, {}, {Key::Down}},
        {"then waits", 0, {}, {}},
        {"up replaces down", 0, {controller_button(SDL_CONTROLLER_BUTTON_DPAD_UP, true)}, {Key::Up}},
        {"releasing down keeps up", 0, {controller_button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false)}, {}},
        {"up repeats", 500, {}, {Key::Up}},
        {"releasing up stops it", 0, {controller_button(SDL_CONTROLLER_BUTTON_DPAD_UP, false)}, {}},
        {"nothing repeats", 500, {}, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        key_counter.keys.clear();
        advance(step.advance_ms);
        for (const SDL_Event& event : step.events) {
            queue_event(event);
        }
        frame();
        EXPECT_EQ(key_counter.keys, step.new_keys);
    }
}

TEST_F(UiFrame, TheLeftStickPressesOnceAndReArmsBelowTheReleaseThreshold) {
    struct Step {
        const char* what;
        SDL_Event event;
        int advance_ms;
        std::vector<Key> new_keys;
    };
    // 16384 is exactly half way (the axis divided by 32768): not past it.
    SDL_Event half_way = stick(SDL_CONTROLLER_AXIS_LEFTX, 0);
    half_way.caxis.value = 16384;
    const Step steps[] = {
        {"half way presses nothing", half_way, 0, {}},
        {"0.6 presses", stick(SDL_CONTROLLER_AXIS_LEFTX, 0.6f), 0, {Key::Right}},
        {"0.9 held: no new press", stick(SDL_CONTROLLER_AXIS_LEFTX, 0.9f), 0, {}},
        {"0.3 changes nothing, the repeat goes on", stick(SDL_CONTROLLER_AXIS_LEFTX, 0.3f), 500, {Key::Right}},
        {"0.1 re-arms and stops the repeat", stick(SDL_CONTROLLER_AXIS_LEFTX, 0.1f), 500, {}},
        {"0.6 presses again", stick(SDL_CONTROLLER_AXIS_LEFTX, 0.6f), 0, {Key::Right}},
        {"the other axis presses too", stick(SDL_CONTROLLER_AXIS_LEFTY, -0.7f), 0, {Key::Up}},
        {"a small opposite value re-arms but keeps the repeat", stick(SDL_CONTROLLER_AXIS_LEFTY, 0.05f), 500,
         {Key::Up}},
        {"the right stick counts for nothing", stick(SDL_CONTROLLER_AXIS_RIGHTX, 1.0f), 0, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        key_counter.keys.clear();
        queue_event(step.event);
        advance(step.advance_ms);
        frame();
        EXPECT_EQ(key_counter.keys, step.new_keys);
    }
}

// A stick direction that a binding capture just took (the event pump queues
// a user event naming its axis) counts as held: it moves nothing in the
// menu until the stick has come back.
TEST_F(UiFrame, AStickDirectionJustBoundDoesNotAlsoMoveThroughTheMenu) {
    const auto bound = [](int axis) {
        SDL_Event event{};
        event.type = SDL_USEREVENT;
        event.user.code = axis;
        return event;
    };
    const struct {
        const char* what;
        SDL_Event event;
        std::vector<Key> new_keys;
    } steps[] = {
        {"x bound", bound(SDL_CONTROLLER_AXIS_LEFTX), {}},
        {"x still out: no press", stick(SDL_CONTROLLER_AXIS_LEFTX, 0.8f), {}},
        {"x back", stick(SDL_CONTROLLER_AXIS_LEFTX, 0.1f), {}},
        {"x presses again", stick(SDL_CONTROLLER_AXIS_LEFTX, 0.6f), {Key::Right}},
        {"y bound", bound(SDL_CONTROLLER_AXIS_LEFTY), {}},
        {"y still out: no press", stick(SDL_CONTROLLER_AXIS_LEFTY, -0.8f), {}},
        {"y back", stick(SDL_CONTROLLER_AXIS_LEFTY, -0.1f), {}},
        {"x back", stick(SDL_CONTROLLER_AXIS_LEFTX, 0.1f), {}},
        {"the right stick bound holds neither", bound(SDL_CONTROLLER_AXIS_RIGHTX), {}},
        {"y presses", stick(SDL_CONTROLLER_AXIS_LEFTY, -0.6f), {Key::Up}},
        {"x presses", stick(SDL_CONTROLLER_AXIS_LEFTX, -0.6f), {Key::Left}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        key_counter.keys.clear();
        queue_event(step.event);
        frame();
        EXPECT_EQ(key_counter.keys, step.new_keys);
    }
}

TEST_F(UiFrame, BatchesChooseBetweenMouseAndKeyboardMode) {
    struct Row {
        const char* what;
        bool start_in_mouse_mode;
        bool after_controller;
        std::vector<SDL_Event> events;
        bool mouse_mode;
    };
    const Row rows[] = {
        {"jitter under 100 px in keyboard mode", false, false, {motion(60, 79)}, false},
        {"a move of exactly 100 px", false, false, {motion(60, 80)}, true},
        {"a click", false, false, {mouse_button(true)}, true},
        {"a key press", true, false, {key_down(SDL_SCANCODE_A)}, false},
        {"a key and a motion in one batch", true, false, {motion(500, 500), key_down(SDL_SCANCODE_A)}, false},
        {"motion alone after controller input", false, true, {motion(900, 900), motion(10, 10)}, false},
        {"a click after controller input", false, true, {mouse_button(true)}, true},
        {"an unbound controller button", true, false, {controller_button(SDL_CONTROLLER_BUTTON_X, true)}, false},
        {"a wheel or a button release", false, false, {mouse_button(false)}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // From a known mode, pointer at (0, 0).
        UIState& state = *get_ui_state();
        state.last_mouse_x = state.last_mouse_y = 0;
        batch({row.start_in_mouse_mode ? mouse_button(true) : key_down(SDL_SCANCODE_A)});
        if (row.after_controller) {
            batch({controller_button(SDL_CONTROLLER_BUTTON_X, true)});
        }
        ASSERT_EQ(mouse_mode(), row.start_in_mouse_mode);
        state.last_mouse_x = state.last_mouse_y = 0;
        batch(row.events);
        EXPECT_EQ(mouse_mode(), row.mouse_mode);
        EXPECT_EQ(is_mouse_active(), row.mouse_mode);
        EXPECT_EQ(menu.window->get_base()->has_attribute("mouse-active"), row.mouse_mode);
    }
    // Jitter leaves the stored position where it was.
    batch({key_down(SDL_SCANCODE_A)});
    batch({motion(30, 40)});
    EXPECT_EQ(get_ui_state()->last_mouse_x, 0);
}

// The autofocus element of a document: the first marked "autofocus" in tab
// order, else the first in tab order, else none.
TEST(AutofocusElement, TheFirstMarkedInTabOrderElseTheFirstThatTakesFocus) {
    const struct {
        const char* body;
        const char* found;
    } rows[] = {
        {"<div id='a' class='tab'>a</div><div id='b' class='tab' autofocus>b</div>"
         "<div id='c' class='tab' autofocus>c</div>", "b"},
        {"<div id='a' class='tab'>a</div><div id='b' class='tab'>b</div>", "a"},
        {"<div id='a'>a</div>", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body);
        uidoc::Context context("main", 200, 100);
        uidoc::Document* document = context.load_document(std::string("<style>.tab { tab-index: auto; }</style><body>") + row.body +
                                                                "</body>");
        ASSERT_NE(document, nullptr);
        document->show(uidoc::FocusFlag::None);
        context.update();
        uidoc::Element* found = find_autofocus_element(document);
        EXPECT_EQ(found, row.found ? document->element_by_id(row.found) : nullptr);
    }
}

TEST_F(UiFrame, TheCursorShowsUntilTheFirstInputWhichFocusesTheTopMenu) {
    deinit_hook();
    start();
    const Menu fresh = make_menu();
    fresh.id.open();
    fresh.buttons[1]->set_attribute("autofocus", "");
    fresh.id.close();
    show_context(fresh.id);
    frame();
    EXPECT_TRUE(is_mouse_active()) << "the cursor shows before any input";
    EXPECT_FALSE(get_ui_state()->mouse_active);
    get_library_context()->root_element()->focus();

    batch({key_down(SDL_SCANCODE_A)});
    EXPECT_FALSE(is_mouse_active());
    fresh.id.open();
    EXPECT_EQ(fresh.id.get_focused_element(), fresh.buttons[1]);
    fresh.id.close();

    // Entering mouse mode takes the focus away.
    batch({motion(1000, 1000)});
    fresh.id.open();
    EXPECT_NE(fresh.id.get_focused_element(), fresh.buttons[1]);
    fresh.id.close();

    // The next key gives it to the focusable element last under the
    // pointer (one that hears hovering, under the two buttons), ahead of
    // the autofocus one.
    fresh.id.open();
    Element* hoverable = fresh.id.create_element<Element>(fresh.window, Events(EventType::Focus, EventType::Hover), "div", false);
    hoverable->enable_focus();
    hoverable->set_height(40, Unit::Dp);
    fresh.id.close();
    frame();
    batch({motion(100, 100)});
    batch({key_down(SDL_SCANCODE_A)});
    fresh.id.open();
    EXPECT_EQ(fresh.id.get_focused_element(), hoverable);
    fresh.id.close();
}

// Keys a slow frame takes together act as keys a frame apart: the first in
// keyboard mode gives the focus, each after it moves the focus on (a late
// frame lost every key but the first, which was how a loaded machine's
// menus missed presses).
TEST_F(UiFrame, KeysOfOneLateFrameActAsKeysAFrameApart) {
    const auto focused_after = [&](const std::vector<std::vector<SDL_Event>>& frames) {
        deinit_hook();
        start();
        const Menu fresh = make_menu(3);
        show_context(fresh.id);
        frame();
        for (const std::vector<SDL_Event>& events : frames) batch(events);
        fresh.id.open();
        Element* focused = fresh.id.get_focused_element();
        fresh.id.close();
        const auto at = std::find(fresh.buttons.begin(), fresh.buttons.end(), focused);
        return at == fresh.buttons.end() ? -1 : int(at - fresh.buttons.begin());
    };
    const SDL_Event down = key_down(SDL_SCANCODE_DOWN);
    EXPECT_EQ(focused_after({{down}, {down}, {down}}), 2) << "a frame apart";
    EXPECT_EQ(focused_after({{down, down, down}}), 2) << "in one frame";
    EXPECT_EQ(focused_after({{down, down}, {down}}), 2);
}

// Which of the elements it listens on a click reached.
class ClickLog : public uidoc::EventListener {
public:
    void process_event(uidoc::Event& event) override { clicked.push_back(event.current_element()); }
    std::vector<uidoc::Element*> clicked;
};

// A click acts on what lies under its own position, whatever the pointer
// did before: a pointer resting where the window opened was never seen to
// move, and a menu that opened and closed over a still pointer leaves it
// over what is under it. The two buttons are 40 px high, one under the
// other.
TEST_F(UiFrame, AClickActsOnWhatLiesUnderItsOwnPosition) {
    ClickLog log;
    for (Element* button : menu.buttons) button->get_base()->add_event_listener(uidoc::EventId::Click, &log);
    const auto clicked = [&](int x, int y) {
        log.clicked.clear();
        batch({mouse_button(true, x, y), mouse_button(false, x, y)});
        return log.clicked;
    };
    using Clicked = std::vector<uidoc::Element*>;
    // The pointer never seen: the clicks alone.
    batch({key_down(SDL_SCANCODE_A)});
    EXPECT_EQ(clicked(100, 20), Clicked{menu.buttons[0]->get_base()});
    EXPECT_EQ(clicked(100, 60), Clicked{menu.buttons[1]->get_base()});

    // A menu over both takes the pointer where it rests; once it is gone a
    // click without motion reaches the button under it again.
    Menu over = make_menu(1);
    over.id.open();
    over.window->set_height(1080, Unit::Dp);
    over.id.close();
    show_context(over.id);
    batch({motion(100, 20)});
    EXPECT_EQ(clicked(100, 20), Clicked{});
    hide_context(over.id);
    frame();
    EXPECT_EQ(clicked(100, 20), Clicked{menu.buttons[0]->get_base()});
}

// A click enters mouse mode before it acts, so that what it opens keeps
// the focus it gives: here a second menu, shown with its autofocus element
// focused by the click's handler, from keyboard mode.
TEST_F(UiFrame, TheFocusAClickGivesStaysWhenItEntersMouseMode) {
    const Menu opened = make_menu();
    struct Opener : uidoc::EventListener {
        const Menu* target = nullptr;
        void process_event(uidoc::Event&) override {
            show_context(target->id);
            const ContextOpenScope open(target->id);
            target->buttons[1]->focus();
        }
    } opener;
    opener.target = &opened;
    menu.buttons[0]->get_base()->add_event_listener(uidoc::EventId::Click, &opener);
    batch({key_down(SDL_SCANCODE_A)});
    ASSERT_FALSE(mouse_mode());
    batch({mouse_button(true, 100, 20), mouse_button(false, 100, 20)});
    EXPECT_TRUE(mouse_mode());
    opened.id.open();
    EXPECT_EQ(opened.id.get_focused_element(), opened.buttons[1]);
    opened.id.close();
}

// A file picker is modal to the menus: while its program runs the window
// draws on but its menus take no press; the frame after it closed runs its
// callback, on this (the UI's) thread.
TEST_F(UiFrame, WhileAFilePickerIsOpenTheMenusTakeNoPressAndTheNextFrameHasItsAnswer) {
    ::test::ScriptedPicker picker;
    const std::filesystem::path let_go = picker.path() / "let go";
    const std::filesystem::path program = picker.path() / "waiting picker";
    std::ofstream(program) << "#!/bin/sh\nwhile [ ! -e '" << let_go.string()
                           << "' ]; do sleep 0.05; done\nprintf '/roms/f.z64'\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    platform::set_file_dialog_program(program, platform::FileDialogTool::zenity);
    std::vector<std::filesystem::path> answers;
    std::thread::id answered_on;
    open_file_dialog({}, [&](bool chosen, const std::filesystem::path& path) {
        if (chosen) answers.push_back(path);
        answered_on = std::this_thread::get_id();
    });
    batch({key_down(SDL_SCANCODE_DOWN), controller_button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true)});
    EXPECT_EQ(key_counter.keys, std::vector<Key>{}) << "a press reached the menus under the picker";
    EXPECT_TRUE(answers.empty());

    std::ofstream(let_go).put('\n');
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (is_file_dialog_open() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        frame();
    }
    EXPECT_EQ(answers, std::vector<std::filesystem::path>{"/roms/f.z64"});
    EXPECT_EQ(answered_on, std::this_thread::get_id());
    batch({key_down(SDL_SCANCODE_DOWN)});
    EXPECT_EQ(key_counter.keys, std::vector<Key>{Key::Down});
}

TEST_F(UiFrame, KeysFromTheWindowReachTheMenuThroughTheEventPump) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event down = key_down(SDL_SCANCODE_DOWN);
    ASSERT_EQ(SDL_PushEvent(&down), 1) << SDL_GetError();
    hostinput::handle_events();
    frame();
    EXPECT_EQ(key_counter.keys, std::vector<Key>{Key::Down});
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST_F(UiFrame, DuringCaptureNothingReachesTheUiButReleasesAndEscapeStillWork) {
    menu.id.open();
    menu.buttons[0]->focus();
    menu.id.close();
    int opened = 0;
    const Menu config = make_menu();
    menu_links().get_config_context = [&] { return config.id; };
    menu_links().open_config = [&] { ++opened; };
    recomp::game_start_state() = 1;
    batch({controller_button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true)});
    ASSERT_EQ(key_counter.keys.size(), 1u);

    hostinput::edit_player_assignment([](hostinput::PlayerAssignmentState& s) { s.assigning = true; });
    key_counter.keys.clear();
    batch({key_down(SDL_SCANCODE_A), controller_button(SDL_CONTROLLER_BUTTON_DPAD_UP, true), mouse_button(true),
           controller_button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false), key_down(SDL_SCANCODE_ESCAPE)});
    EXPECT_EQ(key_counter.keys, std::vector<Key>{}) << "nothing was handed to the UI";
    EXPECT_FALSE(mouse_mode()) << "nothing was classified";
    EXPECT_EQ(opened, 1) << "Escape opened the configuration menu";
    advance(1000);
    frame();
    EXPECT_EQ(key_counter.keys, std::vector<Key>{}) << "the release stopped the held key";
}

// Presses the UI could not take for a long time (no frame was drawn: a
// room's black load) are dropped when it draws again, not answered on what
// shows by then: Escape given during the load opens no menu over the room.
// A hitch of a second or two still answers them, and a release still goes.
TEST_F(UiFrame, PressesThatWaitedLongForAFrameAreDropped) {
    int opened = 0;
    const Menu config = make_menu();
    menu_links().get_config_context = [&] { return config.id; };
    menu_links().open_config = [&] { ++opened; };
    recomp::game_start_state() = 1;
    const struct {
        const char* what;
        int waited_ms;
        int opens;
        std::vector<Key> keys;
    } rows[] = {
        {"a hitch", 1300, 1, {Key::Escape, Key::Down}},
        {"nearly the limit", 9900, 1, {Key::Escape, Key::Down}},
        {"a long load", 25000, 0, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        opened = 0;
        key_counter.keys.clear();
        queue_event(key_down(SDL_SCANCODE_ESCAPE));
        queue_event(controller_button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true));
        advance(row.waited_ms);
        queue_event(controller_button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false));
        frame();
        EXPECT_EQ(opened, row.opens);
        EXPECT_EQ(key_counter.keys, row.keys);
        key_counter.keys.clear();
        advance(1000);
        frame();
        EXPECT_EQ(key_counter.keys, std::vector<Key>{}) << "nothing stays held";
    }
    queue_event(key_down(SDL_SCANCODE_ESCAPE));
    frame();
    EXPECT_EQ(opened, 1) << "a press given after the load is answered";
}

TEST_F(UiFrame, TheToggleOpensTheConfigurationMenuOnlyWhileItIsHiddenAndTheGameRuns) {
    int opened = 0;
    const Menu config = make_menu();
    menu_links().get_config_context = [&] { return config.id; };
    menu_links().open_config = [&] { ++opened; };
    bool dialog = false;
    menu_links().dialog_shown = [&] { return dialog; };
    const struct {
        const char* what;
        bool game_started;
        bool config_shown;
        bool dialog_shown;
        SDL_Event event;
        int opens;
        std::vector<Key> keys;
    } rows[] = {
        {"Escape in the game, over a capturing menu", true, false, false, key_down(SDL_SCANCODE_ESCAPE), 1, {Key::Escape}},
        {"Start in the game", true, false, false, controller_button(SDL_CONTROLLER_BUTTON_START, true), 1,
         {Key::Escape}},
        {"B in the game", true, false, false, controller_button(SDL_CONTROLLER_BUTTON_B, true), 0, {Key::F15}},
        {"Escape in the launcher", false, false, false, key_down(SDL_SCANCODE_ESCAPE), 0, {Key::Escape}},
        {"Escape with the menu shown", true, true, false, key_down(SDL_SCANCODE_ESCAPE), 0, {Key::Escape}},
        {"Escape answering a question or a message", true, false, true, key_down(SDL_SCANCODE_ESCAPE), 0,
         {Key::Escape}},
        {"Start answering a question or a message", true, false, true,
         controller_button(SDL_CONTROLLER_BUTTON_START, true), 0, {Key::Escape}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        recomp::game_start_state() = row.game_started ? 1 : 0;
        if (row.config_shown) {
            show_context(config.id);
        }
        dialog = row.dialog_shown;
        opened = 0;
        key_counter.keys.clear();
        batch({row.event});
        EXPECT_EQ(opened, row.opens);
        EXPECT_EQ(key_counter.keys, row.keys);
        if (row.config_shown) {
            hide_context(config.id);
        }
    }
}

TEST_F(UiFrame, F8TogglesTheDebuggerOnlyInDebugMode) {
    bool debug_mode = false;
    menu_links().get_debug_mode = [&] { return debug_mode; };
    batch({key_down(SDL_SCANCODE_F8)});
    EXPECT_FALSE(uidoc::debugger::is_visible());
    debug_mode = true;
    batch({key_down(SDL_SCANCODE_F8)});
    EXPECT_TRUE(uidoc::debugger::is_visible());
    batch({key_down(SDL_SCANCODE_F8)});
    EXPECT_FALSE(uidoc::debugger::is_visible());
}

TEST_F(UiFrame, TheBackgroundInputOptionSetsTheJoystickHintWhenItChanges) {
    // A value from the environment would win over the one the frame sets.
    unsetenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS");
    const auto hint = [] {
        const char* value = SDL_GetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
        return std::string(value != nullptr ? value : "(unset)");
    };
    bool background = true;
    menu_links().is_background_input_enabled = [&] { return background; };
    frame();
    EXPECT_EQ(hint(), "1");
    // Set when the option changes, not in every frame: a value set since stays.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "kept");
    frame();
    EXPECT_EQ(hint(), "kept");
    background = false;
    frame();
    EXPECT_EQ(hint(), "0");
    // Also while the UI is down: the hint comes before the frame needs a UI.
    deinit_hook();
    background = true;
    frame();
    EXPECT_EQ(hint(), "1");
}

TEST_F(UiFrame, TheLauncherComesBackWhenNothingIsShownBeforeTheGameStarts) {
    hide_context(menu.id);
    const Menu launcher = make_menu();
    int updates = 0;
    menu_links().get_launcher_context = [&] { return launcher.id; };
    menu_links().update_launcher_menu = [&] { ++updates; };
    frame();
    EXPECT_TRUE(is_context_shown(launcher.id));
    EXPECT_EQ(updates, 1);
    hide_context(launcher.id);
    frame();
    EXPECT_TRUE(is_context_shown(launcher.id));
    hide_all_contexts();
    recomp::game_start_state() = 1;
    frame();
    EXPECT_FALSE(is_any_context_shown());
}

TEST_F(UiFrame, ShowingTwiceListsTwiceAndOneHideRemovesBoth) {
    testing::internal::CaptureStderr();
    show_context(menu.id);
    const std::string warned = testing::internal::GetCapturedStderr();
    EXPECT_EQ(warned, "[ERROR] Attemped to show the same context twice\n");
    EXPECT_EQ(get_ui_state()->shown_contexts.size(), 2u);
    hide_context(menu.id);
    EXPECT_FALSE(is_context_shown(menu.id));
    testing::internal::CaptureStderr();
    hide_context(menu.id);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ERROR] Attemped to hide a context that isn't shown\n");
    EXPECT_FALSE(menu.id.get_document()->is_shown());
}

TEST_F(UiFrame, HidingTheTopMenuGivesTheNextOneItsFocusBack) {
    menu.id.open();
    menu.buttons[1]->focus();
    menu.id.close();
    frame(); // the focus record is kept at the update pass
    const Menu top = make_menu();
    const Menu overlay = make_menu();
    overlay.id.set_captures_mouse(false);

    // Hiding a context that is not the topmost mouse-capturing one moves no
    // focus (a restore would take the autofocus element).
    top.id.set_autofocus_element(top.buttons[1]);
    show_context(top.id);
    show_context(overlay.id);
    top.id.open();
    top.buttons[0]->focus();
    top.id.close();
    hide_context(overlay.id);
    top.id.open();
    EXPECT_EQ(top.id.get_focused_element(), top.buttons[0]);
    top.id.close();

    hide_context(top.id);
    menu.id.open();
    EXPECT_EQ(menu.id.get_focused_element(), menu.buttons[1]) << "the last focused element";
    menu.id.close();

    // Without a focus record the autofocus element is taken.
    const Menu other = make_menu();
    other.id.set_autofocus_element(other.buttons[1]);
    hide_all_contexts();
    show_context(other.id);
    show_context(top.id);
    top.id.open();
    top.buttons[0]->focus();
    top.id.close();
    hide_context(top.id);
    other.id.open();
    EXPECT_EQ(other.id.get_focused_element(), other.buttons[1]);
    other.id.close();
}

TEST_F(UiFrame, TheDpRatioFollowsTheFramebufferHeight) {
    for (const auto& [height, ratio] : {std::pair{720, 0.6667f}, std::pair{2160, 2.0f}, std::pair{1080, 1.0f}}) {
        resize(height);
        frame();
        EXPECT_NEAR(get_library_context()->density_independent_pixel_ratio(), ratio, 1e-4f) << height;
        EXPECT_EQ(get_library_context()->height(), height);
    }
}

TEST_F(UiFrame, AReleasedImageQueuedAgainDrawsItsNewBytes) {
    menu.id.open();
    Element* image = menu.id.create_element<Element>(menu.window, 0, "img", false);
    image->set_src("picture");
    menu.id.close();
    queue_image_from_bytes_rgba32("picture", std::vector<uint8_t>(2 * 2 * 4, 255), 2, 2);
    frame();
    frame();
    EXPECT_EQ(image->get_client_width(), 2.0f);

    queue_image_from_bytes_rgba32("picture", std::vector<uint8_t>(5 * 1 * 4, 255), 5, 1);
    frame();
    EXPECT_EQ(image->get_client_width(), 2.0f) << "a name already loaded keeps its image";

    release_image("picture");
    queue_image_from_bytes_rgba32("picture", std::vector<uint8_t>(3 * 1 * 4, 255), 3, 1);
    frame();
    frame();
    EXPECT_EQ(image->get_client_width(), 3.0f);
}

// A mod's pictures, handed over from console memory: each texture call
// gathers its bytes in the console's byte order and queues them under the
// name the mod's image views of that texture use, so each view shows its
// texture at its size with those bytes (raw pixels as given, a file's pixels
// as decoded).
TEST_F(UiFrame, AModsPicturesComeFromConsoleMemoryToTheImageViewsOfTheirTextures) {
    register_ui_exports();
    std::vector<uint8_t> memory(0x4000, 0);
    uint8_t* const rdram = memory.data(); // console address 0x80000000 + n at byte n ^ 3
    const auto plant = [&](uint32_t address, const std::vector<uint8_t>& bytes) {
        for (size_t i = 0; i < bytes.size(); i++) memory[((address & 0xFFFFFF) + i) ^ 3] = bytes[i];
    };
    const auto run = [&](const char* name, std::initializer_list<uint32_t> words) {
        recomp_context ctx{};
        gpr* registers[] = {&ctx.r4, &ctx.r5, &ctx.r6};
        size_t k = 0;
        for (uint32_t w : words) *registers[k++] = gpr(int64_t(int32_t(w)));
        recomp::overlays::get_base_export(name)(rdram, &ctx);
        return uint32_t(ctx.r2);
    };

    // Raw pixels: 2 x 3, every byte its own.
    std::vector<uint8_t> pixels(2 * 3 * 4);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint8_t(0x10 + 7 * i);
    plant(0x80001000, pixels);
    const uint32_t raw = run("hostui_create_texture_rgba32", {0x80001000, 2, 3});
    // An encoded file: a 5 x 4 picture, bytes at an address that is no
    // multiple of four.
    std::vector<uint8_t> picture(5 * 4 * 4);
    for (size_t i = 0; i < picture.size(); i++) picture[i] = uint8_t(0xC0 ^ (i * 13));
    std::vector<uint8_t> file;
    stbi_write_png_to_func(
        [](void* out, void* data, int size) {
            auto* bytes = static_cast<std::vector<uint8_t>*>(out);
            bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &file, 5, 4, 4, picture.data(), 5 * 4);
    plant(0x80002003, file);
    const uint32_t encoded = run("hostui_create_texture_image_bytes", {0x80002003, uint32_t(file.size())});
    EXPECT_NE(raw, encoded);

    menu.id.open();
    Element* raw_view = static_cast<Element*>(get_resource(ResourceId{run("hostui_create_imageview", {menu.id.slot_id, uint32_t(-2), raw})}));
    Element* file_view = static_cast<Element*>(get_resource(ResourceId{run("hostui_create_imageview", {menu.id.slot_id, uint32_t(-2), encoded})}));
    menu.id.close();
    frame();
    frame();
    EXPECT_EQ(raw_view->get_client_width(), 2.0f);
    EXPECT_EQ(raw_view->get_client_height(), 3.0f);
    EXPECT_EQ(file_view->get_client_width(), 5.0f);
    EXPECT_EQ(file_view->get_client_height(), 4.0f);
    std::vector<std::vector<uint8_t>> uploaded;
    for (const auto& [id, image] : kit_log.copied_images) uploaded.push_back(image.texels);
    EXPECT_NE(std::find(uploaded.begin(), uploaded.end(), pixels), uploaded.end()) << "raw pixels as gathered";
    EXPECT_NE(std::find(uploaded.begin(), uploaded.end(), picture), uploaded.end()) << "the file's pixels";
}

// Whatever dialog programs the machine has: stand-ins for both pickers that
// would hang and leave a mark lie first on PATH, and a display is named. The
// message is on standard error once, tagged, with the source unit of the end
// (no path of the machine that built it), and the program ends; no picker
// ran.
TEST_F(UiFrame, AnExceptionInMenuCodeEndsTheProgramNamingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::filesystem::path programs = std::filesystem::path(testing::TempDir()) / "fennik-uiframe-pickers";
    std::filesystem::create_directories(programs);
    std::filesystem::remove(programs / "ran");
    for (const char* name : {"zenity", "kdialog"}) {
        std::ofstream(programs / name) << "#!/bin/sh\necho " << name << " >> '" << (programs / "ran").string()
                                       << "'\nsleep 60\n";
        std::filesystem::permissions(programs / name, std::filesystem::perms::owner_all);
    }
    EXPECT_EXIT(
        {
            setenv("PATH", (programs.string() + ":" + std::getenv("PATH")).c_str(), 1);
            setenv("DISPLAY", ":193", 1);
            menu_links().update_launcher_menu = [] { throw std::runtime_error("Launcher update failed."); };
            menu_links().get_launcher_context = [this] { return menu.id; };
            frame();
        },
        testing::ExitedWithCode(1), "\\[ERROR\\] The UI stopped on an error: Launcher update failed\\.\n"
                                    "Exiting with exit status '1'\\. Function fatal_ui_error, at file "
                                    "hostui/core/src/ui_startup:[0-9]+\n");
    EXPECT_FALSE(std::filesystem::exists(programs / "ran"));
    std::filesystem::remove_all(programs);
}

} // namespace
} // namespace hostui::test

// The event pump's routing, with events in SDL's own queue and a UI fake
// that records what reaches it.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "hostinput/binding_capture.h"
#include "hostinput/profiles.h"
#include "pump_fixture.h"

namespace event_pump_test {

using namespace hostinput;

class EventPump : public test::PumpTest {};

TEST_F(EventPump, AWindowCloseInTheLauncherQuitsAndStopsThePump) {
    test::InputScope scope(true);
    test::push_window_close();
    test::push_key(SDL_SCANCODE_A);
    handle_events();
    EXPECT_TRUE(recomp::exit_flag().load());
    EXPECT_EQ(scope.ui.quit_prompts, 0);
    EXPECT_TRUE(scope.ui.queued.empty()) << "the key after the close is dropped";
    EXPECT_EQ(test::queued_sdl_events(), 0);

    // From now on every pump takes at most one event and drops it.
    test::push_key(SDL_SCANCODE_B);
    test::push_key(SDL_SCANCODE_C);
    test::push_type(SDL_QUIT);
    for (int pump = 0; pump < 8 && test::queued_sdl_events() > 0; ++pump) {
        const int before = test::queued_sdl_events();
        handle_events();
        EXPECT_GE(test::queued_sdl_events(), before - 1);
    }
    EXPECT_EQ(test::queued_sdl_events(), 0);
    EXPECT_TRUE(scope.ui.queued.empty());
    EXPECT_EQ(scope.ui.quit_prompts, 0);
}

TEST_F(EventPump, AWindowCloseDuringPlayAsksFirst) {
    test::InputScope scope(true);
    start_game();
    test::push_window_close();
    test::push_key(SDL_SCANCODE_A);
    handle_events();
    EXPECT_FALSE(recomp::exit_flag().load());
    EXPECT_EQ(scope.ui.quit_prompts, 1);
    EXPECT_EQ(scope.ui.mouse_activations, 1);
    EXPECT_EQ(scope.ui.queued_types(), std::vector<uint32_t>{SDL_KEYDOWN}) << "the close itself goes no further";
}

// SDL's quit event is SIGTERM or SIGINT (the window's close is a window
// event): it ends play at once, as it ends the launcher, with no prompt
// left open that nobody answers.
TEST_F(EventPump, AQuitFromOutsideEndsPlayWithoutAsking) {
    for (const bool in_play : {false, true}) {
        SCOPED_TRACE(in_play ? "in play" : "in the launcher");
        test::InputScope scope(true);
        if (in_play) start_game();
        test::push_type(SDL_QUIT);
        test::push_key(SDL_SCANCODE_A);
        handle_events();
        EXPECT_TRUE(recomp::exit_flag().load());
        EXPECT_EQ(scope.ui.quit_prompts, 0);
        EXPECT_TRUE(scope.ui.queued.empty()) << "the key after the quit is dropped";
        // The pump stopped early: SDL's marker of an unfinished poll goes too.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        reset();
    }
}

// Window events other than the close reach the UI (its size, the pointer
// leaving).
TEST_F(EventPump, OtherWindowEventsReachTheUi) {
    test::InputScope scope(true);
    start_game();
    SDL_Event resized{};
    resized.window.type = SDL_WINDOWEVENT;
    resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    test::push(resized);
    handle_events();
    EXPECT_EQ(scope.ui.quit_prompts, 0);
    EXPECT_EQ(scope.ui.queued_types(), std::vector<uint32_t>{SDL_WINDOWEVENT});
}

// Once a press: a key held in a menu repeats there, and its repeats are no
// further window actions.
TEST_F(EventPump, AltReturnAndF11ToggleTheWindowMode) {
    struct Case {
        int scancode;
        uint16_t modifiers;
        bool repeat_in_a_menu;
        bool toggles;
        bool reaches_ui;
    };
    const Case cases[] = {
        {SDL_SCANCODE_RETURN, KMOD_LALT, false, true, false},
        {SDL_SCANCODE_RETURN, KMOD_RALT | KMOD_LSHIFT, false, true, false},
        {SDL_SCANCODE_F11, 0, false, true, true},
        {SDL_SCANCODE_RETURN, 0, false, false, true},
        {SDL_SCANCODE_RETURN, KMOD_LCTRL, false, false, true},
        {SDL_SCANCODE_F11, 0, true, false, true},
        {SDL_SCANCODE_RETURN, KMOD_LALT, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.scancode << " mod " << c.modifiers
                                          << (c.repeat_in_a_menu ? ", a repeat in a menu" : ""));
        test::InputScope scope(true);
        scope.ui.capturing = c.repeat_in_a_menu;
        test::push_key(c.scancode, c.modifiers, c.repeat_in_a_menu);
        handle_events();
        EXPECT_EQ(scope.ui.window_toggles, c.toggles ? 1 : 0);
        EXPECT_EQ(scope.ui.queued.size(), c.reaches_ui ? 1u : 0u);
    }
}

TEST_F(EventPump, TheWindowToggleKeyAlsoWorksAndBindsDuringAKeyboardCapture) {
    // Multiplayer, so that the capture writes to player 0's own profile.
    test::InputScope scope(false);
    const int profile = add_profile("pump-toggle-capture", "P", InputDevice::Keyboard, true);
    set_player_profile_index(0, profile, InputDevice::Keyboard);
    start_binding_capture(0, START, 0, InputDevice::Keyboard);
    test::push_key(SDL_SCANCODE_RETURN, KMOD_LALT);
    handle_events();
    EXPECT_EQ(scope.ui.window_toggles, 1);
    EXPECT_EQ(get_binding(profile, START, 0), (InputField{InputType::Keyboard, SDL_SCANCODE_RETURN}));
}

// One input as the player works it: a key or a mouse button on the fakes,
// or a button of a virtual controller. As with SDL, the device's state
// changes first and its event waits in the queue for the pump.
struct Input {
    InputField field;
    test::PluggedPad* pad = nullptr; // whose button it is
};

Input key(int scancode) { return {{InputType::Keyboard, scancode}}; }
Input mouse(int button) { return {{InputType::Mouse, button}}; }
Input button(test::PluggedPad& pad, SDL_GameControllerButton b) { return {{InputType::ControllerDigital, b}, &pad}; }

void set_held(test::FakeDevices& devices, const Input& input, bool held) {
    const int id = input.field.input_id;
    switch (input.field.input_type) {
    case InputType::Keyboard: devices.keys[id] = held ? 1 : 0; break;
    case InputType::Mouse:
        devices.buttons = held ? devices.buttons | SDL_BUTTON(id) : devices.buttons & ~SDL_BUTTON(id);
        break;
    case InputType::ControllerDigital:
        input.pad->button(static_cast<SDL_GameControllerButton>(id), held);
        SDL_JoystickUpdate(); // the controller's state now, its event queued
        break;
    default: FAIL() << "no such input";
    }
}

void press(test::FakeDevices& devices, const Input& input, uint16_t modifiers = 0) {
    set_held(devices, input, true);
    devices.modifiers = modifiers;
    if (input.field.input_type == InputType::Keyboard) test::push_key(input.field.input_id, modifiers);
    if (input.field.input_type == InputType::Mouse) test::push_mouse_button(uint8_t(input.field.input_id));
}

// A release that does not come as an event: the window lost the keyboard,
// or SDL dropped it.
void release(test::FakeDevices& devices, const Input& input, bool as_event = true) {
    set_held(devices, input, false);
    const int id = input.field.input_id;
    if (input.field.input_type == InputType::ControllerDigital && !as_event) {
        SDL_FlushEvent(SDL_JOYBUTTONUP);
        SDL_FlushEvent(SDL_CONTROLLERBUTTONUP);
    }
    if (!as_event) return;
    if (input.field.input_type == InputType::Keyboard) test::push_key_up(id, uint16_t(devices.modifiers));
    if (input.field.input_type == InputType::Mouse) test::push_mouse_button(uint8_t(id), false);
}

bool game_sees(const Input& input) {
    poll_inputs();
    return is_input_pressed(0, input.field);
}

// A press that answered a question, a binding capture or a window action
// stays out of the game until it is let go: the question closes, the
// capture ends, or Alt is let go, while it is still down.
TEST_F(EventPump, APressThatAnsweredAQuestionOrTheWindowIsNotTheGamesUntilReleased) {
    test::PluggedPad pad(0x0301);
    // A capture in single-player mode writes the shared controller profile.
    const int pad_profile = get_sp_controller_profile_index();
    const InputField bound_before = pad_profile >= 0 ? get_binding(pad_profile, Z, 1) : InputField{};
    struct Case {
        const char* what;
        Input input;
        uint16_t modifiers;
        bool question_open;
        bool capture; // a controller binding capture takes the press
        int window_toggles;
        bool window_key_alone; // its next press is a window action again
    };
    const Case cases[] = {
        {"Return cancels the quit question", key(SDL_SCANCODE_RETURN), 0, true, false, 0, false},
        {"Alt+Return, Alt let go first", key(SDL_SCANCODE_RETURN), KMOD_LALT, false, false, 1, false},
        {"F11", key(SDL_SCANCODE_F11), 0, false, false, 1, true},
        {"Alt+Return in a menu", key(SDL_SCANCODE_RETURN), KMOD_RALT, true, false, 1, false},
        {"A cancels the quit question", button(pad, SDL_CONTROLLER_BUTTON_A), 0, true, false, 0, false},
        {"a binding capture takes Start", button(pad, SDL_CONTROLLER_BUTTON_START), 0, false, true, 0, false},
        {"a click held as the question goes", mouse(SDL_BUTTON_LEFT), 0, true, false, 0, false},
    };
    for (const bool released_as_event : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.what << (released_as_event ? "" : ", its release not an event"));
            test::InputScope scope(true);
            start_game();
            if (c.question_open) {
                test::push_window_close();
                handle_events();
                ASSERT_EQ(scope.ui.quit_prompts, 1);
                scope.ui.capturing = true;
            }
            if (c.capture) start_binding_capture(0, Z, 1, InputDevice::Controller);
            if (c.modifiers != 0) scope.devices.keys[SDL_SCANCODE_LALT] = 1;
            press(scope.devices, c.input, c.modifiers);
            handle_events();
            EXPECT_EQ(scope.ui.window_toggles, c.window_toggles);
            EXPECT_FALSE(is_binding_capture_active());
            // The answer closes the question; Alt goes up before the key.
            scope.ui.capturing = false;
            scope.devices.keys[SDL_SCANCODE_LALT] = 0;
            scope.devices.modifiers = 0;
            handle_events();
            EXPECT_FALSE(game_sees(c.input)) << "the held press reached the game";
            EXPECT_FALSE(game_sees(c.input)) << "a second read";

            // Let go and pressed again with no read between: the release
            // event ends the claim; without it, a read that finds it up does.
            release(scope.devices, c.input, released_as_event);
            if (!released_as_event) {
                EXPECT_FALSE(game_sees(c.input));
            }
            handle_events();
            // The next press is the game's, unless it is a window action again.
            press(scope.devices, c.input);
            handle_events();
            EXPECT_EQ(game_sees(c.input), !c.window_key_alone);
            EXPECT_EQ(scope.ui.window_toggles, c.window_toggles * (c.window_key_alone ? 2 : 1));
            release(scope.devices, c.input);
            handle_events();
            EXPECT_FALSE(game_sees(c.input));
            reset();
        }
    }
    if (pad_profile >= 0) set_binding(pad_profile, Z, 1, bound_before);
}

// A press the game plays with is not claimed, and neither is another input
// held through a question; a claim is of one controller's button.
TEST_F(EventPump, InputsTheGameHoldsStayItsThroughAQuestion) {
    test::PluggedPad pad(0x0302);
    test::PluggedPad other(0x0303);
    struct Case {
        const char* what;
        Input held;
        Input answer;
        Input same_elsewhere; // the answer's button on another controller
    };
    const Case cases[] = {
        {"keys", key(SDL_SCANCODE_W), key(SDL_SCANCODE_RETURN), {}},
        {"a controller", button(pad, SDL_CONTROLLER_BUTTON_X), button(pad, SDL_CONTROLLER_BUTTON_A),
         button(other, SDL_CONTROLLER_BUTTON_A)},
        {"the mouse", mouse(SDL_BUTTON_RIGHT), mouse(SDL_BUTTON_LEFT), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::InputScope scope(true);
        start_game();
        press(scope.devices, c.held);
        handle_events();
        EXPECT_TRUE(game_sees(c.held));
        scope.ui.capturing = true;
        press(scope.devices, c.answer);
        handle_events();
        scope.ui.capturing = false;
        EXPECT_TRUE(game_sees(c.held));
        EXPECT_FALSE(game_sees(c.answer));
        if (c.same_elsewhere.pad != nullptr) {
            press(scope.devices, c.same_elsewhere);
            handle_events();
            EXPECT_TRUE(game_sees(c.same_elsewhere)) << "the other controller's press is the game's";
            release(scope.devices, c.same_elsewhere);
        }
        release(scope.devices, c.held);
        release(scope.devices, c.answer);
        handle_events();
        reset();
    }
}

TEST_F(EventPump, KeyRepeatsReachOnlyAMenuThatCapturesInput) {
    test::InputScope scope(true);
    test::push_key(SDL_SCANCODE_W);
    test::push_key(SDL_SCANCODE_W, 0, true);
    test::push_key(SDL_SCANCODE_W, 0, true);
    handle_events();
    EXPECT_EQ(scope.ui.queued.size(), 1u);
    EXPECT_EQ(scope.ui.queued[0].key.repeat, 0);

    scope.ui.capturing = true;
    test::push_key(SDL_SCANCODE_W, 0, true);
    handle_events();
    EXPECT_EQ(scope.ui.queued.size(), 2u);
}

TEST_F(EventPump, MouseMotionMovesTheGameOnlyWhenNoMenuCaptures) {
    test::InputScope scope(true);
    float x = 0;
    float y = 0;
    scope.ui.capturing = true;
    test::push_mouse_motion(5, -3);
    handle_events();
    poll_inputs();
    get_mouse_deltas(&x, &y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(scope.ui.queued_types(), std::vector<uint32_t>{SDL_MOUSEMOTION});

    scope.ui.capturing = false;
    test::push_mouse_motion(5, -3);
    handle_events();
    poll_inputs();
    get_mouse_deltas(&x, &y);
    EXPECT_GT(x, 0.0f);
    EXPECT_NE(y, 0.0f);
    EXPECT_EQ(scope.ui.queued.size(), 2u);

    // A running capture keeps it from the UI, not from the game.
    start_binding_capture(0, A, 0, InputDevice::Keyboard);
    test::push_mouse_motion(1, 1);
    handle_events();
    EXPECT_EQ(scope.ui.queued.size(), 2u);
}

TEST_F(EventPump, DroppedFilesArriveAsOneList) {
    test::InputScope scope(true);
    const char* names[] = {"/mods/first.nrm", "/mods/Zweite \xC3\xBC.zip", "/mods/third.nrm"};
    test::push_type(SDL_DROPBEGIN);
    for (const char* name : names) {
        SDL_Event drop{};
        drop.drop.type = SDL_DROPFILE;
        drop.drop.file = SDL_strdup(name); // the pump frees it
        test::push(drop);
    }
    test::push_type(SDL_DROPCOMPLETE);
    handle_events();
    ASSERT_EQ(scope.ui.drops.size(), 1u);
    ASSERT_EQ(scope.ui.drops[0].size(), 3u);
    EXPECT_EQ(scope.ui.drops[0][0], std::filesystem::path("/mods/first.nrm"));
    EXPECT_EQ(scope.ui.drops[0][1], std::filesystem::path(u8"/mods/Zweite \u00FC.zip"));
    EXPECT_EQ(scope.ui.drops[0][2].filename(), "third.nrm");

    // The next drop starts a new list.
    test::push_type(SDL_DROPBEGIN);
    test::push_type(SDL_DROPCOMPLETE);
    handle_events();
    ASSERT_EQ(scope.ui.drops.size(), 2u);
    EXPECT_TRUE(scope.ui.drops[1].empty());
}

TEST_F(EventPump, ButtonReleasesReachTheUiEvenDuringACapture) {
    test::InputScope scope(true);
    start_binding_capture(0, A, 0, InputDevice::Controller);
    test::push_controller_button(SDL_CONTROLLERBUTTONUP, 7, SDL_CONTROLLER_BUTTON_B);
    test::push_type(SDL_KEYUP);
    handle_events();
    EXPECT_EQ(scope.ui.queued_types(), std::vector<uint32_t>{SDL_CONTROLLERBUTTONUP});
}

TEST_F(EventPump, TheModMenuUpdateIsQueuedOnceAfterTheGameStarts) {
    test::InputScope scope(true);
    handle_events();
    handle_events();
    EXPECT_EQ(scope.ui.mod_menu_updates, 0);
    start_game();
    handle_events();
    handle_events();
    EXPECT_EQ(scope.ui.mod_menu_updates, 1);
}

TEST_F(EventPump, TheCursorAndRelativeModeFollowMouseLook) {
    struct Case {
        double sensitivity;
        bool game_started;
        bool menu_captures;
        bool mouse_active;
        bool cursor;
        bool relative;
    };
    const Case cases[] = {
        {0.0, true, false, true, true, false},
        {0.0, true, false, false, false, false},
        {50.0, true, false, true, false, true},
        {50.0, true, true, true, true, false},
        {50.0, true, true, false, false, false},
        {50.0, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sensitivity << " " << c.game_started << " " << c.menu_captures << " "
                                        << c.mouse_active);
        test::InputScope scope(true);
        scope.settings.mouse = c.sensitivity;
        scope.ui.capturing = c.menu_captures;
        scope.ui.mouse_active = c.mouse_active;
        if (c.game_started) start_game();
        // A pump without events sets them too, as does each event.
        handle_events();
        EXPECT_EQ(scope.ui.cursor_shown, c.cursor);
        EXPECT_EQ(scope.ui.relative_mode, c.relative);
        scope.ui.cursor_shown.reset();
        scope.ui.relative_mode.reset();
        test::push_type(SDL_KEYUP);
        handle_events();
        EXPECT_EQ(scope.ui.cursor_shown, c.cursor);
        EXPECT_EQ(scope.ui.relative_mode, c.relative);
        reset();
    }
}

// A menu that opens over play (Escape reached it as an event of an earlier
// pump) takes the mouse from the camera before the next event is read: the
// first click meant for it comes as a click of the pointer, not of the
// camera.
TEST_F(EventPump, AMenuOpenedOverPlayHasTheMouseBeforeItsFirstClick) {
    test::InputScope scope(true);
    scope.settings.mouse = 50.0;
    start_game();
    handle_events();
    ASSERT_EQ(scope.ui.relative_mode, true);
    scope.ui.capturing = true;
    test::push_mouse_button(SDL_BUTTON_LEFT);
    handle_events();
    ASSERT_EQ(scope.ui.queued_types(), std::vector<uint32_t>{SDL_MOUSEBUTTONDOWN});
    EXPECT_EQ(scope.ui.relative_when_queued, std::vector<bool>{false}) << "the click came while the camera held the mouse";
}

} // namespace event_pump_test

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

TEST_F(EventPump, AltReturnAndF11ToggleTheWindowMode) {
    struct Case {
        int scancode;
        uint16_t modifiers;
        bool toggles;
        bool reaches_ui;
    };
    const Case cases[] = {
        {SDL_SCANCODE_RETURN, KMOD_LALT, true, false},
        {SDL_SCANCODE_RETURN, KMOD_RALT | KMOD_LSHIFT, true, false},
        {SDL_SCANCODE_F11, 0, true, true},
        {SDL_SCANCODE_RETURN, 0, false, true},
        {SDL_SCANCODE_RETURN, KMOD_LCTRL, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.scancode << " mod " << c.modifiers);
        test::InputScope scope(true);
        test::push_key(c.scancode, c.modifiers);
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

// A key's press and its release as SDL gives them: the keyboard's state
// changes, then its event waits in the queue for the pump.
void press(test::FakeDevices& devices, int scancode, uint16_t modifiers = 0) {
    devices.keys[scancode] = 1;
    devices.modifiers = modifiers;
    test::push_key(scancode, modifiers);
}

void release(test::FakeDevices& devices, int scancode, bool as_event = true) {
    devices.keys[scancode] = 0;
    if (as_event) test::push_key_up(scancode, uint16_t(devices.modifiers));
}

bool game_sees(int scancode) {
    poll_inputs();
    return is_input_pressed(0, {InputType::Keyboard, scancode});
}

// A key whose press answered a question or a window action stays out of the
// game until it is let go: the question closes, or Alt is let go, while the
// key is still down.
TEST_F(EventPump, AKeyThatAnsweredAQuestionOrTheWindowIsNotTheGamesUntilReleased) {
    struct Case {
        const char* what;
        int scancode;
        uint16_t modifiers;
        bool question_open;
        int window_toggles;
        bool window_key_alone; // its next press is a window action again
    };
    const Case cases[] = {
        {"Return cancels the quit question", SDL_SCANCODE_RETURN, 0, true, 0, false},
        {"Alt+Return, Alt let go first", SDL_SCANCODE_RETURN, KMOD_LALT, false, 1, false},
        {"F11", SDL_SCANCODE_F11, 0, false, 1, true},
        {"Alt+Return in a menu", SDL_SCANCODE_RETURN, KMOD_RALT, true, 1, false},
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
            if (c.modifiers != 0) scope.devices.keys[SDL_SCANCODE_LALT] = 1;
            press(scope.devices, c.scancode, c.modifiers);
            handle_events();
            EXPECT_EQ(scope.ui.window_toggles, c.window_toggles);
            // The answer closes the question; Alt goes up before the key.
            scope.ui.capturing = false;
            scope.devices.keys[SDL_SCANCODE_LALT] = 0;
            scope.devices.modifiers = 0;
            handle_events();
            EXPECT_FALSE(game_sees(c.scancode)) << "the held key reached the game";
            EXPECT_FALSE(game_sees(c.scancode)) << "a second read";

            release(scope.devices, c.scancode, released_as_event);
            EXPECT_FALSE(game_sees(c.scancode));
            handle_events();
            // The next press is the game's, unless it is a window action again.
            press(scope.devices, c.scancode);
            handle_events();
            EXPECT_EQ(game_sees(c.scancode), !c.window_key_alone);
            EXPECT_EQ(scope.ui.window_toggles, c.window_toggles * (c.window_key_alone ? 2 : 1));
            release(scope.devices, c.scancode);
            handle_events();
            EXPECT_FALSE(game_sees(c.scancode));
            reset();
        }
    }
}

// A press the game plays with is not claimed, and neither is another key
// held through a question.
TEST_F(EventPump, KeysTheGameHoldsStayItsThroughAQuestion) {
    test::InputScope scope(true);
    start_game();
    press(scope.devices, SDL_SCANCODE_W);
    handle_events();
    EXPECT_TRUE(game_sees(SDL_SCANCODE_W));
    scope.ui.capturing = true;
    press(scope.devices, SDL_SCANCODE_RETURN);
    handle_events();
    scope.ui.capturing = false;
    EXPECT_TRUE(game_sees(SDL_SCANCODE_W));
    EXPECT_FALSE(game_sees(SDL_SCANCODE_RETURN));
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

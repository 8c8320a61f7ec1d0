// The controls page's binding capture, driven through the event pump with
// events in SDL's own queue and virtual controllers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hostinput/binding_capture.h"
#include "hostinput/game_input_texts.h"
#include "hostinput/players.h"
#include "hostinput/profiles.h"
#include "hostinput/ui_queries.h"
#include "pump_fixture.h"

namespace binding_capture_test {

using namespace hostinput;

// A fresh profile of the kind, used by `player` for that kind.
int give_profile(int player, InputDevice device, const std::string& key) {
    const int profile = add_profile(key, key, device, true);
    set_player_profile_index(player, profile, device);
    return profile;
}

// The single-player profile of the kind, emptied: where a capture writes in
// single-player mode, whatever player 0's own profiles are.
int emptied_sp_profile(InputDevice device) {
    create_sp_profiles();
    const int profile = device == InputDevice::Controller ? get_sp_controller_profile_index()
                                                          : get_sp_keyboard_profile_index();
    for (int input = 0; input < kGameInputCount; ++input) clear_input_bindings(profile, GameInput(input));
    return profile;
}

class BindingCapture : public test::PumpTest {};

TEST_F(BindingCapture, AKeyBecomesTheBindingAndEndsTheCapture) {
    test::InputScope scope(false);
    const int profile = give_profile(1, InputDevice::Keyboard, "capture-keys");
    start_binding_capture(1, C_UP, 1, InputDevice::Keyboard);
    EXPECT_TRUE(is_input_capture_active());

    SDL_Event up{};
    up.key.type = SDL_KEYDOWN;
    up.key.keysym.scancode = SDL_SCANCODE_UP;
    EXPECT_FALSE(handle_event(up));
    EXPECT_EQ(get_binding(profile, C_UP, 1), (InputField{InputType::Keyboard, 82}));
    EXPECT_EQ(get_binding(profile, C_UP, 0), InputField{});
    EXPECT_FALSE(is_binding_capture_active());
    EXPECT_EQ(get_binding_capture_input(), kGameInputCount);
    EXPECT_EQ(get_binding_capture_device_kind(), InputDevice::None);
    EXPECT_TRUE(binding_capture_just_ended());

    handle_events(); // the end of a pump clears it
    EXPECT_FALSE(binding_capture_just_ended());
    EXPECT_TRUE(scope.ui.queued.empty());
}

TEST_F(BindingCapture, EscapeCancelsAndNothingReachesTheUiThatPump) {
    test::InputScope scope(false);
    const int profile = give_profile(0, InputDevice::Keyboard, "capture-escape");
    start_binding_capture(0, A, 0, InputDevice::Keyboard);
    test::push_key(SDL_SCANCODE_ESCAPE);
    test::push_type(SDL_MOUSEWHEEL);
    handle_events();
    EXPECT_FALSE(is_binding_capture_active());
    EXPECT_EQ(get_binding(profile, A, 0), InputField{});
    EXPECT_TRUE(scope.ui.queued.empty());

    test::push_type(SDL_MOUSEWHEEL);
    handle_events();
    EXPECT_EQ(scope.ui.queued_types(), std::vector<uint32_t>{SDL_MOUSEWHEEL});
}

TEST_F(BindingCapture, APlayerWithoutAProfileOfTheKindGetsNothingWritten) {
    test::InputScope scope(false);
    set_player_profile_index(5, -1, InputDevice::Controller);
    std::vector<InputProfile> before;
    for (int p = 0; p < get_profile_count(); ++p) before.push_back(get_profile(p));

    start_binding_capture(5, B, 0, InputDevice::Controller);
    set_captured_binding({InputType::ControllerDigital, 1});
    EXPECT_FALSE(is_binding_capture_active());
    EXPECT_TRUE(binding_capture_just_ended());
    for (int p = 0; p < get_profile_count(); ++p) EXPECT_EQ(get_profile(p).mappings, before[p].mappings) << p;
}

TEST_F(BindingCapture, MouseButtonsBindForKeyboardAndSinglePlayerControllerCaptures) {
    struct Case {
        bool single_player;
        InputDevice device;
        bool binds;
    };
    for (const Case c : {Case{false, InputDevice::Keyboard, true}, Case{true, InputDevice::Controller, true},
                         Case{false, InputDevice::Controller, false}}) {
        SCOPED_TRACE(::testing::Message() << c.single_player << " " << static_cast<int>(c.device));
        test::InputScope scope(c.single_player);
        const int profile = c.single_player ? emptied_sp_profile(c.device)
                                            : give_profile(0, c.device, "capture-mouse-" +
                                                                            std::to_string(static_cast<int>(c.device)));
        start_binding_capture(0, Z, 0, c.device);
        test::push_mouse_button(SDL_BUTTON_RIGHT);
        handle_events();
        EXPECT_EQ(get_binding(profile, Z, 0), (c.binds ? InputField{InputType::Mouse, 3} : InputField{}));
        EXPECT_EQ(is_binding_capture_active(), !c.binds);
        EXPECT_TRUE(scope.ui.queued.empty());
        stop_binding_capture();
    }
}

TEST_F(BindingCapture, AMenuInputIgnoresTheStickAndTheDpadAndTakesAButton) {
    test::InputScope scope(true);
    test::PluggedPad pad(0x0101);
    const int own = give_profile(0, InputDevice::Controller, "capture-accept");
    const int profile = emptied_sp_profile(InputDevice::Controller);
    set_player_profile_index(0, own, InputDevice::Controller);
    start_binding_capture(0, ACCEPT_MENU, 0, InputDevice::Controller);

    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 30000);
    handle_events();
    pad.press(SDL_CONTROLLER_BUTTON_DPAD_UP);
    EXPECT_TRUE(is_binding_capture_active());
    EXPECT_EQ(get_binding(profile, ACCEPT_MENU, 0), InputField{});

    pad.press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_FALSE(is_binding_capture_active());
    EXPECT_EQ(get_binding(profile, ACCEPT_MENU, 0), (InputField{InputType::ControllerDigital, 0}));
    EXPECT_EQ(get_binding(own, ACCEPT_MENU, 0), InputField{}) << "player 0's own profile is not the one played";
    // Releases go to the UI whatever the capture does.
    std::vector<uint32_t> types = scope.ui.queued_types();
    EXPECT_EQ(std::count(types.begin(), types.end(), SDL_CONTROLLERBUTTONUP), 2);
    EXPECT_EQ(std::count(types.begin(), types.end(), SDL_CONTROLLERBUTTONDOWN), 0);
}

// The three menu inputs whose meaning a stick or the d-pad would take over
// bind neither; the other menu inputs bind both, as any game input does.
TEST_F(BindingCapture, OnlyTheToggleAcceptAndApplyInputsRefuseTheStickAndTheDpad) {
    test::InputScope scope(true);
    test::PluggedPad pad(0x0106);
    const int profile = emptied_sp_profile(InputDevice::Controller);
    struct Case {
        GameInput input;
        bool refuses;
    };
    for (const Case c : {Case{TOGGLE_MENU, true}, Case{ACCEPT_MENU, true}, Case{APPLY_MENU, true},
                         Case{BACK_MENU, false}, Case{TAB_LEFT_MENU, false}}) {
        SCOPED_TRACE(get_game_input_name(c.input));
        const auto capture_takes = [&](const InputField& expected) {
            const InputField bound = get_binding(profile, c.input, 1);
            EXPECT_EQ(bound, c.refuses ? InputField{} : expected);
            EXPECT_EQ(is_binding_capture_active(), c.refuses);
            clear_input_bindings(profile, c.input);
            start_binding_capture(0, c.input, 1, InputDevice::Controller);
        };
        start_binding_capture(0, c.input, 1, InputDevice::Controller);
        pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -30000);
        handle_events();
        capture_takes({InputType::ControllerAnalog, -2});
        pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
        handle_events();
        for (auto dpad : {SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
                          SDL_CONTROLLER_BUTTON_DPAD_RIGHT}) {
            pad.press(dpad);
            capture_takes({InputType::ControllerDigital, dpad});
        }
        // The buttons just below and above the d-pad's numbers bind for every input.
        for (auto beside : {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_MISC1}) {
            pad.press(beside);
            EXPECT_EQ(get_binding(profile, c.input, 1), (InputField{InputType::ControllerDigital, beside}));
            EXPECT_FALSE(is_binding_capture_active());
            clear_input_bindings(profile, c.input);
            start_binding_capture(0, c.input, 1, InputDevice::Controller);
        }
        stop_binding_capture();
    }
}

TEST_F(BindingCapture, AStickPastHalfTravelBindsItsDirection) {
    struct Case {
        int16_t value;
        int32_t bound; // 0: nothing
    };
    test::InputScope scope(true);
    test::PluggedPad pad(0x0102);
    const int profile = emptied_sp_profile(InputDevice::Controller);
    for (const Case c : {Case{16384, 0}, Case{-16384, 0}, Case{16385, 1}, Case{-16385, -1}}) {
        SCOPED_TRACE(c.value);
        clear_input_bindings(profile, BACK_MENU);
        scope.ui.queued.clear();
        start_binding_capture(0, BACK_MENU, 1, InputDevice::Controller);
        pad.axis(SDL_CONTROLLER_AXIS_LEFTX, c.value);
        handle_events();
        const InputField expected = c.bound ? InputField{InputType::ControllerAnalog, c.bound} : InputField{};
        EXPECT_EQ(get_binding(profile, BACK_MENU, 1), expected);
        EXPECT_EQ(is_binding_capture_active(), c.bound == 0);
        const std::vector<uint32_t> types = scope.ui.queued_types();
        const auto user = std::find(types.begin(), types.end(), SDL_USEREVENT);
        ASSERT_EQ(user != types.end(), c.bound != 0);
        if (user != types.end()) {
            const SDL_Event& event = scope.ui.queued[user - types.begin()];
            EXPECT_EQ(event.user.code, SDL_CONTROLLER_AXIS_LEFTX);
            EXPECT_EQ(event.user.data1, nullptr);
            EXPECT_EQ(event.user.data2, nullptr);
        }
        stop_binding_capture();
        pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
        handle_events();
    }
}

TEST_F(BindingCapture, OnlyAControllerDigitalMenuToggleBindingCancels) {
    test::InputScope scope(true);
    test::PluggedPad pad(0x0103);
    const int profile = emptied_sp_profile(InputDevice::Controller);
    set_binding(profile, TOGGLE_MENU, 0, {InputType::Keyboard, SDL_CONTROLLER_BUTTON_X});
    set_binding(profile, TOGGLE_MENU, 1, {InputType::ControllerDigital, SDL_CONTROLLER_BUTTON_START});

    start_binding_capture(0, A, 0, InputDevice::Controller);
    pad.press(SDL_CONTROLLER_BUTTON_START);
    EXPECT_FALSE(is_binding_capture_active());
    EXPECT_EQ(get_binding(profile, A, 0), InputField{});

    // A key binding with the same number is not a controller's toggle button.
    start_binding_capture(0, A, 0, InputDevice::Controller);
    pad.press(SDL_CONTROLLER_BUTTON_X);
    EXPECT_EQ(get_binding(profile, A, 0), (InputField{InputType::ControllerDigital, SDL_CONTROLLER_BUTTON_X}));
}

TEST_F(BindingCapture, AcceptsOnlyTheControllersTheCaptureIsFor) {
    test::InputScope scope(false);
    test::PluggedPad mine(0x0104);
    test::PluggedPad other(0x0105);
    PlayerSlotList slots;
    slots.add_keyboard();
    slots.add_controller(mine.controller);
    test::InputScope::commit(slots);

    struct Case {
        bool single_player;
        int player;
        InputDevice device;
        SDL_JoystickID id;
        bool accepts;
    };
    const Case cases[] = {
        {false, 1, InputDevice::Controller, mine.id, true},
        {false, 1, InputDevice::Controller, other.id, false},
        {false, 0, InputDevice::Controller, mine.id, false}, // the keyboard player
        {false, 1, InputDevice::Keyboard, mine.id, false},
        {true, 0, InputDevice::Controller, 987654, true},
        {true, 0, InputDevice::Keyboard, mine.id, false},
    };
    EXPECT_FALSE(binding_capture_accepts_controller(mine.id)) << "idle";
    for (const Case& c : cases) {
        test::InputScope::set_mode(c.single_player);
        start_binding_capture(c.player, A, 0, c.device);
        EXPECT_EQ(binding_capture_accepts_controller(c.id), c.accepts)
            << c.single_player << " player " << c.player << " device " << static_cast<int>(c.device);
    }
}

} // namespace binding_capture_test

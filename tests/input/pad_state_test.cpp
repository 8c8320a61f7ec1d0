/*
 * Checks what get_n64_input reports for a player once poll_inputs has taken in faked keys and
 * virtual controllers. The fixture starts SDL's controllers and gives the single-player profiles
 * their default bindings, so most expected values follow from those defaults. A test then opens an
 * InputScope for the mode, sets up the devices, polls, and reads the result through read_pad. That
 * order counts: devices are set before the poll, and the pad is read after it. The scope also
 * carries the settings and the menu state that change what a read returns.
 */
#include "hostinput/pad_state.h"

#include <gtest/gtest.h>

#include <vector>

#include "hostinput/profiles.h"
#include "input_fakes.h"
#include "virtual_pad.h"

namespace pad_state_test {

using namespace hostinput;

struct Pad {
    // The start values are ones no case expects, so an output that get_n64_input leaves unwritten
    // fails its comparison instead of passing as a released pad.
    uint16_t buttons = 0xFFFF;
    float x = 9.0f;
    float y = 9.0f;
};

Pad read_pad(int player) {
    Pad pad;
    // A false return is recorded without stopping, so the caller's own comparisons still run and
    // show what was read.
    EXPECT_TRUE(get_n64_input(player, &pad.buttons, &pad.x, &pad.y));
    return pad;
}

// The single-player profiles with the default bindings.
void default_sp_profiles() {
    // Creation comes first because the two calls below ask for the indexes of these profiles.
    create_sp_profiles();
    apply_default_mappings(get_sp_keyboard_profile_index(), InputDevice::Keyboard);
    apply_default_mappings(get_sp_controller_profile_index(), InputDevice::Controller);
}

class PadState : public ::testing::Test {
protected:
    void SetUp() override {
        test::start_sdl_controllers();
        default_sp_profiles();
    }
};

TEST_F(PadState, KeyboardCombinations) {
    struct Case { const char* name; std::vector<int> keys; uint16_t buttons; float x; float y; };
    // Bits of held keys are ORed: Space 0x8000 and Left Shift 0x4000 give 0xC000. Opposite D-pad
    // or C directions do not cancel, so all eight keys give 0x000F | 0x0F00 = 0x0F0F, whereas W
    // and S on the stick add up to 0.
    const Case cases[] = {
        {"nothing", {}, 0, 0, 0},
        {"Space", {SDL_SCANCODE_SPACE}, 0x8000, 0, 0},
        {"Space and Left Shift", {SDL_SCANCODE_SPACE, SDL_SCANCODE_LSHIFT}, 0xC000, 0, 0},
        {"Q E R", {SDL_SCANCODE_Q, SDL_SCANCODE_E, SDL_SCANCODE_R}, 0x2030, 0, 0},
        {"menu inputs set nothing", {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_F, SDL_SCANCODE_F15}, 0, 0, 0},
        {"Return is START too", {SDL_SCANCODE_RETURN}, 0x1000, 0, 0},
        {"arrows and IJKL",
         {SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_I, SDL_SCANCODE_K,
          SDL_SCANCODE_J, SDL_SCANCODE_L},
         0x0F0F, 0, 0},
        {"W", {SDL_SCANCODE_W}, 0, 0, 1},
        {"W and S", {SDL_SCANCODE_W, SDL_SCANCODE_S}, 0, 0, 0},
        {"A and S", {SDL_SCANCODE_A, SDL_SCANCODE_S}, 0, -1, -1},
        {"D", {SDL_SCANCODE_D}, 0, 1, 0},
    };
    for (const Case& c : cases) {
        test::InputScope scope(true);
        scope.settings.deadzone = 20; // the keyboard's stick has no deadzone
        // One call per key, so the combined cases also need earlier keys to stay held while later
        // ones are added.
        for (int key : c.keys) scope.devices.hold({key});
        poll_inputs();
        Pad pad = read_pad(0);
        EXPECT_EQ(pad.buttons, c.buttons) << c.name;
        EXPECT_EQ(pad.x, c.x) << c.name;
        EXPECT_EQ(pad.y, c.y) << c.name;
    }
}

// Each digital input held alone, through its default key: its own bit, so
// that two bits swapped in the table show.
TEST_F(PadState, EachDigitalInputSetsItsOwnBit) {
    struct Case { int key; uint16_t bit; };
    const Case cases[] = {
        {SDL_SCANCODE_SPACE, 0x8000}, {SDL_SCANCODE_LSHIFT, 0x4000}, {SDL_SCANCODE_Q, 0x2000},
        {SDL_SCANCODE_E, 0x0020},     {SDL_SCANCODE_R, 0x0010},      {SDL_SCANCODE_RETURN, 0x1000},
        {SDL_SCANCODE_UP, 0x0008},    {SDL_SCANCODE_DOWN, 0x0004},   {SDL_SCANCODE_LEFT, 0x0002},
        {SDL_SCANCODE_RIGHT, 0x0001}, {SDL_SCANCODE_I, 0x0800},      {SDL_SCANCODE_K, 0x0400},
        {SDL_SCANCODE_J, 0x0200},     {SDL_SCANCODE_L, 0x0100},
    };
    for (const Case& c : cases) {
        test::InputScope scope(true);
        scope.devices.hold({c.key});
        poll_inputs();
        // The whole word is compared, so an input that sets its own bit and a second one fails
        // too.
        EXPECT_EQ(read_pad(0).buttons, c.bit) << SDL_GetScancodeName(SDL_Scancode(c.key));
    }
}

TEST_F(PadState, MenuCapturingInputReleasesThePad) {
    test::InputScope scope(true);
    test::VirtualPad controller;
    controller.button(SDL_CONTROLLER_BUTTON_A, true);
    controller.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    controller.update();
    scope.devices.hold({SDL_SCANCODE_SPACE, SDL_SCANCODE_W, SDL_SCANCODE_RETURN});
    poll_inputs();
    // Shows that the input did arrive; without this the zeros below would prove nothing.
    ASSERT_NE(read_pad(0).buttons, 0);

    // Capture starts after the poll and no second poll follows, so the release has to take effect
    // when the pad is read.
    scope.ui.capturing = true;
    for (int player : {0, 1, 3}) {
        Pad pad = read_pad(player);
        EXPECT_EQ(pad.buttons, 0) << player;
        EXPECT_EQ(pad.x, 0.0f) << player;
        EXPECT_EQ(pad.y, 0.0f) << player;
    }
}

TEST_F(PadState, ControllerAndKeyboardSticks) {
    struct Case {
        const char* name;
        int16_t stick_x, stick_y;
        std::vector<int> keys;
        float x, y;
    };
    // SDL's Y axis grows downward, so -19661 is up. With a deadzone of 0.2 the rest is stretched
    // to the full range: 19661 / 32768 is about 0.6, and (0.6 - 0.2) / 0.8 = 0.5. Keys add a whole
    // 1 or -1 to that, so S gives 0.5 - 1 = -0.5, and a full stick with D stays at 1. A raw 6000
    // is about 0.18, inside the deadzone, so S alone counts there.
    const Case cases[] = {
        {"idle stick, W", 0, 0, {SDL_SCANCODE_W}, 0.0f, 1.0f},
        {"stick right, D", 32767, 0, {SDL_SCANCODE_D}, 1.0f, 0.0f},
        {"stick left, A", -32768, 0, {SDL_SCANCODE_A}, -1.0f, 0.0f},
        {"stick right, A", 32767, 0, {SDL_SCANCODE_A}, (32767 / 32768.0f - 0.2f) / 0.8f - 1.0f, 0.0f},
        {"stick up 0.6 through the deadzone", 0, -19661, {}, 0.0f, 0.5f},
        {"stick inside the deadzone, S", 3000, 6000, {SDL_SCANCODE_S}, 0.0f, -1.0f},
        {"stick up 0.6, S", 0, -19661, {SDL_SCANCODE_S}, 0.0f, -0.5f},
    };
    for (const Case& c : cases) {
        test::InputScope scope(true);
        scope.settings.deadzone = 20;
        test::VirtualPad controller;
        controller.axis(SDL_CONTROLLER_AXIS_LEFTX, c.stick_x);
        controller.axis(SDL_CONTROLLER_AXIS_LEFTY, c.stick_y);
        controller.update();
        for (int key : c.keys) scope.devices.hold({key});
        poll_inputs();
        Pad pad = read_pad(0);
        // The tolerance covers raw values that miss the round number slightly: 32767 / 32768
        // scales to about 0.99996, not 1.
        EXPECT_NEAR(pad.x, c.x, 1e-4f) << c.name;
        EXPECT_NEAR(pad.y, c.y, 1e-4f) << c.name;
    }
}

TEST_F(PadState, ControllerButtonsAndTriggers) {
    test::InputScope scope(true);
    test::VirtualPad controller;
    controller.button(SDL_CONTROLLER_BUTTON_A, true);      // A, also the menu's accept
    controller.button(SDL_CONTROLLER_BUTTON_Y, true);      // C_LEFT's second slot, the menu's apply
    controller.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767); // Z
    controller.axis(SDL_CONTROLLER_AXIS_RIGHTX, 20000);    // C_RIGHT
    controller.update();
    poll_inputs();
    // The four bits make 0xA003; the menu actions bound to the same A and Y buttons add no bit of
    // their own.
    EXPECT_EQ(read_pad(0).buttons, 0x8000 | 0x2000 | 0x0002 | 0x0001);
}

TEST_F(PadState, PlayersUseTheirOwnProfilesOutsideSinglePlayerMode) {
    test::InputScope scope(false);
    int keyboard = add_profile("pad_state_keys", "Keys", InputDevice::Keyboard, false);
    // One key is bound to two inputs, in slot 0 of one and slot 1 of the other, and both must act
    // on it.
    set_binding(keyboard, B, 0, make_keyboard_binding(SDL_SCANCODE_X));
    set_binding(keyboard, X_AXIS_POS, 1, make_keyboard_binding(SDL_SCANCODE_X));
    // An index of -1 leaves the player without a controller profile, so what is read comes from
    // the keyboard profile.
    set_player_profile_index(3, -1, InputDevice::Controller);
    set_player_profile_index(3, keyboard, InputDevice::Keyboard);
    scope.devices.hold({SDL_SCANCODE_X, SDL_SCANCODE_SPACE});
    poll_inputs();

    Pad pad = read_pad(3);
    EXPECT_EQ(pad.buttons, 0x4000) << "Space is not bound in this player's profiles";
    EXPECT_EQ(pad.x, 1.0f);
    EXPECT_EQ(pad.y, 0.0f);

    // In single-player mode every player number reads the single-player profiles.
    test::InputScope::set_mode(true);
    // The same held keys are read without a new poll. Space now gives 0x8000, and X gives nothing
    // because the default bindings do not use it.
    EXPECT_EQ(read_pad(3).buttons, 0x8000);
    EXPECT_EQ(read_pad(0).buttons, 0x8000);
    // Takes player 3 off this test's keyboard profile again, now that the test is done with it.
    set_player_profile_index(3, 0, InputDevice::Controller);
    set_player_profile_index(3, 0, InputDevice::Keyboard);
}

} // namespace pad_state_test

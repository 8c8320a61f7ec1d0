// Keyboard, mouse and motion reads, driven through a fake device source.
#include <gtest/gtest.h>

#include <cmath>

#include "hostinput/devices.h"
#include "input_fakes.h"

namespace binding_reads_test {

using namespace hostinput;

// Feeds keys, buttons, modifiers and motion to the hostinput library and checks what its read
// functions return. Each test builds a test::InputScope, true for single-player mode, and sets its
// devices and settings; poll_inputs() then takes the state over for the reads that follow. Motion
// goes in through add_mouse_motion and add_gyro_motion instead and is summed until a poll. The
// deadzone test passes its stick values straight in and needs no poll.
constexpr int kReturn = SDL_SCANCODE_RETURN;
constexpr int kSpace = SDL_SCANCODE_SPACE;

InputField key(int scancode) { return make_keyboard_binding(scancode); }
InputField mouse(int button) { return {InputType::Mouse, button}; }

// Alt+Return toggles the window mode, so Return held with either Alt must not reach a binding,
// while Alt+Space and Return with Ctrl or Shift still do. The remaining rows are bindings that
// match no held key: ids outside the key array, an empty slot and a kind outside the enum read as
// released.
TEST(KeyReads, ModifiersSuppressOnlyAltReturn) {
    struct Case { const char* name; int held; uint32_t modifiers; InputField binding; bool pressed; };
    const Case cases[] = {
        {"Return", kReturn, KMOD_NONE, key(kReturn), true},
        {"Left Alt+Return", kReturn, KMOD_LALT, key(kReturn), false},
        {"Right Alt+Return", kReturn, KMOD_RALT, key(kReturn), false},
        {"Ctrl+Return", kReturn, KMOD_LCTRL, key(kReturn), true},
        {"Shift+Return", kReturn, KMOD_RSHIFT, key(kReturn), true},
        {"Alt+Space", kSpace, KMOD_LALT, key(kSpace), true},
        {"another key", kSpace, KMOD_NONE, key(kReturn), false},
        {"negative id", kSpace, KMOD_NONE, key(-1), false},
        {"id at the key count", 0, KMOD_NONE, key(SDL_NUM_SCANCODES), false},
        {"no binding", kSpace, KMOD_NONE, InputField{}, false},
        {"unknown kind", kSpace, KMOD_NONE, InputField{InputType(5), kSpace}, false},
    };
    for (const Case& c : cases) {
        test::InputScope scope(true);
        scope.devices.hold({c.held});
        scope.devices.modifiers = c.modifiers;
        poll_inputs();
        EXPECT_EQ(is_input_pressed(0, c.binding), c.pressed) << c.name;
        // A key has no travel, so its analog reading is exactly 1 or 0 and agrees with the pressed
        // state.
        EXPECT_EQ(get_input_analog(0, c.binding), c.pressed ? 1.0f : 0.0f) << c.name;
    }
}

TEST(KeyReads, KeyCountBoundsTheArray) {
    test::InputScope scope(true);
    scope.devices.hold({kSpace, kReturn});
    // Return is scancode 40 and Space 44. A count of 41 makes Return the last readable index, so
    // Space reads as released although its entry is set.
    scope.devices.key_count = kReturn + 1;
    poll_inputs();
    EXPECT_TRUE(is_input_pressed(0, key(kReturn)));
    EXPECT_FALSE(is_input_pressed(0, key(kSpace)));
}

TEST(MouseReads, ButtonsOneToThirtyTwo) {
    test::InputScope scope(true);
    // Button n is bit n - 1, so this mask holds buttons 1, 3 and 32. Ids 0, 33 and -1 have no bit
    // in a 32-bit mask and must read as released, not as a shifted neighbour.
    scope.devices.buttons = 0x80000001u | SDL_BUTTON(SDL_BUTTON_RIGHT);
    poll_inputs();
    for (auto [button, pressed] : {std::pair{0, false}, {1, true}, {2, false}, {3, true}, {32, true}, {33, false},
                                   {-1, false}}) {
        EXPECT_EQ(is_mouse_button_pressed(button), pressed) << button;
        EXPECT_EQ(is_input_pressed(0, mouse(button)), pressed) << button;
    }
}

TEST(BindingLists, AnyPressedAndClampedAnalogSum) {
    test::InputScope scope(true);
    scope.devices.hold({kSpace, kReturn});
    poll_inputs();
    InputField both[] = {key(kSpace), key(kReturn)};
    InputField none[] = {key(SDL_SCANCODE_A), InputField{}};
    InputField one[] = {InputField{}, key(kReturn)};
    EXPECT_TRUE(is_any_input_pressed(0, both, 2));
    EXPECT_FALSE(is_any_input_pressed(0, none, 2));
    EXPECT_TRUE(is_any_input_pressed(0, one, 2));
    // Two held keys add up to 2, which is clamped to 1; an empty slot adds nothing.
    EXPECT_EQ(get_input_analog_sum(0, both, 2), 1.0f);
    EXPECT_EQ(get_input_analog_sum(0, none, 2), 0.0f);
    EXPECT_EQ(get_input_analog_sum(0, one, 2), 1.0f);
}

// The setting is a percentage of the travel, and what lies beyond it is stretched back to the full
// range with its sign kept: at 20, an input of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5. An input exactly
// on the edge still gives 0.
TEST(Deadzone, SquareAndScaledPerAxis) {
    struct Case { double setting; float in; float out; };
    const Case cases[] = {
        {20, 0.1f, 0.0f},  {20, 0.2f, 0.0f},  {20, -0.2f, 0.0f}, {20, 0.6f, 0.5f},
        {20, -0.6f, -0.5f}, {20, 1.0f, 1.0f}, {20, -1.0f, -1.0f}, {0, 0.3f, 0.3f},
        {0, -0.0f, 0.0f},
        // The whole travel as deadzone leaves nothing, not 0/0.
        {100, 1.0f, 0.0f}, {100, -1.0f, 0.0f}, {100, 0.5f, 0.0f}, {150, 1.0f, 0.0f},
    };
    test::InputScope scope(true);
    for (const Case& c : cases) {
        scope.settings.deadzone = c.setting;
        // Starting from NAN makes the comparison fail if an output is left unwritten.
        float x = NAN, y = NAN;
        apply_joystick_deadzone(c.in, 0.1f, &x, &y);
        EXPECT_FLOAT_EQ(x, c.out) << "setting " << c.setting << " in " << c.in;
        apply_joystick_deadzone(0.0f, c.in, &x, &y);
        EXPECT_FLOAT_EQ(y, c.out) << "setting " << c.setting << " in " << c.in;
    }
    scope.settings.deadzone = 20;
    float x, y;
    // Each axis is cut on its own: x is dropped although the stick as a whole is well outside 0.2.
    // A round deadzone would let part of x through.
    apply_joystick_deadzone(0.1f, 0.6f, &x, &y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(y, 0.5f);
}

// The two motions add up to (4, 2), and the sensitivity is a percentage: 50 gives (2, 1) and 200
// gives (8, 4).
TEST(MouseMotion, SummedBetweenPollsAndScaledBySensitivity) {
    struct Case { double sensitivity; float x; float y; };
    for (Case c : {Case{100, 4.0f, 2.0f}, Case{50, 2.0f, 1.0f}, Case{0, 0.0f, 0.0f}, Case{200, 8.0f, 4.0f}}) {
        test::InputScope scope(true);
        scope.settings.mouse = c.sensitivity;
        add_mouse_motion(3, 4);
        add_mouse_motion(1, -2);
        float x = NAN, y = NAN;
        get_mouse_deltas(&x, &y);
        EXPECT_EQ(x, 0.0f) << "before the poll";
        poll_inputs();
        get_mouse_deltas(&x, &y);
        EXPECT_FLOAT_EQ(x, c.x) << c.sensitivity;
        EXPECT_FLOAT_EQ(y, c.y) << c.sensitivity;
        // A poll replaces the deltas even when nothing moved, so one movement is not applied
        // twice.
        poll_inputs();
        get_mouse_deltas(&x, &y);
        EXPECT_EQ(x, 0.0f) << "a poll without motion";
        EXPECT_EQ(y, 0.0f) << "a poll without motion";
    }
}

// Both entries of the first id and the one of the second are summed: x is 2 + 2 - 1 = 3 and y is 4
// + 0 + 6 = 10, halved by the setting of 50.
TEST(GyroMotion, SinglePlayerSumsEveryControllerEntry) {
    test::InputScope scope(true);
    scope.settings.gyro = 50;
    constexpr int32_t kFirst = 9001, kSecond = 9002;
    add_gyro_motion(kFirst, 2, 4);
    add_gyro_motion(kFirst, 2, 0);
    add_gyro_motion(kSecond, -1, 6);
    poll_inputs();
    float x, y;
    get_gyro_deltas(0, &x, &y);
    EXPECT_FLOAT_EQ(x, 1.5f);
    EXPECT_FLOAT_EQ(y, 5.0f);
    // Motion entries made before a controller registers are not open controllers.
    EXPECT_EQ(find_controller_by_instance_id(kFirst), nullptr);

    poll_inputs();
    get_gyro_deltas(0, &x, &y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    remove_controller(kFirst);
    remove_controller(kSecond);
}

// Outside single-player mode motion belongs to the player whose slot holds the controller. No slot
// is committed here, so player 0 gets written zeros, not untouched outputs.
TEST(GyroMotion, APlayerWithoutAControllerReadsNone) {
    test::InputScope scope(false);
    add_gyro_motion(9003, 5, 5);
    poll_inputs();
    float x = NAN, y = NAN;
    get_gyro_deltas(0, &x, &y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    remove_controller(9003);
}

} // namespace binding_reads_test

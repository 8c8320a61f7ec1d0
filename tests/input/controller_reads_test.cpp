// Controller reads on SDL virtual joysticks opened as game controllers.
#include <gtest/gtest.h>

#include <cstdint>

#include "binding_fields.h"
#include "hostinput/devices.h"
#include "input_fakes.h"
#include "virtual_pad.h"

namespace controller_reads_test {

using namespace hostinput;

// Sets buttons and axes on SDL virtual controllers and checks what each player reads from them. A
// test changes a pad, calls update() to bring the values into SDL, and polls so that the library
// knows the open controllers. The scope's mode decides whose controllers count: all open ones in
// single-player mode, otherwise the one in the player's committed slot. Readings are raw values
// over 32768, so -32768 gives exactly 1 and 32767 falls just short of it.
constexpr float kUnit = 1.0f / 32768.0f;

InputField button(int id) { return {InputType::ControllerDigital, id}; }
using test::axis;

class ControllerReads : public ::testing::Test {
protected:
    // SDL's controller support has to run before a test creates its first VirtualPad.
    void SetUp() override { test::start_sdl_controllers(); }
};

TEST_F(ControllerReads, ButtonsAndAxesOfAVirtualController) {
    test::InputScope scope(true);
    test::VirtualPad pad;
    pad.button(SDL_CONTROLLER_BUTTON_START, true);
    pad.button(SDL_CONTROLLER_BUTTON_PADDLE4, true);
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    pad.update();
    poll_inputs();

    EXPECT_EQ(find_controller_by_instance_id(pad.instance_id), pad.controller);
    EXPECT_TRUE(is_input_pressed(0, button(SDL_CONTROLLER_BUTTON_START)));
    EXPECT_FALSE(is_input_pressed(0, button(SDL_CONTROLLER_BUTTON_A)));
    // 19 is the id of PADDLE4, pressed above; 21 is one past SDL's last button.
    EXPECT_TRUE(get_controller_button(0, 19));
    EXPECT_FALSE(get_controller_button(0, 21));
    EXPECT_FALSE(get_controller_button(0, -1));
    EXPECT_EQ(get_input_analog(0, button(SDL_CONTROLLER_BUTTON_START)), 1.0f);
    // Axis ids are SDL's axis number plus one, so the right trigger, axis 5, is 6.
    EXPECT_FLOAT_EQ(get_input_analog(0, axis(6)), 32767 * kUnit);
    EXPECT_TRUE(is_input_pressed(0, axis(6)));
}

// The sign of the id picks one direction of the axis, and travel the other way reads 0. LEFTY is
// axis 1, hence ids 2 and -2. An axis counts as pressed from half travel: 16384 / 32768 = 0.5 is
// pressed, 16383 is not.
TEST_F(ControllerReads, AxisDirectionsAndHalfTravel) {
    struct Case { int16_t value; int id; float reading; bool pressed; };
    const Case cases[] = {
        {-32768, -2, 1.0f, true},         {-32768, 2, 0.0f, false},
        {10000, -2, 0.0f, false},         {10000, 2, 10000 * kUnit, false},
        {16384, 2, 0.5f, true},           {16383, 2, 16383 * kUnit, false},
        {32767, 2, 32767 * kUnit, true},  {-16384, -2, 0.5f, true},
        {32767, 0, 0.0f, false},          {32767, 7, 0.0f, false},
        {32767, -7, 0.0f, false},
        // Any 32-bit id a profile file holds reads as no axis.
        {-32768, INT32_MIN, 0.0f, false}, {32767, INT32_MAX, 0.0f, false},
    };
    test::InputScope scope(true);
    test::VirtualPad pad;
    // One poll serves all rows: the axis readings follow pad.update() without another.
    poll_inputs();
    for (const Case& c : cases) {
        pad.axis(SDL_CONTROLLER_AXIS_LEFTY, c.value);
        pad.update();
        EXPECT_FLOAT_EQ(get_controller_axis(0, c.id), c.reading) << c.value << " id " << c.id;
        EXPECT_EQ(is_input_pressed(0, axis(c.id)), c.pressed) << c.value << " id " << c.id;
    }
}

TEST_F(ControllerReads, SinglePlayerTakesEveryOpenController) {
    test::InputScope scope(true);
    test::VirtualPad first, second;
    first.axis(SDL_CONTROLLER_AXIS_LEFTX, 8000);
    second.axis(SDL_CONTROLLER_AXIS_LEFTX, 20000);
    first.axis(SDL_CONTROLLER_AXIS_RIGHTY, -30000);
    second.axis(SDL_CONTROLLER_AXIS_RIGHTY, 4000);
    second.button(SDL_CONTROLLER_BUTTON_X, true);
    // A single update brings in the values of both pads.
    first.update();
    poll_inputs();

    // The strongest reading wins for each direction; 8000 and 20000 are not added. Opposite pushes
    // on two pads do not cancel either, so -4 and 4 both read above 0.
    EXPECT_FLOAT_EQ(get_controller_axis(0, 1), 20000 * kUnit);
    EXPECT_FLOAT_EQ(get_controller_axis(0, -4), 30000 * kUnit);
    EXPECT_FLOAT_EQ(get_controller_axis(0, 4), 4000 * kUnit);
    EXPECT_TRUE(get_controller_button(0, SDL_CONTROLLER_BUTTON_X));
    EXPECT_TRUE(get_controller_button(7, SDL_CONTROLLER_BUTTON_X)) << "any player number in single-player mode";
}

TEST_F(ControllerReads, OutsideSinglePlayerEachPlayerReadsItsCommittedController) {
    test::InputScope scope(false);
    test::VirtualPad mine, other;
    mine.button(SDL_CONTROLLER_BUTTON_A, true);
    other.button(SDL_CONTROLLER_BUTTON_B, true);
    other.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    mine.update();
    // Slots go to players in the order they are added: the controller to player 0, the keyboard to
    // player 1. The other pad is open but in no slot, so its B button and stick must reach nobody.
    PlayerSlotList slots;
    slots.add_controller(mine.controller);
    slots.add_keyboard();
    test::InputScope::commit(slots);
    poll_inputs();

    EXPECT_TRUE(get_controller_button(0, SDL_CONTROLLER_BUTTON_A));
    EXPECT_FALSE(get_controller_button(0, SDL_CONTROLLER_BUTTON_B));
    EXPECT_EQ(get_controller_axis(0, 1), 0.0f);
    for (int player : {1, 2}) { // the keyboard's slot, no slot
        EXPECT_FALSE(get_controller_button(player, SDL_CONTROLLER_BUTTON_A)) << player;
        EXPECT_FALSE(get_controller_button(player, SDL_CONTROLLER_BUTTON_B)) << player;
        EXPECT_EQ(get_controller_axis(player, 1), 0.0f) << player;
    }
}

TEST_F(ControllerReads, RemovedControllerReadsReleasedAfterThePoll) {
    test::InputScope scope(true);
    // Held by pointer so that the pad can be destroyed while the scope lives on.
    auto pad = std::make_unique<test::VirtualPad>();
    pad->button(SDL_CONTROLLER_BUTTON_A, true);
    pad->update();
    poll_inputs();
    // Without this the released reading below would prove nothing.
    ASSERT_TRUE(get_controller_button(0, SDL_CONTROLLER_BUTTON_A));
    SDL_JoystickID id = pad->instance_id;
    pad.reset();
    poll_inputs();
    EXPECT_FALSE(get_controller_button(0, SDL_CONTROLLER_BUTTON_A));
    EXPECT_EQ(find_controller_by_instance_id(id), nullptr);
}

// Suppression silences ids 3 and 4 in either direction for bindings, while get_right_stick still
// returns the stick. That call also applies the deadzone and keeps the sign: 0.6 becomes (0.6 -
// 0.2) / 0.8 = 0.5.
TEST_F(ControllerReads, RightStickSuppressionOnlyAffectsBindingReads) {
    test::InputScope scope(true);
    scope.settings.deadzone = 20;
    test::VirtualPad pad;
    pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, -32768);
    pad.axis(SDL_CONTROLLER_AXIS_RIGHTY, 19661); // 0.6
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    pad.update();
    poll_inputs();

    set_right_stick_suppressed(true);
    EXPECT_EQ(get_controller_axis(0, -3), 0.0f);
    EXPECT_EQ(get_controller_axis(0, 4), 0.0f);
    EXPECT_FLOAT_EQ(get_controller_axis(0, 1), 32767 * kUnit);
    float x, y;
    get_right_stick(0, &x, &y);
    // Lifted before the last check, which shows that binding reads recover at once, without a
    // poll.
    set_right_stick_suppressed(false);
    EXPECT_FLOAT_EQ(x, -1.0f);
    EXPECT_NEAR(y, 0.5f, 1e-4f);
    EXPECT_EQ(get_controller_axis(0, -3), 1.0f);
}

TEST_F(ControllerReads, GyroOfThePlayersCommittedController) {
    test::InputScope scope(false);
    test::VirtualPad mine, other;
    PlayerSlotList slots;
    slots.add_controller(mine.controller);
    test::InputScope::commit(slots);
    add_gyro_motion(mine.instance_id, 3, -1);
    // This pad is in no slot; if its motion were mixed in, player 0 would read 13 and 9.
    add_gyro_motion(other.instance_id, 10, 10);
    poll_inputs();
    float x, y;
    get_gyro_deltas(0, &x, &y);
    EXPECT_FLOAT_EQ(x, 3.0f);
    EXPECT_FLOAT_EQ(y, -1.0f);
}

} // namespace controller_reads_test

// The prompt device: which events pick which device, the setting that
// overrides them, the timed test schedule, key names, bindings and the
// binding signature.
#include <cstdlib>
#include <string>

#include "host/hooks/switches.h"
#include "prompt_fixture.h"

namespace {

using namespace test;
using fennik::prompt_device_kind;

class PromptDevice : public PromptFixture {};

// The setting is numbered differently from prompt_device_kind(): setting 1 gives kind 0
// (controller), setting 2 gives kind 1 (keyboard and mouse).
void set_prompts_setting(uint32_t value) {
    hostui::config::get_config("general").set_option_value("button_prompts", recomp::config::ConfigValue{value});
}

TEST_F(PromptDevice, EventsPickTheDeviceOnlyPastTheirThresholds) {
    start_custom();
    SDL_Event wheel{}, button_up{}, device_added{}, mouse_down{}, mouse_up{}, pad_up{};
    wheel.type = SDL_MOUSEWHEEL;
    mouse_down.type = SDL_MOUSEBUTTONDOWN;
    mouse_up.type = SDL_MOUSEBUTTONUP;
    pad_up.type = SDL_CONTROLLERBUTTONUP;
    button_up.type = SDL_KEYUP;
    device_added.type = SDL_CONTROLLERDEVICEADDED;
    // `from` is the device in use before the event and `expected` the one after, 0 for the
    // controller and 1 for keyboard and mouse. Mouse motion counts as the sum of both distances
    // without their signs and must exceed 2: 1+1 is ignored, 2+1 and -2-1 switch. A stick must
    // pass 12000 either way.
    const struct {
        const char* what;
        SDL_Event event;
        uint8_t from;
        uint8_t expected;
    } cases[] = {
        {"mouse nudge 1+1", mouse_motion(1, 1), 0, 0},
        {"mouse move 2+1", mouse_motion(2, 1), 0, 1},
        {"mouse move -2-1", mouse_motion(-2, -1), 0, 1},
        {"stick at 12000", stick_motion(12000), 1, 1},
        {"stick at 12001", stick_motion(12001), 1, 0},
        {"stick at -12001", stick_motion(-12001), 1, 0},
        {"key press", key_event(SDL_KEYDOWN), 0, 1},
        {"key release", button_up, 0, 0},
        {"mouse button press", mouse_down, 0, 1},
        {"mouse button release", mouse_up, 0, 0},
        {"wheel", wheel, 0, 1},
        {"controller button press", key_event(SDL_CONTROLLERBUTTONDOWN), 1, 0},
        {"controller button release", pad_up, 1, 1},
        {"controller added", device_added, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // These feed a press through the same handler, so every row also relies on key and
        // controller presses switching the device.
        c.from == 1 ? use_keyboard() : use_controller();
        SDL_Event event = c.event;
        // The handler has the form of an SDL event filter and returns 1 for the events it ignores
        // too.
        EXPECT_EQ(fennik::prompt_device_event(nullptr, &event), 1);
        EXPECT_EQ(prompt_device_kind(), c.expected);
    }
}

TEST_F(PromptDevice, TheSettingOverridesTheLastDevice) {
    start_custom();
    set_prompts_setting(1); // Controller
    use_keyboard();
    EXPECT_EQ(prompt_device_kind(), 0);
    set_prompts_setting(2); // Keyboard and Mouse
    use_controller();
    EXPECT_EQ(prompt_device_kind(), 1);
    set_prompts_setting(0); // Automatic
    // Automatic goes back to the last event, the controller press fed while the setting still
    // forced the keyboard.
    EXPECT_EQ(prompt_device_kind(), 0);
}

TEST_F(PromptDevice, TheWatchSeesEventsSdlDelivers) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    fennik::install_prompt_device_watch();
    SDL_Event press = key_event(SDL_KEYDOWN);
    // SDL calls its watches inside the push, so the result can be checked without polling the
    // queue.
    SDL_PushEvent(&press);
    EXPECT_EQ(prompt_device_kind(), 1);
    // SDL removes a watch only when both callback and user data match those it was added with.
    // Left in place, it would let events of later tests change the device.
    SDL_DelEventWatch(fennik::prompt_device_event, nullptr);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST_F(PromptDevice, TheTestScheduleForcesTheDeviceFromEachTimeOn) {
    // Entries are seconds and a device letter, split by semicolons. The malformed one is skipped
    // without losing the entry after it.
    setenv("FENNIK_TEST_DEVICE", "2:k;oops;4:c", 1);
    fennik::reread_environment_switches();
    // Steps the game clock to the first tick at or past the given time. It only moves forward, so
    // the times must rise through the test.
    const auto advance_to = [](double seconds) {
        while (fennik::vi_seconds() < seconds) fennik::advance_game_clock();
    };
    // Before 2 s the devices decide.
    use_keyboard();
    EXPECT_EQ(prompt_device_kind(), 1);
    use_controller();
    EXPECT_EQ(prompt_device_kind(), 0);
    advance_to(2.0);
    EXPECT_EQ(prompt_device_kind(), 1);
    use_controller();
    EXPECT_EQ(prompt_device_kind(), 1) << "asserted again at every call";
    advance_to(4.0);
    use_keyboard();
    EXPECT_EQ(prompt_device_kind(), 0);
    // The switch is read again only on request, so unsetting the variable alone would leave the
    // schedule active for later tests.
    unsetenv("FENNIK_TEST_DEVICE");
    fennik::reread_environment_switches();
}

TEST_F(PromptDevice, KeyNames) {
    // Arrow keys have an empty name and an index from 0 to 3 in the order up, down, left, right;
    // the others have -1. Left and right or keypad variants can share a name, as both ENTER keys
    // do. 600 lies past SDL's scancode range and gives the same "?" as an unknown key.
    const struct {
        uint32_t scancode;
        const char* name;
        int32_t arrow;
    } cases[] = {
        {SDL_SCANCODE_KP_0, "NUM 0", -1}, {SDL_SCANCODE_KP_ENTER, "ENTER", -1}, {SDL_SCANCODE_RETURN, "ENTER", -1},
        {SDL_SCANCODE_PAGEDOWN, "PG DN", -1}, {SDL_SCANCODE_RSHIFT, "SHIFT", -1}, {SDL_SCANCODE_UP, "", 0},
        {SDL_SCANCODE_DOWN, "", 1}, {SDL_SCANCODE_LEFT, "", 2}, {SDL_SCANCODE_RIGHT, "", 3},
        {SDL_SCANCODE_W, "W", -1}, {SDL_SCANCODE_LGUI, "LEFT GUI", -1}, {SDL_SCANCODE_F1, "F1", -1},
        {SDL_SCANCODE_UNKNOWN, "?", -1}, {600, "?", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scancode);
        const fennik::PromptKeyName key = fennik::prompt_key_name(c.scancode);
        EXPECT_EQ(key.name, c.name);
        EXPECT_EQ(key.arrow, c.arrow);
    }
}

TEST_F(PromptDevice, BindingsTakeTheFirstKeyOrMouseSlot) {
    // A controller binding in slot 0 must be passed over, not end the search: the key in slot 1 is
    // the answer for A.
    bind(hostinput::A, hostinput::InputType::ControllerDigital, 0, 0);
    bind(hostinput::A, hostinput::InputType::Keyboard, SDL_SCANCODE_E, 1);
    bind(hostinput::B, hostinput::InputType::ControllerAnalog, 1, 0);
    bind_mouse(hostinput::Z, 3);
    // The first slot that is a key or a mouse button decides.
    bind(hostinput::C_UP, hostinput::InputType::Keyboard, SDL_SCANCODE_Q, 0);
    bind(hostinput::C_UP, hostinput::InputType::Mouse, 2, 1);

    const fennik::PromptBinding c_up = fennik::prompt_binding(hostinput::C_UP);
    EXPECT_EQ(c_up.key_name, "Q");
    EXPECT_FALSE(c_up.mouse);
    // The mouse button in the second slot must not leak into a result that names a key.
    EXPECT_EQ(c_up.mouse_button, 0);
    const fennik::PromptBinding a = fennik::prompt_binding(hostinput::A);
    EXPECT_FALSE(a.unbound);
    EXPECT_EQ(a.key_name, "E");
    EXPECT_FALSE(a.mouse);
    EXPECT_TRUE(fennik::prompt_binding(hostinput::B).unbound) << "bound on the controller side only";
    const fennik::PromptBinding z = fennik::prompt_binding(hostinput::Z);
    EXPECT_TRUE(z.mouse);
    EXPECT_EQ(z.mouse_button, 3);
    EXPECT_EQ(z.key_name, "");
}

TEST_F(PromptDevice, TheSignatureListsTheShownInputsInOrder) {
    // One entry per input: mouse flag, mouse button, key name, arrow index, then a semicolon. With
    // nothing bound only the arrow's -1 differs from zero or empty.
    const std::string unbound = "0:0::-1;";
    std::string all_unbound;
    for (int i = 0; i < 13; i++) all_unbound += unbound;
    EXPECT_EQ(fennik::prompt_bindings_signature(), all_unbound);

    // Every shown input bound, each to its own key, so two inputs out of
    // their order change the text.
    const struct {
        hostinput::GameInput input;
        SDL_Scancode key;
    } keys[] = {
        {hostinput::A, SDL_SCANCODE_SPACE}, {hostinput::C_RIGHT, SDL_SCANCODE_R}, {hostinput::C_UP, SDL_SCANCODE_T},
        {hostinput::C_DOWN, SDL_SCANCODE_G}, {hostinput::Z, SDL_SCANCODE_Z}, {hostinput::L, SDL_SCANCODE_L},
        {hostinput::R, SDL_SCANCODE_E}, {hostinput::Y_AXIS_POS, SDL_SCANCODE_W},
        {hostinput::X_AXIS_NEG, SDL_SCANCODE_A}, {hostinput::Y_AXIS_NEG, SDL_SCANCODE_S},
        {hostinput::X_AXIS_POS, SDL_SCANCODE_D},
    };
    for (const auto& k : keys) bind_key(k.input, k.key);
    // B and C_LEFT cover the arrow and mouse forms, "0:0::0;" and "1:3::-1;". They are bound last
    // but come second and third, so the order is not that of binding. With the 11 keys above they
    // make up the 13 entries.
    bind_key(hostinput::B, SDL_SCANCODE_UP);
    bind_mouse(hostinput::C_LEFT, 3);
    // The R in the fourth entry is the key bound to C_RIGHT; the input R shows as E, in the ninth.
    const std::string expected =
        "0:0:SPACE:-1;0:0::0;1:3::-1;0:0:R:-1;0:0:T:-1;0:0:G:-1;0:0:Z:-1;0:0:L:-1;0:0:E:-1;"
        "0:0:W:-1;0:0:A:-1;0:0:S:-1;0:0:D:-1;";
    EXPECT_EQ(fennik::prompt_bindings_signature(), expected);

    bind_key(hostinput::START, SDL_SCANCODE_RETURN);
    EXPECT_EQ(fennik::prompt_bindings_signature(), expected) << "START has no picture";
}

} // namespace

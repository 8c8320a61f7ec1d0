// The front end's controller reads on SDL's virtual joysticks and a faked
// keyboard, with recording fakes for the host's filters; the input script.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/kit.h"
#include "host/controllers.h"
#include "host/hooks/game_ram.h"
#include "host/hooks/rooms.h"
#include "host/hooks/input_filters.h"
#include "host/input_script.h"
#include "host/settings/event_trace.h"
#include "hostinput/profiles.h"
#include "input_fakes.h"
#include "virtual_pad.h"

namespace controller_input_test {

using hostinput::GameInput;
using hostinput::InputField;
using hostinput::InputType;
namespace pad = fennik::pad;

// These three helpers build the fields that the binding table and the claim test use. An axis id
// is signed and counts from one: the sign is the direction and the size is SDL's axis number plus
// one. So axis(5) is SDL's axis 4, the left trigger, and axis(-1) is the left stick pushed left.
constexpr InputField button(int id) { return {InputType::ControllerDigital, id}; }
constexpr InputField axis(int id) { return {InputType::ControllerAnalog, id}; }
constexpr InputField key(int scancode) { return {InputType::Keyboard, scancode}; }

// What the recording fakes saw, and what they answer.
struct Recorder {
    // Hook names in the order they ran. Hooks that just answer a question or store values leave no
    // entry here, so the expected lists in the tests omit them.
    std::vector<std::string> calls;
    bool swapped = false;
    bool shotgun = false;
    double seconds = 0.0;
    float script_rx = 0.0f, script_ry = 0.0f;
    // The button word as it reached cutscene_skip_pulse_a, which shows whether the filter before
    // it passed its change on.
    uint16_t cutscene_input = 0;
};
// The hooks are lambdas without captures, so they reach the running test's record through this
// pointer. It must be set while they are installed, because they dereference it without a check.
Recorder* recorder = nullptr;

fennik::ControllerReadHooks recording_hooks() {
    fennik::ControllerReadHooks h;
    h.aim_sticks_swapped = [](int) { return recorder->swapped; };
    h.aim_shotgun_flag = [](int) { return recorder->shotgun; };
    h.controller_read_stamp = [] { recorder->calls.push_back("stamp"); };
    h.vi_seconds = [] { return recorder->seconds; };
    // Keeps the values of the latest call, so a test has to compare them after each read, before
    // the next one overwrites them.
    h.input_script_sticks = [](float rx, float ry) {
        recorder->script_rx = rx;
        recorder->script_ry = ry;
    };
    // Writes both outputs, as the caller hands over pointers to be filled. The player number goes
    // into the entry so that a test can tell whose read ran the hook.
    h.free_camera_axes = [](int player, float* x, float* y) {
        recorder->calls.push_back("free_camera_axes " + std::to_string(player));
        *x = *y = 0.0f;
    };
    h.photo_mode_input = [](uint16_t*, float*, float*) { recorder->calls.push_back("photo_mode_input"); };
    h.skip_intro_settling = [] {
        recorder->calls.push_back("skip_intro_settling");
        return false;
    };
    h.remember_buttons = [](uint16_t) { recorder->calls.push_back("remember_buttons"); };
    // Logs the event's own name instead of the hook's: a traced "buttons" event shows up in the
    // call list as plain "buttons".
    h.event_trace_record = [](const char* name, uint32_t, uint32_t) { recorder->calls.push_back(name); };
    h.walk_button_filter = [](uint16_t, float*, float*) { recorder->calls.push_back("walk_button_filter"); };
    h.invert_swimming_filter = [](float*) { recorder->calls.push_back("invert_swimming_filter"); };
    // Adds L to the word on purpose. Hooks that merely echoed their input could not show that the
    // next filter receives the returned word and not the original one.
    h.toggle_buttons_filter = [](uint16_t b) {
        recorder->calls.push_back("toggle_buttons_filter");
        return static_cast<uint16_t>(b | pad::l);
    };
    h.cutscene_skip_pulse_a = [](uint16_t b) {
        recorder->calls.push_back("cutscene_skip_pulse_a");
        recorder->cutscene_input = b;
        return b;
    };
    h.remember_aim_buttons = [](uint16_t) { recorder->calls.push_back("remember_aim_buttons"); };
    h.start_press_probe = [] { recorder->calls.push_back("start_press_probe"); };
    h.widescreen_pause_arm = [] { recorder->calls.push_back("widescreen_pause_arm"); };
    return h;
}

// Gives each test known bindings, recording hooks, and no joined controllers or script. Tests plug
// pads or hold keys, call settle(), then read: read() returns the pad state, while tests of the
// filters or the script call get_controller_input themselves.
class FrontendInput : public ::testing::Test {
protected:
    void SetUp() override {
        test::start_sdl_controllers();
        // The profiles outlive a single test, so they are created just when no index exists yet;
        // later tests reuse them and clear their bindings below.
        if (hostinput::get_sp_controller_profile_index() < 0) hostinput::create_sp_profiles();
        pad_profile = hostinput::get_sp_controller_profile_index();
        keyboard_profile = hostinput::get_sp_keyboard_profile_index();
        // Depends on the enum's order: inputs from 0 up to and including DPAD_RIGHT lose their
        // bindings, and those numbered after it keep theirs.
        for (int input = 0; input <= GameInput::DPAD_RIGHT; input++) {
            hostinput::clear_input_bindings(pad_profile, GameInput(input));
            hostinput::clear_input_bindings(keyboard_profile, GameInput(input));
        }
        // C_LEFT has two slots, a stick direction and the X button, so that the aiming test can
        // tell a stick binding from a direct one. Y_AXIS_POS takes the negative side of the axis
        // because SDL reports a stick pushed up as negative.
        const struct {
            int profile;
            GameInput input;
            int slot;
            InputField field;
        } bindings[] = {
            {pad_profile, GameInput::A, 0, button(SDL_CONTROLLER_BUTTON_A)},
            {pad_profile, GameInput::Z, 0, axis(5)}, // left trigger
            {pad_profile, GameInput::C_LEFT, 0, axis(-3)},
            {pad_profile, GameInput::C_LEFT, 1, button(SDL_CONTROLLER_BUTTON_X)},
            {pad_profile, GameInput::C_RIGHT, 0, axis(3)},
            {pad_profile, GameInput::X_AXIS_POS, 0, axis(1)},
            {pad_profile, GameInput::X_AXIS_NEG, 0, axis(-1)},
            {pad_profile, GameInput::Y_AXIS_POS, 0, axis(-2)},
            {pad_profile, GameInput::Y_AXIS_NEG, 0, axis(2)},
            {keyboard_profile, GameInput::A, 0, key(SDL_SCANCODE_SPACE)},
            {keyboard_profile, GameInput::START, 0, key(SDL_SCANCODE_RETURN)},
            {keyboard_profile, GameInput::X_AXIS_POS, 0, key(SDL_SCANCODE_D)},
            {keyboard_profile, GameInput::X_AXIS_NEG, 0, key(SDL_SCANCODE_A)},
            {keyboard_profile, GameInput::Y_AXIS_POS, 0, key(SDL_SCANCODE_W)},
        };
        for (const auto& b : bindings) hostinput::set_binding(b.profile, b.input, b.slot, b.field);
        // The pointer is set before the hooks that use it are installed.
        recorder = &record;
        fennik::controller_read_hooks() = recording_hooks();
        fennik::reset_controllers();
        fennik::reset_controller_reads();
        fennik::set_input_script({});
    }
    void TearDown() override {
        // The virtual pads go while the recording hooks are still in place; the pointer is cleared
        // last, after the default hooks are back, so no hook can run with a null recorder.
        pads.clear();
        fennik::controller_read_hooks() = fennik::default_controller_read_hooks();
        fennik::reset_controllers();
        fennik::set_input_script({});
        recorder = nullptr;
    }

    // Plugging in does not make the pad a player; that takes a press. The returned reference stays
    // valid when more pads are plugged, since the vector moves its pointers and not the pads, but
    // it dangles once the pad's entry is erased.
    test::VirtualPad& plug() {
        pads.push_back(std::make_unique<test::VirtualPad>());
        fennik::refresh_controller_ids();
        return *pads.back();
    }
    // Keys and pads take effect at the next poll and SDL update.
    void settle() {
        // SDL's state is brought up to date first, so that the poll after it sees the new buttons
        // and axes.
        test::VirtualPad::update();
        hostinput::poll_inputs();
    }
    struct Pad {
        bool connected;
        uint16_t buttons;
        float x, y;
    };
    // Starts from a zeroed Pad, so the fields have defined values even if the call writes none of
    // them for an absent player.
    Pad read(int player) {
        Pad p{};
        p.connected = fennik::read_controller_input(player, &p.buttons, &p.x, &p.y);
        return p;
    }

    // Constructed with true for single-player mode, which set_mode(false) leaves. It also holds
    // the faked keyboard and menu state. Being declared first, it is destroyed after the record
    // and the pads.
    test::InputScope scope{true};
    Recorder record;
    int pad_profile = -1;
    int keyboard_profile = -1;
    std::vector<std::unique_ptr<test::VirtualPad>> pads;
};

TEST_F(FrontendInput, WithoutAControllerPlayerZeroPlaysOnTheKeyboardAndTheOthersAreAbsent) {
    // Space is bound to A and D to the stick's right side, hence the expected button and an x of
    // 1.
    scope.devices.hold({SDL_SCANCODE_SPACE, SDL_SCANCODE_D});
    settle();
    const Pad first = read(0);
    EXPECT_TRUE(first.connected);
    EXPECT_EQ(first.buttons, pad::a);
    EXPECT_FLOAT_EQ(first.x, 1.0f);
    for (int player = 1; player < 4; player++) {
        const Pad other = read(player);
        EXPECT_FALSE(other.connected) << player;
        EXPECT_EQ(other.buttons, 0) << player;
        EXPECT_EQ(fennik::controller_port_status(player).connected, 0u) << player;
    }
    EXPECT_EQ(fennik::controller_port_status(0).connected, 1u);
    // Players run from 0 to 3, so 4 is the first number out of range and must read as not
    // connected.
    EXPECT_FALSE(read(4).connected);
}

TEST_F(FrontendInput, AControllerJoinsOnItsFirstPressAndAnIdleOneOnlyMakesItsPortConnected) {
    test::VirtualPad& first = plug();
    plug();
    settle();
    SDL_GameController* out[fennik::max_pad_players] = {};
    int present = 0;
    // The return value counts the players given a controller, while present counts the usable
    // controllers: 0 and 2 here, then 1 after the press.
    EXPECT_EQ(fennik::assign_controllers(out, &present), 0) << "nobody pressed anything yet";
    EXPECT_EQ(present, 2);

    first.button(SDL_CONTROLLER_BUTTON_A, true);
    settle();
    EXPECT_EQ(read(0).buttons, pad::a);
    // The second argument may be null when the count of controllers is not wanted.
    EXPECT_EQ(fennik::assign_controllers(out, nullptr), 1);
    EXPECT_EQ(out[0], first.controller);
    // The idle controller is usable: its port is there, with a zero pad.
    const Pad second = read(1);
    EXPECT_TRUE(second.connected);
    EXPECT_EQ(second.buttons, 0);
    EXPECT_EQ(fennik::controller_port_status(1).connected, 1u);
    EXPECT_EQ(fennik::controller_port_status(2).connected, 0u);
}

// Outside single-player mode a port is there when the assignment gave it a
// player, however many controllers are plugged in.
TEST_F(FrontendInput, OutsideSinglePlayerAPortIsConnectedWhenItsPlayerIsAssigned) {
    test::VirtualPad& pad = plug();
    plug();
    settle();
    test::InputScope::set_mode(false);
    hostinput::PlayerSlotList slots;
    // The keyboard takes the first slot, so port 0 is connected and the controller added later
    // becomes port 1. The list is committed again after the addition so that the ports follow it.
    slots.add_keyboard();
    test::InputScope::commit(slots);
    EXPECT_EQ(fennik::controller_port_status(0).connected, 1u);
    EXPECT_EQ(fennik::controller_port_status(1).connected, 0u) << "two controllers, one player";
    slots.add_controller(pad.controller);
    test::InputScope::commit(slots);
    EXPECT_EQ(fennik::controller_port_status(1).connected, 1u);
    EXPECT_EQ(fennik::controller_port_status(1).rumble, 1u);
    EXPECT_EQ(fennik::controller_port_status(2).connected, 0u);
}

// A controller that connects is named on the terminal with its GUID, its
// device path and its mapping.
TEST_F(FrontendInput, AConnectedControllerIsLoggedWithItsGuidAndMapping) {
    plug();
    // The pad just plugged in is the last device. For SDL_CONTROLLERDEVICEADDED, cdevice.which
    // holds this device index; the other controller events carry an instance id there.
    const int index = SDL_NumJoysticks() - 1;
    // A GUID prints as 32 hex digits, and the last byte is for the terminator.
    char guid[33] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
    SDL_Event event{};
    event.type = SDL_CONTROLLERDEVICEADDED;
    event.cdevice.which = index;
    // Capture begins after plug(), so that anything printed while the pad was opened stays out of
    // the compared text.
    testing::internal::CaptureStdout();
    EXPECT_EQ(fennik::controller_event_watch(nullptr, &event), 1);
    const std::string line = testing::internal::GetCapturedStdout();
    // A virtual pad has no device path, which the log shows as a question mark.
    const std::string start = std::string("[controller] connected: Virtual pad (GUID ") + guid + ", device ?)\n  mapping: ";
    ASSERT_EQ(line.substr(0, start.size()), start) << line;
    EXPECT_NE(line.find(std::string(guid) + ",Virtual pad,"), std::string::npos) << line;
    EXPECT_EQ(line.back(), '\n');
}

TEST_F(FrontendInput, UnpluggingPlayerZerosControllerMovesTheNextOneUp) {
    test::VirtualPad& first = plug();
    test::VirtualPad& second = plug();
    first.button(SDL_CONTROLLER_BUTTON_A, true);
    settle();
    // This read lets the first pad join as player 0. Its button is then released and the second
    // pad's X pressed, so the second joins as player 1 and the two can be told apart by C-left.
    read(0);
    first.button(SDL_CONTROLLER_BUTTON_A, false);
    second.button(SDL_CONTROLLER_BUTTON_X, true);
    settle();
    EXPECT_EQ(read(1).buttons, pad::c_left);
    EXPECT_EQ(read(0).buttons, 0);

    // Destroys the first pad, after which the reference first must not be used. The second pad
    // still holds X, so C-left appearing at player 0 proves that it moved up.
    pads.erase(pads.begin());
    fennik::refresh_controller_ids();
    settle();
    EXPECT_EQ(read(0).buttons, pad::c_left);
    EXPECT_FALSE(read(1).connected);
}

TEST_F(FrontendInput, SwappedAimingDropsStickCSidesWhileZAndAnAimTurnHoldButNotDirectOnes) {
    test::VirtualPad& controller = plug();
    // The press joins the controller as player 0 before the cases run, since some of them press no
    // button on it.
    controller.button(SDL_CONTROLLER_BUTTON_A, true);
    settle();
    read(0);
    controller.button(SDL_CONTROLLER_BUTTON_A, false);
    // In each case yaw feeds the aim_shotgun_flag answer, z pulls the left trigger, and the last
    // field is whether C-left is expected on the pad.
    struct Case {
        const char* name;
        bool swap, yaw, z;
        bool stick_left, x_button, keyboard_left;
        bool c_left;
    };
    // In the first case the swap turns the left stick's push into C-left, and with Z and the flag
    // set it is dropped. The third holds the X button instead, a direct binding, so C-left stays.
    // The last has no swap, so the same push moves the stick to -1 and gives no C-left.
    const Case cases[] = {
        {"stick C-left dropped", true, true, true, true, false, false, false},
        {"keyboard-stick C-left dropped", true, true, true, false, false, true, false},
        {"a direct binding stays", true, true, true, false, true, false, true},
        {"no aim turn: kept", true, false, true, true, false, false, true},
        {"no Z: kept", true, true, false, true, false, false, true},
        {"keyboard stick without Z", true, true, false, false, false, true, true},
        {"not swapped: the stick moves", false, true, true, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record.swapped = c.swap;
        record.shotgun = c.yaw;
        controller.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, c.z ? 32767 : 0);
        controller.axis(SDL_CONTROLLER_AXIS_LEFTX, c.stick_left ? -32768 : 0);
        controller.button(SDL_CONTROLLER_BUTTON_X, c.x_button);
        // Releases the keys of the case before, or a held A key would carry over into the next
        // one.
        scope.devices.keys = {};
        if (c.keyboard_left) scope.devices.hold({SDL_SCANCODE_A});
        settle();
        const Pad p = read(0);
        EXPECT_EQ((p.buttons & pad::c_left) != 0, c.c_left) << std::hex << p.buttons;
        EXPECT_EQ((p.buttons & pad::z) != 0, c.z);
        // With the sticks swapped, the left stick drives the C buttons, so x stays 0 even at full
        // deflection.
        EXPECT_FLOAT_EQ(p.x, !c.swap && c.stick_left ? -1.0f : 0.0f);
    }
}

TEST_F(FrontendInput, SticksClampToOneAndACapturingMenuZeroesAConnectedPad) {
    test::VirtualPad& controller = plug();
    controller.button(SDL_CONTROLLER_BUTTON_A, true);
    controller.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    controller.axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    // Pad and keyboard both push fully right and up, so two full deflections meet on each axis and
    // the result must still be 1.
    scope.devices.hold({SDL_SCANCODE_D, SDL_SCANCODE_W});
    settle();
    const Pad p = read(0);
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.y, 1.0f);

    // No settle() is needed: the menu's capture is looked up at the read. The pad stays connected,
    // so the game sees an idle controller and not an unplugged one.
    scope.ui.capturing = true;
    const Pad captured = read(0);
    EXPECT_TRUE(captured.connected);
    EXPECT_EQ(captured.buttons, 0);
    EXPECT_EQ(captured.x, 0.0f);
    EXPECT_EQ(captured.y, 0.0f);
}

// A button a menu took is not on the pad until a poll finds it let go; a
// button held beside it is the game's.
TEST_F(FrontendInput, AButtonAMenuTookIsNotOnThePadUntilLetGo) {
    test::VirtualPad& controller = plug();
    controller.button(SDL_CONTROLLER_BUTTON_A, true);
    controller.button(SDL_CONTROLLER_BUTTON_X, true);
    // The claim names both the button and the controller's instance. X is held as well but not
    // claimed, so it still reaches the game as C-left.
    hostinput::claim_input(button(SDL_CONTROLLER_BUTTON_A), controller.instance_id);
    settle();
    EXPECT_EQ(read(0).buttons, pad::c_left);
    // Reading must not use up the claim; A stays hidden for as long as it is held.
    EXPECT_EQ(read(0).buttons, pad::c_left) << "a second read";
    controller.button(SDL_CONTROLLER_BUTTON_A, false);
    // This settle() polls while A is up, which ends the claim. Without it the release and the new
    // press would fall between two polls and A would stay hidden.
    settle();
    controller.button(SDL_CONTROLLER_BUTTON_A, true);
    settle();
    EXPECT_EQ(read(0).buttons, pad::a | pad::c_left);
}

TEST_F(FrontendInput, TheHostsFiltersRunInTheirOrderOnPlayerZeroOnly) {
    scope.devices.hold({SDL_SCANCODE_RETURN});
    settle();
    uint16_t buttons = 0;
    float x = 0, y = 0;
    EXPECT_TRUE(fennik::get_controller_input(0, &buttons, &x, &y));
    // The "buttons" entry is the trace event for a changed word. start_press_probe is here because
    // START is newly pressed in this read.
    const std::vector<std::string> first_read = {
        "stamp",          "free_camera_axes 0",     "photo_mode_input",      "skip_intro_settling",
        "remember_buttons", "buttons",              "walk_button_filter",    "invert_swimming_filter",
        "toggle_buttons_filter", "cutscene_skip_pulse_a", "remember_aim_buttons", "start_press_probe",
        "widescreen_pause_arm"};
    EXPECT_EQ(record.calls, first_read);
    EXPECT_EQ(record.cutscene_input, pad::start | pad::l) << "each filter gets the word the one before returned";
    EXPECT_EQ(buttons, pad::start | pad::l);

    // START still held and the word unchanged: no new press, no trace.
    record.calls.clear();
    fennik::get_controller_input(0, &buttons, &x, &y);
    EXPECT_EQ(std::count(record.calls.begin(), record.calls.end(), "start_press_probe"), 0);
    EXPECT_EQ(std::count(record.calls.begin(), record.calls.end(), "buttons"), 0);

    record.calls.clear();
    // An absent player's read still asks for the free camera's axes, but runs none of the other
    // recorded hooks.
    EXPECT_FALSE(fennik::get_controller_input(2, &buttons, &x, &y));
    EXPECT_EQ(record.calls, std::vector<std::string>{"free_camera_axes 2"});
    record.calls.clear();
    // For a player number out of range no recorded hook runs at all.
    fennik::get_controller_input(4, &buttons, &x, &y);
    EXPECT_TRUE(record.calls.empty());
}

TEST(InputScript, PiecesParseIntoEntriesAndBadPartsReadAsZero) {
    struct Case {
        const char* text;
        std::vector<fennik::ScriptedInput> entries;
    };
    // An entry is start:action:duration:room, with buttons and room in hex and 0.2 seconds when no
    // duration is given. "junk" has no colon and is dropped like the empty piece, whereas "soon"
    // and "later" are read as 0. In "2:8000:0.125:1d" the room is 0x1D, and a leading plus sets
    // from_entry.
    const Case cases[] = {
        {"0:1000,1.5:x=1:0.5", {{0.0, 0.2, 0x1000}, {1.5, 0.5, 0, 1.0f}}},
        {"junk,,2:rx=-0.5,3:ry=0.25:1", {{2.0, 0.2, 0, 0, 0, -0.5f}, {3.0, 1.0, 0, 0, 0, 0, 0.25f}}},
        {"1:1FFFF", {{1.0, 0.2, 0xFFFF}}},
        {"soon:y=-1:later", {{0.0, 0.0, 0, 0, -1.0f}}},
        {"4:zz", {{4.0, 0.2, 0}}},
        {"", {}},
        {"2:8000:0.125:1d,3:8000:1:", {{2.0, 0.125, 0x8000, 0, 0, 0, 0, 0x1D}, {3.0, 1.0, 0x8000, 0, 0, 0, 0, 0}}},
        {"+1.5:y=1:3:1", {{1.5, 3.0, 0, 0, 1.0f, 0, 0, 1, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<fennik::ScriptedInput> entries = fennik::parse_input_script(c.text);
        // An assertion, since the loop below indexes both lists by the same number and a shorter
        // expected list would be read past its end.
        ASSERT_EQ(entries.size(), c.entries.size());
        for (size_t i = 0; i < entries.size(); i++) {
            const fennik::ScriptedInput &got = entries[i], &want = c.entries[i];
            EXPECT_EQ(got.start, want.start);
            EXPECT_EQ(got.duration, want.duration);
            EXPECT_EQ(got.buttons, want.buttons);
            EXPECT_EQ(got.x, want.x);
            EXPECT_EQ(got.y, want.y);
            EXPECT_EQ(got.rx, want.rx);
            EXPECT_EQ(got.ry, want.ry);
            EXPECT_EQ(got.room, want.room);
            EXPECT_EQ(got.from_entry, want.from_entry);
        }
    }
    setenv("FENNIK_INPUT_SCRIPT", "0.5:8000", 1);
    fennik::load_input_script();
    // Removed as soon as it is loaded, so that no later test picks the script up from the
    // environment.
    unsetenv("FENNIK_INPUT_SCRIPT");
    ASSERT_EQ(fennik::input_script().size(), 1u);
    EXPECT_EQ(fennik::input_script()[0].buttons, 0x8000);
    // This test does not use the fixture, so it has to clear the global script itself.
    fennik::set_input_script({});
}

TEST_F(FrontendInput, TheScriptHoldsStartThenPushesTheStickAnnouncingEachEntryOnce) {
    // The entries cover 0 to 0.2, 1.5 to 2, 3 to 4 and 3.5 to 3.7 seconds; the first and last take
    // the default duration.
    fennik::set_input_script(fennik::parse_input_script("0:1000,1.5:x=1:0.5,3:rx=0.5:1,3.5:ry=-1"));
    settle();
    struct Step {
        double t;
        uint16_t start;
        float x;
        float rx, ry;
    };
    // An entry includes its start and excludes its end: START is down at 0.19 and up at 0.2, and x
    // is back to 0 at 2.0. At 3.5 the last two entries overlap, and both right stick axes are set.
    const Step steps[] = {{0.0, pad::start, 0, 0, 0},   {0.19, pad::start, 0, 0, 0}, {0.2, 0, 0, 0, 0},
                          {1.5, 0, 1.0f, 0, 0},         {1.99, 0, 1.0f, 0, 0},       {2.0, 0, 0, 0, 0},
                          {3.5, 0, 0, 0.5f, -1.0f}};
    testing::internal::CaptureStdout();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.t);
        // The script's clock is the vi_seconds hook, so setting this field moves time without
        // waiting.
        record.seconds = step.t;
        uint16_t buttons = 0;
        float x = 0, y = 0;
        fennik::get_controller_input(0, &buttons, &x, &y);
        EXPECT_EQ(buttons & pad::start, step.start);
        EXPECT_FLOAT_EQ(x, step.x);
        EXPECT_FLOAT_EQ(record.script_rx, step.rx);
        EXPECT_FLOAT_EQ(record.script_ry, step.ry);
    }
    std::fflush(stdout);
    // An entry is announced at the first read that finds it active. No read falls between 3.0 and
    // 3.5, so the third entry is printed at 3.5 beside the fourth. Stick entries print a button
    // word of 0000.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[input] 0.0s: buttons 1000\n[input] 1.5s: buttons 0000\n[input] 3.5s: buttons 0000\n"
              "[input] 3.5s: buttons 0000\n");
}

// While a script drives the pad, each turn of a port's Rumble Pak on or off
// is printed once, at the time of the last read; without a script nothing.
TEST_F(FrontendInput, TheScriptPrintsEachTurnOfThePadsRumble) {
    testing::internal::CaptureStdout();
    // No script is set yet, so this call must add nothing to the captured output.
    fennik::note_scripted_rumble(0, true);
    fennik::set_input_script(fennik::parse_input_script("0:1000"));
    settle();
    // The entry ended at 0.2 seconds, so this read announces no input; it just gives the rumble
    // lines their time of 2.5.
    record.seconds = 2.5;
    uint16_t buttons = 0;
    float x = 0, y = 0;
    fennik::get_controller_input(0, &buttons, &x, &y);
    // Five calls give three lines, on, off and on, because a repeated state prints nothing.
    for (const bool on : {true, true, false, false, true}) fennik::note_scripted_rumble(1, on);
    // There is no port 9, so the call is ignored.
    fennik::note_scripted_rumble(9, true);
    fennik::note_scripted_rumble(1, false);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[rumble] 2.5s: port 1 on\n[rumble] 2.5s: port 1 off\n[rumble] 2.5s: port 1 on\n"
              "[rumble] 2.5s: port 1 off\n");
}

// Presses a room waits for: they stop once the game has left the room, and
// the room is the one last entered at the time of the read.
TEST_F(FrontendInput, AnEntryForARoomPressesOnlyWhileTheGameIsInIt) {
    // Both entries run from 1 to 2 seconds. The first presses A and is tied to room 0x21; the
    // second presses B in any room and shows that the time window is still open when A is missing.
    fennik::set_input_script(fennik::parse_input_script("1:8000:1:21,1:4000:1"));
    settle();
    // At 1.95 the game is in room 0x22, so A is gone and B remains. At 2.1 the room matches again,
    // but both entries have run out.
    const struct {
        double t;
        uint32_t room;
        uint16_t want;
    } reads[] = {{1.5, 0x20, pad::b}, {1.5, 0x21, pad::a | pad::b}, {1.9, 0x21, pad::a | pad::b}, {1.95, 0x22, pad::b},
                 {2.1, 0x21, 0}};
    // Keeps the script's announcements out of the test's own output; they are not compared here.
    testing::internal::CaptureStdout();
    for (const auto& read : reads) {
        SCOPED_TRACE(testing::Message() << read.t << " s in room " << std::hex << read.room);
        fennik::trace_room = read.room;
        record.seconds = read.t;
        uint16_t buttons = 0;
        float x = 0, y = 0;
        fennik::get_controller_input(0, &buttons, &x, &y);
        EXPECT_EQ(buttons & (pad::a | pad::b), read.want);
    }
    testing::internal::GetCapturedStdout();
    // The room is a global that outlives the test, so it is set back for the tests that follow.
    fennik::trace_room = 0;
}

// A warp's entry comes without the room change: the transition set-up's
// notice moves the room on, so an entry of the room left stops there.
TEST_F(FrontendInput, AnEntryForARoomStopsAtAnEntryWithoutTheRoomChange) {
    // The entry starts half a second after room 1 is entered and would last nine seconds, so a
    // stop before that can come from the room alone.
    fennik::set_input_script(fennik::parse_input_script("+0.5:y=80:9:1"));
    settle();
    std::vector<uint8_t> rdram(8u << 20);
    recomp_context ctx{};
    // Writes the room into a zeroed 8 MB console memory and then gives the notice, which takes the
    // room from there.
    const auto enter = [&](uint32_t room) {
        game::write_u32(rdram.data(), fennik::game_ram::current_room, room);
        fennik::note_room_entered(rdram.data(), &ctx);
    };
    const struct {
        double t;
        int32_t enters;  // -1: no entry before the read
        float want;
    } reads[] = {{1.0, 1, 0.0f}, {1.6, -1, 80.0f}, {3.0, -1, 80.0f}, {3.1, 2, 0.0f}, {4.0, -1, 0.0f}};
    // Room 1 is entered before the read at 1.0, so the push starts at 1.5 and y is 80 at 1.6 and
    // 3.0. Entering room 2 before the read at 3.1 ends it, long before its own end at 10.5. The
    // value 80 shows that a script's stick is not clamped to 1.
    testing::internal::CaptureStdout();
    for (const auto& read : reads) {
        SCOPED_TRACE(testing::Message() << read.t << " s");
        if (read.enters >= 0) enter(static_cast<uint32_t>(read.enters));
        record.seconds = read.t;
        uint16_t buttons = 0;
        float x = 0, y = 0;
        fennik::get_controller_input(0, &buttons, &x, &y);
        EXPECT_FLOAT_EQ(y, read.want);
    }
    testing::internal::GetCapturedStdout();
    fennik::trace_room = 0;
}

// "+T" with a room counts from the read that first saw the game in that
// room, each entry into it again; without a room it is no entry.
TEST_F(FrontendInput, AStartFromARoomsEntryCountsFromTheReadThatSawTheEntry) {
    ASSERT_TRUE(fennik::parse_input_script("+1:8000:1").empty());
    fennik::set_input_script(fennik::parse_input_script("+1:8000:0.5:1"));
    settle();
    // Room 1 is first seen at 7.0, so A is held from 8.0 up to but not including 8.5. The game
    // leaves at 9.0 and is seen back at 12.0, which starts a new count: 13.2 lies within 13.0 to
    // 13.5.
    const struct {
        double t;
        uint32_t room;
        uint16_t want;
    } reads[] = {{1.0, 0x1D, 0}, {7.0, 1, 0}, {7.9, 1, 0}, {8.0, 1, pad::a}, {8.4, 1, pad::a}, {8.5, 1, 0},
                 {9.0, 2, 0},    {12.0, 1, 0}, {13.2, 1, pad::a}};
    testing::internal::CaptureStdout();
    for (const auto& read : reads) {
        SCOPED_TRACE(testing::Message() << read.t << " s in room " << std::hex << read.room);
        fennik::trace_room = read.room;
        record.seconds = read.t;
        uint16_t buttons = 0;
        float x = 0, y = 0;
        fennik::get_controller_input(0, &buttons, &x, &y);
        EXPECT_EQ(buttons & pad::a, read.want);
    }
    testing::internal::GetCapturedStdout();
    fennik::trace_room = 0;
}

} // namespace controller_input_test

// The camera's button filter by weapon kind and state, the script commands
// of kinds 3 and 26 frame by frame, kind 42's shot and the underwater orbit.
#include <cmath>
#include <functional>
#include <numbers>

#include "camera_fixture.h"
#include "game/scripting/script_commands.h"

namespace camera_input_filter_test {

using game::vaddr;
using namespace test;

constexpr uint16_t R = 0x0010, A = 0x8000, C_UP = 0x0008, C_LEFT = 0x0002;

class CameraFilter : public CameraFixture {
protected:
    // The base set-up has to come first, since the fakes and the three records used here come from
    // it. Script commands are faked to return 0, so they are recorded with their words but not
    // carried out.
    void SetUp() override {
        CameraFixture::SetUp();
        neighbours.fake(game::fn::script_command_call_b, 0);
        c = camera(0), ch = character(0), s = state(0);
    }
    // Addresses in the game's memory for camera, character and player state 0, not host pointers.
    // They are read and written through get and put.
    vaddr c = 0, ch = 0, s = 0;
};

TEST_F(CameraFilter, ButtonsReachingTheCameraByKindAndState) {
    // held is the pad word and pressed the camera's own press word, while per_view is the global
    // one that kinds 41 and 3 take their presses from. In the kind 3 row C_UP | R arrives there,
    // the C-button is masked and R remains.
    struct Case {
        const char* what;
        uint8_t kind;
        uint32_t mode;
        int16_t look;
        uint16_t held, pressed, per_view;
        uint16_t want_held, want_pressed;
    };
    const Case cases[] = {
        {"kind 2 holds R, no C", 2, 1, 0, A | C_UP, C_UP, 0, A | R, C_UP | R},
        {"kind 41 holds R, C stays", 41, 1, 0, C_LEFT, 0, C_UP, C_LEFT | R, C_UP | R},
        {"kind 3 masks C, presses per view", 3, 1, 0, C_UP | A, 0, C_UP | R, A, R},
        {"aim mode with look 0 clears R", 0, 0x100, 0, R | C_UP, R | C_UP, 0, 0, 0},
        {"aim mode aiming keeps R", 0, 0x100, 2, R | C_UP, R, 0, R, R},
        {"leaving clears R", 5, 0x100, 3, R | A, R, R, A, 0},
    };
    for (const Case& k : cases) {
        put(c, cam::aim_kind, k.kind);
        put(c, cam::mode_flags, k.mode);
        put(c, cam::aim_look_state, k.look);
        // The filter writes its result back into the pad word, which is why the input must be set
        // again for each row and why the checks read pads.
        hold(0, k.held);
        press(c, k.pressed);
        write_u16(game::camera_data::pressed_per_view, k.per_view);
        run(game::camera_input_filter, c);
        EXPECT_EQ(read_u16(pads), k.want_held) << k.what;
        EXPECT_EQ(get(c, cam::pressed_buttons), k.want_pressed) << k.what;
    }
}

TEST_F(CameraFilter, BlockingStatesTakeEveryCameraButton) {
    const std::function<void()> blocks[] = {
        [&] { put(s, ps::death_phase, 1); },
        [&] { write_u16(game::camera_data::camera_buttons_off, 1); },
        [&] { write_u8(game::camera_data::camera_hold_byte, 1); },
        [&] { put(s, ps::ladder, 1); },
    };
    for (const auto& block : blocks) {
        // Each state is cleared before the next is set, so every pass proves that one cause is
        // enough by itself.
        put(s, ps::death_phase, 0), put(s, ps::ladder, 0);
        write_u16(game::camera_data::camera_buttons_off, 0), write_u8(game::camera_data::camera_hold_byte, 0);
        block();
        hold(0, A | R | C_UP);
        press(c, R | C_UP);
        run(game::camera_input_filter, c);
        // A survives: the block takes R and the C-buttons from the held word and leaves the other
        // buttons to the rest of the game.
        EXPECT_EQ(read_u16(pads), A);
        EXPECT_EQ(get(c, cam::pressed_buttons), 0);
    }
}

TEST_F(CameraFilter, TetherTimerMasksRUntilItRunsOut) {
    put(c, cam::mode_flags, 0x40);
    put(c, cam::aim_timer, 3);
    const int16_t timers[] = {1, 0, 0};
    const uint16_t held[] = {0, 0, R};
    for (size_t f = 0; f < 3; f++) {
        // R has to be held anew each frame because the filter strips it from the pad. The timer
        // loses two ticks a frame and stops at 0: 3, 1, 0. The second frame still masks R, as it
        // began with 1 left, and the third lets it through.
        hold(0, R);
        run(game::camera_input_filter, c);
        EXPECT_EQ(get(c, cam::aim_timer), timers[f]) << f;
        EXPECT_EQ(read_u16(pads), held[f]) << f;
    }
}

TEST_F(CameraFilter, KindTwentySixCountsDownThenCommandsEveryFrame) {
    put(c, cam::aim_kind, 26);
    put(c, cam::script_countdown, 2);
    const struct {
        int32_t countdown;
        size_t commands;
    } frames[] = {{1, 0}, {1, 1}, {1, 2}};  // 2 -> 1; 1 -> 0 commands, back to 1; again
    for (size_t f = 0; f < std::size(frames); f++) {
        run(game::camera_kind_script_update, c);
        EXPECT_EQ(get(c, cam::script_countdown), frames[f].countdown) << f;
        EXPECT_EQ(neighbours.count(game::fn::script_command_call_b), frames[f].commands) << f;
    }
    EXPECT_EQ(read_u16(pads) & R, R);
    // The command's further word, past the declared three (as many as its count says).
    EXPECT_EQ(neighbours.calls_to(game::fn::script_command_call_b).back().raw().args[3], 0u) << "plain kind 26 faces 0";

    // Leaving kind 26 sends two more commands after the two already counted, clears condition bit
    // 0x2 and sets the countdown back to 2, so the next use starts with the full wait.
    put(c, cam::aim_kind, 0);
    run(game::camera_kind_script_update, c);
    EXPECT_EQ(neighbours.count(game::fn::script_command_call_b), 4u) << "the two closing commands";
    EXPECT_EQ(get(c, cam::condition_flags) & 0x2, 0u);
    EXPECT_EQ(get(c, cam::script_countdown), 2);
}

// The script commands' words: kind 15's before it holds R, and kind 26's
// on the special trigger, which hands the facing as a whole number.
TEST_F(CameraFilter, TheScriptCommandsCarryTheirWords) {
    put(c, cam::aim_kind, 15);
    hold(0, C_UP);
    run(game::camera_input_filter, c);
    ASSERT_EQ(neighbours.count(game::fn::script_command_call_b), 1u);
    const auto kind15 = neighbours.calls_to(game::fn::script_command_call_b).back();
    EXPECT_EQ(declared_words(kind15, 0, 6), (std::vector<uint32_t>{3, 0x9000, 0x18, 0x25, 0x13, 0x1E0}));
    EXPECT_EQ(read_u16(pads), R) << "R held, the C-buttons taken";

    put(c, cam::aim_kind, 26);
    // A count of 1 runs out in the very next update, so the command goes out without a waiting
    // frame.
    put(c, cam::script_countdown, 1);
    write_u8(game::camera_data::trigger_kind, 66);
    put(ch, chr::facing, 137.9f);
    run(game::camera_kind_script_update, c);
    const auto special = neighbours.calls_to(game::fn::script_command_call_b).back();
    // The facing of 137.9 is cut to 137, not rounded to 138.
    EXPECT_EQ(declared_words(special, 0, 6), (std::vector<uint32_t>{3, 0x9000, 0x18, 137, 0, 250}));
}

TEST_F(CameraFilter, KindFortyTwoShotIsBuiltForItsCameraButTimesCameraZero) {
    set_views(2);
    const vaddr c1 = camera(1), ch1 = character(1);
    put(c1, cam::aim_kind, 42);
    put(ch1, chr::facing, 120.0f);
    put_vec(ch1, chr::pos, 100, 0, 200);
    // The two angles' factors differ: a = F x one, b = (F - 90) x the other.
    const float r = std::numbers::pi_v<float> / 180.0f;
    write_f32(game::camera_data::shoulder_radians_a, r);
    write_f32(game::camera_data::shoulder_radians_b, 0.5f * r);
    run(game::camera_kind42_shot, c1);
    // The timer written is the first one although the shot belongs to camera 1, whose own byte
    // stays at 0. Everything else, the flag, the record and the commands, goes by camera 1.
    EXPECT_EQ(read_u8(game::camera_timers), 3);
    EXPECT_EQ(read_u8(game::camera_timers + 1), 0);
    EXPECT_EQ(get(c1, cam::shoulder_shot), 1);
    const float a = 120.0f * r, b = 30.0f * 0.5f * r;
    // a is 120 degrees and b is 30 x 0.5 = 15 degrees, so x = 100 + 119.51 + 11.91 = 231.42 and z
    // = 200 - 69 + 44.43 = 175.43.
    EXPECT_NEAR(read_f32(game::camera_data::shot_record + 0x14), 100.0f + 138.0f * std::sin(a) + 46.0f * std::sin(b), 1e-3);
    EXPECT_NEAR(read_f32(game::camera_data::shot_record + 0x18), 96.0f, 1e-3);
    EXPECT_NEAR(read_f32(game::camera_data::shot_record + 0x1C), 200.0f + 138.0f * std::cos(a) + 46.0f * std::cos(b), 1e-3);
    EXPECT_FLOAT_EQ(read_f32(game::camera_data::shot_record + 0x28), -60.0f);
    EXPECT_EQ(take_commands(c1), (Commands{{5, 0}, {7, game::camera_data::shot_record}}))
        << "camera 1 takes the shoulder view, then the shot record";
    EXPECT_EQ(take_commands(camera(0)), Commands{});

    put(c1, cam::aim_kind, 0);
    // Any earlier commands were emptied by take_commands, so the list now shows just what the
    // change of kind sends.
    run(game::camera_kind42_shot, c1);
    EXPECT_EQ(get(c1, cam::shoulder_shot), 0);
    EXPECT_EQ(take_commands(c1), (Commands{{6, 0}})) << "command 6 releases it";
}

TEST_F(CameraFilter, UnderwaterOrbitNeedsItsSwitchAndPopsBack) {
    put(ch, chr::water, 1);
    put(ch, chr::water_y, 500.0f);
    run(game::camera_underwater_mode_update, c);
    EXPECT_EQ(get(c, cam::mode_flags), 1u) << "behaviour bit 14 clear and no close view: nothing";

    // 0x400E is the usual 0xE with bit 14 added, and the same water now switches the mode.
    put(c, cam::behaviour_flags, 0x400E);
    run(game::camera_underwater_mode_update, c);
    EXPECT_EQ(get(c, cam::mode_flags), 0x80u);
    EXPECT_EQ(get(c, cam::condition_flags) & 0x1000, 0x1000u);

    put(ch, chr::water, 0);
    // On leaving the water the height setting is taken from where the eye is, 140 - 40 = 100 above
    // the reference, so the follow view carries on from the present height.
    put_vec(c, cam::eye, 0, 140, 0);
    put(c, cam::reference_height, 40.0f);
    run(game::camera_underwater_mode_update, c);
    EXPECT_EQ(get(c, cam::mode_flags), 1u);
    EXPECT_EQ(get(c, cam::condition_flags) & 0x1000, 0u);
    EXPECT_FLOAT_EQ(get(c, cam::height_setting), 100.0f);
}

} // namespace camera_input_filter_test

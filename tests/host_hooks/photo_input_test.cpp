// Photo mode's toggles, panel input, D-pad repeat, the test time lists and
// the photo camera.
#include <cmath>

#include "host/hooks/field_of_view.h"

#include "photo_fixture.h"

namespace {

using namespace std::chrono_literals;
namespace button = fennik::photo_button;

// Feeds photo mode buttons, sticks, P presses and wheel steps, runs frames on a clock moved by
// hand, and checks the panel texts, the log and the camera state. Input is gathered between
// frames: read() and key_p() leave something behind, and the next frame() acts on it. The camera
// moves by the time passed since the frame before, and frame() advances the clock after its hook
// has run, so a case that needs an exact time first runs a frame with that step. Target, angles
// and distance live in state(), from which camera_eye() works out the eye.
class PhotoInput : public test::PhotoFixture {};
class PhotoCamera : public test::PhotoFixture {};

TEST_F(PhotoInput, TheChordOpensAtTheNextFrameAndClosesAgain) {
    // L goes down a frame earlier, so D-pad down is the new press that completes the chord.
    frame(button::l);
    EXPECT_EQ(frame(button::l | button::d_down), 1);
    EXPECT_TRUE(fennik::photo_mode_active());
    // With L held the D-pad does not move the row.
    frame(button::l);
    frame(button::l | button::d_up);
    frame(button::l);
    EXPECT_EQ(fennik::photo_panel_snapshot().selected_row, 0);
    // The D-pad was let go in the frame before, which makes this a fresh press, and the same chord
    // now closes.
    frame(button::l | button::d_down);
    EXPECT_FALSE(fennik::photo_mode_active());
    EXPECT_EQ(log, "[photo] open\n[photo] closed\n");
}

TEST_F(PhotoInput, TwoPPressesInOneFrameToggleOnce) {
    key_p();
    key_p();
    frame();
    // A second frame shows that the other press was not kept back to close photo mode again.
    frame();
    EXPECT_TRUE(fennik::photo_mode_active());
    key_p();
    frame();
    EXPECT_FALSE(fennik::photo_mode_active());
    // B closes but does not open: photo mode is closed at this point.
    press(button::b);
    EXPECT_FALSE(fennik::photo_mode_active());
}

TEST_F(PhotoInput, BClosesAnOpenPhotoMode) {
    open_photo();
    press(button::b);
    EXPECT_FALSE(fennik::photo_mode_active());
}

TEST_F(PhotoInput, RefusedRoomsAndThePauseOpenNothingAndLogNothing) {
    struct Case {
        const char* what;
        uint32_t room;
        uint8_t paused;
    };
    // The room cases leave the pause byte at 0 and the pause case uses room 5, so each refusal has
    // a single cause.
    for (const Case& c : {Case{"room 29", 29, 0}, Case{"room 33", 33, 0}, Case{"room 37", 37, 0},
                          Case{"paused", 5, 1}}) {
        SCOPED_TRACE(c.what);
        write_u32(0x800BE9F0, c.room);
        write_u8(0x800BEAC0, c.paused);
        log.clear();
        // Both ways in are tried, first P and then the chord, and neither may leave a line in the
        // log.
        key_p();
        frame();
        frame(button::l);
        frame(button::l | button::d_down);
        EXPECT_FALSE(fennik::photo_mode_active());
        EXPECT_EQ(log, "");
    }
}

TEST_F(PhotoInput, NothingOpensBeforeTheGameCameraWasSeen) {
    // The reset forgets the recorded game camera. Opening takes its target, angles and distance
    // from that record, so without one the press has no effect.
    fennik::reset_photo_mode();
    key_p();
    frame();
    EXPECT_FALSE(fennik::photo_mode_active());
}

TEST_F(PhotoInput, PressesOlderThanHalfASecondAreDropped) {
    key_p();
    // Exactly 500 ms is already too old; a press has to be taken up in less than that.
    manual.advance(500ms);
    frame();
    EXPECT_FALSE(fennik::photo_mode_active());

    read(button::l);
    read(button::l | button::d_down);
    manual.advance(501ms);
    read(button::l | button::d_down); // a later read ages the chord out
    // The buttons are still down here, but held buttons are no new press, so the dropped chord
    // does not come back.
    frame(button::l | button::d_down);
    EXPECT_FALSE(fennik::photo_mode_active());
}

TEST_F(PhotoInput, PanelRowsStepWrapAndClamp) {
    struct Case {
        int row;
        int step; // -1 left, +1 right
        int presses;
        const char* shown;
    };
    // Row 6 starts at Normal, between 45 and 55 degrees, and clamps at 15 and 120, which 20
    // presses overrun either way; row 7 clamps at 45 on both sides. Rows of named choices wrap
    // instead: one step left from the first filter gives Noir, and two steps on row 9 end at Off
    // again.
    const Case cases[] = {
        {6, -1, 1, "45\u00B0"},  {6, +1, 1, "55\u00B0"}, {6, +1, 20, "120\u00B0"}, {6, -1, 20, "15\u00B0"},
        {7, +1, 10, "45\u00B0"}, {7, -1, 10, "-45\u00B0"}, {8, -1, 1, "Noir"},     {8, +1, 2, "Sepia"},
        {1, -1, 1, "Idle 19 of 19"}, {1, +1, 2, "Drunk"},   {9, +1, 1, "On"},       {9, -1, 2, "Off"},
        {4, -1, 1, "Playing"},   {0, +1, 1, "Hidden"},      {3, -1, 1, "Club"},     {2, +1, 1, "Army Helmet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "row " << c.row << " step " << c.step << " x" << c.presses);
        // Opening sets the rows back to their start. Were the 45 of the first case kept, one step
        // right in the second would show Normal and not 55.
        open_photo();
        select_row(c.row);
        press(c.step < 0 ? button::d_left : button::d_right, c.presses);
        EXPECT_EQ(value(c.row), c.shown);
        key_p();
        frame();
    }
}

TEST_F(PhotoInput, RowSelectionWrapsBothWaysAndStartHidesThePanel) {
    open_photo();
    EXPECT_EQ(value(6), "Normal");
    // Up from row 0 lands on row 9, the last of the ten, and down from there returns to 0.
    press(button::d_up);
    EXPECT_EQ(fennik::photo_panel_snapshot().selected_row, 9);
    press(button::d_down);
    EXPECT_EQ(fennik::photo_panel_snapshot().selected_row, 0);
    press(button::start);
    EXPECT_FALSE(fennik::photo_panel_snapshot().panel_visible);
    press(button::start);
    EXPECT_TRUE(fennik::photo_panel_snapshot().panel_visible);
}

TEST_F(PhotoInput, HeldDpadRepeatsAfter350MsEvery90MsThenEvery30Ms) {
    open_photo();
    // The filter row wraps, so a held button goes on changing its text and the repeats stay
    // visible; on a clamped row they would stop showing at the end of the range.
    select_row(8);
    std::vector<int> step_times;
    std::string shown = value(8);
    for (int ms = 0; ms <= 2300; ms += 10) {
        frame(button::d_right, 10ms);
        // The 10 ms are added after the frame, so ms is the time at which the step was made.
        if (value(8) != shown) step_times.push_back(ms);
        shown = value(8);
    }
    ASSERT_GE(step_times.size(), 4u);
    EXPECT_EQ(std::vector<int>(step_times.begin(), step_times.begin() + 4), (std::vector<int>{0, 350, 440, 530}));
    // Starts at 2 because the first gap is the 350 ms delay. From 350 the steps come every 90 ms
    // up to 1970 and 2060. The pace changes once a step has fallen at 2000 or later, so from 2060
    // on they are 30 ms apart and the last lands on 2300.
    for (size_t i = 2; i < step_times.size(); i++) {
        SCOPED_TRACE(step_times[i]);
        EXPECT_EQ(step_times[i] - step_times[i - 1], step_times[i - 1] < 2000 ? 90 : 30);
    }
    EXPECT_EQ(step_times.back(), 2300);
}

TEST_F(PhotoInput, WhileOpenTheGameReadsNoButtonsAndNoStick) {
    float x = 0.5f, y = -0.25f;
    EXPECT_EQ(read(button::a, &x, &y), button::a);
    EXPECT_EQ(x, 0.5f);
    open_photo();
    // The open read sets both axes to 0, so they are loaded anew to show that it did.
    x = 0.5f;
    y = -0.25f;
    EXPECT_EQ(read(button::a | button::z, &x, &y), 0);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
}

TEST_F(PhotoInput, ATestTimeListOpensAndClosesAtItsGameTimes) {
    set_variable("FENNIK_TEST_PHOTO", "5;7");
    set_variable("FENNIK_TEST_PHOTO_SHOT", "6");
    // The variables are parsed by this call, so they have to be set before it.
    fennik::photo_read_time_lists();
    std::vector<double> toggled;
    bool was_open = false;
    while (fennik::vi_seconds() < 8.0) {
        frame();
        // Noted before the clock moves on, so 5.0 and 7.0 are the times of the very frames that
        // toggled.
        if (fennik::photo_mode_active() != was_open) toggled.push_back(fennik::vi_seconds());
        was_open = fennik::photo_mode_active();
        advance(1.0 / 60);
    }
    EXPECT_EQ(toggled, (std::vector<double>{5.0, 7.0}));
    EXPECT_EQ(log, "[photo] open\n[photo] picture asked for\n[photo] closed\n");
    // Nothing in this case takes the picture, so the request is still pending after closing.
    EXPECT_EQ(fennik::photo_renderer_words().picture_request->load(), 1);
}

TEST_F(PhotoInput, TimeListsTakeEveryDecimalNumberInOrder) {
    struct Case {
        const char* text;
        std::vector<double> times;
    };
    // Whatever is not part of a number separates, letters included, and the times keep their
    // written order: 3 stays before 0.5. A text without digits leaves an empty list, even after a
    // case that had filled it.
    for (const Case& c : {Case{"10, 20.5;30", {10, 20.5, 30}}, Case{"", {}}, Case{"at 3s and .5", {3, 0.5}},
                          Case{"x;y", {}}}) {
        SCOPED_TRACE(c.text);
        set_variable("FENNIK_TEST_PHOTO", c.text);
        fennik::photo_read_time_lists();
        EXPECT_EQ(state().open_times, c.times);
    }
}

TEST_F(PhotoInput, OpenAndCloseSetAndClearTheRendererWords) {
    // The filter word starts at 9, so both the 1 while open and the 0 after closing must have been
    // written.
    std::atomic<int> filter{9}, vignette{9}, tilt{9}, open{0}, request{0};
    std::atomic<fennik::PhotoCaptureFn> callback{nullptr};
    // The words have to be connected before the setup, which stores the capture callback through
    // them.
    fennik::connect_photo_renderer_words({&filter, &vignette, &tilt, &open, &request, &callback});
    fennik::photo_mode_setup();
    // Takes the watch out of SDL at once; left in place it would go on receiving events after this
    // case.
    SDL_DelEventWatch(fennik::photo_sdl_watch, nullptr);
    EXPECT_EQ(callback.load(), &fennik::photo_capture_callback);
    open_photo();
    select_row(8);
    press(button::d_right);
    EXPECT_EQ(open.load(), 1);
    EXPECT_EQ(filter.load(), 1);
    EXPECT_EQ(fennik::photo_published_look().filter, 1);
    press(button::a);
    // Reads and clears the request in one step, as a taker of the picture would.
    EXPECT_EQ(request.exchange(0), 1);
    select_row(6);
    press(button::d_right);
    EXPECT_EQ(fennik::photo_mode_lens(), 55.0f);
    key_p();
    frame();
    EXPECT_EQ(open.load(), 0);
    EXPECT_EQ(filter.load(), 0);
    // Once closed the lens reads 0 and no longer the 55 chosen on the panel.
    EXPECT_EQ(fennik::photo_mode_lens(), 0.0f);
}

TEST_F(PhotoCamera, TheRightStickHasADeadZone) {
    struct Case {
        float in, out;
    };
    // Below 0.2 nothing passes, and the rest is stretched so that full deflection still gives 1:
    // 0.6 becomes (0.6 - 0.2) / 0.8 = 0.5.
    for (const Case& c : {Case{0.1f, 0.0f}, Case{-0.19f, 0.0f}, Case{0.6f, 0.5f}, Case{-1.0f, -1.0f}}) {
        EXPECT_FLOAT_EQ(fennik::photo::look_axis(c.in), c.out) << c.in;
    }
}

TEST_F(PhotoCamera, AFullStickTurns120DegreesASecondAndARestingOneNothing) {
    open_photo();
    const float yaw = state().yaw;
    // These frames also settle the step at 20 ms, so the 50 that follow add up to exactly one
    // second.
    for (int i = 0; i < 60; i++) frame(0, 20ms);
    EXPECT_FLOAT_EQ(state().yaw, yaw);
    fennik::input_script_sticks(1.0f, 0.0f);
    for (int i = 0; i < 50; i++) frame(0, 20ms);
    EXPECT_NEAR((state().yaw - yaw) / test::degree, 120.0f, 0.5f);
}

TEST_F(PhotoCamera, ZoomByZAndTheWheelStaysWithinItsRange) {
    open_photo();
    EXPECT_FLOAT_EQ(state().distance, 300.0f);
    // Uses up the 16 ms step left from opening. The 50 frames with Z then see 20 ms each, one
    // second in all, which divides the distance by 2.5, from 300 to 120.
    frame(0, 20ms);
    for (int i = 0; i < 50; i++) frame(button::z, 20ms);
    EXPECT_NEAR(state().distance, 300.0f / 2.5f, 0.5f);

    const float before = state().distance;
    wheel(1);
    wheel(-2, true); // a flipped wheel reports its steps the other way

    // Both wheel events land in this one frame: 1 step and 2 flipped ones make 3 inwards, each
    // dividing by 1.12, from 120 to about 85.4.
    frame();
    EXPECT_NEAR(state().distance, before * std::pow(1.12f, -3.0f), 0.01f);

    // 100 steps in would end far below 20 and 200 steps out far above 3000, so the two limits are
    // met exactly.
    wheel(100);
    frame();
    EXPECT_EQ(state().distance, 20.0f);
    wheel(-200);
    frame();
    EXPECT_EQ(state().distance, 3000.0f);
}

TEST_F(PhotoCamera, TheCameraStartsWhereTheGamesWasAndTheStickMovesItsTarget) {
    open_photo();
    const game::Vec3 eye = fennik::photo::camera_eye();
    EXPECT_NEAR(eye.x, game_eye.x, 1e-3f);
    EXPECT_NEAR(eye.y, game_eye.y, 1e-3f);
    EXPECT_NEAR(eye.z, game_eye.z, 1e-3f);
    // Looking along -x: pushing the stick up moves the target away from
    // the eye; with L held it rises instead.
    left_y = 1.0f;
    // The stick acts for 16 ms in this frame and for 100 ms in the next, 0.116 s together.
    frame(0, 100ms);
    frame();
    // The speed grows with the distance: 300 * 0.8 + 150 = 390 units a second, or 45.24 in 0.116
    // s.
    EXPECT_NEAR(state().target.x, -(300.0f * 0.8f + 150.0f) * 0.116f, 0.5f);
    EXPECT_FLOAT_EQ(state().target.y, 50.0f);
    frame(button::l);
    // The same speed goes into the height: 390 * 0.016 = 6.24 in this one frame.
    EXPECT_NEAR(state().target.y, 50.0f + 390.0f * 0.016f, 0.05f);
}

TEST_F(PhotoCamera, CButtonsTurnOnlyWhileTheStickRestsAndTheInversionSettingsFlipEachAxis) {
    struct Case {
        uint32_t invert;  // bit 0 turning, bit 1 looking up and down
        float script_x;   // the look stick
        float yaw, pitch; // degrees turned in 0.1 s
    };
    // The C buttons turn at 120 degrees a second, 12 in 0.1 s. With the stick at 0.5 they are
    // ignored on both axes, so the pitch rests while the yaw moves 0.5 * 12 = 6. The dead zone of
    // look_axis() is not applied to the scripted stick, or the result would be 4.5.
    const Case cases[] = {{0, 0.0f, 12, 12}, {1, 0.0f, -12, 12}, {2, 0.0f, 12, -12},
                          {3, 0.0f, -12, -12}, {0, 0.5f, 6, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "invert " << c.invert << " stick " << c.script_x);
        set_option("camera_invert_turning", c.invert);
        fennik::input_script_sticks(c.script_x, 0.0f);
        open_photo();
        frame(0, 100ms);
        // Taken after the first frame, because a pushed stick has already turned the view there
        // for 16 ms.
        const float yaw = state().yaw, pitch = state().pitch;
        frame(button::c_right | button::c_up);
        EXPECT_NEAR((state().yaw - yaw) / test::degree, c.yaw, 1e-3f);
        EXPECT_NEAR((state().pitch - pitch) / test::degree, c.pitch, 1e-3f);
        key_p();
        frame();
    }
}

TEST_F(PhotoCamera, RHeldMovesTheEyeAwayAndWithZHeldTooNothingChanges) {
    open_photo();
    frame(0, 100ms);
    frame(button::r);
    // A tenth of a second multiplies the distance by 2.5 to the power 0.1, about 1.096, which
    // gives 328.8. With Z held too, the two factors cancel out.
    EXPECT_NEAR(state().distance, 300.0f * std::pow(2.5f, 0.1f), 0.01f);
    const float before = state().distance;
    frame(button::z | button::r);
    EXPECT_FLOAT_EQ(state().distance, before);
}

TEST_F(PhotoCamera, TheStartTakesTheGamesEyeOffEveryAxisAndAClampedDistance) {
    struct Case {
        game::Vec3 offset;  // the game's eye from its look-at point
        float yaw, pitch, distance;  // degrees
    };
    // Yaw is the atan2 of x and z, so an eye along +z has yaw 0 and one along +x has 90 degrees;
    // pitch is the arc sine of height over distance. The first offset has three different lengths
    // and one negative part, so a swapped or mirrored axis would show.
    const Case cases[] = {
        {{120, 160, -90}, std::atan2(120.0f, -90.0f) / test::degree, std::asin(160.0f / std::sqrt(48100.0f)) / test::degree,
         std::sqrt(48100.0f)},
        // 10 away: the distance becomes 20 and the pitch is taken over it.
        {{6, -8, 0}, 90.0f, std::asin(-8.0f / 20.0f) / test::degree, 20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset.x << " " << c.offset.y << " " << c.offset.z);
        const game::Vec3 look{15, 40, -25};
        ctx.r16 = game::reg_of(camera);
        write_vec(stack_top + 0xEC, {look.x + c.offset.x, look.y + c.offset.y, look.z + c.offset.z});
        write_vec(stack_top + 0xE0, look);
        // Photo mode is closed here, so the placement records the game's eye and look-at point,
        // and the opening below turns them into yaw, pitch and distance.
        fennik::photo_camera_place(rdram, &ctx);
        open_photo();
        EXPECT_NEAR(state().yaw / test::degree, c.yaw, 1e-3f);
        EXPECT_NEAR(state().pitch / test::degree, c.pitch, 1e-3f);
        EXPECT_NEAR(state().distance, c.distance, 1e-3f);
        EXPECT_EQ(state().target.x, look.x);
        EXPECT_EQ(state().target.y, look.y);
        EXPECT_EQ(state().target.z, look.z);
        key_p();
        frame();
    }
}

TEST_F(PhotoCamera, TheEyeLiesTheDistanceTimesTheDirectionsProductFromTheTarget) {
    // A yaw, pitch and distance at which distance x (sin yaw x cos pitch)
    // and sin yaw x (cos pitch x distance) round apart, on x and on z.
    state().target = {12.5f, -7.75f, -31.25f};
    state().yaw = 0.383f;
    state().pitch = 0.2107f;
    state().distance = 137.41f;
    const float sy = std::sin(state().yaw), cy = std::cos(state().yaw);
    const float sp = std::sin(state().pitch), cp = std::cos(state().pitch);
    const float d = state().distance;
    const game::Vec3 expected{12.5f + d * (sy * cp), -7.75f + d * sp, -31.25f + d * (cy * cp)};
    // Both guards make sure the chosen numbers still tell the two orders of multiplication apart;
    // with other values the exact comparisons below might pass for either.
    ASSERT_NE(expected.x, 12.5f + sy * (cp * d));
    ASSERT_NE(expected.z, -31.25f + cy * (cp * d));
    const game::Vec3 eye = fennik::photo::camera_eye();
    EXPECT_EQ(eye.x, expected.x);
    EXPECT_EQ(eye.y, expected.y);
    EXPECT_EQ(eye.z, expected.z);
}

TEST_F(PhotoCamera, TheLeftStickSidewaysMovesTheTargetToTheViewsSide) {
    // Looking along -x: the view's right is -z.
    open_photo();
    left_x = 1.0f;
    frame(0, 100ms);
    frame();
    // The same 45.24 as for moving forward, now along -z alone.
    EXPECT_NEAR(state().target.z, -(300.0f * 0.8f + 150.0f) * 0.116f, 0.5f);
    EXPECT_NEAR(state().target.x, 0.0f, 1e-3f);

    // Off the axes, the stick pushed both ways at once: each of the four
    // terms of the view's turn shows in one of the target's two moves.
    state().target = {0, 50, 0};
    state().yaw = 0.5f;
    left_x = 0.6f;
    left_y = 0.35f;
    frame();
    // The distance is still 300, so this 16 ms frame covers 6.24 units. The left stick counts in
    // full, without the dead zone of look_axis(). With yaw 0.5 the target moves about 2.24 on x
    // and -3.71 on z.
    const float step = (300.0f * 0.8f + 150.0f) * 0.016f, c = std::cos(0.5f), n = std::sin(0.5f);
    EXPECT_NEAR(state().target.x, (c * 0.6f - n * 0.35f) * step, 1e-3f);
    EXPECT_NEAR(state().target.z, (-c * 0.35f - n * 0.6f) * step, 1e-3f);
    EXPECT_FLOAT_EQ(state().target.y, 50.0f);
}

} // namespace

/*
 * Steps four moving-platform handlers one frame at a time on a simulated console and compares
 * heights, movement and state words after each frame. Each test writes the object's position and
 * packed parameter word, marks a player as standing on it or not, and calls the handler through
 * run. The handler's progress carries over from frame to frame in the object's update_state words,
 * so a test can also enter in the middle of a cycle by writing them. The player flag holds until a
 * test changes it, and calls to the sound routines are recorded in neighbours.
 */
#include <gtest/gtest.h>

#include "game/setpieces/platforms.h"
#include "game/audio/positioned_sounds.h"
#include "setpiece_fixture.h"
#include "game/audio/listeners.h"
#include "game/audio/sound_channels.h"

namespace setpiece_test {

namespace pd = game::platform_data;

// A step lift from 10 to 110 in 3 steps with a pause of 2 frames.
constexpr uint32_t lift_params = 110 | (3u << 16) | (2u << 24);

// The 100 units of travel divided by 3 give a whole step of 33, so three frames reach 109 and a
// fourth covers the last unit; the lift stops at the target itself, not after a count of steps.
// The same happens downwards, from 11 to 10.
TEST_F(SetPieceHandlers, StepLiftRisesInEqualStepsWaitsAndReturns) {
    object().position(0, 10, 0).params(lift_params).player_on(true);
    std::vector<int16_t> heights, motion;
    for (int f = 0; f < 12; f++) {
        run(game::step_lift_update);
        object().player_on(false);  // one touch starts the whole run
        heights.push_back(object().y());
        motion.push_back(object().s16(db::pos_change + 2));
    }
    EXPECT_EQ(heights, (std::vector<int16_t>{43, 76, 109, 110, 110, 110, 77, 44, 11, 10, 10, 10}));
    EXPECT_EQ(motion, (std::vector<int16_t>{33, 33, 33, 1, 0, 0, -33, -33, -33, -1, 0, 0}));
    // Arrival at the bottom in the tenth frame leaves -2, and the last two frames of the loop
    // count it up to 0.
    EXPECT_EQ(object().s32(db::update_state), 0);
    // Resting after the return (the arrival frame leaves -pause): a player
    // on it starts nothing for pause frames.
    object().position(0, 10, 0).u32(db::update_state, static_cast<uint32_t>(-2)).player_on(true);
    run(game::step_lift_update);
    run(game::step_lift_update);
    EXPECT_EQ(object().y(), 10);
    run(game::step_lift_update);
    EXPECT_EQ(object().y(), 43);
}

// A step count of 0 cannot divide the travel, so the handler has to leave the height and the
// reported motion alone even with a player on the lift.
TEST_F(SetPieceHandlers, StepLiftWithoutStepsStaysWhereItIs) {
    object().position(0, 10, 0).params(110 | (2u << 24)).player_on(true);
    run(game::step_lift_update);
    EXPECT_EQ(object().y(), 10);
    EXPECT_EQ(object().s16(db::pos_change + 2), 0);
}

// The sink speed is per tick, so 2 ticks make 6 units a frame. The depth is a threshold and not a
// stop: the pad goes past 90 to 88 and stays there while the player does.
TEST_F(SetPieceHandlers, SinkPadSinksToItsDepthAndEasesBack) {
    write_f32(pd::sink_return_rate, 0.25f);
    ticks(2);
    object().position(0, 100, 0).params(10 | (3u << 16)).player_on(true);  // depth 10, 3 a tick
    std::vector<int16_t> heights;
    for (int f = 0; f < 3; f++) {
        run(game::sink_on_trigger_update);
        heights.push_back(object().y());
    }
    object().player_on(false);
    run(game::sink_on_trigger_update);
    heights.push_back(object().y());
    EXPECT_EQ(heights, (std::vector<int16_t>{94, 88, 88, 94}));  // 88 + 12 x 0.25 x 2
}

// Standing time 10, a warning window of 5, fall rate 4 and depth 1 x 16.
constexpr uint32_t crumble_params = 1 | (5u << 8) | (4u << 16) | (10u << 24);

// update_state is both touch marker and timer. A touch sets 1, and the first frame without the
// player jumps to the standing time 10. A second touch counts on from there, and stepping off
// inside the window goes straight to its end, 10 + 5 = 15.
TEST_F(SetPieceHandlers, CrumblingPlatformArmsOnATouchAndWarnsOnTheNext) {
    object().position(0, 50, 0).params(crumble_params).player_on(true);
    run(game::crumbling_platform_update);
    EXPECT_EQ(object().s32(db::update_state), 1);
    object().player_on(false);
    run(game::crumbling_platform_update);
    EXPECT_EQ(object().s32(db::update_state), 10);  // armed
    object().player_on(true);
    run(game::crumbling_platform_update);
    EXPECT_EQ(object().s32(db::update_state), 11);  // in the warning window
    object().player_on(false);
    run(game::crumbling_platform_update);
    EXPECT_EQ(object().s32(db::update_state), 15);
    EXPECT_EQ(object().y(), 50);
    EXPECT_EQ(object().angle(0), 0.0f);
}

// Starting at 16, one past the window's end, skips the touch phase. The shake time is 2 after the
// first frame and so 10 after the ninth. Frames 10 to 14 then lower the platform to 46, 42, 38, 34
// and 30; 34 is exactly 16 below home and not yet deep enough.
TEST_F(SetPieceHandlers, CrumblingPlatformShakesFallsAndGoesNotSolid) {
    write_f32(pd::crumble_shake_rate, 0.1f);
    object().position(0, 50, 0).params(crumble_params).u32(db::update_state, 16).u8(db::collision_flags, 0x41);
    int frames = 0;
    while (object().s32(db::update_state_b) == 0 && frames < 40) {
        run(game::crumbling_platform_update);
        frames++;
        if (frames == 1) {  // t = 2: x = -3 sin 2a, z = 2 sin 3a with a = 0.2
            EXPECT_NEAR(object().angle(0), -1.16826f, 1e-4f);
            EXPECT_NEAR(object().angle(2), 1.12928f, 1e-4f);
        }
        if (frames <= 9) {
            EXPECT_EQ(object().y(), 50) << frames;
        }
    }
    // Past its window it shakes to t = 10, then falls 4 a frame until it
    // is more than 16 below home.
    EXPECT_EQ(frames, 14);
    EXPECT_EQ(object().y(), 30);
    // The home height is kept here, since y no longer tells it after the fall.
    EXPECT_EQ(object().s32(db::update_state_a), 50);
    EXPECT_EQ(object().u8(db::collision_flags), 0x20);
    EXPECT_NE(object().angle(0), 0.0f);
}

// The restore distance is stored squared. Player 0 at 50 units keeps the platform down although
// player 1 is 5000 away; once player 0 is 101 away the platform returns to the height in
// update_state_a.
TEST_F(SetPieceHandlers, OnlyPlayerZerosDistanceRestoresAFallenPlatform) {
    write_f32(pd::crumble_restore_distance, 100.0f * 100.0f);
    objects->player(0, 50, 0, 0);
    objects->player(1, 5000, 0, 0);
    object().position(0, 30, 0).params(crumble_params).u32(db::update_state, 40).u32(db::update_state_a, 50)
        .u32(db::update_state_b, 1).u8(db::collision_flags, 0x20);
    run(game::crumbling_platform_update);
    EXPECT_EQ(object().y(), 30);
    EXPECT_EQ(object().s32(db::update_state_b), 1);
    objects->player(0, 0, 0, 101);
    run(game::crumbling_platform_update);
    EXPECT_EQ(object().y(), 50);
    EXPECT_EQ(object().u8(db::collision_flags), 0x01);
    EXPECT_EQ(object().s32(db::update_state_a), 0);
    EXPECT_EQ(object().s32(db::update_state_b), 0);
    EXPECT_EQ(object().s32(db::update_state), 0);
}

// A shuttle from home (100, 20, 30) one unit of 64 along x, with the
// fractions of both directions 1/255.
void shuttle_start(SetPieceFixture& f, test::DbObject o, uint32_t divisor, uint16_t sound) {
    game::write_f32(f.console(), pd::shuttle_out_fraction, 1.0f / 255.0f);
    game::write_f32(f.console(), pd::shuttle_back_fraction, 1.0f / 255.0f);
    o.position(100, 20, 30).params(1 | (divisor << 16)).u32(db::update_state_b, sound).player_on(true);
}
uint32_t progress(test::DbObject o) { return o.u32(db::update_state) >> 24; }
// The byte below the progress is signed: above zero it counts down the wait at the far end, below
// zero it belongs to the rest at home after a trip.
int8_t phase(test::DbObject o) { return static_cast<int8_t>(o.u32(db::update_state) >> 16); }
// The x of progress p on the way out.
int16_t shuttle_x(uint32_t p) { return static_cast<int16_t>(100.0f + 64.0f * static_cast<float>(p) * (1.0f / 255.0f)); }

// A divisor of 10 gives 255 / 10 = 25 a frame in whole numbers, so ten frames reach 250 and an
// eleventh adds the remaining 5. A complete trip takes 11 + 100 + 11 = 122 frames.
TEST_F(SetPieceHandlers, ShuttleWithDivisorTenStepsOutWaitsAHundredFramesAndComesBack) {
    shuttle_start(*this, object(), 10, 7);
    std::vector<uint32_t> out;
    for (int f = 0; f < 11; f++) {
        run(game::shuttle_platform_update);
        object().player_on(false);
        out.push_back(progress(object()));
    }
    EXPECT_EQ(out, (std::vector<uint32_t>{25, 50, 75, 100, 125, 150, 175, 200, 225, 250, 255}));
    EXPECT_EQ(object().x(), shuttle_x(255));
    EXPECT_EQ(neighbours.count(game::fn::sound_play_3d_impl), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_play_3d_impl)[0].words({"handle", "id", "volume", "pitch", "fx", "x", "y", "z", "near", "far"}),
              (std::vector<uint32_t>{0, 7, 32767, 0, 0, 100, 20, 30, 200, 1000}))
        << "the running sound from where the platform set off";
    // The low half still holds sound id 7 from shuttle_start; the high half, 0 at the start, was
    // filled during the run.
    EXPECT_EQ(object().u32(db::update_state_b), 0x00210007u);
    for (int f = 0; f < 100; f++) {
        run(game::shuttle_platform_update);
        ASSERT_EQ(progress(object()), 255u) << f;
        ASSERT_EQ(phase(object()), 99 - f);
    }
    EXPECT_EQ(object().x(), 164);
    EXPECT_EQ(neighbours.count(game::fn::sound_stop), 1u);
    ASSERT_EQ(neighbours.count(game::fn::sound_play_3d), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_play_3d)[0].words({"id", "volume", "pitch", "x", "y", "z", "near", "far"}),
              (std::vector<uint32_t>{131, 0x5000, 0, 164, 20, 30, 200, 1000}))
        << "the stop sound at the platform, unpitched";
    std::vector<uint32_t> back;
    for (int f = 0; f < 11; f++) {
        run(game::shuttle_platform_update);
        back.push_back(progress(object()));
    }
    EXPECT_EQ(back, (std::vector<uint32_t>{230, 205, 180, 155, 130, 105, 80, 55, 30, 5, 0}));
    EXPECT_EQ(object().x(), 100);
    EXPECT_EQ(phase(object()), -99);
    EXPECT_EQ(neighbours.count(game::fn::sound_play_3d), 2u);
}

// Each offset from its own byte (x bits 0-7, z 8-15, y 24-31) and each
// direction through its own fraction (out 1/255, back 1/510 here).
TEST_F(SetPieceHandlers, ShuttleTakesEachOffsetByteAndEachDirectionsFraction) {
    write_f32(pd::shuttle_out_fraction, 1.0f / 255.0f);
    write_f32(pd::shuttle_back_fraction, 1.0f / 510.0f);
    // The z byte 0xFE is signed, -2 units of 64, so the far z is 30 - 128 = -98.
    object().position(100, 20, 30).params(1u | (0xFEu << 8) | (10u << 16) | (3u << 24)).player_on(true);
    run(game::shuttle_platform_update);  // progress 25 of the way to (164, 212, -98)
    object().player_on(false);
    EXPECT_EQ((std::vector<int16_t>{object().x(), object().y(), object().z()}), (std::vector<int16_t>{106, 38, 17}));
    EXPECT_EQ((std::vector<int16_t>{object().s16(db::pos_change), object().s16(db::pos_change + 2),
                                    object().s16(db::pos_change + 4)}),
              (std::vector<int16_t>{6, 18, -13}));
    // Ten frames finish the way out and 100 pass waiting, so the next call makes the first step
    // back.
    for (int f = 0; f < 110; f++) run(game::shuttle_platform_update);
    EXPECT_EQ((std::vector<int16_t>{object().x(), object().y(), object().z()}), (std::vector<int16_t>{164, 212, -98}));
    run(game::shuttle_platform_update);  // progress 230 on the way back
    EXPECT_EQ(progress(object()), 230u);
    EXPECT_EQ((std::vector<int16_t>{object().x(), object().y(), object().z()}), (std::vector<int16_t>{128, 106, -27}));
}

TEST_F(SetPieceHandlers, ShuttleWithDivisorZeroOrOneJumpsInOneFrame) {
    for (uint32_t divisor : {0u, 1u}) {
        SCOPED_TRACE(divisor);
        // update_state still holds progress 255 when the second divisor comes up; with this word
        // at 0 the handler starts afresh from the position that shuttle_start sets.
        object().u32(db::update_state_a, 0);
        shuttle_start(*this, object(), divisor, 0);
        run(game::shuttle_platform_update);
        EXPECT_EQ(progress(object()), 255u);
        EXPECT_EQ(object().x(), shuttle_x(255));
        EXPECT_EQ(object().s16(db::pos_change), shuttle_x(255) - 100);
    }
}

// The player is never taken off here. After the 122 frames of the trip the other 18 fall into the
// rest at home, where the touch starts no new run, so x is still 100.
TEST_F(SetPieceHandlers, ShuttleWithoutASoundIdRunsSilently) {
    shuttle_start(*this, object(), 10, 0);
    for (int f = 0; f < 140; f++) run(game::shuttle_platform_update);
    EXPECT_EQ(object().x(), 100);
    EXPECT_EQ(neighbours.count(game::fn::sound_play_3d_impl), 0u);
    EXPECT_EQ(neighbours.count(game::fn::sound_play_3d), 0u);
    EXPECT_EQ(neighbours.count(game::fn::sound_stop), 0u);
}

} // namespace setpiece_test

/*
 * Runs tilting boards and spinning wheels a frame at a time on planted console memory and checks
 * the words they leave in the object. A board works in two stages that share two sums: the contact
 * routines add a standing player's offset to them, then the tilt update turns the first into an
 * angle and clears both. A wheel needs one call a frame, which reads the spin rate from the upper
 * half of the parameter word, writes the new rate back there, and starts, follows or stops the
 * sound by it. The factors and thresholds are game data, so they are planted before the first
 * call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <numbers>

#include "game/setpieces/boards.h"
#include "game/audio/positioned_sounds.h"
#include "setpiece_fixture.h"
#include "game/audio/listeners.h"
#include "game/audio/sound_channels.h"

namespace setpiece_test {

namespace bd = game::board_data;

// Divisor d, highest H, drift r, lowest L.
uint32_t board(int8_t d, int8_t h, int8_t r, int8_t l) {
    // Each value passes through uint8_t first, since a negative one widened directly would set the
    // bits of the bytes above it. A lowest angle of -20 becomes 0xEC in bits 24-31.
    return uint32_t{static_cast<uint8_t>(d)} | uint32_t{static_cast<uint8_t>(h)} << 8 |
           uint32_t{static_cast<uint8_t>(r)} << 16 | uint32_t{static_cast<uint8_t>(l)} << 24;
}

TEST_F(SetPieceHandlers, BoardTiltsByItsPushesOrOnlyDriftsWithoutADivisor) {
    struct Case {
        int8_t divisor, drift;
        int32_t ticks;
        float push, from, angle;
    };
    // The push is divided by the divisor and the drift is added for each tick: 20 / 4 + 1 = 6.
    // With divisor 0 the push of 500 is ignored and 3 ticks of drift 2 give 6. The last two cases
    // run into the limits, 90 stopping at 30 and -90 at -20.
    const Case cases[] = {{4, 1, 1, 20.0f, 0.0f, 6.0f},   {0, 2, 3, 500.0f, 0.0f, 6.0f},
                          {1, 0, 1, 90.0f, 0.0f, 30.0f},  {1, 0, 1, -90.0f, 0.0f, -20.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.push);
        ticks(c.ticks);
        object().params(board(c.divisor, 30, c.drift, -20)).angle(0, c.from).f32(db::update_state_a, c.push)
            .f32(db::update_state, 7.0f);
        run(game::tilt_board_update);
        EXPECT_FLOAT_EQ(object().angle(0), c.angle);
        // Both sums must be used up by the update, or the next frame would count the same push
        // again. The second was planted as 7 to show that it is cleared although it does not enter
        // the angle.
        EXPECT_EQ(object().u32(db::update_state_a), 0u);
        EXPECT_EQ(object().u32(db::update_state), 0u);
    }
}

TEST_F(SetPieceHandlers, BoardPushOfAnimation75CountsFiveTimesOnTheStrongContact) {
    // Heading 0: the push along the board is the offset in z, the second sum minus the offset in x.
    write_f32(bd::heading_cos_factor, 1.0f);
    write_f32(bd::heading_sin_factor, 1.0f);
    const vaddr c = objects->player(0, 13.0f, 0.0f, 110.0f);
    struct Case {
        recomp_func_t* contact;
        uint16_t anim;
        float along, across;
    };
    // The player stands at (13, 110) and the board at (10, 100) in x and z, so the offsets are 3
    // and 10. The strong contact multiplies by five only together with animation 75, giving 50 and
    // -15; either condition alone leaves 10 and -3.
    const Case cases[] = {{game::tilt_push_contact, 75, 10.0f, -3.0f},
                          {game::tilt_push_contact_strong, 3, 10.0f, -3.0f},
                          {game::tilt_push_contact_strong, 75, 50.0f, -15.0f}};
    for (const Case& k : cases) {
        write_u16(c + 0x84, k.anim);
        // The contacts add to what is already there, so the sums start from zero in each case.
        object().position(10, 0, 100).player_on(true).f32(db::update_state_a, 0.0f).f32(db::update_state, 0.0f);
        call(k.contact, object().at, c);
        EXPECT_FLOAT_EQ(object().f32(db::update_state_a), k.along) << k.anim;
        EXPECT_FLOAT_EQ(object().f32(db::update_state), k.across) << k.anim;
    }
    // A turned board (30 degrees, each factor its own): c from the cosine's
    // factor, s from the sine's, both terms of each sum with their signs.
    write_f32(bd::heading_cos_factor, std::numbers::pi_v<float> / 180.0f);
    // Half the cosine's factor, so 30 degrees is read as 15 by the sine. Swapping the two factors
    // would then change the result: 3 x 0.2588 + 10 x 0.8660 = 9.4367.
    write_f32(bd::heading_sin_factor, std::numbers::pi_v<float> / 360.0f);
    write_u16(c + 0x84, 3);
    object().angle(1, 30.0f).f32(db::update_state_a, 1.0f).f32(db::update_state, 2.0f);
    call(game::tilt_push_contact, object().at, c);
    EXPECT_NEAR(object().f32(db::update_state_a), 1.0f + 9.43671f, 2e-3f) << "s dx + c dz, s = sin 15, c = cos 30";
    EXPECT_NEAR(object().f32(db::update_state), 2.0f - 5.18627f, 2e-3f) << "minus (s dz + c dx)";
    object().angle(1, 0.0f);

    // Nobody standing on it: no push.
    object().player_on(false).f32(db::update_state_a, 0.0f);
    call(game::tilt_push_contact, object().at, c);
    EXPECT_EQ(object().f32(db::update_state_a), 0.0f);
}


// A wheel with friction 0 (data) and its sound thresholds.
void plant_wheel(SetPieceFixture& f) {
    uint8_t* r = f.console();
    // The friction is a 64-bit double, unlike the floats below, so its bit pattern is written as
    // one 64-bit word.
    game::write_u64(r, bd::wheel_friction, std::bit_cast<uint64_t>(0.0));
    game::write_f32(r, bd::sound_level_factor, 0.1f);
    game::write_f32(r, bd::sound_volume_scale, 20000.0f);
    game::write_f32(r, bd::sound_volume_base, 1000.0f);
    game::write_f32(r, bd::sound_start_step, 0.5f);
    game::write_f32(r, bd::sound_keep_step, 0.1f);
}

TEST_F(SetPieceHandlers, WheelLeftAloneComesToRestWithABackwardRebound) {
    plant_wheel(*this);
    object().params(3u << 16);  // spin rate 3
    std::vector<int16_t> rates;
    // Two frames slow the wheel from 3 to 1, twenty carry it back to -20 and twenty more bring it
    // to 0, so 60 frames leave some at rest.
    for (int f = 0; f < 60; f++) {
        call(game::setpiece_sound_loop, object().at, 0u, 0u, game::float_bits(1000.0f));
        rates.push_back(static_cast<int16_t>(object().u32(db::routine_params) >> 16));
    }
    EXPECT_EQ(std::vector<int16_t>(rates.begin(), rates.begin() + 4), (std::vector<int16_t>{2, 1, -1, -2}));
    // Twenty ticks of backward rebound from rest, then it decays to rest.
    EXPECT_EQ(*std::min_element(rates.begin(), rates.end()), -20);
    EXPECT_EQ(object().s32(db::update_state), 0);  // idle again
    EXPECT_EQ(rates.back(), 0);
}

// Friction is the rate's truncated share by the game-data double, taken
// before the one-step decay toward rest.
TEST_F(SetPieceHandlers, WheelFrictionTakesItsTruncatedShareBeforeTheDecay) {
    plant_wheel(*this);
    // A negative factor works against the rate. The case of 400 also fixes the order: decaying
    // first would take the share of 399, 49.875 cut to 49, and end at 350 instead of 349.
    game::write_u64(console(), bd::wheel_friction, std::bit_cast<uint64_t>(-0.125));
    for (const int16_t rate : {int16_t{400}, int16_t{-403}}) {
        SCOPED_TRACE(rate);
        object().params(static_cast<uint32_t>(static_cast<uint16_t>(rate)) << 16).u32(db::update_state, 0);
        call(game::setpiece_sound_loop, object().at, 0u, 0u, game::float_bits(1000.0f));
        // 400 - 50 - 1; -403 + 50 (truncated toward zero) + 1.
        EXPECT_EQ(static_cast<int16_t>(object().u32(db::routine_params) >> 16), rate > 0 ? 349 : -352);
    }
}

// The sound's volume and third word follow the step's level, capped at 1.
TEST_F(SetPieceHandlers, WheelSoundVolumeAndPitchFollowTheCappedLevel) {
    plant_wheel(*this);
    neighbours.fake(game::fn::sound_play_3d, 0x44);
    neighbours.fake(game::fn::sound_update_position);
    // The extra 1 is lost to the decay before the step is taken: 513 becomes 512, and 512 / 256 is
    // 2.0. The handle 0x44 stored by this call makes the next one move the sound instead of
    // starting another.
    object().params(static_cast<uint32_t>(256 * 2 + 1) << 16);  // step 2.0: level 0.2
    call(game::setpiece_sound_loop, object().at, 0u, 851u, game::float_bits(1234.0f));
    ASSERT_EQ(neighbours.count(game::fn::sound_play_3d), 1u);
    const auto start = neighbours.calls_to(game::fn::sound_play_3d)[0];
    EXPECT_EQ(start.u32("volume"), 5000u) << "0.2 x 20000 + 1000";
    EXPECT_EQ(static_cast<int16_t>(start.u32("pitch")), -253) << "0.2 x 1234 - 500";
    object().params(static_cast<uint32_t>(256 * 12 + 1) << 16);  // step 12.0: level capped at 1
    call(game::setpiece_sound_loop, object().at, 0u, 851u, game::float_bits(1234.0f));
    ASSERT_EQ(neighbours.count(game::fn::sound_update_position), 1u);
    const auto follow = neighbours.calls_to(game::fn::sound_update_position)[0];
    EXPECT_EQ(follow.u32("volume"), 21000u);
    EXPECT_EQ(static_cast<int16_t>(follow.u32("pitch")), 734);
}

TEST_F(SetPieceHandlers, WheelPushFromTheWrongSideGivesNoTorqueWithFlagBitZero) {
    plant_wheel(*this);
    const vaddr c = objects->player(0, 100.0f, 0.0f, 0.0f);
    write_f32(c + 0x3C, 800.0f);
    for (uint16_t facing : {uint16_t{0x0000}, uint16_t{0x8000}}) {
        SCOPED_TRACE(facing);
        write_u16(c + 0x76, facing);
        // The expected push comes from the torque routine itself, so the test covers just what the
        // wheel does with it. The cast to a signed type comes before the shift so that a negative
        // torque stays negative.
        const int32_t p = static_cast<int32_t>(call(game::push_torque, 0u, 0u, 0u, c)) >> 3;
        ASSERT_NE(p, 0);
        for (uint32_t flags : {0u, 1u}) {
            object().params(0).player_on(true).u32(db::update_state, 0);
            call(game::setpiece_sound_loop, object().at, flags, 0u, game::float_bits(1000.0f));
            const int16_t rate = static_cast<int16_t>(object().u32(db::routine_params) >> 16);
            // With bit 0 of the flags set, a negative push counts as none and the resting wheel
            // stays at 0. Otherwise the push becomes the rate and loses one step toward zero in
            // the same call.
            const int32_t pushed = flags == 1 && p < 0 ? 0 : p;
            EXPECT_EQ(rate, pushed == 0 ? 0 : pushed - (pushed > 0 ? 1 : -1)) << flags;
        }
    }
}

TEST_F(SetPieceHandlers, WheelSoundStartsFollowsAndStopsByItsSteps) {
    plant_wheel(*this);
    neighbours.fake(game::fn::sound_play_3d, 0x44);
    neighbours.fake(game::fn::sound_update_position);
    object().position(1, 2, 3).params(static_cast<uint32_t>(256 * 2 + 1) << 16);  // a step above 2.0
    call(game::setpiece_sound_loop, object().at, 0u, 851u, game::float_bits(1000.0f));
    ASSERT_EQ(neighbours.count(game::fn::sound_play_3d), 1u);
    const auto start = neighbours.calls_to(game::fn::sound_play_3d)[0];
    EXPECT_EQ(start.u32("id"), 851u);
    EXPECT_EQ((std::vector<uint32_t>{start.u32("x"), start.u32("y"), start.u32("z"), start.u32("near"),
                                     start.u32("far")}),
              (std::vector<uint32_t>{1, 2, 3, 1000, 6000}));
    EXPECT_EQ(object().s16(db::sound), 0x44);
    call(game::setpiece_sound_loop, object().at, 0u, 851u, game::float_bits(1000.0f));
    EXPECT_EQ(neighbours.count(game::fn::sound_update_position), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_update_position)[0].words({"handle", "x", "y", "z", "near", "far"}),
              (std::vector<uint32_t>{0x44, 1, 2, 3, 200, 2000}))
        << "the playing sound follows the wheel, heard nearer";
    object().params(static_cast<uint32_t>(static_cast<uint16_t>(-600)) << 16);  // turning backwards
    call(game::setpiece_sound_loop, object().at, 0u, 851u, game::float_bits(1000.0f));
    EXPECT_EQ(neighbours.count(game::fn::sound_stop), 1u);
    EXPECT_EQ(object().s16(db::sound), 0);
    // The handle is already 0 here, so this call would start a new sound if the direction of the
    // turn did not matter.
    call(game::setpiece_sound_loop, object().at, 0u, 851u, game::float_bits(1000.0f));
    EXPECT_EQ(neighbours.count(game::fn::sound_play_3d), 1u);  // never started backwards
}

} // namespace setpiece_test

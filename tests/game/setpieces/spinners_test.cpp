#include <gtest/gtest.h>

#include <cmath>

#include "game/setpieces/spinners.h"
#include "game/collision/dynamic_meshes.h"
#include "setpiece_fixture.h"

namespace setpiece_test {


TEST_F(SetPieceHandlers, SpinsStepByTheRateTimesTicksAndWrapOnce) {
    struct Case {
        recomp_func_t* handler;
        uint32_t axis;
        int16_t rate;
        int32_t ticks;
        float from, angle, step;
    };
    const Case cases[] = {
        {game::spin_angle_update, 2, -256, 2, 1.0f, 359.0f, -2.0f},
        {game::spin_angle_update_y, 1, 768, 1, 359.0f, 2.0f, 3.0f},
        {game::spin_angle_update_x, 0, 128, 4, 10.0f, 12.0f, 2.0f},
        {game::spin_angle_update, 2, 0, 6, 360.0f, 0.0f, 0.0f},  // 360 itself wraps to 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        for (uint32_t axis = 0; axis < 3; axis++) object().angle(axis, 0.0f);
        object().params(static_cast<uint32_t>(static_cast<uint16_t>(c.rate)) << 16).angle(c.axis, c.from);
        ticks(c.ticks);
        run(c.handler);
        EXPECT_FLOAT_EQ(object().angle(c.axis), c.angle);
        EXPECT_FLOAT_EQ(object().f32(db::angle_change + 4 * c.axis), c.step);
        for (uint32_t other = 0; other < 3; other++) {
            if (other != c.axis) {
                EXPECT_EQ(object().angle(other), 0.0f);
            }
        }
    }
}

TEST_F(SetPieceHandlers, BobWithoutStepReportsNoMotionAfterItsFirstFrame) {
    object().position(0, 100, 0).params(10);  // amplitude 10, step 0
    std::vector<int16_t> motion;
    for (int f = 0; f < 4; f++) {
        run(game::bob_update);
        motion.push_back(object().s16(db::pos_change + 2));
    }
    EXPECT_EQ(motion, (std::vector<int16_t>{10, 0, 0, 0}));
    EXPECT_FLOAT_EQ(object().f32(db::height_offset), 10.0f);
    EXPECT_EQ(object().y(), 100);  // the bob moves the offset, not the position
}

TEST_F(SetPieceHandlers, BobPhaseAdvancesByStepTimesTicks) {
    object().position(0, 0, 0).params((0x4000u << 16) | 100);
    ticks(2);
    run(game::bob_update);
    EXPECT_EQ(object().u32(db::update_state_a), 0x8000u);
    EXPECT_FLOAT_EQ(object().f32(db::height_offset), 100.0f);
    run(game::bob_update);  // the phase's product with 360/65536 is taken as radians
    const float offset = object().f32(db::height_offset);
    EXPECT_NEAR(offset, 100.0f * std::cos(0x8000 * 0.0054931640625f), 0.05f);
    EXPECT_EQ(object().s16(db::pos_change + 2), static_cast<int16_t>(offset - 100.0f));
}

// The bob and the rock each run on their own phase, scale and amplitude:
// the height offset from phase 1 (+0x7C), the x angle from phase 2 (+0x80),
// the angle's change reported in +0x60 and no height motion in +0x5C.
TEST_F(SetPieceHandlers, RockBobTakesItsHeightAndTiltFromTwoPhases) {
    write_f32(game::spinner_data::rock_phase1_scale, 0.25f);
    write_f32(game::spinner_data::rock_phase2_scale, 0.5f);
    // Height amplitude 8, rock amplitude 64 (90 degrees), steps 3 and 5.
    object().position(0, 100, 0).params(8u | 64u << 8 | 3u << 16 | 5u << 24).angle(0, 10.0f);
    object().u32(db::update_state_a, 0).u32(db::update_state, 0).u16(db::pos_change + 2, 7);
    ticks(2);
    run(game::rock_bob_update);
    EXPECT_FLOAT_EQ(object().f32(db::height_offset), 8.0f);
    EXPECT_FLOAT_EQ(object().angle(0), 90.0f);
    EXPECT_FLOAT_EQ(object().f32(db::angle_change), 80.0f);
    EXPECT_EQ(object().s16(db::pos_change + 2), 0);
    EXPECT_EQ(object().u32(db::update_state_a), 6u);
    EXPECT_EQ(object().u32(db::update_state), 10u);
    EXPECT_EQ(object().y(), 100);
    run(game::rock_bob_update);
    EXPECT_NEAR(object().f32(db::height_offset), 8.0f * std::cos(6 * 0.25f), 1e-3f);
    EXPECT_NEAR(object().angle(0), 90.0f * std::cos(10 * 0.5f), 1e-2f);
    EXPECT_NEAR(object().f32(db::angle_change), 90.0f * std::cos(10 * 0.5f) - 90.0f, 1e-2f);
}

// The floor under the object, as the dynamic collision would give it.
void fake_floor(test::Neighbours& neighbours, const float& floor) {
    neighbours.fake(game::fn::col_height_dynamic, [&floor](uint8_t*, recomp_context* c) { c->f0.fl = floor; });
}

TEST_F(SetPieceHandlers, GroundFollowOverAFarFloorDropsTheDipAndSnaps) {
    float floor = 0.0f;
    fake_floor(neighbours, floor);
    write_f32(game::spinner_data::dip_release_rate, 0.5f);
    struct Case {
        float floor;
        int32_t dip, y;
    };
    // From y 300 with a dip of -30: a floor within 200 keeps easing the dip.
    const Case cases[] = {{50.0f, 0, 50}, {550.0f, 0, 550}, {150.0f, -15, 135}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.floor);
        floor = c.floor;
        object().position(40, 300, -60).params(static_cast<uint32_t>(-30));
        neighbours.clear_calls();
        run(game::ground_follow_update);
        EXPECT_EQ(neighbours.calls_to(game::fn::col_height_dynamic).at(0).words({"x", "y", "z"}),
                  (std::vector<uint32_t>{game::float_bits(40.0f), game::float_bits(300.0f), game::float_bits(-60.0f)}))
            << "the floor under the object from its own height";
        EXPECT_EQ(object().s32(db::routine_params), c.dip);
        EXPECT_EQ(object().y(), c.y);
        EXPECT_EQ(object().s16(db::pos_change + 2), c.y - 300);
        EXPECT_FLOAT_EQ(object().f32(db::update_state_a), c.floor);
    }
}

TEST_F(SetPieceHandlers, GroundFollowUnderAPlayerDipsDeeperInAnimation75) {
    const float floor = 100.0f;
    fake_floor(neighbours, floor);
    write_f32(game::spinner_data::dip_press_rate, 0.5f);
    objects->player(0, 0, 100, 0);
    for (uint16_t anim : {uint16_t{3}, uint16_t{75}}) {
        SCOPED_TRACE(anim);
        write_u16(test::DbObjects::characters + 0x84, anim);
        object().position(0, 100, 0).params(0).player_on(true);
        run(game::ground_follow_update);
        EXPECT_EQ(object().s32(db::routine_params), anim == 75 ? -20 : -10);
        EXPECT_EQ(object().y(), anim == 75 ? 80 : 90);
    }
}

TEST_F(SetPieceHandlers, SpinRatesEaseTowardTheirTargetsAndStopThere) {
    // The speeds change once a frame; the angles turn by speed x ticks.
    ticks(3);
    object().params(256 * 2);  // 2 degrees per tick per frame
    object().f32(db::update_state_a, 5.0f).f32(db::update_state, -1.0f).f32(db::update_state_b, 0.0f);
    run(game::spin_rate_approach_update);
    EXPECT_FLOAT_EQ(object().f32(db::angle_change), 2.0f);
    EXPECT_FLOAT_EQ(object().f32(db::angle_change + 4), -1.0f);
    EXPECT_FLOAT_EQ(object().angle(1), 357.0f);
    run(game::spin_rate_approach_update);
    run(game::spin_rate_approach_update);
    EXPECT_FLOAT_EQ(object().f32(db::angle_change), 5.0f);
    EXPECT_FLOAT_EQ(object().angle(0), (2.0f + 4.0f + 5.0f) * 3.0f);
    // A zero change rate keeps the speeds whatever the targets say.
    object().params(0).f32(db::update_state_a, 50.0f);
    run(game::spin_rate_approach_update);
    EXPECT_FLOAT_EQ(object().f32(db::angle_change), 5.0f);
}

} // namespace setpiece_test

#include <gtest/gtest.h>

#include "game/setpieces/swings.h"
#include "setpiece_fixture.h"
#include "game/gfx/dbobj.h"

namespace setpiece_test {

// Door sound table row 1 holds the swing sound 55, row 0 a sound that is
// never played; the spring settles within 0.01.
void plant_swing_data(SetPieceFixture& f) {
    game::write_u16(f.console(), at::door_sound_table + 12, 55);
    game::write_u16(f.console(), at::door_sound_table, 66);
    game::write_f32(f.console(), game::swing_data::settle_tolerance, 0.01f);
}
constexpr uint32_t row_one = 1u << 10;

TEST_F(SetPieceHandlers, SwingAtRestNothingMovesAndNothingSounds) {
    plant_swing_data(*this);
    object().params(row_one | 30).angle(0, 30.0f);
    run(game::swing_bounce_update_x);
    run(game::swing_update_x);
    EXPECT_EQ(object().angle(0), 30.0f);
    EXPECT_TRUE(object_sounds().empty());
}

TEST_F(SetPieceHandlers, SwingBounceAtHalfCrossingAtFourGoesOnAtMinusTwoFromTheRest) {
    plant_swing_data(*this);
    object().params(row_one).angle(2, 358.0f).f32(db::update_state_a, 0.5f).f32(db::update_state_b, 4.0f);
    run(game::swing_bounce_update_z);
    EXPECT_EQ(object().angle(2), 0.0f);
    EXPECT_EQ(object().f32(db::update_state_b), -2.0f);
    EXPECT_TRUE(object_sounds().empty());  // the swing was already moving
}

TEST_F(SetPieceHandlers, SwingBounceStartsTheRowsSoundFromRestAndPullsTowardTheRest) {
    plant_swing_data(*this);
    ticks(2);
    object().params(row_one).angle(0, 20.0f).f32(db::update_state, 1.5f);
    run(game::swing_bounce_update_x);
    EXPECT_EQ(object_sounds(), (ObjectSounds{{55, 24000, 200, 2500, 0}}));
    EXPECT_EQ(object().angle(0), 20.0f);
    EXPECT_EQ(object().f32(db::update_state_b), -3.0f);
    // Row 0 never sounds, whatever the table holds there.
    object().params(0).angle(0, 20.0f).f32(db::update_state_b, 0.0f);
    run(game::swing_bounce_update_x);
    EXPECT_EQ(object_sounds().size(), 1u);
}

TEST_F(SetPieceHandlers, SwingSpringReachesARestOfMinus90FromThreeHundredTheShortWay) {
    plant_swing_data(*this);
    object().params(0x3A6).angle(1, 300.0f).f32(db::update_state_a, 0.6f).f32(db::update_state, 0.2f);
    int frames = 0;
    while ((object().angle(1) != -90.0f || object().f32(db::update_state_b) != 0.0f) && frames < 200) {
        run(game::swing_update_y);
        frames++;
        const float a = object().angle(1);
        if (a != -90.0f) {
            ASSERT_TRUE(a > 240.0f && a < 301.0f) << frames << ": " << a;
        }
    }
    EXPECT_LT(frames, 200);
    EXPECT_EQ(object().f32(db::update_state_b), 0.0f);
}

TEST_F(SetPieceHandlers, SwingSpringStepReturnsTheNewAngleForAnyAxis) {
    plant_swing_data(*this);
    object().params(0).f32(db::update_state_a, 1.0f).f32(db::update_state, 0.5f).f32(db::update_state_b, 10.0f);
    call(game::swing_step, object().at, game::float_bits(350.0f));
    EXPECT_FLOAT_EQ(ctx.f0.fl, 0.0f);  // 360 wraps once
    EXPECT_FLOAT_EQ(object().f32(db::update_state_b), 10.0f);  // no error at the rest
}

// One spring step: the speed is pulled by |d| x spring toward the rest
// (d the error after the move), then the whole speed is damped.
TEST_F(SetPieceHandlers, SwingSpringPullsByTheErrorThenDampsTheWholeSpeed) {
    plant_swing_data(*this);
    ticks(2);
    const struct {
        float angle, speed, next, after;
    } cases[] = {
        {20.0f, 2.0f, 24.0f, (2.0f - 24.0f * 0.2f) * 0.6f},     // past the rest of 0: pulled back
        {340.0f, -3.0f, 334.0f, (-3.0f + 26.0f * 0.2f) * 0.6f},  // short of it the short way: pulled on
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.angle);
        object().params(0).f32(db::update_state_a, 0.6f).f32(db::update_state, 0.2f).f32(db::update_state_b, k.speed);
        call(game::swing_step, object().at, game::float_bits(k.angle));
        EXPECT_FLOAT_EQ(ctx.f0.fl, k.next);
        EXPECT_NEAR(object().f32(db::update_state_b), k.after, 1e-5f);
    }
}

// A bounce that is near its rest (under 2) and slow (under 1) settles on
// it; the step form gives the angle back in f0, and the z swing springs its
// own axis.
TEST_F(SetPieceHandlers, SwingBounceSettlesNearItsRestAndTheZSwingSpringsItsAxis) {
    plant_swing_data(*this);
    const struct {
        float angle, next, speed;
    } cases[] = {{1.0f, 0.0f, 0.0f}, {10.0f, 10.5f, 0.4f}};  // pulled back toward the rest
    for (const auto& k : cases) {
        SCOPED_TRACE(k.angle);
        object().params(row_one).f32(db::update_state, 0.1f).f32(db::update_state_b, 0.5f);
        call(game::swing_step_bounce, object().at, game::float_bits(k.angle));
        EXPECT_FLOAT_EQ(ctx.f0.fl, k.next);
        EXPECT_FLOAT_EQ(object().f32(db::update_state_b), k.speed);
    }
    object().params(0).angle(1, 5.0f).angle(2, 350.0f).f32(db::update_state_a, 1.0f).f32(db::update_state, 0.5f)
        .f32(db::update_state_b, 10.0f);
    run(game::swing_update_z);
    EXPECT_FLOAT_EQ(object().angle(2), 0.0f);
    EXPECT_FLOAT_EQ(object().angle(1), 5.0f);
}

// Each axis handler hands its own axis to its step routine through the
// dispatch and stores what the step gives back: a replaced step moves every
// axis that uses it, and the other axes stay.
TEST_F(SetPieceHandlers, SwingAxisHandlersStoreWhatTheirStepRoutineGives) {
    neighbours.fake(game::fn::swing_step, 123.25f);
    neighbours.fake(game::fn::swing_step_bounce, 217.5f);
    const struct {
        recomp_func_t* handler;
        int axis;
        const game::RoutineShape& step;
        float given;
    } cases[] = {
        {game::swing_update_x, 0, game::fn::swing_step.shape, 123.25f},
        {game::swing_update_y, 1, game::fn::swing_step.shape, 123.25f},
        {game::swing_update_z, 2, game::fn::swing_step.shape, 123.25f},
        {game::swing_bounce_update_x, 0, game::fn::swing_step_bounce.shape, 217.5f},
        {game::swing_bounce_update_z, 2, game::fn::swing_step_bounce.shape, 217.5f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.axis);
        object().angle(0, 11.5f).angle(1, 27.75f).angle(2, 43.0f);
        const float before[] = {11.5f, 27.75f, 43.0f};
        const size_t earlier = neighbours.count(k.step.address);
        run(k.handler);
        const auto calls = neighbours.calls_to(k.step.address);
        ASSERT_EQ(calls.size(), earlier + 1);
        const test::DeclaredCall call(k.step, calls.back());
        EXPECT_EQ(call.address("object"), object().at);
        EXPECT_EQ(call.f32("angle"), before[k.axis]);
        for (int a = 0; a < 3; a++) EXPECT_EQ(object().angle(a), a == k.axis ? k.given : before[a]) << a;
    }
}

} // namespace setpiece_test

/*
 * Drives the player's swim step, dive step, sink-offset ease and motion reset one call at a time
 * against simulated game memory, and checks what they leave there. A test writes fields of the
 * character record `r`, the player state or the pad bytes, picks a frame length with `frame`, runs
 * the step, then reads the fields and the returned float back. Neighbouring game functions are
 * replaced by fakes that record their calls, so sounds and drowning show up as recorded arguments.
 * Steps build on what the previous one left in memory, so loops over rows restore the fields a
 * step may have changed and clear recorded calls before reading them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/characters/anim_state.h"
#include "game/characters/character_sounds.h"
#include "game/characters/motion.h"
#include "game/characters/player_life.h"
#include "game/collision/height_queries.h"
#include "game/host_hooks.h"
#include "game/player/player_moves.h"
#include "player/player_moves_fixture.h"
#include "support/hook_recorder.h"

namespace {

using game::vaddr;
namespace cr = game::character_record;
namespace ps = game::player_state;
namespace sd = game::swim_data;

// Heights in the swim tests are written as offsets from this level. The two that matter most are W
// - 230 = 770, where the depth value 2 (y - 770) is zero, and W - 30 = 970, where it reaches 400.
constexpr float water = 1000.0f;

// Starts each test from a swimmer in water state 1 with health 6, 500 below the surface and 400
// above the floor, so that neither surface nor floor rules act until a test asks for them.
class PlayerSwimming : public test::PlayerMovesFixture {
protected:
    void SetUp() override {
        PlayerMovesFixture::SetUp();
        fake_all(game::fn::char_zone_checks, game::fn::char_effect_sound, game::fn::func_1507CD64,
                  game::fn::col_surface_slope, game::fn::char_slope_tilt_angles);
        // The reset is the real function, not a fake: the tests that leave the water check the
        // speed, gravity and water state it writes.
        enter(game::fn::player_reset_motion.address, game::player_reset_motion);
        // A water height equal to this value means there is no water, which is what
        // NoWaterResetsTheMotion stores in the record.
        write_f32(sd::no_water, -32768.0f);
        write_f32(sd::ladder_no_water, -32768.0f);
        write_f32(sd::pitch_rate_max, 10.0f);
        write_f32(sd::pitch_rate_min, -10.0f);
        set(r, cr::water, 1);
        set(r, cr::water_y, water);
        set(r, cr::life, 6);
        deep();
    }
    // Far below the surface and far above the floor.
    void deep() {
        set(r, cr::pos[1], 500.0f);
        // The eye height is a separate 16-bit whole number and has to be moved along with the
        // position; the air rules can be steered through it alone.
        write_u16(r + cr::eye_point[1], 500);
        set(r, cr::floor_dist, 400.0f);
    }
    // The change of the water level goes in as the raw bits of a float, and the step's float
    // result is taken from f0.
    float swim(float change = 0.0f) {
        call(game::player_swim_update, r, bits(change));
        return ctx.f0.fl;
    }
    // Sound ids in the order they were played since the last clear_calls; the id is the first
    // argument of the faked call.
    std::vector<uint32_t> sounds() {
        std::vector<uint32_t> ids;
        for (const auto& a : args_of(game::fn::char_effect_sound)) ids.push_back(a[0]);
        return ids;
    }
};

// Deep and still, the pitch target is the pitch itself: what the floor's
// slope eased away shows as the pitch rate back to it.
TEST_F(PlayerSwimming, NearTheFloorThePitchEasesDownTheSlope) {
    write_f32(sd::floor_pitch_ease, 0.5f);
    // The two slope parts go out through pointers in argument words 5 and 6. They differ in size
    // and sign, so swapping them would show in the gx and gz checked below.
    neighbours.fake(game::fn::col_surface_slope, [](uint8_t* rd, recomp_context* c) {
        game::write_f32(rd, game::arg_word(rd, c, 5), 0.25f);
        game::write_f32(rd, game::arg_word(rd, c, 6), -0.75f);
    });
    float slope = 0.0f;
    // Captured by reference, so each row can change the angle this fake hands back without
    // installing it again.
    neighbours.fake(game::fn::char_slope_tilt_angles, [&](uint8_t* rd, recomp_context* c) { game::write_f32(rd, U32(c->r7), slope); });
    struct Row {
        const char* what;
        float height, slope, rate;
    };
    const Row rows[] = {
        {"down the slope", 30.0f, 10.0f, 5.0f},   // 20 eased half way to 10
        {"up the slope is left alone", 30.0f, 25.0f, 0.0f},
        {"high above the floor", 40.0f, 10.0f, 0.0f},
    };
    for (const Row& row : rows) {
        neighbours.clear_calls();
        set(r, cr::floor_dist, row.height);
        set(r, cr::pitch, 20.0f);
        slope = row.slope;
        swim();
        EXPECT_EQ(get(r, cr::pitch_rate), row.rate) << row.what;
        const auto tilt = neighbours.calls_to(game::fn::char_slope_tilt_angles);
        // The slope is asked for at 30 above the floor but no longer at exactly 40. The assertion
        // also guards the tilt[0] reads below.
        ASSERT_EQ(tilt.size(), row.height < 40.0f ? 1u : 0u) << row.what;
        if (tilt.empty()) continue;
        EXPECT_EQ((std::vector<float>{tilt[0].f32("gx"), tilt[0].f32("gz"), tilt[0].f32("limit")}),
                  (std::vector<float>{0.25f, -0.75f, 180.0f}))
            << row.what;
        EXPECT_EQ(tilt[0].address("character"), r);
    }
}

TEST_F(PlayerSwimming, OutsideTheSwimStateAGravityAgainstTheMotionStops) {
    struct Row {
        float gravity, speed_y;
        bool stops;
    };
    // Opposite signs clear both values, as with gravity -1 and speed 2; equal signs leave both
    // alone. Water state 2 is what takes the step off the swimming path, and the result is 0
    // either way.
    for (const Row row : {Row{-1.0f, 2.0f, true}, Row{1.0f, -2.0f, true}, Row{1.0f, 2.0f, false}, Row{-1.0f, -2.0f, false}}) {
        set(r, cr::water, 2);
        set(r, cr::gravity, row.gravity);
        set(r, cr::speed_y, row.speed_y);
        EXPECT_EQ(swim(), 0.0f);
        EXPECT_EQ(get(r, cr::gravity), row.stops ? 0.0f : row.gravity) << row.gravity << " " << row.speed_y;
        EXPECT_EQ(get(r, cr::speed_y), row.stops ? 0.0f : row.speed_y) << row.gravity << " " << row.speed_y;
    }
}

TEST_F(PlayerSwimming, AirRunsOutThenEveryStepCostsHealth) {
    // At this frame length a step adds 1 to the air counter, which keeps the numbers below easy to
    // follow.
    frame(1);
    set(r, cr::life, 3);
    set(r, cr::carried, 1439);
    struct Step {
        uint16_t air;
        uint8_t life;
        std::vector<uint32_t> sounds;
    };
    const Step steps[] = {
        {1440, 3, {}},
        {1561, 3, {sd::air_warning}},  // 1441 jumps on, the warning at low health
        {1502, 2, {}},                 // 1562: back by 60 and one health less
    };
    // The rows form one sequence: each step continues from the counter and health the row before
    // it left, so their order matters.
    for (const Step& step : steps) {
        neighbours.clear_calls();
        swim();
        EXPECT_EQ(get(r, cr::carried), step.air);
        EXPECT_EQ(get(r, cr::life), step.life);
        EXPECT_EQ(sounds(), step.sounds) << "at " << step.air;
    }
    set(r, cr::life, 4);
    set(r, cr::carried, 1560);
    neighbours.clear_calls();
    swim();
    EXPECT_EQ(get(r, cr::life), 3);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{sd::air_warning}) << "health 4 warns before it drops";
    // Health was lost but not used up, so the drowning call must not have been made.
    EXPECT_TRUE(neighbours.calls_to(game::fn::func_1507CD64).empty());
}

TEST_F(PlayerSwimming, TheLastHealthDrowns) {
    // Held in a hit reaction the step only runs once the health is gone.
    struct Row {
        uint8_t hold, life;
        uint32_t kind;
        float gravity;
    };
    // From 1560 the counter passes its limit in this one step. The first row loses its last health
    // and drowns with kind 3, gravity untouched; the second is already at 0, must not wrap below
    // it, and gets kind 4 with gravity cleared.
    for (const Row row : {Row{0, 1, 3, 2.0f}, Row{5, 0, 4, 0.0f}}) {
        neighbours.clear_calls();
        frame(1);
        set(r, cr::life, row.life);
        set(r, cr::gravity, 2.0f);
        set(r, cr::action_hold, row.hold);
        set(r, cr::speed_y, 0.0f);
        set(r, cr::carried, 1560);
        swim();
        EXPECT_EQ(get(r, cr::life), 0);
        EXPECT_EQ(args_of(game::fn::func_1507CD64, 2), (std::vector<std::vector<uint32_t>>{{r, row.kind}}));
        EXPECT_EQ(get(r, cr::gravity), row.gravity);
    }
}

// The swimmer starts deep, so it is the flag and not the height that empties the counter from 300
// to 0.
TEST_F(PlayerSwimming, NoAirIsUsedOnTheSurfaceLine) {
    set(state, ps::swim_flags, 1);
    set(r, cr::carried, 300);
    for (int i = 0; i < 5; i++) swim();
    EXPECT_EQ(get(r, cr::carried), 0);
}

// On the surface line (no air used, or at the surface) the swimmer rises by
// 8 x the frame factor while its depth value 2 (y - (W - 230)) is below 400,
// never past it, and the stick's y asks for at most 10.
TEST_F(PlayerSwimming, TheSurfaceLineRaisesTheSwimmerAndLimitsTheStick) {
    frame(3);  // frame factor 1.5: 12 a step
    set(state, ps::swim_flags, 1);
    write_u8(pad + 3, 40);
    set(r, cr::pitch, 20.0f);
    // The stick's 40 is cut to 10, giving a pitch target of 22.5. From 20 that is a change of 2.5,
    // small enough to be taken whole; uncut, the target would be far enough away to hit the rate
    // limit instead.
    swim();
    EXPECT_EQ(get(r, cr::pos[1]), 512.0f);
    EXPECT_FLOAT_EQ(get(r, cr::pitch), 22.5f) << "the stick's 10 x 2.25";

    set(state, ps::swim_flags, 0);
    set(state, ps::at_surface, 1);
    set(r, cr::pos[1], water - 32.0f);  // depth value 396: 4 to go
    // The remaining 400 - 396 = 4 is less than the step of 12, so 4 is added to the height: 968
    // becomes 972. Here at_surface alone, with the flag cleared, selects the rise.
    swim();
    EXPECT_EQ(get(r, cr::pos[1]), water - 28.0f);
}

TEST_F(PlayerSwimming, SurfacingGaspsByTheTimeSpentBelow) {
    struct Row {
        uint16_t air;
        std::vector<uint32_t> sounds;
    };
    const Row rows[] = {{20, {}}, {800, {sd::gasp_medium}}, {1600, {sd::gasp_long}}};
    for (const Row& row : rows) {
        neighbours.clear_calls();
        // Only the eye point is brought up, the body stays at 500: the eye height decides that the
        // swimmer breathes again.
        write_u16(r + cr::eye_point[1], static_cast<uint16_t>(water - 40.0f));
        set(r, cr::carried, row.air);
        swim();
        EXPECT_EQ(sounds(), row.sounds) << row.air;
        EXPECT_EQ(get(r, cr::carried), 0);
    }
}

TEST_F(PlayerSwimming, LongerBreathHookScalesTheIncrement) {
    // Starts from an empty counter, so the runs with and without the hook can be compared
    // directly.
    auto air_after = [&](int frames) {
        set(r, cr::carried, 0);
        for (int i = 0; i < frames; i++) swim();
        return get(r, cr::carried);
    };
    frame(2);
    EXPECT_EQ(air_after(10), 20);
    std::vector<uint32_t> seen_counters;
    // The hook runs on every step before the increment is added: r12 holds the counter so far and
    // r13 the increment, which it halves from 2 to 1. Ten steps therefore show it the counters 0
    // to 9.
    test::HookRecorder hook(game::hooks::longer_breath_scale, [&](uint8_t*, recomp_context* c) {
        EXPECT_EQ(U32(c->r16), r) << "s0 holds the character";
        seen_counters.push_back(U32(c->r12));
        c->r13 = U32(c->r13) / 2;
    });
    // A recognisable value in s0, which the step borrows for the character and has to restore
    // before it returns.
    const gpr s0 = ctx.r16 = 0x1234;
    EXPECT_EQ(air_after(10), 10) << "half the increment: twice the air time";
    EXPECT_EQ(seen_counters.front(), 0u);
    EXPECT_EQ(seen_counters.back(), 9u);
    EXPECT_EQ(ctx.r16, s0) << "s0 is the caller's again";
}

TEST_F(PlayerSwimming, SideStickTurnsInWholeSteps) {
    struct Row {
        int8_t stick_x;
        int16_t turn;
    };
    // A step is 256 x frame_step / 100: 384 at frame step 150.
    frame(3);
    // The two sides do not start turning at the same deflection: 10 already turns one way, while
    // the other side is still at rest at -25 and turns at -26.
    for (const Row row : {Row{10, -384}, Row{-25, 0}, Row{-26, 384}, Row{0, 0}}) {
        set(r, cr::heading, 0x4000);
        write_u8(pad + 2, static_cast<uint8_t>(row.stick_x));
        set(r, cr::swim_impulse, 7.0f);
        EXPECT_EQ(swim(), 7.0f) << "under water the result is the swim impulse";
        // The heading is a 16-bit angle, so the difference is read as signed to show a turn
        // downwards as -384.
        EXPECT_EQ(static_cast<int16_t>(get(r, cr::heading) - 0x4000), row.turn) << int(row.stick_x);
    }
}

TEST_F(PlayerSwimming, StandingUpInShallowWaterEndsTheSwim) {
    set(r, cr::pos[1], water - 30.0f);
    set(r, cr::floor_dist, 5.0f);
    set(r, cr::speed, 40.0f);
    set(r, cr::life, 6);
    EXPECT_EQ(swim(), 15.0f) << "the reset's walking speed, within the limit of 16, handed back";
    EXPECT_EQ(get(r, cr::water), 0);
    EXPECT_EQ(get(r, cr::landing_marker), 6);
    EXPECT_EQ(get(r, cr::gravity), 4.0f);
}

TEST_F(PlayerSwimming, NoWaterResetsTheMotion) {
    set(r, cr::water_y, -32768.0f);
    // The same reset as when standing up, but here the step returns 0 and the walking speed is
    // found only in the record.
    EXPECT_EQ(swim(), 0.0f);
    EXPECT_EQ(get(r, cr::water), 0);
    EXPECT_EQ(get(r, cr::speed), 15.0f);
}

TEST_F(PlayerSwimming, PitchFollowsTheStickWithinItsRateAndLevelsNearTheSurface) {
    struct Row {
        float y;
        int8_t stick_y;
        float pitch, pitch_after, rate_after;
    };
    // At frame factor 1.5 a change below 10 x 1.5 is taken whole; a larger
    // one moves by the clamped rate times 1.5.
    frame(3);
    const Row rows[] = {
        {500.0f, 0, 5.0f, 5.0f, 0.0f},          // deep and still: the pitch is kept
        {water - 200.0f, 0, 5.0f, 0.0f, -5.0f}, // near the surface it levels
        {water - 200.0f, 0, 50.0f, 35.0f, -10.0f}, // a large change is limited per frame
        {500.0f, 6, 0.0f, 13.5f, 13.5f},        // the stick asks for 2.25 degrees a step: below 15
        {water - 100.0f, 0, 0.0f, -15.0f, -10.0f}, // just below the line the nose dips by 30
        {500.0f, 0, 95.0f, 90.0f, 0.0f},        // the pitch stays within a quarter turn
    };
    for (const Row& row : rows) {
        set(r, cr::pos[1], row.y);
        write_u8(pad + 3, static_cast<uint8_t>(row.stick_y));
        set(r, cr::pitch, row.pitch);
        set(r, cr::pitch_rate, 123.0f);
        // The rate was preset to 123, which no row expects, so a step that failed to write it
        // would be noticed.
        swim();
        EXPECT_FLOAT_EQ(get(r, cr::pitch), row.pitch_after) << row.y << " " << int{row.stick_y} << " " << row.pitch;
        // A change taken whole is stored as the rate unscaled, so 5 to 0 gives -5. A limited one
        // stores the clamped rate: 50 towards 0 gives -10, and the pitch moves by -10 x 1.5 to 35.
        EXPECT_FLOAT_EQ(get(r, cr::pitch_rate), row.rate_after) << row.y << " " << int{row.stick_y} << " " << row.pitch;
    }
}

TEST_F(PlayerSwimming, BuoyancyLiftsNearTheSurfaceAndThePullHoldsTheLine) {
    write_f32(sd::buoyancy_gain, 0.5f);
    write_f32(sd::surface_pull, 0.5f);
    frame(3);  // the lift times the frame factor, 1.5
    struct Row {
        float y, buoyancy;
        uint16_t anim;
        float y_after, buoyancy_after;
    };
    const Row rows[] = {
        {500.0f, 1.0f, 0, 500.0f, 0.0f},                      // deep: no lift
        {water - 200.0f, 1.0f, 0, water - 197.75f, 1.5f},     // near the surface it grows
        {water - 200.0f, 2.5f, 0, water - 196.25f, 2.5f},     // no further than 2.5
        {water - 200.0f, 1.0f, 40, water - 200.0f, 0.0f},     // sinking: none
        {water - 36.0f, 1.0f, 0, water - 36.0f + 2.25f - 0.5f * 12.25f, 0.0f}, // above the line: pulled back
    };
    // The gain is added before the lift and is not scaled by the frame: 1.0 becomes 1.5, then
    // lifts by 1.5 x 1.5 = 2.25. In the last row that takes 964 to 966.25, which is 12.25 above W
    // - 46 = 954, so half of 12.25 is pulled back and the buoyancy is cleared.
    for (const Row& row : rows) {
        set(r, cr::pos[1], row.y);
        set(state, ps::buoyancy_speed, row.buoyancy);
        set(r, cr::anim_id, row.anim);
        swim();
        EXPECT_FLOAT_EQ(get(r, cr::pos[1]), row.y_after) << row.y << " " << row.buoyancy << " " << row.anim;
        EXPECT_FLOAT_EQ(get(state, ps::buoyancy_speed), row.buoyancy_after) << row.y << " " << row.buoyancy;
    }
}

TEST_F(PlayerSwimming, TheSwimmerFollowsAChangeOfTheWaterLevelBelowTheLine) {
    write_f32(sd::level_follow, 0.5f);
    struct Row {
        float y;
        uint16_t anim;
        float y_after;
    };
    // The follow scales with twice the height above W - 230, at most 300 (no pull back here).
    for (const Row row : {Row{water - 300.0f, 0, water - 300.0f}, Row{water - 200.0f, 0, water - 200.0f + 60.0f},
                          Row{water - 200.0f, 34, water - 200.0f}, Row{water - 50.0f, 0, water - 50.0f + 300.0f}}) {
        set(r, cr::pos[1], row.y);
        set(r, cr::anim_id, row.anim);
        set(r, cr::floor_dist, 400.0f);
        // A level change of 2 times the factor 0.5 makes the follow equal to the scale: at W - 200
        // it is 2 x 30 = 60, at W - 50 it would be 360 and is held at 300. Below W - 230 and in
        // animation 34 nothing is added.
        swim(2.0f);
        EXPECT_FLOAT_EQ(get(r, cr::pos[1]), row.y_after) << row.y << " " << row.anim;
    }
}

TEST_F(PlayerSwimming, AHeldSwimmerStopsBeforeItsAirIsCounted) {
    set(r, cr::action_hold, 5);
    set(r, cr::carried, 100);
    set(r, cr::pitch, 5.0f);
    // The hold ends the step early, with the turn disabled and the air counter as it was.
    EXPECT_EQ(swim(), 0.0f);
    EXPECT_EQ(get(r, cr::carried), 100);
    EXPECT_EQ(get(r, cr::turn_enable), 0);
    set(r, cr::life, 0);
    set(r, cr::speed_y, 20.0f);
    // With no health left the hold no longer stops the step. TheLastHealthDrowns relies on this
    // path for its second row.
    swim();
    EXPECT_NE(get(r, cr::carried), 100) << "a dead swimmer still held but not thrown up counts on";
}

TEST_F(PlayerSwimming, ALadderEndsTheSwimOnlyAboveTheWaistLine) {
    struct Row {
        float start_y;
        uint8_t water_after;
    };
    // The water state is set again for every row because ending the swim clears it. The switch
    // lies somewhere between 100 and 50 below the surface.
    for (const Row row : {Row{water - 100.0f, 1}, Row{water - 50.0f, 0}}) {
        set(r, cr::water, 1);
        set(state, ps::ladder, 1);
        set(r, cr::prev_pos[1], row.start_y);
        // The position is still the old one here; the step itself has to copy the height from
        // prev_pos.
        swim();
        EXPECT_FLOAT_EQ(get(r, cr::pos[1]), row.start_y) << "the ladder keeps the height the frame began with";
        EXPECT_EQ(get(r, cr::water), row.water_after) << row.start_y;
    }
}

// Starts each test without water, so a fall ends on the floor unless a test raises the level.
// Gravity is faked, so changes of height come from the dive step itself.
class PlayerDive : public test::PlayerMovesFixture {
protected:
    void SetUp() override {
        PlayerMovesFixture::SetUp();
        fake_all(game::fn::char_set_animation, game::fn::char_apply_gravity);
        write_f32(game::dive_data::glide_factor, 0.25f);
        write_f32(game::dive_data::dive_gravity, 6.0f);
        set(r, cr::water_y, -32768.0f);
    }
    void player_dive() { call(game::player_dive_step, r); }
};

// The distance left is divided by 12, cut towards zero, and one more is added in its direction.
// For -24 that is -2 - 1 = -3, then -21 gives -1 - 1 = -2 and so on. The extra one is what lets
// short distances finish at all, since 5 / 12 alone would be 0.
TEST_F(PlayerDive, SinkOffsetEasesByATwelfthPlusOne) {
    struct Row {
        int16_t target;
        std::vector<int16_t> steps;
    };
    const Row rows[] = {{-24, {-3, -5, -7, -9}}, {5, {1, 2, 3, 4, 5, 5}}, {0, {0}}};
    for (const Row& row : rows) {
        set(r, cr::draw_offset, 0);
        set(r, cr::sink_target, row.target);
        std::vector<int16_t> seen;
        for (size_t i = 0; i < row.steps.size(); i++) {
            call(game::char_sink_offset_ease, r, 1u);
            seen.push_back(get(r, cr::draw_offset));
        }
        EXPECT_EQ(seen, row.steps) << row.target;
    }
    set(r, cr::draw_offset, -23);
    set(r, cr::sink_target, -24);
    call(game::char_sink_offset_ease, r, 1u);
    EXPECT_EQ(get(r, cr::draw_offset), -24) << "never past the target";
}

TEST_F(PlayerDive, JumpStateLandsExactlyOnThePointAndGlidesElse) {
    // The 80 comes off the stored height before the factor: gliding from 40
    // towards 280 - 80 moves a quarter of 160, not a quarter of 240 less 80.
    struct Row {
        uint8_t state_byte;
        float x, y;
    };
    // State 2 takes the point at once, 400 and 280 - 80 = 200. State 1 covers a quarter of the
    // way: 0 to 100 across and 40 + 160 / 4 = 80 up.
    for (const Row& row : {Row{2, 400.0f, 200.0f}, Row{1, 100.0f, 80.0f}}) {
        set(r, cr::pos[0], 0.0f);
        set(r, cr::pos[1], 40.0f);
        set(state, ps::dive_state, row.state_byte);
        set(state, ps::dive_point[0], 400);
        set(state, ps::dive_point[1], 280);
        player_dive();
        EXPECT_EQ(get(r, cr::pos[0]), row.x) << int{row.state_byte};
        EXPECT_EQ(get(r, cr::pos[1]), row.y) << int{row.state_byte};
        EXPECT_EQ(get(r, cr::fall_start_y), 40.0f) << "the height the dive step began at";
        EXPECT_EQ(get(r, cr::speed_y), -10.0f);
    }
}

TEST_F(PlayerDive, FallEndsOnTheFloorOrSwimsInWater) {
    set(state, ps::dive_state, 4);
    set(r, cr::floor_dist, 0.5f);
    // With no water set and the floor only 0.5 below, the fall is over and the dive state returns
    // to 0.
    player_dive();
    EXPECT_EQ(get(state, ps::dive_state), 0) << "landed on a floor above the water";
    EXPECT_EQ(get(r, cr::water), 0);

    set(state, ps::dive_state, 4);
    set(r, cr::floor_dist, 300.0f);
    set(r, cr::water_y, 50.0f);
    set(r, cr::pos[1], 40.0f);
    set(r, cr::landing_stance, 9);
    // The floor is now out of reach but the water at 50 lies above the body at 40, so the fall
    // turns into swimming: the landing stance left over from before and the gravity are cleared.
    player_dive();
    EXPECT_EQ(get(r, cr::water), 1);
    EXPECT_EQ(get(state, ps::dive_state), 0);
    EXPECT_EQ(get(r, cr::landing_stance), 0);
    EXPECT_EQ(get(r, cr::gravity), 0.0f);
}

TEST_F(PlayerDive, WithoutAPlayerStateNothingIsWrittenThroughAddressZero) {
    // A character that has no player state behind it, unlike `r`; the reset must still write the
    // character's own fields.
    const vaddr c = record(3, 4, 12);
    set(c, cr::life, 2);
    set(c, cr::water, 1);
    call(game::player_reset_motion, c);
    EXPECT_EQ(get(c, cr::water), 0);
    EXPECT_EQ(get(c, cr::speed), 15.0f);
    call(game::player_dive_step, c);
    // The dive step has to give up before it reaches its animation or gravity calls. The count
    // covers the reset as well, as nothing was cleared in between.
    EXPECT_EQ(neighbours.calls().size(), 0u);
}

} // namespace

/*
 * Runs the character motion, floating, contact, zone and swap routines against an emulated memory
 * image and checks what they leave there. A test builds characters in numbered slots, stores
 * record, player-state and tuning values, calls a routine, then reads the fields back or inspects
 * the calls recorded for its neighbours. Two suites share one fixture: the first covers movement
 * and the order of the full step, the second covers contact, zones, currents and slot swaps.
 * Table-driven tests set their slots up again for the next row, because fields and global words
 * would otherwise carry over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "game/camera/camera_record.h"
#include "game/characters/attacks.h"
#include "game/characters/character_services.h"
#include "game/characters/motion.h"
#include "game/characters/placements.h"
#include "game/characters/turning.h"
#include "game/chardraw/attachments.h"
#include "game/scripting/entity_volumes.h"
#include "game/type_effects/type_handlers.h"
#include "motion_fixture.h"

namespace {

using game::float_bits;
using game::vaddr;
using game::Vec3;
namespace md = game::motion_data;
namespace cr = game::character_record;
namespace ps = game::player_state;

class CharacterPhysics : public test::MotionFixture {
protected:
    // Reads the position from memory at the moment of the call. A vector saved earlier does not
    // follow the character, so call this again after every step under test.
    Vec3 pos(vaddr c) { return game::read_vec3(rdram, c + cr::pos); }
};

TEST_F(CharacterPhysics, TheStillCounterRisesToTwoHundredFiftyAndStays) {
    const vaddr c = character(4, 10, {5, 0, 7});
    // Starting two below the cap lets three passes show a rise (249), the arrival (250) and the
    // hold (250).
    game::store(rdram, c, cr::ground_frames, 248);
    const uint8_t expected[] = {249, 250, 250};
    for (uint8_t e : expected) {
        run(game::char_ground_align, c);
        EXPECT_EQ(game::load(rdram, c, cr::ground_frames), e);
    }
    // The character has a nonzero start so that a routine that cleared or rewrote the position
    // would be noticed, not just one that moved it.
    EXPECT_EQ(pos(c).x, 5.0f);
    EXPECT_EQ(pos(c).z, 7.0f);
    // A push velocity moves a still character and keeps its counter.
    game::store(rdram, c, cr::knock_vel[0], 3.0f);
    // The push is added whole, unlike the speed, which moves by half: 5 + 3 = 8. The counter
    // staying at 250 shows that being pushed does not count as moving.
    run(game::char_ground_align, c);
    EXPECT_FLOAT_EQ(pos(c).x, 8.0f);
    EXPECT_EQ(game::load(rdram, c, cr::ground_frames), 250);
}

TEST_F(CharacterPhysics, NothingMovesOnTheFirstPassAfterARoomStart) {
    const vaddr c = character(4);
    game::store(rdram, c, cr::speed, 10.0f);
    game::store(rdram, c, cr::floor_dist, 5.0f);  // airborne: no slope step
    // Speed and floor distance are already set here, so the missing motion can come from nothing
    // but the count of 1. The second pass changes that one word to 2 and the same speed then gives
    // 10 / 2 = 5.
    write_u32(md::update_count, 1);
    run(game::char_ground_align, c);
    EXPECT_EQ(pos(c).x, 0.0f);
    write_u32(md::update_count, 2);
    run(game::char_ground_align, c);
    // Yaw 0, speed 10: half the speed along +x per frame-factor unit.
    EXPECT_NEAR(pos(c).x, 5.0f, 1e-4f);
    EXPECT_NEAR(pos(c).z, 0.0f, 1e-4f);
}

TEST_F(CharacterPhysics, APlacedCharacterSkipsOneStepAndAFloaterFloatsByItsBuoyancy) {
    // Put on its point by its move: this step only clears the mark.
    const vaddr c = character(4);
    game::store(rdram, c, cr::speed, 10.0f);
    game::store(rdram, c, cr::floor_dist, 5.0f);
    // Bit 0x08 is the mark that the step consumes and bit 0x20 is there as a witness: 0x28 must
    // become 0x20, so clearing the whole byte would fail.
    game::store(rdram, c, cr::anim_flags, uint8_t{0x28});
    write_u32(md::update_count, 2);
    run(game::char_ground_align, c);
    EXPECT_EQ(pos(c).x, 0.0f);
    EXPECT_EQ(game::load(rdram, c, cr::anim_flags), 0x20);
    // The mark is gone now, so the same speed moves the character with no further setup.
    run(game::char_ground_align, c);
    EXPECT_NEAR(pos(c).x, 5.0f, 1e-4f) << "and moves again the next";

    // Faking the other stages leaves the float call as the thing to observe, and keeps collision,
    // zones and landing from touching the record between the two passes.
    neighbours.fake_all(game::fn::char_collide_chars, game::fn::char_zone_bounds, game::fn::char_ground_probe,
                        game::fn::char_landing, game::fn::char_float_step);
    write_f32(md::buoyancy_scale, 0.25f);
    // The signed byte is scaled before it is handed on: -6 x 0.25 = -1.5. The test in the step is
    // for nonzero, not for positive, which is why a negative value is used for the calling case.
    for (const int8_t b : {int8_t{-6}, int8_t{0}}) {
        SCOPED_TRACE(int{b});
        neighbours.clear_calls();
        game::store(rdram, c, cr::buoyancy, b);
        run(game::char_step, c);
        const auto floats = calls_to(game::fn::char_float_step);
        // An assertion that stops the test is needed here, because the next lines index the first
        // recorded call.
        ASSERT_EQ(floats.size(), b != 0 ? 1u : 0u);
        if (b != 0) {
            EXPECT_EQ(floats[0].address("character"), c);
            EXPECT_EQ(floats[0].f32("buoyancy"), -1.5f);
        }
    }
}

TEST_F(CharacterPhysics, TheStepFollowsTheAnimationTheYawOffsetAndThePitch) {
    // Frame factor 1, airborne (no slope step); yaw 0 moves along +x, a
    // quarter turn along -z; half the speed a frame-factor unit.
    struct Row {
        const char* what;
        // Runs after the common speed and floor distance have been stored, so a row can override
        // them, as the first row does by setting the speed to 0.
        std::function<void(vaddr)> arrange;
        // Picks a player or a plain character for slot 4. Rows that write player state need a
        // player, since they reach it through state_of.
        bool as_player;
        Vec3 moved;
        // The yaw expected in the record afterwards. It tells a turn that is written back from one
        // that would merely bend this step's motion.
        uint16_t yaw_after;
    };
    // At speed 10 the step is 5 long. A pitch of 30 splits it into 5 x cos 30 = 4.33 across and 5
    // x sin 30 = 2.5 down, so a positive pitch points downwards.
    const float c30 = 5.0f * std::cos(std::numbers::pi_v<float> / 6);
    const Row rows[] = {
        {"the animation's displacement, along the facing",
         [this](vaddr c) {
             game::store(rdram, c, cr::speed, 0.0f);
             game::store(rdram, c, cr::anim_flags, 1);
             // The displacement is multiplied by the scale and is not halved as a speed is: 3 x 2
             // = 6, which at yaw 0x4000 lies along -z and gives (0, 0, -6).
             game::store(rdram, c, cr::turn_speed_floor, 3.0f);
             game::store(rdram, c, cr::scale_x, 2.0f);
             game::store(rdram, c, cr::yaw, 0x4000);
         },
         false, {0, 0, -6}, 0x4000},
        {"a staggered player's yaw offset turns the motion and the facing",
         [this](vaddr c) {
             // The timer being nonzero is what lets the offset act. Yaw 0 plus 0x4000 turns the
             // 5-unit step to -z and is stored as the new yaw; the next row has the same offset
             // without the timer and nothing turns.
             game::store(rdram, state_of(c), ps::stagger_timer, int16_t{1});
             game::store(rdram, state_of(c), ps::sway_value, int16_t{0x4000});
         },
         true, {0, 0, -5}, 0x4000},
        {"an unstaggered player keeps its yaw", [this](vaddr c) { game::store(rdram, state_of(c), ps::sway_value, int16_t{0x4000}); },
         true, {5, 0, 0}, 0},
        {"in water the pitch tilts the motion",
         [this](vaddr c) { game::store(rdram, c, cr::water, 1); game::store(rdram, c, cr::pitch, 30.0f); }, false,
         {c30, -2.5f, 0}, 0},
        {"the pitch is held to 90",
         [this](vaddr c) { game::store(rdram, c, cr::water, 1); game::store(rdram, c, cr::pitch, 120.0f); }, false,
         {0, -5, 0}, 0},
        {"water state 10 has no vertical motion",
         [this](vaddr c) { game::store(rdram, c, cr::water, 10); game::store(rdram, c, cr::pitch, 30.0f); }, false,
         {c30, 0, 0}, 0},
        {"free motion pitches out of water",
         [this](vaddr c) { game::store(rdram, c, cr::move_flags, 8); game::store(rdram, c, cr::pitch, 30.0f); }, false,
         {c30, -2.5f, 0}, 0},
        {"the other move flags keep it level",
         [this](vaddr c) { game::store(rdram, c, cr::move_flags, 0xFFF7); game::store(rdram, c, cr::pitch, 30.0f); }, false,
         {5, 0, 0}, 0},
        {"a player at the surface swims level",
         [this](vaddr c) {
             game::store(rdram, c, cr::water, 1);
             game::store(rdram, c, cr::pitch, 30.0f);
             // The same water state and pitch tilt a plain character's motion in an earlier row.
             // This flag alone brings the player's step back to (5, 0, 0).
             game::store(rdram, state_of(c), ps::at_surface, 1);
         },
         true, {5, 0, 0}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const vaddr c = row.as_player ? player(4) : character(4);
        game::store(rdram, c, cr::speed, 10.0f);
        game::store(rdram, c, cr::floor_dist, 5.0f);
        // Must stay after the two stores above it, or the row's own speed would be overwritten
        // with 10.
        row.arrange(c);
        run(game::char_ground_align, c);
        EXPECT_NEAR(pos(c).x, row.moved.x, 1e-3f);
        EXPECT_NEAR(pos(c).y, row.moved.y, 1e-3f);
        EXPECT_NEAR(pos(c).z, row.moved.z, 1e-3f);
        EXPECT_EQ(game::load(rdram, c, cr::yaw), row.yaw_after);
    }
    const vaddr c = game::character_of_slot(4);
    // Sets slot 4 up again as a plain character, since the last row had left a player there. The
    // address taken on the line before stays the same because it depends on the slot alone.
    character(4);
    game::store(rdram, c, cr::anim_flags, 1);
    game::store(rdram, c, cr::turn_speed_floor, 3.0f);
    run(game::char_ground_align, c);
    EXPECT_EQ(game::load(rdram, c, cr::anim_flags), 0) << "the displacement is taken once";
    // The displacement of 3 is converted into the speed that would produce it. A step covers half
    // the speed, so 3 is stored back as 6.
    EXPECT_EQ(game::load(rdram, c, cr::turn_speed_floor), 6.0f) << "the speed of the step";
}

TEST_F(CharacterPhysics, SlopesKeepTheHorizontalSpeedAsTheFullSpeed) {
    const vaddr c = character(4);
    // The floor distance is left alone here, where other tests store 5 to keep the character off
    // the ground and out of the slope step.
    game::store(rdram, c, cr::speed, 10.0f);
    // A floor rising 1 in 1 along +x.
    const int16_t ramp[9] = {0, 0, 0, 100, 100, 0, 0, 0, 100};
    // The nine shorts are three floor points of x, y and z: (0, 0, 0), (100, 100, 0) and (0, 0,
    // 100).
    for (int i = 0; i < 9; i++) game::store(rdram, c, cr::floor_probe[i], ramp[i]);
    run(game::char_ground_align, c);
    const Vec3 p = pos(c);
    // The level motion of 5 would climb 5 on this ramp, making a step of 7.07. Scaling by 5 / 7.07
    // keeps the length along the slope at 5, so x and y are both 3.54.
    EXPECT_NEAR(p.x, 5.0f / std::sqrt(2.0f), 1e-3f);
    EXPECT_NEAR(p.y, 5.0f / std::sqrt(2.0f), 1e-3f);
}

// Off the axes: a motion at yaw 0x2000 over floors whose normals lean in x
// and z, so both terms of the vertical speed count; a sliding player keeps a
// gentle slope's motion level, one with slope following off any slope's.
TEST_F(CharacterPhysics, TheSlopeSpeedTakesBothHorizontalTermsAndItsExceptions) {
    // Puts the character back at the origin before stepping, so the returned position is the
    // displacement itself and can be compared between floors.
    const auto step = [&](vaddr c, const int16_t (&floor)[9]) {
        game::write_vec3(rdram, c + cr::pos, {0, 0, 0});
        game::store(rdram, c, cr::speed, 10.0f);
        game::store(rdram, c, cr::heading, uint16_t{0x2000});
        for (int i = 0; i < 9; i++) game::store(rdram, c, cr::floor_probe[i], floor[i]);
        run(game::char_ground_align, c);
        return pos(c);
    };
    const int16_t level[9] = {0, 0, 0, 100, 0, 0, 0, 0, 100};
    // The level floor gives the unbent motion, which the expected values below are built from. At
    // yaw 0x2000, an eighth of a turn, it is about (3.54, 0, -3.54).
    const Vec3 flat = step(character(4), level);  // the motion itself
    ASSERT_NEAR(flat.x, -flat.z, 1e-4f);
    // Guards the check above it, which two zeros would pass. Without real motion every expected
    // value derived from it would be zero and prove nothing.
    ASSERT_GT(flat.x, 3.0f);
    // Normals (p0 - p1) x (p0 - p2): (5000, -10000, 2000) and (30000, -10000, 2000).
    const int16_t gentle[9] = {0, 0, 0, 100, 50, 0, 0, 20, 100};
    const int16_t steep[9] = {0, 0, 0, 100, 300, 0, 0, 20, 100};
    // Its points (0, 0, 0), (0, 100, 0) and (0, 0, 100) give the normal (10000, 0, 0). The y part
    // is the divisor of the vertical speed, so with 0 there is no slope speed and the motion stays
    // flat.
    const int16_t wall[9] = {0, 0, 0, 0, 100, 0, 0, 0, 100};
    // Computes the vertical speed that keeps the motion in the floor plane, then scales all three
    // parts so the total length equals the level length. For the gentle slope vy = (-5000 x 3.54 +
    // 2000 x 3.54) / -10000 = 1.06, the length 5.11 and the scale 5 / 5.11 = 0.98.
    const auto on = [&](float nx, float nz) {
        const float vy = (-nx * flat.x - nz * flat.z) / -10000.0f;
        const float h = std::sqrt(flat.x * flat.x + flat.z * flat.z);
        const float l = std::sqrt(flat.x * flat.x + flat.z * flat.z + vy * vy);
        return Vec3{flat.x * h / l, vy * h / l, flat.z * h / l};
    };
    struct Row {
        const char* what;
        const int16_t (*floor)[9];
        // The first value goes to the movement mode and the second to the deep-water field of the
        // player state. Mode 2 levels the gentle slope but not the steep one; a nonzero second
        // value levels the steep one as well.
        uint8_t slide, follow_off;
        Vec3 moved;
    };
    const Row rows[] = {
        {"a gentle slope", &gentle, 0, 0, on(5000, 2000)},
        {"a steep slope", &steep, 0, 0, on(30000, 2000)},
        {"a sliding player on a gentle slope", &gentle, 2, 0, flat},
        {"a sliding player on a steep slope", &steep, 2, 0, on(30000, 2000)},
        {"slope following off", &steep, 0, 1, flat},
        {"a vertical floor plane", &wall, 0, 0, flat},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr c = player(4);
        game::store(rdram, state_of(c), ps::movement_mode, r.slide);
        game::store(rdram, state_of(c), ps::deep_water, r.follow_off);
        // The helper resets the position and speed, so rows do not build on each other even though
        // all of them use slot 4.
        const Vec3 p = step(c, *r.floor);
        EXPECT_NEAR(p.x, r.moved.x, 1e-4f);
        EXPECT_NEAR(p.y, r.moved.y, 1e-4f);
        EXPECT_NEAR(p.z, r.moved.z, 1e-4f);
    }
}

TEST_F(CharacterPhysics, GravityRunsInWholeSubStepsAndNeverFallsBelowMinus500) {
    struct Row {
        const char* what;
        // The last two values are the expected vertical speed and the change in height. They are
        // separate because the height is summed sub-step by sub-step and cannot be derived from
        // the final speed alone.
        float factor, floor_dist, vy, gravity, vy_after, dy;
    };
    // Sub-step 0.5, heights 0.25 for the first (n mod 4) sub-steps, 0.5 after.
    const Row rows[] = {
        {"below one sub-step: nothing", 0.4f, 10.0f, 3.0f, 2.0f, 3.0f, 0.0f},
        {"two sub-steps, both first", 1.0f, 10.0f, 0.0f, 2.0f, -2.0f, -0.75f},
        {"four sub-steps, none first", 2.0f, 10.0f, 0.0f, 2.0f, -4.0f, -5.0f},
        {"standing: one step", 1.0f, 0.0f, 0.0f, 2.0f, -2.0f, -1.0f},
        {"standing but rising: sub-steps", 1.0f, 0.0f, 4.0f, 2.0f, 2.0f, 1.25f},
        {"held at -500", 1.0f, 10.0f, -499.0f, 10.0f, -500.0f, -253.25f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Starts at height 100 so that the check can subtract it again and see falls and rises
        // relative to the start.
        const vaddr c = character(4, 10, {0, 100, 0});
        frame(r.factor);
        game::store(rdram, c, cr::floor_dist, r.floor_dist);
        game::store(rdram, c, cr::speed_y, r.vy);
        game::store(rdram, c, cr::gravity, r.gravity);
        // A sub-step first changes the speed by half the gravity and then moves by the new speed.
        // With gravity 2 and two sub-steps the speeds are -1 and -2, so the height changes by 0.25
        // x (-1 - 2) = -0.75. A factor of 0.4 holds no whole sub-step, so nothing changes.
        run(game::char_apply_gravity, c);
        // The limit of -500 is applied after the sub-steps. From -499 with gravity 10 the speeds
        // run to -504 and -509, the height falls by 0.25 x 1013 = 253.25, and the speed is then
        // held at -500.
        EXPECT_FLOAT_EQ(game::load(rdram, c, cr::speed_y), r.vy_after);
        // Standing with no upward speed takes a single full step instead: speed -2, height -1. An
        // upward speed of 4 selects sub-steps even at floor distance 0, giving 0.25 x (3 + 2) =
        // 1.25.
        EXPECT_FLOAT_EQ(pos(c).y - 100.0f, r.dy);
    }
}

TEST_F(CharacterPhysics, AFloatingCharacterLeavesTheWaterMoreThanAHundredAboveItsEntry) {
    const vaddr c = character(4, 10, {0, 2, 0});
    game::store(rdram, c, cr::water_y, 0.0f);
    // A clear fall speed makes both outcomes visible: out of the water it stays -20, and on
    // entering it is cut to -5.
    game::store(rdram, c, cr::speed_y, -20.0f);
    // Nine above the water's surface, exactly, is out of it.
    game::store(rdram, c, cr::pos[1], 9.0f);
    call(game::char_float_step, c, float_bits(0.25f));
    EXPECT_EQ(game::load(rdram, c, cr::water), 0);
    EXPECT_EQ(game::load(rdram, c, cr::speed_y), -20.0f);
    // The first call left the water state at 0, so this one enters from outside. The character is
    // lifted from 2 to 9 above the surface, the state becomes 100 and gravity turns upwards.
    game::store(rdram, c, cr::pos[1], 2.0f);
    call(game::char_float_step, c, float_bits(0.25f));
    EXPECT_EQ(game::load(rdram, c, cr::water), 100);
    EXPECT_EQ(pos(c).y, 9.0f);
    EXPECT_EQ(game::load(rdram, c, cr::speed_y), -5.0f);
    EXPECT_EQ(game::load(rdram, c, cr::gravity), 0.25f * -6.0f);

    struct Row {
        float y;
        uint8_t water_after;
    };
    // The surface is still at 0 and entry puts the character at 9, so the limit is 109. Exactly
    // 109 keeps the state and 109.5 ends it, which fixes the comparison as strictly greater.
    for (const Row& r : {Row{108.5f, 100}, Row{109.0f, 100}, Row{109.5f, 0}}) {
        game::store(rdram, c, cr::water, 100);
        game::store(rdram, c, cr::pos[1], r.y);
        // Cleared for every row because the earlier call may have changed the speed, and the
        // height is meant to be the one difference between rows.
        game::store(rdram, c, cr::speed_y, 0.0f);
        call(game::char_float_step, c, float_bits(0.25f));
        EXPECT_EQ(game::load(rdram, c, cr::water), r.water_after) << r.y;
    }
}

TEST_F(CharacterPhysics, AFloatingCharacterSettlesAtItsFloatHeightAndSinksBackToIt) {
    // Water at 100; buoyancy 0.125 floats at 104 (119 - 120 x 0.125), with
    // k = 0.375 and the fall floored at -12.5. Buoyancy 0.5 floats at 119
    // (b' = 0); above 0.5 only gravity is set.
    write_f32(md::float_close, 0.25f);
    struct Row {
        const char* what;
        float b, y, vy;
        float y_after, vy_after, gravity_after;
    };
    // With k = 0.375 the gravity is 6 x 0.375 = 2.25, positive above the float height and negative
    // below it. The settling row needs both conditions: within one unit of the height and a speed
    // under 2. At exactly 2 the speed is halved instead.
    const Row rows[] = {
        {"near and slow: settles", 0.125f, 105, 1.5f, 104.75f, 0.0f, 1.0f},
        {"two above: not near, rising is halved", 0.125f, 106, 1.5f, 106, 0.75f, 2.25f},
        {"near but rising at 2: halved", 0.125f, 105, 2.0f, 105, 1.0f, 2.25f},
        {"above and falling: left alone", 0.125f, 107, -1.0f, 107, -1.0f, 7.0f},
        {"below, rising fast: held to k x 80", 0.125f, 101, 40.0f, 101, 30.0f, -2.25f},
        {"below, rising slowly", 0.125f, 101, 10.0f, 101, 10.0f, -2.25f},
        {"below, falling fast: the floor", 0.125f, 101, -40.0f, 101, -12.5f, -2.25f},
        {"buoyancy 0.5 settles at 119", 0.5f, 120, 0.0f, 119.75f, 0.0f, 1.0f},
        {"buoyancy 0.75: gravity only, the floor by b'", 0.75f, 105, -40.0f, 105, -25.0f, 1.5f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr c = character(4, 10, {0, r.y, 0});
        game::store(rdram, c, cr::water_y, 100.0f);
        game::store(rdram, c, cr::water, 100);
        game::store(rdram, c, cr::speed_y, r.vy);
        // A marker that differs from the computed gravities of this table. Still finding 7 in the
        // row that falls from above proves the routine left the field alone.
        game::store(rdram, c, cr::gravity, 7.0f);
        call(game::char_float_step, c, float_bits(r.b));
        // Every value here is exact in single precision: compared exactly.
        EXPECT_EQ(pos(c).y, r.y_after);
        // The lower limit is 100 times the reduced buoyancy: 0.125 gives -12.5, and 0.75 reduces
        // to 0.25 and gives -25. Both rows start from -40, so the limit decides the result.
        EXPECT_EQ(game::load(rdram, c, cr::speed_y), r.vy_after);
        EXPECT_EQ(game::load(rdram, c, cr::gravity), r.gravity_after);
        EXPECT_EQ(game::load(rdram, c, cr::water), 100) << "still floating";
    }
}

TEST_F(CharacterPhysics, ClampedMotionTakesTheGravityOfItsBandAndBoundsTheVerticalSpeed) {
    // Above 50: gravity 1.5; below 10: 2.5; vertical speed within [-20, 30].
    struct Row {
        float y, vy;
        float gravity_after, vy_after;
    };
    // Each limit is tested just past and exactly on its value. Height 51 takes the upper gravity
    // while 50 keeps the marker 7, and height 9 takes the lower one while 10 keeps it, so both
    // comparisons are strict.
    for (const Row& r : {Row{51, 31, 1.5f, 30}, Row{50, 30, 7.0f, 30}, Row{9, -21, 2.5f, -20}, Row{10, -20, 7.0f, -20},
                         Row{30, 5, 7.0f, 5}}) {
        const vaddr c = character(4, 10, {0, r.y, 0});
        game::store(rdram, c, cr::speed_y, r.vy);
        game::store(rdram, c, cr::gravity, 7.0f);
        // The words go in pairs: upper height and its gravity, lower height and its gravity, then
        // the highest and the lowest vertical speed. Swapping the last two would reverse the
        // range.
        call(game::char_clamp_motion, c, float_bits(50.0f), float_bits(1.5f), float_bits(10.0f), float_bits(2.5f),
             float_bits(30.0f), float_bits(-20.0f));
        EXPECT_EQ(game::load(rdram, c, cr::gravity), r.gravity_after) << r.y;
        EXPECT_EQ(game::load(rdram, c, cr::speed_y), r.vy_after) << r.vy;
        // The bands choose a gravity and bound the speed, but the height itself must come through
        // unchanged even when it lies outside them.
        EXPECT_EQ(pos(c).y, r.y);
    }
}

TEST_F(CharacterPhysics, MoveTowardsStopsOnTheTarget) {
    struct Row {
        const char* what;
        Vec3 from, target;
        float speed;
        float x, z;
    };
    // The step is shared out by direction: from (0, 0) to (3, 4) the distance is 5, so a speed of
    // 2.5 covers half of each axis, 1.5 and 2. A distance of 0 must return the start, where
    // dividing by it would give no number.
    const Row rows[] = {
        {"short of the target", {0, 0, 0}, {10, 0, 0}, 3.0f, 3.0f, 0.0f},
        {"a large speed lands on it", {0, 0, 0}, {10, 0, 0}, 100.0f, 10.0f, 0.0f},
        {"each axis its share", {0, 0, 0}, {3, 0, 4}, 2.5f, 1.5f, 2.0f},
        {"negative deltas", {5, 0, 5}, {-3, 0, 1}, 1000.0f, -3.0f, 1.0f},
        {"already there", {2, 0, 2}, {2, 0, 2}, 5.0f, 2.0f, 2.0f},
    };
    // The routine updates x and z through two separate pointers. Adjacent floats in the scratch
    // area serve here, so no character record is needed.
    const vaddr px = data_area + 0x20000, pz = px + 4;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        write_f32(px, r.from.x);
        write_f32(pz, r.from.z);
        // The target's two coordinates travel as a float pair, while the later speed is passed as
        // its raw bits in an integer word.
        game::call_with_float_pair(rdram, &ctx, game::move_towards_xz, r.target.x, r.target.z, float_bits(r.speed), px, pz);
        EXPECT_FLOAT_EQ(read_f32(px), r.x);
        EXPECT_FLOAT_EQ(read_f32(pz), r.z);
    }
}

TEST_F(CharacterPhysics, TheStepRunsItsStagesAndCountsDown) {
    // Ground alignment and gravity are left real, because the table checks the actual motion. The
    // faked stages are judged by their call counts.
    neighbours.fake_all(game::fn::char_collide_chars, game::fn::char_zone_bounds, game::fn::char_ground_probe,
                        game::fn::char_landing, game::fn::char_run_move, game::fn::char_attack_reach,
                        game::fn::char_zone_checks);
    struct Row {
        const char* what;
        uint8_t link_back;
        uint16_t move_timer;
        uint32_t state;
        float floor_dist;
        uint8_t attack;
        bool moves, probes, runs_move, attacks;
    };
    // A linked character moves while its move timer is at 10 but no longer at 16, and in both
    // cases the floor probe is skipped. The state bit 0x1000 starts the move routine at floor
    // distance 5 and not at 10. Collision and landing run in every row.
    const Row rows[] = {
        {"free", 0, 0, 0, 0.0f, 0, true, true, false, false},
        {"linked early", 105, 10, 0, 0.0f, 0, true, false, false, false},
        {"linked late", 105, 16, 0, 0.0f, 0, false, false, false, false},
        {"a move below its height", 0, 0, 0x1000, 5.0f, 0, true, true, true, false},
        {"a move too high", 0, 0, 0x1000, 10.0f, 0, true, true, false, false},
        {"a running attack", 0, 0, 0, 0.0f, 3, true, true, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        const vaddr c = character(6);
        // The step takes the slot number from a global byte and not from the record, so the byte
        // has to be set along with the character.
        slot_is_current(6);
        game::store(rdram, c, cr::speed, 10.0f);
        game::store(rdram, c, cr::link_back, r.link_back);
        game::store(rdram, c, cr::move_timer, r.move_timer);
        game::store(rdram, c, cr::state_flags, r.state);
        game::store(rdram, c, cr::floor_dist, r.floor_dist);
        game::store(rdram, c, cr::attack_no, r.attack);
        // Also feeds the motion check: in the late linked row neither the speed nor this push may
        // move the character, although the push still decays.
        game::store(rdram, c, cr::knock_vel[0], 0.7f);
        game::store(rdram, c, cr::move_countdown, 3);
        game::store(rdram, c, cr::catch_timer, 5);
        // The value 0xFF does not count down, while an ordinary value does. The test after this
        // one shows 5 dropping to 3.
        game::store(rdram, c, cr::hit_immunity, 0xFF);
        // Filled in beforehand, so that the 0 found afterwards proves the step cleared it. The
        // faked collision writes nothing here.
        write_u32(md::touch_mask, 0xFFFF);
        run(game::char_step, c);
        EXPECT_EQ(pos(c).x != 0.0f, r.moves);
        EXPECT_EQ(calls(game::fn::char_ground_probe), r.probes ? 1u : 0u);
        EXPECT_EQ(calls(game::fn::char_run_move), r.runs_move ? 1u : 0u);
        EXPECT_EQ(calls(game::fn::char_attack_reach), r.attacks ? 1u : 0u);
        EXPECT_EQ(calls(game::fn::char_collide_chars), 1u);
        EXPECT_EQ(calls(game::fn::char_landing), 1u);
        EXPECT_EQ(read_u32(md::touch_mask), 0u);
        // The push decays by half a unit towards 0; countdowns drop.
        EXPECT_FLOAT_EQ(game::load(rdram, c, cr::knock_vel[0]), 0.2f);
        // The countdown loses two in a step, 3 to 1, and stands still while the character is
        // linked. The catch timer loses one, linked or not.
        EXPECT_EQ(game::load(rdram, c, cr::move_countdown), r.link_back == 0 ? 1 : 3);
        EXPECT_EQ(game::load(rdram, c, cr::catch_timer), 4);
        EXPECT_EQ(game::load(rdram, c, cr::hit_immunity), 0xFF);
    }
}

// Every stage in the step's order with the words it is handed: the slot is
// the current-slot byte's, the zone id +0x1E4, the probe's height +0x30, the
// landing's floor +0x180 (type 10's constant).
TEST_F(CharacterPhysics, TheStepHandsEachStageItsWordsInOrder) {
    namespace fn = game::fn;
    neighbours.fake_all(fn::char_ground_align, fn::char_apply_gravity, fn::char_collide_chars, fn::char_zone_bounds,
                        fn::char_ground_probe, fn::char_float_step, fn::char_zone_checks, fn::char_landing, fn::char_run_move,
                        fn::char_attack_reach);
    write_f32(md::buoyancy_scale, 0.25f);
    write_f32(md::type10_floor, 55.5f);
    write_f32(md::push_decay_alt, 2.0f);
    struct Row {
        const char* what;
        uint8_t type;
        uint32_t flags;
        uint8_t water;
        std::vector<uint32_t> stages;
        // The floor is 12.25 from the record for type 8 and the global 55.5 for type 10. The push
        // starts as (3, -4), of length 5: a decay of 2 leaves 3/5 of it, (1.8, -2.4), and the
        // usual 0.5 leaves 9/10, (2.7, -3.6).
        float floor, knock_x, knock_z;
    };
    const std::vector<uint32_t> head{fn::char_ground_align.address, fn::char_apply_gravity.address,
                                     fn::char_collide_chars.address, fn::char_zone_bounds.address};
    // Copies the four stages common to both rows and appends the row's own, so the expected list
    // stays in call order.
    const auto with = [&](std::initializer_list<uint32_t> rest) {
        std::vector<uint32_t> v = head;
        v.insert(v.end(), rest);
        return v;
    };
    const Row rows[] = {
        {"type 8 riding the surface on a slope, in water, the other decay", 8, 0x20000 | 0x100000 | 0x80000, 1,
         with({fn::char_tether_clamp.address, fn::char_ground_probe.address, fn::char_float_step.address,
               fn::char_follow_water_level.address, fn::char_zone_checks.address, fn::char_ground_slope_update.address,
               fn::char_landing.address, fn::char_run_move.address, fn::char_attack_reach.address}),
         12.25f, 1.8f, -2.4f},
        {"type 10 on its constant floor, none of the flags", 10, 0, 0,
         with({fn::char_ground_probe.address, fn::char_float_step.address, fn::char_landing.address,
               fn::char_run_move.address, fn::char_attack_reach.address}),
         55.5f, 2.7f, -3.6f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        const vaddr c = character(6, r.type);
        // Deliberately not the character's own slot 6, so a stage handed 9 must have received the
        // global byte.
        write_u8(game::character_data::current_slot, 9);
        game::store(rdram, c, cr::placement_byte, 0x2B);
        game::store(rdram, c, cr::prev_pos[1], 37.5f);
        game::store(rdram, c, cr::floor_y, 12.25f);
        // Scaled by the 0.25 written above, the float stage must be handed 3 x 0.25 = 0.75.
        game::store(rdram, c, cr::buoyancy, int8_t{3});
        game::store(rdram, c, cr::flags, r.flags);
        game::store(rdram, c, cr::water, r.water);
        // This bit, the floor distance of 5 and the nonzero attack number below are what bring the
        // move and attack stages into both expected lists.
        game::store(rdram, c, cr::state_flags, 0x1000u);
        game::store(rdram, c, cr::floor_dist, 5.0f);
        game::store(rdram, c, cr::attack_no, 2);
        game::store(rdram, c, cr::knock_vel[0], 3.0f);
        game::store(rdram, c, cr::knock_vel[1], -4.0f);
        game::store(rdram, c, cr::hit_immunity, 5);
        // Two ticks would take 1 to -1, which an unsigned field would show as a large number. The
        // countdown has to stop at 0.
        game::store(rdram, c, cr::move_countdown, 1);
        run(game::char_step, c);
        std::vector<uint32_t> stages;
        for (const auto& call : neighbours.calls()) stages.push_back(call.vram);
        // Compares the full list, so a missing, additional or reordered stage fails, not just a
        // wrong count.
        EXPECT_EQ(stages, r.stages);
        EXPECT_EQ(calls_to(fn::char_collide_chars).at(0).words({"character", "slot"}), (std::vector<uint32_t>{c, 9}));
        EXPECT_EQ(calls_to(fn::char_zone_bounds).at(0).u32("zone"), 0x2Bu);
        EXPECT_EQ(calls_to(fn::char_ground_probe).at(0).f32("previous_height"), 37.5f);
        EXPECT_EQ(calls_to(fn::char_float_step).at(0).f32("buoyancy"), 0.75f);
        EXPECT_EQ(calls_to(fn::char_landing).at(0).f32("floor_height"), r.floor);
        // The floor is also written back to the record, so for type 10 the 12.25 stored before the
        // step has been replaced by 55.5.
        EXPECT_EQ(game::load(rdram, c, cr::floor_y), r.floor);
        EXPECT_EQ(calls_to(fn::char_attack_reach).at(0).words({"attacker", "slot"}), (std::vector<uint32_t>{c, 9}));
        // The push decays towards 0 on both axes, each by its share.
        EXPECT_NEAR(game::load(rdram, c, cr::knock_vel[0]), r.knock_x, 1e-5f);
        EXPECT_NEAR(game::load(rdram, c, cr::knock_vel[1]), r.knock_z, 1e-5f);
        EXPECT_EQ(game::load(rdram, c, cr::hit_immunity), 3) << "by the ticks";
        EXPECT_EQ(game::load(rdram, c, cr::move_countdown), 0) << "not below 0";
    }
}

TEST_F(CharacterPhysics, AStoppedMoveRestartsOnAContactOrAZonePush) {
    neighbours.fake_all(game::fn::char_zone_bounds, game::fn::char_ground_probe, game::fn::char_landing);
    struct Row {
        uint32_t state;
        uint32_t touched;
        uint16_t timer_after;
    };
    // Bit 0x40000 is required for a restart. With it, a touched slot, bit 0x2000 (which the zone
    // push sets) or bit 0x10000 resets the timer to 0. The last row has a contact without 0x40000
    // and keeps 500.
    for (const Row& r : {Row{0x40000, 0, 500}, Row{0x40000, 1u << 3, 0}, Row{0x42000, 0, 0}, Row{0x50000, 0, 0},
                         Row{0, 1u << 3, 500}}) {
        const vaddr c = character(6);
        game::store(rdram, c, cr::state_flags, r.state);
        game::store(rdram, c, cr::move_timer, 500);
        // The step clears the touch mask before collision runs, so a mask written ahead of the
        // call would be lost. The fake writes it at the point where a real contact would.
        neighbours.fake(game::fn::char_collide_chars, [r](uint8_t* rdram, recomp_context*) { game::write_u32(rdram, md::touch_mask, r.touched); });
        run(game::char_step, c);
        EXPECT_EQ(game::load(rdram, c, cr::move_timer), r.timer_after) << std::hex << r.state << " " << r.touched;
    }
}

class CharacterContact : public test::MotionFixture {};

TEST_F(CharacterContact, TouchedSlotsAreMarkedAndPushedApart) {
    const vaddr c = character(3, 10, {0, 0, 0});
    const vaddr near = character(5, 10, {30, 0, 0});
    character(7, 10, {500, 0, 0});
    for (vaddr r : {c, near, game::character_of_slot(7)}) {
        game::store(rdram, r, cr::bounds_radius, 20);
        game::store(rdram, r, cr::bounds_ratio, 1.0f);
    }
    // The share of the overlap that is applied as a push. Radii 20 + 20 less the distance 30 leave
    // 10, and half of that is 5.
    write_f32(0x80099524, 0.5f);
    call(game::char_collide_chars, c, 3u);
    EXPECT_EQ(read_u32(md::touch_mask), 1u << 5);
    // Overlap 10, half of it: the stepped character moves away by 5.
    EXPECT_FLOAT_EQ(game::load(rdram, c, cr::pos[0]), -5.0f);
    // Contact is resolved from one side: the stepped character gives way and the other keeps its
    // place until its own step.
    EXPECT_FLOAT_EQ(game::load(rdram, near, cr::pos[0]), 30.0f);
}

TEST_F(CharacterContact, CarriedLinkedAndCarriedByThemDoNotCollide) {
    struct Row {
        const char* what;
        uint8_t own_owner, own_link, other_owner, other_link;
    };
    // An owner is held as slot + 1, so owner 4 is slot 3, the character being stepped, and owner 2
    // is a third character. Links are held as 100 + slot. The bodies are 10 apart with radii of
    // 20, so they would touch in every row without these fields.
    const Row rows[] = {
        {"carried", 2, 0, 0, 0},
        {"linked", 0, 105, 0, 0},
        {"carrying the other", 0, 0, 4, 0},
        {"the other linked", 0, 0, 0, 104},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr c = character(3, 10, {0, 0, 0});
        const vaddr o = character(5, 10, {10, 0, 0});
        for (vaddr x : {c, o}) game::store(rdram, x, cr::bounds_radius, 20);
        game::store(rdram, c, cr::owner, r.own_owner);
        game::store(rdram, c, cr::link_back, r.own_link);
        game::store(rdram, o, cr::owner, r.other_owner);
        game::store(rdram, o, cr::link_back, r.other_link);
        // Starts full to show that the mask is cleared even when the routine finds nobody to test.
        write_u32(md::touch_mask, 0xFF);
        call(game::char_collide_chars, c, 3u);
        EXPECT_EQ(read_u32(md::touch_mask), 0u);
        EXPECT_EQ(game::load(rdram, c, cr::pos[0]), 0.0f);
    }
}

TEST_F(CharacterContact, ALighterCharacterNeverPushesAHeavierOne) {
    struct Row {
        uint32_t a_flags, b_flags;
        bool pushed;
    };
    // Bit 0x200 outranks bit 1, and no bit is the lightest. The first character is pushed when the
    // other is at least as heavy: 1 against 0x201 moves, equal weights move, and 0x200 against 1
    // does not.
    for (const Row& r : {Row{0, 0, true}, Row{1, 0, false}, Row{0x200, 1, false}, Row{1, 0x201, true}, Row{0x201, 0x201, true}}) {
        const vaddr a = character(3);
        const vaddr b = character(5, 10, {10, 0, 0});
        game::store(rdram, a, cr::flags, r.a_flags);
        game::store(rdram, b, cr::flags, r.b_flags);
        write_f32(0x80099524, 1.0f);
        // The words are the offset from b to a on three axes, its squared length, the sum of the
        // radii and b's slot. The caller works out the distance, so 10 x 10 = 100 has to agree
        // with the offset.
        call(game::char_push_apart, a, b, float_bits(-10.0f), float_bits(0.0f), float_bits(0.0f), float_bits(100.0f),
             float_bits(40.0f), 5u);
        EXPECT_EQ(game::load(rdram, a, cr::pos[0]) != 0.0f, r.pushed) << r.a_flags << " vs " << r.b_flags;
        // The touch is recorded even where the weights forbid the push, so other code can still
        // react to it.
        EXPECT_EQ(read_u32(md::touch_mask) & (1u << 5), 1u << 5);
    }
}

TEST_F(CharacterContact, AnOffsetTurnsWithTheFacingAQuarterTurnBehindIt) {
    // The routine reads its degrees-to-radians factor from memory, so it must be written before
    // any angle is passed.
    write_f32(0x80099520, std::numbers::pi_v<float> / 180);
    const vaddr out = data_area + 0x70000;
    struct Row {
        float degrees, scale;
        float first, second;
    };
    // (a, b) = (2, 4): facing 90 leaves them; 120 turns them by 30 degrees.
    for (const Row& r : {Row{90, 1, 2, 4}, Row{120, 1, 3.7320508f, 2.4641016f}, Row{120, 0.5f, 1.8660254f, 1.2320508f}}) {
        // Cleared so that a routine that skipped its second result could not pass on the value of
        // the row before.
        write_f32(out, 0.0f);
        // One result comes back in the float return register and the other through the pointer. At
        // 120 the turn is 30 degrees: 2 x 0.866 + 4 x 0.5 = 3.73 and 4 x 0.866 - 2 x 0.5 = 2.46.
        // The scale multiplies both.
        game::call_with_float_pair(rdram, &ctx, game::offset_rotate_deg, r.degrees, 2.0f, float_bits(4.0f), float_bits(r.scale), out);
        EXPECT_NEAR(ctx.f0.fl, r.first, 1e-3) << r.degrees << " x" << r.scale;
        EXPECT_NEAR(read_f32(out), r.second, 1e-3) << r.degrees << " x" << r.scale;
    }
}

TEST_F(CharacterContact, AnEllipsoidPushesOutFromItsScaledTurnedCentre) {
    write_f32(0x80099520, std::numbers::pi_v<float> / 180);
    write_f32(0x80099524, 1.0f);
    // B at (100, 50, 200), facing 180, scales 2 across and 3 up: offset
    // (across 1, along 3) turns to (6, -2), height offset 5 to 15: the
    // centre is (106, 65, 198); radius 4 x 2, height 2 x 3.
    struct Row {
        const char* what;
        Vec3 point;
        Vec3 moved;
    };
    // From (109, 71, 202): dx 3, dz 4, dy 6 x (1.5 + 8 / 6) x 0.5 = 8.5;
    // |d| 9.8615 against 5 + 8: pushed 3.1385 along d.
    const Row rows[] = {
        {"inside", {109, 71, 202}, {0.95476f, 2.70514f, 1.27301f}},
        {"outside", {109, 71, 210}, {0, 0, 0}},
    };
    // The second point differs in z alone: dz becomes 12 and the distance 15.0, beyond the reach
    // of 13, so there is neither a push nor a touch bit.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr a = character(3);
        const vaddr b = character(5, 10, {100, 50, 200});
        game::store(rdram, b, cr::scale_x, 2.0f);
        game::store(rdram, b, cr::scale_y, 3.0f);
        game::store(rdram, b, cr::facing, 180.0f);
        write_u32(md::touch_mask, 0);
        // The words after the slot describe b's shape unscaled: radius, height, height offset,
        // offset across, offset along. The routine applies b's scales itself, so passing scaled
        // values would count them twice.
        call(game::char_ellipsoid_contact, a, b, float_bits(r.point.x), float_bits(r.point.y), float_bits(r.point.z),
             float_bits(1.5f), float_bits(5.0f), 5u, float_bits(4.0f), float_bits(2.0f), float_bits(5.0f), float_bits(1.0f),
             float_bits(3.0f));
        const Vec3 p = game::read_vec3(rdram, a + cr::pos);
        EXPECT_NEAR(p.x, r.moved.x, 1e-3);
        EXPECT_NEAR(p.y, r.moved.y, 1e-3);
        EXPECT_NEAR(p.z, r.moved.z, 1e-3);
        EXPECT_EQ(read_u32(md::touch_mask), r.moved.x != 0 ? 1u << 5 : 0u);
        EXPECT_EQ(game::read_vec3(rdram, b + cr::pos).x, 100.0f);
    }
}

TEST_F(CharacterContact, ZoneCirclesKeepCharactersInAndOut) {
    const vaddr table = data_area + 0x30000, circles = table + 0x40;
    // A table entry is eight bytes: the address of its circles, their count and the set's id. An
    // entry with a null address ends the table.
    write_u32(md::zone_sets, table);
    write_u32(table, circles);
    write_u16(table + 4, 3);
    write_u16(table + 6, 9);
    write_u32(table + 8, 0);
    // The starting value of the search for the nearest edge. It has to exceed any real distance,
    // or no keep-in circle would be chosen.
    write_f32(md::zone_best_start, 1e9f);
    write_f32(md::zone_epsilon, 0.0f);
    // Writes one ten-byte circle: centre x and z, bottom, height, and a radius whose top bit marks
    // a keep-out circle.
    auto circle = [&](uint32_t i, int16_t x, int16_t z, int16_t bottom, int16_t height, uint16_t radius) {
        const vaddr at = circles + 10 * i;
        for (auto [o, v] : {std::pair{0, x}, {2, z}, {4, bottom}, {6, height}}) write_u16(at + o, static_cast<uint16_t>(v));
        write_u16(at + 8, radius);
    };
    circle(0, 0, 0, 0, 100, 100);              // keep in
    circle(1, 1000, 0, 0, 100, 200);           // keep in, farther
    circle(2, 50, 0, 0, 100, 0x8000 | 20);     // keep out inside the first
    struct Row {
        const char* what;
        Vec3 from;
        uint8_t set;
        Vec3 to;
        bool flagged;
    };
    // From x 40 the keep-out centred on 50 pushes to 50 - 20 = 30. From x 400 the first keep-in's
    // edge is 300 away and the second's is 400 away, so the character lands on the first at 100.
    // At height 500 no circle spans the character and it stays put.
    const Row rows[] = {
        {"inside the keep-in, clear of the keep-out", {-50, 10, 0}, 9, {-50, 10, 0}, false},
        {"inside both: pushed out of the keep-out", {40, 10, 0}, 9, {30, 10, 0}, true},
        {"outside every keep-in: the nearest edge", {400, 10, 0}, 9, {100, 10, 0}, true},
        {"above every circle: not moved", {400, 500, 0}, 9, {400, 500, 0}, false},
        {"zone set 0", {400, 10, 0}, 0, {400, 10, 0}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr c = character(3, 10, r.from);
        call(game::char_zone_bounds, c, uint32_t{r.set});
        const Vec3 p = game::read_vec3(rdram, c + cr::pos);
        EXPECT_NEAR(p.x, r.to.x, 1e-3f);
        EXPECT_NEAR(p.z, r.to.z, 1e-3f);
        // The bit is set exactly when the zone moved the character, including the push out of a
        // keep-out. The stopped-move test relies on the same bit.
        EXPECT_EQ((game::load(rdram, c, cr::state_flags) & 0x2000) != 0, r.flagged);
    }
}

TEST_F(CharacterContact, CurrentsFlowOnlyInTheirRooms) {
    neighbours.fake(game::fn::char_blend_zone_push);
    // Answering with all bits set makes the lookup find no placement, so a room's question is
    // counted without a current being followed.
    neighbours.fake(game::fn::room_placement_index, game::reg_of(0xFFFFFFFF));
    struct Row {
        uint32_t room;
        size_t blends, lookups;
    };
    // Room 4 has a fixed push and asks for no placement. Rooms 6, 41, 43 and 65 look one up, and
    // rooms 3 and 66 do neither.
    for (const Row& r : {Row{3, 0, 0}, Row{4, 1, 0}, Row{6, 0, 1}, Row{41, 0, 1}, Row{43, 0, 1}, Row{65, 0, 1}, Row{66, 0, 0}}) {
        neighbours.clear_calls();
        write_u32(md::current_room, r.room);
        call(game::char_zone_checks, character(3));
        EXPECT_EQ(calls(game::fn::char_blend_zone_push), r.blends) << r.room;
        EXPECT_EQ(calls(game::fn::room_placement_index), r.lookups) << r.room;
        if (r.blends != 0) {
            const test::DeclaredCall push = calls_to(game::fn::char_blend_zone_push)[0];
            EXPECT_EQ(push.u32("yaw"), 0x4000u);
            EXPECT_EQ(push.f32("speed"), 50.0f);
            EXPECT_FLOAT_EQ(push.f32("factor"), 0.06f);
        }
    }
    // Room 41 picks its current by the level entities.
    neighbours.fake(game::fn::entity_test_for_player, [](uint8_t*, recomp_context* ctx) { ctx->r2 = U32(ctx->r5) != 0x400E; });
    neighbours.clear_calls();
    write_u32(md::current_room, 41);
    call(game::char_zone_checks, character(3));
    ASSERT_EQ(calls_to(game::fn::room_placement_index).size(), 1u);
    // The fake reports every entity as on except 0x400E, and that combination selects id 10 in
    // this room.
    EXPECT_EQ(calls_to(game::fn::room_placement_index)[0].u32("id"), 10u);
}

TEST_F(CharacterContact, ACurrentDriftsAlongTheNearestInnerSegment) {
    neighbours.fake(game::fn::char_blend_zone_push);
    // The blend factor is the segment's speed times this rate: 8 x 0.01 = 0.08.
    write_f32(md::current_blend_rate, 0.01f);
    zone(2, 0, 0, 0, {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}});  // points 0..3 with the circle entry first
    struct Row {
        const char* what;
        Vec3 at;
        size_t drifts;
    };
    // The circle entry is point 0, so the path points at x 0, 100 and 200 are numbers 1 to 3.
    // Being nearest to either end gives no drift; from x 110 the nearest is the middle one, and
    // the drift runs on towards 200.
    for (const Row& r : {Row{"nearest the first point", {-20, 0, 0}, 0}, Row{"nearest an inner point", {110, 0, 0}, 1},
                         Row{"nearest the last point", {220, 0, 0}, 0}}) {
        neighbours.clear_calls();
        call(game::char_follow_current, character(3, 10, r.at), 2u);
        ASSERT_EQ(calls(game::fn::char_blend_zone_push), r.drifts) << r.what;
        if (r.drifts != 0) {
            const test::DeclaredCall drift = calls_to(game::fn::char_blend_zone_push)[0];
            EXPECT_EQ(drift.u32("yaw"), 0u) << "along +x";
            EXPECT_EQ(drift.f32("speed"), 8.0f) << "speed 0 reads as 8";
            EXPECT_FLOAT_EQ(drift.f32("factor"), 0.08f);
        }
    }
}

// Heights count in radius units: the centres' difference times the two
// ratios' mean; the push is handed every word.
TEST_F(CharacterContact, ContactHandsThePushItsHeightsInRadiusUnits) {
    neighbours.fake(game::fn::char_push_apart);
    const vaddr c = character(3, 10, {1, 10, 2});
    const vaddr o = character(5, 10, {11, 4, -3});
    game::store(rdram, c, cr::bounds_radius, int16_t{20});
    game::store(rdram, c, cr::bounds_centre, int16_t{6});
    game::store(rdram, c, cr::bounds_ratio, 0.75f);
    game::store(rdram, o, cr::bounds_radius, int16_t{15});
    game::store(rdram, o, cr::bounds_centre, int16_t{9});
    game::store(rdram, o, cr::bounds_ratio, 1.75f);
    call(game::char_collide_chars, c, 3u);
    const auto pushes = calls_to(game::fn::char_push_apart);
    ASSERT_EQ(pushes.size(), 1u);
    const test::DeclaredCall& push = pushes[0];
    // The order matters because the offset is a minus b, (1 - 11, ..., 2 + 3) = (-10, ..., 5). The
    // push therefore points from the other character towards the stepped one.
    EXPECT_EQ((std::vector<vaddr>{push.address("a"), push.address("b")}), (std::vector<vaddr>{c, o}));
    // dy = (16 - 13) x (0.75 + 1.75) x 0.5.
    EXPECT_EQ((std::vector<float>{push.f32("dx"), push.f32("dy"), push.f32("dz")}), (std::vector<float>{-10, 3.75f, 5}));
    // The squared distance is taken after the height has been rescaled, so 3.75 enters it and not
    // the raw difference of 3.
    EXPECT_EQ(push.f32("distance_squared"), 100.0f + 3.75f * 3.75f + 25.0f);
    EXPECT_EQ(push.f32("radius_sum"), 35.0f);
    EXPECT_EQ(push.u32("slot"), 5u);
}

// The set is found by its id among several; circles off the axes move both
// coordinates, and every squared distance carries the small constant.
TEST_F(CharacterContact, ZoneSetsAreFoundByIdAndPushOnBothAxes) {
    const vaddr table = data_area + 0x30000, other = table + 0x40, circles = table + 0x80;
    // Set 4 comes first in the table and its one circle is a distant keep-in. Using the first
    // entry instead of the one with the right id would drag the character far away.
    write_u32(md::zone_sets, table);
    write_u32(table, other);
    write_u16(table + 4, 1);
    write_u16(table + 6, 4);
    write_u32(table + 8, circles);
    write_u16(table + 12, 2);
    write_u16(table + 14, 9);
    write_u32(table + 16, 0);
    write_f32(md::zone_best_start, 1e9f);
    write_f32(md::zone_epsilon, 0.5f);
    auto circle = [&](vaddr at, int16_t x, int16_t z, uint16_t radius) {
        for (auto [o, v] : {std::pair{0, x}, {2, z}, {4, int16_t{0}}, {6, int16_t{100}}}) write_u16(at + o, static_cast<uint16_t>(v));
        write_u16(at + 8, radius);
    };
    circle(other, -1000, -1000, 10);                // set 4: a keep-in far away
    circle(circles, 100, 200, 0x8000 | 40);         // set 9: keep out near the centre
    circle(circles + 10, 100, 200, 100);            // and keep in around it
    // Gives the point on a circle's edge in the direction of the offset, with the constant 0.5
    // inside the root. For (18, 24) the root is 30.0083 instead of 30, so x is 123.993 and not
    // 124, a difference the tolerance of 1e-4 can see.
    const auto edge = [](float cx, float cz, float dx, float dz, float r) {
        const float d = std::sqrt(dx * dx + dz * dz + 0.5f);
        return Vec3{cx + dx / d * r, 10, cz + dz / d * r};
    };
    struct Row {
        const char* what;
        Vec3 from;
        uint8_t set, link;
        Vec3 to;
    };
    // The first point is 30 from the shared centre, inside the keep-out of 40 and the keep-in of
    // 100, and ends on the inner edge. The linked row repeats the second row's start but must stay
    // in place.
    const Row rows[] = {
        {"inside the keep-out: onto its edge", {118, 10, 224}, 9, 0, edge(100, 200, 18, 24, 40)},
        {"outside the keep-in: onto its edge", {400, 10, 600}, 9, 0, edge(100, 200, 300, 400, 100)},
        {"a set id not in the table", {400, 10, 600}, 7, 0, {400, 10, 600}},
        {"a linked character", {400, 10, 600}, 9, 105, {400, 10, 600}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr c = character(3, 10, r.from);
        game::store(rdram, c, cr::link_back, r.link);
        call(game::char_zone_bounds, c, uint32_t{r.set});
        const Vec3 p = game::read_vec3(rdram, c + cr::pos);
        EXPECT_NEAR(p.x, r.to.x, 1e-4f);
        EXPECT_NEAR(p.z, r.to.z, 1e-4f);
    }
}

// The rooms' currents by placement id, asked for the current slot; the
// found index goes to the current's follow.
TEST_F(CharacterContact, EachRoomsCurrentFollowsItsPlacementsPath) {
    neighbours.fake(game::fn::char_follow_current);
    // Returns the id plus 10, so the index passed on can be told apart from the id that was asked
    // for.
    neighbours.fake(game::fn::room_placement_index, [](uint8_t*, recomp_context* c) { c->r2 = (U32(c->r4) & 0xFF) + 10; });
    // The fake below holds this list by reference, so assigning a new list in the loop changes its
    // answers without installing it again.
    std::vector<uint32_t> on;
    neighbours.fake(game::fn::entity_test_for_player, [&on](uint8_t*, recomp_context* c) {
        c->r2 = std::find(on.begin(), on.end(), U32(c->r5)) != on.end() ? 1 : 0;
    });
    struct Row {
        uint32_t room;
        std::vector<uint32_t> entities_on;
        uint32_t id;
    };
    // In room 41 the entities narrow the choice step by step: none on gives 12, 0x4028 gives 10,
    // 0x400E in addition gives 9, and 0x400D on top of both gives 6. Room 65 takes 26 or 27 by its
    // one entity.
    const Row rows[] = {{6, {}, 28}, {43, {}, 18}, {65, {0x401F}, 26}, {65, {}, 27}, {41, {}, 12},
                        {41, {0x4028}, 10}, {41, {0x4028, 0x400E, 0x400D}, 6}, {41, {0x4028, 0x400E}, 9}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "room " << r.room << ", " << r.entities_on.size() << " entities on");
        neighbours.clear_calls();
        on = r.entities_on;
        write_u32(md::current_room, r.room);
        // The character sits in slot 3, so a question asked for slot 7 must have taken the global
        // byte.
        write_u8(game::character_data::current_slot, 7);
        const vaddr c = character(3);
        call(game::char_zone_checks, c);
        for (const auto& asked : calls_to(game::fn::entity_test_for_player)) EXPECT_EQ(asked.u32("slot"), 7u);
        ASSERT_EQ(calls(game::fn::char_follow_current), 1u);
        EXPECT_EQ(calls_to(game::fn::char_follow_current)[0].words({"character", "placement"}),
                  (std::vector<uint32_t>{c, r.id + 10}));
    }
}

// Off the axes, with speeds: B's speed and the rate (at most 1), the yaw of
// B - A, a player's heading above speed 20, and the step back to the
// segment before when the nearest point is far and its predecessor nearer.
TEST_F(CharacterContact, ACurrentTakesItsSegmentsSpeedAndHeading) {
    neighbours.fake(game::fn::char_blend_zone_push);
    write_f32(md::current_blend_rate, 0.05f);
    zone(2, 0, 0, 0, {{100, 55, 100}, {200, 55, 300}, {400, 55, 400}, {800, 55, 0}});
    // Where zone 2's points lie. A point takes eight bytes with its speed in the last two, and the
    // first of the five speeds belongs to the circle entry.
    const vaddr points = data_area + 0x8200 + 0x100 * 2;
    const uint16_t speeds[] = {0, 7, 30, 12, 5};
    for (uint32_t i = 0; i < 5; i++) write_u16(points + 8 * i + 6, speeds[i]);
    struct Row {
        const char* what;
        Vec3 at;
        float dx, dz, speed, factor;
    };
    // The second start is about 224 from point 2, 316 from point 1 and 400 from point 3, so the
    // segment begins one point earlier. The speed is that of the segment's end: 12 x 0.05 = 0.6,
    // and 30 x 0.05 = 1.5 is held to 1.
    const Row rows[] = {
        {"nearest point 2: towards point 3", {190, 0, 290}, 200, -100, 12, 0.6f},
        {"far from point 2, point 1 nearer than 3: from point 1", {0, 0, 400}, 100, -200, 30, 1.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        const vaddr c = player(3, r.at);
        // A recognisable value, so that a heading left alone at speed 12 can be told from one that
        // was rewritten.
        game::store(rdram, state_of(c), ps::current_heading, uint16_t{0x1234});
        call(game::char_follow_current, c, 2u);
        ASSERT_EQ(calls(game::fn::char_blend_zone_push), 1u);
        const test::DeclaredCall drift = calls_to(game::fn::char_blend_zone_push)[0];
        // The expected yaw comes from the game's own conversion. The z difference is passed
        // negated, as a quarter turn points along -z: from z 300 to 400 the row holds -100.
        const uint16_t yaw = game::fn::yaw16_from_delta(rdram, &ctx, r.dx, r.dz);
        EXPECT_EQ(drift.u32("yaw"), yaw);
        EXPECT_EQ(drift.f32("speed"), r.speed);
        EXPECT_FLOAT_EQ(drift.f32("factor"), r.factor);
        // The written heading has its lowest bit set, so it is nonzero even where the yaw is 0.
        EXPECT_EQ(game::load(rdram, state_of(c), ps::current_heading), r.speed > 20 ? (yaw | 1) : 0x1234);
    }
}

TEST_F(CharacterContact, ASwapMovesTheBodiesWhileTheSlotsKeepTheirIdentity) {
    // Slots 1 and 3: apart by more than one, so a slot and the next slot's
    // id, index or camera never agree.
    const vaddr camera_area = data_area + 0x40000;
    write_u32(0x800DBFF0, camera_area);
    const vaddr a = player(1, {1, 2, 3});
    const vaddr b = player(3, {7, 8, 9});
    game::store(rdram, a, cr::placement_rec, 0x80510000);
    game::store(rdram, b, cr::placement_rec, 0x80520000);
    game::store(rdram, a, cr::type, 40);
    game::store(rdram, b, cr::type, 41);
    const vaddr owned_by_a = character(5), owned_by_b = character(6);
    // The owner field holds slot + 1, so 2 belongs to slot 1 and 4 to slot 3. After the swap the
    // two values must have changed places.
    game::store(rdram, owned_by_a, cr::owner, 2);
    game::store(rdram, owned_by_b, cr::owner, 4);
    call(game::char_swap_identity, a, b);
    // Type and position belong to the body and cross over, while id, player index, placement index
    // and placement record belong to the slot and stay.
    EXPECT_EQ(game::load(rdram, b, cr::type), 40);
    EXPECT_EQ(game::load(rdram, b, cr::pos[0]), 1.0f);
    EXPECT_EQ(game::load(rdram, a, cr::type), 41);
    EXPECT_EQ((std::vector<uint32_t>{game::load(rdram, b, cr::id), game::load(rdram, b, cr::player), game::load(rdram, b, cr::placement)}),
              (std::vector<uint32_t>{4, 3, 3}))
        << "slot 3 keeps id slot + 1, player index and placement index slot";
    EXPECT_EQ((std::vector<uint32_t>{game::load(rdram, a, cr::id), game::load(rdram, a, cr::player), game::load(rdram, a, cr::placement)}),
              (std::vector<uint32_t>{2, 1, 1}));
    // Slot 3 receives the camera at its own index in the camera area, not the one its new body
    // used before. The camera's link to the player state is checked separately below, since it
    // must point at slot 3's state.
    EXPECT_EQ(game::load(rdram, b, cr::camera), camera_area + 3 * game::camera_record::size);
    EXPECT_EQ(game::load(rdram, a, cr::camera), 0u);
    EXPECT_EQ(game::load(rdram, a, cr::placement_rec), 0x80510000u);
    EXPECT_EQ(game::load(rdram, b, cr::placement_rec), 0x80520000u);
    EXPECT_EQ(read_u32(camera_area + 3 * game::camera_record::size + game::camera_record::followed_state), state_of(b));
    EXPECT_EQ(game::load(rdram, owned_by_a, cr::owner), 4) << "what slot 1's body owned follows it";
    EXPECT_EQ(game::load(rdram, owned_by_b, cr::owner), 2);
    ASSERT_EQ(calls_to(game::fn::attachments_swap_owner).size(), 1u);
    EXPECT_EQ(calls_to(game::fn::attachments_swap_owner)[0].words({"a", "b"}), (std::vector<uint32_t>{4, 2})) << "B's id, then A's";
    EXPECT_EQ(calls_to(game::fn::char_look_reset)[0].address("character"), b);
    const auto told = calls_to(game::fn::broadcast_all_code45);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].address("character_a"), a) << "the objects hear the swap in the order it was asked";
    EXPECT_EQ(told[0].address("character_b"), b);
}

TEST_F(CharacterContact, InMultiplayerAnUnarmedPlayerCloseToAnArmedFoeIsWarned) {
    // Compared with a squared distance: 40 gives 1600, within 2500, and 60 gives 3600, beyond it.
    write_f32(md::armed_notice_reach, 2500.0f);
    struct Row {
        const char* what;
        bool multiplayer;
        float distance;
        uint8_t other_team, own_weapon, other_weapon;
        int8_t warned;
    };
    // The first row meets every condition and the others break one at a time, so a failing row
    // names the condition at fault.
    const Row rows[] = {
        {"an armed foe close by", true, 40, 2, 0, 3, 20},
        {"a single-player room", false, 40, 2, 0, 3, 0},
        {"beyond the notice reach", true, 60, 2, 0, 3, 0},
        {"a team mate", true, 40, 1, 0, 3, 0},
        {"armed itself", true, 40, 2, 4, 3, 0},
        {"an unarmed foe", true, 40, 2, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        write_u8(md::multiplayer_active, r.multiplayer);
        const vaddr c = player(0, {0, 0, 0});
        const vaddr o = player(1, {r.distance, 0, 0});
        game::store(rdram, c, cr::team, uint8_t{1});
        game::store(rdram, o, cr::team, r.other_team);
        game::store(rdram, state_of(c), ps::action_kind, r.own_weapon);
        game::store(rdram, state_of(o), ps::action_kind, r.other_weapon);
        // Radii of 5 and 5 do not meet at 40 apart. The warning therefore depends on the notice
        // reach and not on the bodies touching.
        for (vaddr x : {c, o}) game::store(rdram, x, cr::bounds_radius, int16_t{5});
        call(game::char_collide_chars, c, 0u);
        EXPECT_EQ(game::load(rdram, state_of(c), ps::anim_timer_a), r.warned);
        // The warning is given to the stepped character alone; the armed one must not be marked by
        // the same call.
        EXPECT_EQ(game::load(rdram, state_of(o), ps::anim_timer_a), 0);
    }
    // Puts the global flag back after the last row has left it on.
    write_u8(md::multiplayer_active, 0);
}

TEST_F(CharacterContact, Type52HasASecondEllipsoidByItsShape) {
    neighbours.fake(game::fn::char_ellipsoid_contact);
    struct Row {
        uint8_t type, shape;
        std::vector<float> box;  // radius, height, height offset, across, along
    };
    // The numbers are passed on unscaled and depend on the shape selector. The row with type 53
    // has the same shape 2 and expects no call, so the type is checked as well.
    const Row rows[] = {{52, 2, {120, 250, 120, -130, 0}}, {52, 1, {130, 140, 250, -50, 0}}, {53, 2, {}}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << int{r.type} << " shape " << int{r.shape});
        neighbours.clear_calls();
        const vaddr c = character(3, 10, {1, 2, 3});
        // At 500 away the ordinary bounds of 20 and 20 do not meet, so the ellipsoid is tried
        // without a plain contact first.
        const vaddr o = character(5, r.type, {500, 0, 0});
        game::store(rdram, c, cr::bounds_radius, int16_t{20});
        game::store(rdram, c, cr::bounds_centre, int16_t{10});
        game::store(rdram, c, cr::bounds_ratio, 0.75f);
        game::store(rdram, o, cr::bounds_radius, int16_t{20});
        game::store(rdram, o, cr::shape_selector, r.shape);
        call(game::char_collide_chars, c, 3u);
        const auto contacts = calls_to(game::fn::char_ellipsoid_contact);
        ASSERT_EQ(contacts.size(), r.box.empty() ? 0u : 1u);
        if (r.box.empty()) continue;
        const test::DeclaredCall& e = contacts[0];
        EXPECT_EQ((std::vector<vaddr>{e.address("a"), e.address("b")}), (std::vector<vaddr>{c, o}));
        // The height given is that of the body's centre, 2 + 10 = 12, not that of its feet.
        EXPECT_EQ((std::vector<float>{e.f32("x"), e.f32("y"), e.f32("z"), e.f32("ratio"), e.f32("radius")}),
                  (std::vector<float>{1, 12, 3, 0.75f, 20}));
        EXPECT_EQ(e.u32("slot"), 5u);
        EXPECT_EQ((std::vector<float>{e.f32("b_radius"), e.f32("b_height"), e.f32("b_height_offset"), e.f32("b_across"), e.f32("b_along")}),
                  r.box);
    }
}

TEST_F(CharacterContact, APusherPushesHarderAndType97LeavesPlayersBe) {
    write_f32(0x80099524, 0.5f);
    // The share used when the other character has flag 0x10. It turns the push for an overlap of
    // 30 from 15 into 30.
    write_f32(0x8009952C, 1.0f);
    struct Row {
        const char* what;
        uint32_t b_flags;
        uint8_t b_type;
        uint32_t a_class;
        uint8_t pusher;
        float x_after;
    };
    // Overlap 30 from d = 10 and a sum of 40: half of it, or all of it.
    const Row rows[] = {
        {"an ordinary character", 0, 10, 2, 0, -15},
        {"a pusher", 0x10, 10, 2, 5, -30},
        {"type 0x61 pushing a player", 0x10, 0x61, 1, 5, 0},
        {"type 0x61 pushing another character", 0x10, 0x61, 2, 5, -30},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Cleared for every row so that a slot number left by an earlier pusher cannot pass for a
        // new one.
        write_u8(md::touch_pusher_slot, 0);
        const vaddr a = character(3, 10, {0, 0, 0}, r.a_class);
        const vaddr b = character(5, r.b_type, {10, 0, 0});
        game::store(rdram, b, cr::flags, r.b_flags);
        call(game::char_push_apart, a, b, float_bits(-10.0f), float_bits(0.0f), float_bits(0.0f), float_bits(100.0f),
             float_bits(40.0f), 5u);
        EXPECT_FLOAT_EQ(game::load(rdram, a, cr::pos[0]), r.x_after);
        // Type 0x61 is still recorded as the pusher when it spares a player: the position stays 0
        // while the slot reads 5.
        EXPECT_EQ(read_u8(md::touch_pusher_slot), r.pusher);
    }
}

TEST_F(CharacterContact, Type58IsKeptWithin1200OfTheOriginWhateverItsZoneSet) {
    struct Row {
        uint8_t type;
        Vec3 from, to;
    };
    // The limit works on x and z separately, so (1500, -1300) goes to (1200, -1200) and not to a
    // point on a circle. The type 10 row shows that set 0 has no bounds of its own.
    for (const Row& r : {Row{58, {1500, 7, -1300}, {1200, 7, -1200}}, Row{58, {-1300, 7, 1100}, {-1200, 7, 1100}},
                         Row{10, {1500, 7, -1300}, {1500, 7, -1300}}}) {
        const vaddr c = character(3, r.type, r.from);
        call(game::char_zone_bounds, c, 0u);
        const Vec3 p = game::read_vec3(rdram, c + cr::pos);
        EXPECT_EQ((std::vector<float>{p.x, p.y, p.z}), (std::vector<float>{r.to.x, r.to.y, r.to.z})) << int{r.type};
    }
}

TEST_F(CharacterContact, ASwapDestroysBothOwnedObjectsAndRelinksTheSecondSlotsPartner) {
    write_u32(0x800DBFF0, data_area + 0x40000);
    const vaddr a = player(1, {1, 2, 3});
    const vaddr b = player(3, {7, 8, 9});
    const vaddr a_partner = character(6), b_partner = character(7);
    game::store(rdram, a, cr::owned_object, 0x80470000u);
    game::store(rdram, b, cr::owned_object, 0x80480000u);
    // A link holds 100 + slot, so 107 names slot 7. After the swap that partner's back link must
    // read 100 + 3 = 103 in place of the 101 stored below.
    game::store(rdram, a, cr::link, uint8_t{107});  // becomes B's link: its partner now links back to slot 3
    game::store(rdram, b, cr::link, uint8_t{106});  // becomes A's link: not looked at
    game::store(rdram, a_partner, cr::link_back, uint8_t{105});
    game::store(rdram, b_partner, cr::link_back, uint8_t{101});
    call(game::char_swap_identity, a, b);
    const auto destroyed = calls_to(game::fn::object_destroy);
    ASSERT_EQ(destroyed.size(), 2u);
    EXPECT_EQ((std::vector<vaddr>{destroyed[0].address("object"), destroyed[1].address("object")}),
              (std::vector<vaddr>{0x80470000u, 0x80480000u})) << "record B's (the body that was A's) first";
    // Both fields must be empty afterwards, so that neither record goes on pointing at a destroyed
    // object.
    EXPECT_EQ((std::vector<uint32_t>{game::load(rdram, a, cr::owned_object), game::load(rdram, b, cr::owned_object)}),
              (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(game::load(rdram, b_partner, cr::link_back), 103);
    EXPECT_EQ(game::load(rdram, a_partner, cr::link_back), 105) << "record A's link is not followed";
}

TEST_F(CharacterContact, WhoTakesPartInContact) {
    struct Row {
        const char* what;
        bool player;
        uint8_t movement_mode, thrown;
        uint32_t own_flags, other_flags;
        uint32_t other_slot;
        int16_t other_radius;
        uint8_t other_active;
        bool touched;
    };
    // All pairs stand 10 apart, close enough to overlap, so the outcome depends on the flags and
    // states. Bit 0x02000000 has two readings: on the stepped character it limits the test to slot
    // 0, on the other it admits players alone.
    const Row rows[] = {
        {"two plain characters", false, 0, 0, 0, 0, 5, 20, 1, true},
        {"a player", true, 0, 0, 0, 0, 5, 20, 1, true},
        {"a riding player", true, 1, 0, 0, 0, 5, 20, 1, false},
        {"a thrown player", true, 0, 1, 0, 0, 5, 20, 1, false},
        {"contact off (bit 24)", false, 0, 0, 0x01000000, 0, 5, 20, 1, false},
        {"contact off (bit 14)", false, 0, 0, 0x4000, 0, 5, 20, 1, false},
        {"testing slot 0 only: slot 5", false, 0, 0, 0x02000000, 0, 5, 20, 1, false},
        {"testing slot 0 only: slot 0", false, 0, 0, 0x02000000, 0, 0, 20, 1, true},
        {"the other touches players only", false, 0, 0, 0, 0x02000000, 5, 20, 1, false},
        {"the other touches players only: a player", true, 0, 0, 0, 0x02000000, 5, 20, 1, true},
        {"the other without contact", false, 0, 0, 0, 0x01000000, 5, 20, 1, false},
        {"the other too small", false, 0, 0, 0, 0, 5, 1, 1, false},
        {"the other not present", false, 0, 0, 0, 0, 5, 20, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr c = r.player ? player(3, {0, 0, 0}) : character(3, 10, {0, 0, 0});
        const vaddr o = character(r.other_slot, 10, {10, 0, 0});
        if (r.player) {
            game::store(rdram, state_of(c), ps::movement_mode, r.movement_mode);
            game::store(rdram, state_of(c), ps::thrown, r.thrown);
        }
        game::store(rdram, c, cr::flags, r.own_flags);
        game::store(rdram, o, cr::flags, r.other_flags);
        game::store(rdram, c, cr::bounds_radius, int16_t{20});
        game::store(rdram, o, cr::bounds_radius, r.other_radius);
        game::store(rdram, o, cr::active, r.other_active);
        // Preset with the upper bits so that a row without contact must show a cleared mask and
        // not merely an untouched one.
        write_u32(md::touch_mask, 0xFFFF0000u);
        call(game::char_collide_chars, c, 3u);
        EXPECT_EQ(read_u32(md::touch_mask), r.touched ? 1u << r.other_slot : 0u);
        // Retires the other character before the next row, because the slot changes between rows.
        // A body left in slot 0 would still overlap later rows and set bit 0 in their masks.
        write_u32(o, 0);
    }
}

TEST_F(CharacterContact, StandingOnAPlatformAndPushesFromTheVeryCentre) {
    write_f32(0x80099524, 1.0f);
    write_f32(0x80099528, 25.0f);  // the smallest squared distance
    struct Row {
        const char* what;
        // Flag 0x400 marks a platform. Standing is recorded as 100 + slot, so 105 for slot 5, and
        // needs the platform's own floor distance to be 0; at 3 the value stays 0 while the push
        // of 30 is the same.
        uint32_t b_flags;
        float b_height;
        float dx, d2;
        uint8_t stand;
        float x_after;
    };
    const Row rows[] = {
        {"on a platform", 0x400, 0, -10, 100, 105, -30},
        {"above a platform", 0x400, 3, -10, 100, 0, -30},
        // (40 - 5) x 1.0 along the unit x, over the distance 5.
        {"at the very centre: pushed along x from the smallest distance", 0, 0, 0, 0, 0, 7},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        write_u8(md::touch_stand_slot, 0);
        const vaddr a = character(3);
        const vaddr b = character(5, 10, {10, 0, 0});
        game::store(rdram, b, cr::flags, r.b_flags);
        game::store(rdram, b, cr::floor_dist, r.b_height);
        // With an offset of 0 the squared distance is raised to 25, and the direction becomes the
        // x axis, because a zero offset has none of its own.
        call(game::char_push_apart, a, b, float_bits(r.dx), float_bits(0.0f), float_bits(0.0f), float_bits(r.d2),
             float_bits(40.0f), 5u);
        EXPECT_EQ(read_u8(md::touch_stand_slot), r.stand);
        EXPECT_FLOAT_EQ(game::load(rdram, a, cr::pos[0]), r.x_after);
    }
}

TEST_F(CharacterContact, TouchedPlayersReactExceptTheMoverAndThoseWhoOptOut) {
    write_u8(game::character_data::player_count, 4);
    const vaddr mover = player(1);
    player(0);
    const vaddr opted_out = player(2);
    player(3);
    game::store(rdram, state_of(opted_out), ps::contact_hook, 1);
    // All four players are marked as touched, the mover included, so each omission below comes
    // from the routine and not from the mask.
    write_u32(md::touch_mask, 0xF);
    call(game::players_contact_react, mover);
    const auto reactions = calls_to(game::fn::func_15194FF4);
    // Players 0 and 3 remain, in slot order. Player 1 is the mover and player 2 has a nonzero
    // contact hook.
    ASSERT_EQ(reactions.size(), 2u);
    EXPECT_EQ(reactions[0].address("affected"), game::character_of_slot(0));
    EXPECT_EQ(reactions[1].address("affected"), game::character_of_slot(3));
    EXPECT_EQ(reactions[0].address("acting"), mover);
}

} // namespace

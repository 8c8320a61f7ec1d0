// Placement with collision (the wall probe scripted, and once on the real
// segment test), the C-down swing, slow motion and presets; the target
// point, the look-at height, the floor reference and the eye height.
#include <array>
#include <cmath>
#include <deque>
#include <tuple>

#include "camera_fixture.h"
#include "game/collision/probe.h"
#include "game/collision/segment_test.h"
#include "support/collision_world.h"

namespace camera_placement_test {

using game::float_bits;
using game::vaddr;
using namespace test;

// What one call of the segment test reports.
struct SegmentHit {
    // Nine signed 16-bit values in the order the probe's caller reads them: three corners of x, y,
    // z each. The order of the corners sets the winding, and so which side of the wall counts as
    // its front.
    std::array<int16_t, 9> tri;
    std::array<float, 3> point;
    float distance;
};

// A wall across +z at z = d, wound so that its normal faces the camera
// looking along +z.
SegmentHit wall_ahead(float d, float x = 0.0f) {
    // The triangle keeps whole units while the point and the distance keep the float, so d should
    // be a whole number or the two disagree. The corners (0,0,z), (0,100,z), (100,0,z) give a
    // cross product of 100 x 100 along -z, which is the side the probe arrives from. The point
    // sits at height 140, the probe's own height above a target at 0.
    const int16_t z = static_cast<int16_t>(d);
    return {{0, 0, z, 0, 100, z, 100, 0, z}, {x, 140.0f, d}, d};
}

// Scripts the segment test so that a test decides what the probe meets. The fake answers from a
// queue, one entry per call, and notes the length asked for on each call, hits and misses alike;
// the tests then read the camera record and these lengths.
class CameraPlacement : public CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        neighbours.fake(game::fn::col_segment_test, [this](uint8_t* rd, recomp_context* c) {
            const vaddr sp = static_cast<uint32_t>(c->r29);
            // The first four arguments travel in registers, so argument n from 4 up lies on the
            // stack at sp + 0x10 + 4 x (n - 4). The wanted length, argument 14, is thus read at sp
            // + 0x38.
            auto stack = [&](uint32_t n) { return game::read_u32(rd, sp + 0x10 + 4 * (n - 4)); };
            segment_lengths.push_back(game::bits_float(stack(14)));
            // An unscripted call is a miss, so tests that don't care about walls need no setup. An
            // empty optional in the queue is also a miss, which lets a script place one between
            // two hits.
            if (segments.empty()) {
                c->r2 = 0;
                return;
            }
            const std::optional<SegmentHit> hit = segments.front();
            segments.pop_front();
            if (!hit) {
                c->r2 = 0;
                return;
            }
            // The triangle pointer may be null when the caller wants no triangle, hence the check.
            // The pointers for the point and the distance are written without one, so a caller has
            // to pass them.
            if (const vaddr v = stack(7); v != 0) {
                for (uint32_t i = 0; i < 9; i++) game::write_u16(rd, v + 2 * i, static_cast<uint16_t>(hit->tri[i]));
            }
            for (uint32_t i = 0; i < 3; i++) game::write_f32(rd, stack(8 + i), hit->point[i]);
            game::write_f32(rd, stack(11), hit->distance);
            // The return register is set after the outputs are filled, and on a miss the outputs
            // stay untouched, so the caller must look at the result before it reads them.
            c->r2 = 1;
        });
        // A camera looking along +z from its look-at at the origin.
        const vaddr c = camera(0);
        // The yaw is kept twice, in degrees and in radians, and both have to agree at the start.
        // At yaw 0 the eye lies at +z from the target, so a distance can be read straight off the
        // eye's z.
        put(c, cam::yaw, 0.0f);
        put(c, cam::yaw_radians, 0.0f);
    }

    // Consumed from the front. Assigning a new list drops what an earlier run left over, which
    // matters where a rejected first hit leaves the second one unused.
    std::deque<std::optional<SegmentHit>> segments;
    std::vector<float> segment_lengths;
};

TEST_F(CameraPlacement, TheHoldByteOnlyResetsTheProbeResult) {
    const vaddr c = camera(0);
    // Both fields start away from their reset values, because the snapshot comparison below names
    // a field only if its value changed.
    put(c, cam::probe_shortened, 1);
    put(c, cam::shortened_distance, 7.0f);
    write_u8(game::camera_data::camera_hold_byte, 1);
    const RecordSnapshot before = snapshot(c);
    // With the hold byte set the call returns before any probe or spring. The distance goes from 7
    // back to the unshortened 300, and the empty call list shows that no neighbour was reached on
    // the way.
    run(game::camera_place_collide, c);
    EXPECT_EQ(snapshot(c).changed_since(before), (std::vector<std::string>{"probe_shortened", "shortened_distance"}));
    EXPECT_EQ(get(c, cam::shortened_distance), 300.0f);
    EXPECT_TRUE(neighbours.calls().empty());
}

TEST_F(CameraPlacement, TheFrozenModePlacesNothingAndKeepsTheFramesDistance) {
    const vaddr c = camera(0);
    put(c, cam::mode_flags, 0x2000);
    // Condition 0x10 together with the held R button 0x10 selects the R look's distance of 130. It
    // is chosen before the frozen mode stops the placement, so the distance changes while the eye
    // stays at 5, 6, 7.
    put(c, cam::condition_flags, 0x10);
    hold(0, 0x10);
    put_vec(c, cam::eye, 5.0f, 6.0f, 7.0f);
    run(game::camera_place_collide, c);
    EXPECT_EQ(get(c, cam::follow_distance), 130.0f) << "the R look's distance stays";
    EXPECT_EQ(get(c, cam::eye[0]), 5.0f);
    EXPECT_EQ(get(c, cam::eye[2]), 7.0f);
    EXPECT_EQ(neighbours.count(game::fn::col_segment_test), 0u);
}

TEST_F(CameraPlacement, AnAcceptedWallHitShortensTheDistance) {
    // Here t1 is the distance of the first hit, second_x moves the second hit sideways, s is the
    // shortened distance, and segments counts the probes sent. A first hit that is rejected, by
    // its facing or its distance, ends the probe after one segment. At 320 the hit is inside the
    // probe's reach of 330 but past the wanted 300.
    const struct {
        bool reset;
        int16_t look;
        float t1, second_x;
        bool facing;
        bool shortened;
        float s;
        size_t segments;
    } cases[] = {
        {true, 0, 40, 0, true, true, 50, 2},     // t1 - 12 below 50
        {true, 2, 100, 0, true, true, 84, 2},    // aiming keeps 16 away
        {false, 0, 100, 0, true, true, 88, 2},   // both hits at one point
        {false, 0, 100, 5, true, false, 0, 2},   // the second hit lies elsewhere
        {false, 0, 100, 0, false, false, 0, 1},  // the wall faces away
        {false, 0, 320, 0, true, false, 0, 1},   // beyond the wanted distance
    };
    for (const auto& k : cases) {
        const vaddr c = camera(0);
        put(c, cam::reset_count, k.reset ? 1 : 0);
        // The look state picks the gap kept in front of the wall: 100 - 16 = 84 while aiming and
        // 100 - 12 = 88 otherwise. With the wall at 40 the result would be 28, so the minimum of
        // 50 takes over.
        put(c, cam::aim_look_state, k.look);
        put(c, cam::distance, 300.0f);
        SegmentHit first = wall_ahead(k.t1);
        // Exchanging the second and third corners reverses the winding and turns the normal to +z.
        // Their z values are equal, so x and y are enough. The comma keeps both swaps under the
        // one condition.
        if (!k.facing) std::swap(first.tri[3], first.tri[6]), std::swap(first.tri[4], first.tri[7]);
        segments = {first, wall_ahead(k.t1, k.second_x)};
        segment_lengths.clear();
        run(game::camera_place_collide, c);
        EXPECT_EQ(get(c, cam::probe_shortened), k.shortened ? 1 : 0) << k.t1 << " " << k.second_x;
        EXPECT_EQ(segment_lengths.size(), k.segments);
        EXPECT_EQ(segment_lengths[0], 330.0f) << "the wanted distance plus 30";
        // The placement works with a shorter distance for the frame but must leave the setting
        // itself at 300, or the camera would not move out again once the wall is gone.
        EXPECT_EQ(get(c, cam::follow_distance), 300.0f) << "the setting comes back";
        if (k.shortened) {
            EXPECT_EQ(get(c, cam::shortened_distance), k.s);
        }
        // Without a reset the spring is still on its way to s after one frame, so the exact
        // distance and eye are compared in the reset cases alone.
        if (k.shortened && k.reset) {
            EXPECT_EQ(get(c, cam::distance), k.s) << "the spring snaps to it";
            EXPECT_EQ(get(c, cam::eye[2]), k.s);
            EXPECT_EQ(get(c, cam::eye[0]), 0.0f);
        }
    }
}

// Aim kind 3 lowers its height with the distance a wall takes; with the R
// look allowed no further than the look-at above the reference.
TEST_F(CameraPlacement, AimKindThreeScalesItsHeightWithAShortenedDistance) {
    const vaddr c = camera(0);
    // The wall at 112 leaves 112 - 12 = 100 of the 300 wanted, so a height of 90 becomes 30.
    // Condition 0x10 then caps it at the look-at less the reference, 50 - 30 = 20.
    for (const auto& [conditions, height] : {std::pair{0u, 30.0f}, {0x10u, 20.0f}}) {
        SCOPED_TRACE(conditions);
        put(c, cam::aim_kind, 3);
        put(c, cam::reset_count, 1);
        put(c, cam::condition_flags, conditions);
        // The call scales this setting in place, so it is planted afresh for each case; otherwise
        // the second case would start from the 30 left by the first.
        put(c, cam::height_setting, 90.0f);
        put(c, cam::lookat[1], 50.0f);
        put(c, cam::reference_height, 30.0f);
        segments = {wall_ahead(112), wall_ahead(112)};
        run(game::camera_place_collide, c);
        EXPECT_EQ(get(c, cam::shortened_distance), 100.0f);
        EXPECT_FLOAT_EQ(get(c, cam::height_setting), height) << "90 x 100 / 300";
    }
}

TEST_F(CameraPlacement, AResetSnapsTheEasedSpringConstants) {
    const vaddr c = camera(0);
    // Both modes run with behaviour bit 21 set (0x20000E), and bit 6 in mode 0x41 is what changes
    // the pair from 6 and 8 to 1 and 2. A reset has to write the value and its target alike, and
    // the velocities start at 3 so that their clearing can be seen; a leftover velocity would
    // carry the constants off again.
    for (const auto& [mode, gain, rate] : {std::tuple{1u, 6.0f, 8.0f}, {0x41u, 1.0f, 2.0f}}) {
        SCOPED_TRACE(mode);
        put(c, cam::reset_count, 1);
        put(c, cam::mode_flags, mode);
        put(c, cam::behaviour_flags, 0x20000Eu);
        put(c, cam::eased_gain_velocity, 3.0f);
        put(c, cam::eased_rate_velocity, 3.0f);
        run(game::camera_place_collide, c);
        EXPECT_EQ(get(c, cam::eased_gain), gain);
        EXPECT_EQ(get(c, cam::eased_gain_target), gain);
        EXPECT_EQ(get(c, cam::eased_rate), rate);
        EXPECT_EQ(get(c, cam::eased_rate_target), rate);
        EXPECT_EQ(get(c, cam::eased_gain_velocity), 0.0f);
        EXPECT_EQ(get(c, cam::eased_rate_velocity), 0.0f);
    }
}

TEST_F(CameraPlacement, AShotWithFlagSixTakesTheFirmSpring) {
    const vaddr c = camera(0);
    put(c, cam::rail_shot_active, 1);
    // Flag six is the value 0x40. The neighbouring bit 0x20 serves as the counterexample and
    // leaves the softer 2 and 3.
    for (const auto& [shot_flags, gain, rate] : {std::tuple{uint16_t{0x40}, 6.0f, 8.0f}, {uint16_t{0x20}, 2.0f, 3.0f}}) {
        SCOPED_TRACE(shot_flags);
        put(c, cam::shot_flags, shot_flags);
        run(game::camera_place_collide, c);
        EXPECT_EQ(get(c, cam::distance_gain), gain);
        EXPECT_EQ(get(c, cam::distance_rate), rate);
    }
    EXPECT_EQ(neighbours.count(game::fn::col_segment_test), 0u) << "a shot switches the probe off";
}

TEST_F(CameraPlacement, ATapSwingEndsWhenTheTargetMoves) {
    const vaddr c = camera(0);
    put(character(0), chr::facing, 270.0f);
    // With the target moving the swing ends at once and the time-out keeps its 100. Otherwise the
    // counter stays at 3 and the time-out drops by the frame's two raw ticks to 98. Facing 270
    // puts the place behind at yaw 90, so a yaw near 0 cannot end the swing by itself.
    for (const auto& [moving, counter, timeout] : {std::tuple{int16_t{1}, 0, 100}, {int16_t{0}, 3, 98}}) {  // two raw ticks
        SCOPED_TRACE(moving);
        put(c, cam::cdown_counter, 3);
        put(c, cam::cdown_timeout, 100);
        put(c, cam::target_moving, moving);
        put(c, cam::yaw, 0.0f);
        run(game::camera_place_collide, c);
        EXPECT_EQ(get(c, cam::cdown_counter), counter);
        EXPECT_EQ(get(c, cam::cdown_timeout), timeout);
    }
}

// A tap swing ends once the yaw is within 2 degrees of behind by the plain
// difference: behind below 0 lies a turn away from the sprung yaw, so only
// the time-out or the target's move ends that swing.
TEST_F(CameraPlacement, ATapSwingEndsOnThePlainDifferenceFromBehind) {
    const vaddr c = camera(0);
    // A fake without a body does nothing. The yaw then keeps the planted value, and the test on
    // the difference can be tried at exact angles.
    neighbours.fake(game::fn::angle_spring_approach);  // the yaw stays where it is put
    const struct {
        float facing, yaw;
        uint8_t counter;
    } cases[] = {{270.0f, 91.5f, 0}, {270.0f, 87.0f, 3}, {100.0f, 280.0f, 3}, {100.0f, 281.5f, 3}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.facing << " " << k.yaw);
        put(character(0), chr::facing, k.facing);
        put(c, cam::cdown_counter, 3);
        put(c, cam::cdown_timeout, 100);
        put(c, cam::target_moving, 0);
        put(c, cam::yaw, k.yaw);
        run(game::camera_place_collide, c);
        EXPECT_EQ(get(c, cam::cdown_counter), k.counter);
        EXPECT_EQ(get(c, cam::cdown_timeout), 98) << "two raw ticks";
    }
}

// The wall probe's two segments: from the target 140 up along the yaw, then
// across it along the side vector from the side opposite.
TEST_F(CameraPlacement, TheWallProbeSendsBothSegmentsFromTheTarget) {
    const vaddr c = camera(0);
    // The two side angles differ on purpose: the sine takes the first and the cosine the second,
    // so an exchange of the two would show in the expected start and direction.
    write_f32(game::camera_data::probe_side_a, 1.5f);
    write_f32(game::camera_data::probe_side_b, 1.75f);
    put(c, cam::yaw_radians, 0.6f);
    put_vec(c, cam::target_point, 30.0f, 40.0f, -20.0f);
    SegmentHit wall = wall_ahead(100.0f);
    // The second segment is sent only after the first hit is accepted, so the script needs a
    // facing wall within 300. The same hit twice also satisfies the comparison of the two points.
    segments = {wall, wall};
    run(game::camera_place_collide, c);
    const auto calls = neighbours.calls_to(game::fn::col_segment_test);
    ASSERT_EQ(calls.size(), 2u);
    const float y = 0.6f, d = 300.0f;
    // The side vector is as long as the wanted distance and is not normalised. At yaw 0.6 it is
    // about (259, 0, -211), so the second segment starts near (-229, 180, 191) and passes through
    // the point above the target on its way to the far side.
    const float side_x = std::sin(y + 1.5f) * d, side_z = std::cos(y + 1.75f) * d;
    const struct {
        float x, y, z, dx, dy, dz;
    } expected[] = {{30.0f, 180.0f, -20.0f, std::sin(y), 0.0f, std::cos(y)},
                    {30.0f - side_x, 180.0f, -20.0f - side_z, side_x, 0.0f, side_z}};
    for (size_t i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        const auto& e = expected[i];
        EXPECT_NEAR(calls[i].f32("x"), e.x, 1e-2f);
        EXPECT_NEAR(calls[i].f32("y"), e.y, 1e-2f);
        EXPECT_NEAR(calls[i].f32("z"), e.z, 1e-2f);
        EXPECT_NEAR(calls[i].f32("dx"), e.dx, 1e-2f);
        EXPECT_EQ(calls[i].f32("dy"), e.dy);
        EXPECT_NEAR(calls[i].f32("dz"), e.dz, 1e-2f);
        // Both segments carry the same limit of 330, even though the first direction has length 1
        // and the second is a full side vector.
        EXPECT_EQ(calls[i].f32("max_distance"), d + 30.0f);
    }
}

// On a ladder with condition bit 6 the camera turns to face the character
// from its front distance.
TEST_F(CameraPlacement, TheFrontViewFacesTheCharacterFromItsOwnDistance) {
    const vaddr c = camera(0);
    write_f32(game::camera_data::front_distance, 222.0f);
    // A factor of 0.5 is far from the usual degree conversion: yaw 210 gives 105 here, where the
    // usual one would give about 3.67. That tells which factor was used.
    write_f32(game::camera_data::front_radians, 0.5f);
    put(character(0), chr::facing, 30.0f);
    put(state(0), ps::ladder, 1);
    // The ladder stays set in both cases, so the condition bit alone decides between the front
    // distance of 222 and the ordinary 300. The reset makes the distance arrive within one call.
    for (const auto& [conditions, distance] : {std::pair{0x40u, 222.0f}, {0u, 300.0f}}) {
        SCOPED_TRACE(conditions);
        put(c, cam::reset_count, 1);
        put(c, cam::condition_flags, conditions);
        put(c, cam::yaw, 210.0f);
        run(game::camera_place_collide, c);
        EXPECT_FLOAT_EQ(get(c, cam::distance), distance);
        if (conditions != 0) {
            EXPECT_FLOAT_EQ(get(c, cam::yaw_radians), 210.0f * 0.5f) << "the front view's own factor";
        }
    }
}

TEST_F(CameraPlacement, SlowMotionOrbitsOneDegreePerRawTick) {
    const vaddr c = camera(0);
    // A divisor other than 0 means slow motion. The turn is direction x raw ticks, here -1 x 3, so
    // yaw 100 becomes 97 whatever the divisor's size might do to game time.
    write_u8(game::camera_data::time_divisor, 2);
    write_u32(game::camera_data::raw_frame_ticks, 3);
    put(c, cam::yaw, 100.0f);
    put(c, cam::slow_orbit_dir, -1.0f);
    put(c, cam::distance, 300.0f);
    put_vec(c, cam::eye, 0.0f, 0.0f, 300.0f);
    run(game::camera_place_collide, c);
    EXPECT_EQ(get(c, cam::yaw), 97.0f);
    EXPECT_LT(get(c, cam::distance), 300.0f) << "easing toward 200";
    EXPECT_EQ(get(c, cam::slow_orbit_dir), -1.0f);

    // Back at normal speed the orbit stops and the yaw stays at 97. The direction for the next
    // slow motion is chosen anew and may be either sign, so only its size of 1 can be checked.
    write_u8(game::camera_data::time_divisor, 0);
    run(game::camera_place_collide, c);
    EXPECT_EQ(get(c, cam::yaw), 97.0f);
    EXPECT_EQ(std::fabs(get(c, cam::slow_orbit_dir)), 1.0f) << "a fresh direction each normal frame";
}

TEST_F(CameraPlacement, HoldingCDownSwingsBehindAtTheFullDistanceThenRestoresThePreset) {
    const vaddr c = camera(0);
    put(c, cam::distance_preset, 2);
    put(c, cam::follow_distance, camera_planted::presets[2][0]);
    put(character(0), chr::facing, 270.0f);
    // A press is the edge that starts the swing, while the held button carries it on. Both are
    // needed in the first frame.
    press(c, 0x4);
    hold(0, 0x4);
    run(game::camera_place_collide, c);
    EXPECT_EQ(get(c, cam::cdown_counter), 1);
    EXPECT_EQ(get(c, cam::cdown_timeout), 180);
    // The edge is cleared so that the next frames see a held button and no new press. The counter
    // then grows by two raw ticks a frame, 1 + 7 x 2 = 15, which is where the hold takes effect
    // and the height of 150 is set.
    press(c, 0);
    for (int frame = 0; frame < 7; frame++) run(game::camera_place_collide, c);
    EXPECT_EQ(get(c, cam::cdown_counter), 15);
    EXPECT_EQ(get(c, cam::height_setting), 150.0f);
    EXPECT_EQ(get(c, cam::cycle_cooldown), 20);
    EXPECT_EQ(get(c, cam::preset_pending), 1);
    EXPECT_EQ(segment_lengths.back(), 330.0f) << "the swing's distance 300";
    // Letting go ends the swing in this frame but leaves the preset pending. The next frame
    // applies it and clears the mark, so the restored height can be checked only after a second
    // run.
    hold(0, 0);
    run(game::camera_place_collide, c);
    EXPECT_EQ(get(c, cam::cdown_counter), 0);
    EXPECT_EQ(get(c, cam::preset_pending), 1);
    run(game::camera_place_collide, c);
    EXPECT_EQ(get(c, cam::preset_pending), 0);
    EXPECT_EQ(get(c, cam::height_setting), camera_planted::presets[2][1]);
}

TEST_F(CameraPlacement, PresetZeroBecomesFourAndReadsTheFifthEntry) {
    const vaddr c = camera(0);
    // An entry is a pair of floats, distance then height, 8 bytes in all. Entry 4 therefore starts
    // at byte 32 with its height at byte 36. Index 0 is rewritten to 4 in the record before the
    // table is read.
    write_f32(game::camera_data::distance_presets + 32, 640.0f);
    write_f32(game::camera_data::distance_presets + 36, 64.0f);
    put(c, cam::distance_preset, 0);
    run(game::camera_apply_distance_preset, c);
    EXPECT_EQ(get(c, cam::distance_preset), 4);
    EXPECT_EQ(get(c, cam::follow_distance), 640.0f);
    EXPECT_EQ(get(c, cam::default_height_setting), 64.0f);
    put(character(0), chr::bounce_flag, 1);
    // The bounce flag replaces the table's 640 by 194. It is still set for the last call, where
    // the R look in mode 0x80 takes precedence over it with 150 and 40.
    run(game::camera_apply_distance_preset, c);
    EXPECT_EQ(get(c, cam::follow_distance), 194.0f);
    // Mode 0x80 with R held: the R look's close distance and height.
    put(c, cam::mode_flags, 0x80);
    hold(0, 0x10);
    run(game::camera_apply_distance_preset, c);
    EXPECT_EQ(get(c, cam::follow_distance), 150.0f);
    EXPECT_EQ(get(c, cam::height_setting), 40.0f);
    EXPECT_EQ(get(c, cam::default_height_setting), 40.0f);
}

// The probe on the real segment test, against a wall 20 ahead of the
// target: both segments meet it, and the distance stops at 50.
class CameraPlacementOnTheWorld : public CameraFixture {
protected:
    // The base setup comes first because it provides the memory that the constants and the world
    // are written to. The last line enters the native segment test at the address the camera code
    // calls, so no scripted answer takes part.
    void SetUp() override {
        CameraFixture::SetUp();
        plant_collision_constants(rdram);
        world.emplace(rdram);
        world->static_set(0, wall_z(20, -1000, 1000, -500, 1000, true));
        world->finish();
        enter(game::fn::col_segment_test.address, game::col_segment_test);
    }
    // Optional because the builder needs the memory at construction, and that is ready only once
    // the base setup has run.
    std::optional<CollisionWorldBuilder> world;
};

TEST_F(CameraPlacementOnTheWorld, AWallBetweenTargetAndEyeShortensTheDistance) {
    const vaddr c = camera(0);
    put(c, cam::reset_count, 1);
    run(game::camera_place_collide, c);
    EXPECT_EQ(get(c, cam::probe_shortened), 1);
    // The wall at 20 leaves 20 - 12 = 8, which is below the minimum, so the distance becomes 50.
    EXPECT_EQ(get(c, cam::shortened_distance), 50.0f);
    EXPECT_NEAR(get(c, cam::eye[2]), 50.0f, 1e-3f);

    // Half a turn sends the probe away from the wall. With the reset count still set the eye goes
    // to the full 300 at once, now on the -z side.
    put(c, cam::yaw, 180.0f);
    run(game::camera_place_collide, c);
    EXPECT_EQ(get(c, cam::probe_shortened), 0) << "nothing behind";
    EXPECT_NEAR(get(c, cam::eye[2]), -300.0f, 1e-3f);
}

class CameraHeights : public CameraFixture {
protected:
    // With an output address the update writes the wanted height there, so a test can read it
    // without the spring or a freeze in between. The address is scratch memory; passing 0 instead
    // makes the update work on the look-at itself.
    float wanted_height(vaddr c) {
        const vaddr out = 0x80220000;
        call(game::camera_lookat_height_update, c, out);
        return read_f32(out);
    }
};

TEST_F(CameraHeights, ABlendFreezesTheTargetButAResultIsStillComputed) {
    const vaddr c = camera(0);
    // A blend holds both the target point and the look-at in place, although the character has
    // moved to 50, 0, 50. The wanted height is still worked out for a caller that passes an
    // address: 0.75 x 100 = 75.
    put(c, cam::blend_state, 2);
    put_vec(character(0), chr::pos, 50.0f, 0.0f, 50.0f);
    run(game::camera_target_point_update, c);
    EXPECT_EQ(get(c, cam::target_point[0]), 0.0f);
    put(c, cam::lookat[1], 3.0f);
    call(game::camera_lookat_height_update, c, 0);
    EXPECT_EQ(get(c, cam::lookat[1]), 3.0f);
    EXPECT_EQ(wanted_height(c), 75.0f);
}

TEST_F(CameraHeights, TheLookAtFollowsJumpsByTheirHeight) {
    const vaddr c = camera(0);
    const vaddr ch = character(0);
    put(ch, chr::floor_y, 10.0f);
    put(c, cam::distance, 100.0f);
    // h = 0.75 x the standing height 100; w = min(1, height x 0.01).
    const struct {
        float above, wanted;
    } cases[] = {{0, 85}, {50, 10 + 50 * 0.5f + 75}, {100, 10 + 100 + 75}, {300, 10 + 300 + 75}};
    // The share of a jump that counts grows with its height: at 50 it is 0.5, giving 10 + 25 + 75
    // = 110; from 100 on it is 1, so 300 gives 385. The character's y is kept at floor plus jump,
    // since the update reads both.
    for (const auto& k : cases) {
        put(ch, chr::floor_dist, k.above);
        put(ch, chr::pos[1], 10.0f + k.above);
        EXPECT_EQ(wanted_height(c), k.wanted) << k.above;
    }
    put(ch, chr::floor_dist, 50.0f);
    put(ch, chr::pos[1], 60.0f);
    put(c, cam::condition_flags, 0x200);
    EXPECT_EQ(wanted_height(c), 10 + 25 + 75 + 150) << "condition 0x200 lifts it 150";
    put(c, cam::condition_flags, 0);
    put(ch, chr::bounce_flag, 1);
    put(c, cam::eye[1], 500.0f);
    put(c, cam::distance, 80.0f);
    EXPECT_EQ(wanted_height(c), 70.0f) << "close view, eye above and near: y + 10";
}

// The wanted look-at height by what the character does: its height h
// from its state, then the base it stands on.
TEST_F(CameraHeights, TheWantedHeightByStateAndStanding) {
    namespace cd = game::camera_data;
    const vaddr c = camera(0), ch = character(0), s = state(0);
    write_f32(cd::height_special, 0.5f);
    write_f32(cd::height_special_aim, 0.25f);
    write_f32(cd::height_aim_other, 0.625f);
    put(ch, chr::floor_y, 10.0f);
    put(ch, chr::pos[1], 60.0f);
    put(ch, chr::floor_dist, 50.0f);  // half its height in the follow: 25
    put(ch, chr::draw_offset, 4);
    put(c, cam::distance, 100.0f);
    // In each row the sum in the last column shows the parts: floor, share of the jump, draw
    // offset, and the height from the state. The draw offset of 4 drops out in special movement,
    // and in water or on a ledge the character's own 60 replaces the floor and the jump.
    struct Case {
        const char* name;
        uint32_t mode;
        uint8_t movement, aim_kind;
        uint32_t behaviour;
        uint8_t water, ledge;
        float wanted;
    } const cases[] = {
        {"standing", 1, 0, 0, 0xE, 0, 0, 10 + 25 + 4 + 75},
        {"special movement", 1, 1, 0, 0xE, 0, 0, 10 + 25 + 50},
        {"special movement while aiming", 0x100, 0x81, 0, 0xE, 0, 0, 10 + 25 + 25},
        {"aiming another kind", 0x100, 0, 5, 0xE, 0, 0, 10 + 25 + 4 + 62.5f},
        {"behaviour bit 29 on the floor", 1, 0, 0, 0x2000000E, 0, 0, 10 + 4 + 75},
        {"in water from its own height", 1, 0, 0, 0xE, 1, 0, 60 + 4 + 75},
        {"hanging from a ledge", 1, 0, 0, 0xE, 0, 1, 60 + 4 + 75},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        put(c, cam::mode_flags, k.mode);
        put(c, cam::aim_kind, k.aim_kind);
        put(c, cam::behaviour_flags, k.behaviour);
        put(s, ps::movement_mode, k.movement);
        put(ch, chr::water, k.water);
        // The water line is level with the character, so it does not count as submerged; that
        // would bring in a different, lower height.
        put(ch, chr::water_y, 60.0f);
        put(ch, chr::ledge_state, k.ledge);
        EXPECT_EQ(wanted_height(c), k.wanted);
    }
    // Aiming a kind the probe accepts (12) adds 30 to h: on the floor at 0,
    // h = 2 x 0.625 + 30, small enough that no rounding hides a part of it.
    put(c, cam::mode_flags, 0x100u);
    put(c, cam::aim_kind, 12);
    put(s, ps::movement_mode, 0);
    put(ch, chr::water, 0);
    put(ch, chr::ledge_state, 0);
    put(ch, chr::draw_offset, 0);
    put(s, ps::aim_height, 2);
    put(ch, chr::floor_y, 0.0f);
    put(ch, chr::pos[1], 0.0f);
    put(ch, chr::floor_dist, 0.0f);
    EXPECT_EQ(wanted_height(c), 31.25f);
    // Puts back the values of the table above, so that the next check differs from the standing
    // case by the lack of a PlayerState alone.
    put(s, ps::aim_height, 100);
    put(ch, chr::draw_offset, 4);
    put(ch, chr::floor_y, 10.0f);
    put(ch, chr::pos[1], 60.0f);
    put(ch, chr::floor_dist, 50.0f);
    put(c, cam::aim_kind, 0);
    // Without a PlayerState the character's own height by type.
    put(c, cam::mode_flags, 1u);
    put(c, cam::behaviour_flags, 0xEu);
    put(ch, chr::water, 0);
    put(ch, chr::ledge_state, 0);
    // Both links to the state are cleared, the camera's and the character's, because either one
    // could still lead to it.
    put(c, cam::followed_state, 0u);
    put(ch, chr::player_state, 0u);
    // The fake fills three outputs with different numbers so that a mix-up would show. The first,
    // 64, is used as the height as it stands, without the 0.75 and without the draw offset of 4:
    // 10 + 25 + 64 = 99.
    neighbours.fake(game::fn::func_1507C3E0, [](uint8_t* r, recomp_context* cx) {
        game::write_u16(r, U32(cx->r5), 64);
        game::write_u16(r, U32(cx->r6), 7);
        game::write_u16(r, U32(cx->r7), 9);
    });
    EXPECT_EQ(wanted_height(c), 10 + 25 + 64);
    EXPECT_EQ(neighbours.last(game::fn::func_1507C3E0).address("character"), ch);
}

// A second character centres the target between the two; a side offset
// shifts it across the view.
TEST_F(CameraHeights, ASecondCharacterAndASideOffsetMoveTheTarget) {
    namespace cd = game::camera_data;
    const vaddr c = camera(0);
    put_vec(character(0), chr::pos, 0.0f, 10.0f, 0.0f);
    put_vec(character(3), chr::pos, 200.0f, 30.0f, 100.0f);
    // Setting an index stores both the index and the character's address, and index 0 clears the
    // pair. On a reset the target jumps to the midpoint of (0, 10, 0) and (200, 30, 100).
    call(game::camera_set_target_character, c, 3);
    EXPECT_EQ(get(c, cam::second_char_index), 3);
    EXPECT_EQ(get(c, cam::second_char), character(3));
    put(c, cam::reset_count, 1);
    run(game::camera_target_point_update, c);
    EXPECT_EQ((std::array{get(c, cam::target_point[0]), get(c, cam::target_point[1]), get(c, cam::target_point[2])}),
              (std::array{100.0f, 20.0f, 50.0f}));
    put(c, cam::reset_count, 0);
    // The fraction and its target are equal, so the fraction itself does not move during the step.
    // The midpoint's x is now 200, and half of the way from 100 gives 150.
    put(c, cam::follow_fraction, 0.5f);
    put(c, cam::follow_fraction_target, 0.5f);
    put_vec(character(3), chr::pos, 400.0f, 50.0f, 100.0f);
    run(game::camera_target_point_update, c);
    EXPECT_NEAR(get(c, cam::target_point[0]), 100.0f + (200.0f - 100.0f) * 0.5f, 0.1f) << "eased by the follow fraction";
    EXPECT_EQ(get(c, cam::target_point[1]), 30.0f) << "the midpoint's height at once";
    call(game::camera_set_target_character, c, 0);
    EXPECT_EQ(get(c, cam::second_char_index), 0);
    EXPECT_EQ(get(c, cam::second_char), 0u);

    // The side offset, snapped on a reset, across the view: x by the sine
    // of the yaw less one angle, z by the cosine of the yaw less the other.
    write_f32(cd::side_angle_a, 0.3f);
    write_f32(cd::side_angle_b, -0.2f);
    put(c, cam::reset_count, 1);
    put(c, cam::yaw_radians, 0.9f);
    put(c, cam::wanted_side_offset, 20.0f);
    run(game::camera_target_point_update, c);
    EXPECT_EQ(get(c, cam::target_side_offset), 20.0f);
    EXPECT_NEAR(get(c, cam::target_point[0]), 0.0f + 20.0f * std::sin(0.9f - 0.3f), 1e-3f);
    EXPECT_NEAR(get(c, cam::target_point[2]), 0.0f + 20.0f * std::cos(0.9f + 0.2f), 1e-3f);
    put(c, cam::reset_count, 0);
    put(c, cam::wanted_side_offset, 0.0f);
    run(game::camera_target_point_update, c);
    EXPECT_LT(get(c, cam::target_side_offset), 20.0f) << "springs back once no offset is wanted";
    EXPECT_GT(get(c, cam::target_side_offset), 0.0f);
}

TEST_F(CameraHeights, AnyCButtonUnderBehaviourBit21TracksTheLookAt) {
    const vaddr c = camera(0);
    size_t tracked = 0;
    // The fake counts the call and then runs the native function, so the step goes on as usual and
    // only the count is added.
    neighbours.fake(game::fn::camera_mode_track_lookat, [&](uint8_t* r, recomp_context* cx) {
        tracked++;
        game::camera_mode_track_lookat(r, cx);
    });
    struct Case {
        uint32_t behaviour, mode;
        uint16_t held;
        uint32_t class_word;
        bool tracks;
    } const cases[] = {
        {0x20000E, 1, 0x2, 1, true}, {0xE, 1, 0x2, 1, false},     {0x20000E, 1, 0x10, 1, false},
        {0x20000E, 0x41, 0x2, 1, false}, {0x20000E, 1, 0x8, 30, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.behaviour << " " << k.mode << " " << k.held << " " << k.class_word);
        put(c, cam::behaviour_flags, k.behaviour);
        put(c, cam::mode_flags, k.mode);
        put(character(0), chr::class_word, k.class_word);
        hold(0, k.held);
        tracked = 0;
        run(game::camera_target_step, c);
        EXPECT_EQ(tracked, k.tracks ? 1u : 0u);
    }
}

TEST_F(CameraHeights, SubmergedFromAHundredUnitsDown) {
    const vaddr c = camera(0), ch = character(0);
    put(ch, chr::water_y, 0.0f);
    const struct {
        uint8_t water;
        float y;
        uint32_t submerged;
    } cases[] = {{1, -99.0f, 0}, {1, -99.9f, 0}, {1, -100.0f, 1}, {1, 100.0f, 1}, {0, -200.0f, 0}};
    for (const auto& k : cases) {
        put(ch, chr::water, k.water);
        put(ch, chr::pos[1], k.y);
        EXPECT_EQ(run(game::camera_char_submerged, c), k.submerged) << k.y;
    }
    put(ch, chr::water, 1);
    put(ch, chr::pos[1], -150.0f);
    // Submerged, a quarter of the usual 75 is used and it is added to the character's own height:
    // -150 + 18.75 = -131.25.
    EXPECT_EQ(wanted_height(c), -150.0f + 0.25f * 75.0f);
}

class CameraFloor : public CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        // The fake takes the next floor height from the script and reports no surface once the
        // script is empty. It stores all fifteen argument words first, so tests can see where a
        // probe started. Word 2 is the address for the floor and word 3 the one for the water
        // surface, which may be 0.
        neighbours.fake(game::fn::col_find_floor, [this](uint8_t* rd, recomp_context* c) {
            const vaddr sp = static_cast<uint32_t>(c->r29);
            std::array<uint32_t, 15> words{};
            for (uint32_t n = 0; n < 15; n++) words[n] = game::arg_word(rd, c, n);
            floor_calls.push_back(words);
            (void)sp;
            const float h = floors.empty() ? camera_planted::no_surface : floors.front();
            if (!floors.empty()) floors.pop_front();
            game::write_f32(rd, words[2], h);
            if (words[3] != 0) game::write_f32(rd, words[3], surface);
        });
    }
    std::deque<float> floors;
    // Unlike the floors this is not used up: it answers every probe until a test changes it.
    float surface = camera_planted::no_surface;
    std::vector<std::array<uint32_t, 15>> floor_calls;
};

TEST_F(CameraFloor, NoFloorTakesTheGameValueFlagsItAndProbesAgainFromTheEye) {
    const vaddr c = camera(0);
    put(c, cam::reset_count, 1);
    put_vec(c, cam::eye, 7.0f, 321.0f, -9.0f);
    // The first probe finds nothing and the second finds 25. The base height must come from the
    // second, while behaviour bit 23 (0x800000) stays set as the mark that the first one failed.
    floors = {camera_planted::no_surface, 25.0f};
    run(game::camera_follow_update, c);
    ASSERT_EQ(floor_calls.size(), 2u);
    for (const auto& words : floor_calls) {
        EXPECT_EQ(game::bits_float(words[6]), 7.0f) << "under the eye";
        EXPECT_EQ(game::bits_float(words[8]), -9.0f) << "under the eye";
    }
    EXPECT_EQ(game::bits_float(floor_calls[1][7]), 321.0f) << "the second probe starts at the eye";
    EXPECT_EQ(game::bits_float(floor_calls[1][12]), camera_planted::no_surface);
    EXPECT_TRUE(get(c, cam::behaviour_flags) & 0x800000);
    EXPECT_EQ(get(c, cam::base_height), 25.0f);

    // In multiplayer the character's floor stands in, with one probe.
    floor_calls.clear();
    write_u8(game::camera_data::multiplayer_flag, 1);
    put(character(0), chr::floor_y, -40.0f);
    // One empty answer is enough here: with the multiplayer flag set there is no second probe, and
    // the base height is the character's floor of -40.
    floors = {camera_planted::no_surface};
    run(game::camera_follow_update, c);
    EXPECT_EQ(floor_calls.size(), 1u);
    EXPECT_EQ(get(c, cam::base_height), -40.0f);

    // A floor found clears the flag.
    floors = {12.0f};
    run(game::camera_follow_update, c);
    EXPECT_FALSE(get(c, cam::behaviour_flags) & 0x800000);

    // Out of a reset the eye's last triangle is tried first, at the eye.
    put(c, cam::reset_count, 0);
    run(game::camera_follow_update, c);
    const auto tri = neighbours.calls_to(game::fn::col_tri_height_at).back();
    EXPECT_EQ(tri.f32("x"), 7.0f);
    EXPECT_EQ(tri.f32("z"), -9.0f);
}

TEST_F(CameraFloor, RoomFortyNeverUsesTheSurface) {
    const vaddr c = camera(0);
    put(c, cam::reset_count, 1);
    put_vec(c, cam::eye, 0.0f, 200.0f, 0.0f);
    floors = {0.0f, 0.0f};
    surface = 50.0f;
    run(game::camera_follow_update, c);
    EXPECT_EQ(get(c, cam::reference_height), 50.0f) << "the water surface lifts the reference";
    // The fake still reports a surface of 50, so the room number alone makes the camera drop it
    // and fall back to the floor at 0.
    write_u32(game::current_room, 40);
    run(game::camera_follow_update, c);
    EXPECT_EQ(get(c, cam::surface_height), camera_planted::no_surface);
    EXPECT_EQ(get(c, cam::reference_height), 0.0f);
}

TEST_F(CameraFloor, TheVerticalOffsetStepsByTenUpToThreeHundred) {
    const vaddr c = camera(0);
    put(state(0), ps::pole, 1);  // keeps condition 0x40 on
    put(c, cam::target_point[1], 100.0f);
    // The previous height is 10 above the present one, which counts as falling. The update does
    // not overwrite it, so the same difference drives every frame of the loop.
    put(c, cam::target_prev_pos[1], 110.0f);
    floors = std::deque<float>(40, 0.0f);
    std::vector<float> targets;
    for (int frame = 0; frame < 32; frame++) {
        run(game::camera_follow_update, c);
        targets.push_back(get(c, cam::vertical_offset_target));
    }
    // Steps of 10 reach 300 in the 30th frame, index 29, and two frames more change nothing. The
    // direction reads 2 for falling, 1 for rising and 0 for level.
    EXPECT_EQ(targets[0], 10.0f);
    EXPECT_EQ(targets[29], 300.0f);
    EXPECT_EQ(targets[31], 300.0f);
    EXPECT_EQ(get(c, cam::vertical_offset_dir), 2u);
    EXPECT_EQ(get(c, cam::vertical_offset_on), 1);
    EXPECT_EQ(get(c, cam::follow_fraction_target), 0.0f);
    // A change of direction does not count down from 300: level sets the target to 0 at once, and
    // rising then starts at -10.
    put(c, cam::target_prev_pos[1], 95.0f);
    run(game::camera_follow_update, c);
    EXPECT_EQ(get(c, cam::vertical_offset_target), 0.0f) << "a difference of exactly 5 is level";
    EXPECT_EQ(get(c, cam::vertical_offset_dir), 0u);
    put(c, cam::target_prev_pos[1], 80.0f);
    run(game::camera_follow_update, c);
    EXPECT_EQ(get(c, cam::vertical_offset_target), -10.0f) << "rising: the offset steps down";
    EXPECT_EQ(get(c, cam::vertical_offset_dir), 1u);
    put(state(0), ps::pole, 0);
    run(game::camera_follow_update, c);
    EXPECT_EQ(get(c, cam::vertical_offset_on), 0);
    EXPECT_FALSE(get(c, cam::behaviour_flags) & 0x10000000);
}

// A character hanging from a ledge carries the reference with it; a hold
// or a blend keeps it on the character's floor and ends the update there.
TEST_F(CameraFloor, ALedgeAHoldAndABlendPlaceTheReference) {
    const vaddr c = camera(0), ch = character(0);
    put(c, cam::reset_count, 1);
    put(ch, chr::floor_y, 15.0f);
    put(ch, chr::pos[1], 120.0f);
    struct Case {
        const char* name;
        uint8_t ledge, hold;
        int16_t blend;
        float reference, eye;
    } const cases[] = {
        {"hanging", 1, 0, 0, 120.0f, -100.0f},
        {"held", 0, 1, 0, 15.0f, -100.0f},
        {"blending", 0, 0, 2, 15.0f, -100.0f},
        {"neither", 0, 0, 0, 0.0f, 40.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        put(ch, chr::ledge_state, k.ledge);
        write_u8(game::camera_data::camera_hold_byte, k.hold);
        put(c, cam::blend_state, k.blend);
        put(c, cam::eye[1], -100.0f);
        floors = {0.0f};
        run(game::camera_follow_update, c);
        EXPECT_EQ(get(c, cam::reference_height), k.reference);
        EXPECT_EQ(get(c, cam::base_height), k.reference);
        EXPECT_EQ(get(c, cam::eye[1]), k.eye) << "the eye kept 40 above the floor only when the update runs on";
    }
}

// Under a rail shot the reference keeps to the character's floor within
// the shot's tolerance, and does not rise to the target.
TEST_F(CameraFloor, ARailShotKeepsTheReferenceNearTheCharactersFloor) {
    const vaddr c = camera(0);
    put(c, cam::reset_count, 1);
    put(c, cam::rail_shot_active, 1);
    put(c, cam::shot_floor_tolerance, 20.0f);
    put(c, cam::target_point[1], 100.0f);
    // The character's floor is at 0 and the tolerance is 20. A base of 15 or -15 is taken as it
    // is, while 35 and -35 are too far off and give way to 0. The target at 100 has no influence.
    for (const auto& [base, reference] : {std::pair{35.0f, 0.0f}, {15.0f, 15.0f}, {-15.0f, -15.0f}, {-35.0f, 0.0f}}) {
        SCOPED_TRACE(base);
        floors = {base};
        run(game::camera_follow_update, c);
        EXPECT_EQ(get(c, cam::reference_height), reference);
    }
}

// In water the reference sits 50 above the surface, unless the camera is
// under water with behaviour bit 14, or in mode 0x80.
TEST_F(CameraFloor, InWaterTheReferenceSitsAboveTheSurface) {
    const vaddr c = camera(0), ch = character(0);
    put(c, cam::reset_count, 1);
    put(ch, chr::water, 1);
    // The character is 150 below the water line, which counts as submerged. The probe reports its
    // surface at 50, apart from the line at 0, so the expected 100 = 50 + 50 shows that the
    // reference is built on the probe's value.
    put(ch, chr::water_y, 0.0f);
    put(ch, chr::pos[1], -150.0f);
    surface = 50.0f;
    struct Case {
        const char* name;
        uint32_t mode, behaviour;
        float reference;
    } const cases[] = {
        {"swimming", 1, 0xE, 100.0f},
        {"submerged with bit 14", 1, 0x400E, 50.0f},
        {"mode 0x80", 0x80, 0xE, 0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        put(c, cam::mode_flags, k.mode);
        put(c, cam::behaviour_flags, k.behaviour);
        put_vec(c, cam::eye, 0.0f, 200.0f, 0.0f);
        floors = {0.0f};
        run(game::camera_follow_update, c);
        EXPECT_EQ(get(c, cam::reference_height), k.reference);
    }
}

TEST_F(CameraFloor, ModeBit24LowersTheEyeAndTheWaterLineHoldsAnAimingEye) {
    const vaddr c = camera(0), ch = character(0);
    put(c, cam::height_setting, 80.0f);
    put(c, cam::distance_gain, 2.0f);
    put(c, cam::distance_rate, 3.0f);
    // The eye starts at its wanted height of 80 with no velocity, so without bit 24 (0x1000000)
    // the spring has nowhere to go. With the bit any movement downward proves the changed goal.
    for (const auto& [mode, lowered] : {std::pair{0x1000001u, true}, {1u, false}}) {
        SCOPED_TRACE(mode);
        put(c, cam::mode_flags, mode);
        put(c, cam::eye[1], 80.0f);
        put(c, cam::eye_height_velocity, 0.0f);
        run(game::camera_height_update, c);
        EXPECT_EQ(get(c, cam::eye[1]) < 80.0f, lowered) << "the spring runs toward a height of 0";
    }
    put(c, cam::mode_flags, 1u);
    put(c, cam::reset_count, 1);
    put(c, cam::height_setting, 20.0f);
    put(c, cam::surface_height, 50.0f);
    put(ch, chr::water, 1);
    // An aiming eye is held 5 above the surface at 50, so it ends at 55 and not at the set 20. The
    // stored eye height is then 5, measured from the surface; without the look state it is the
    // plain 20.
    for (const auto& [look, eye] : {std::pair{int16_t{1}, 55.0f}, {int16_t{0}, 20.0f}}) {
        SCOPED_TRACE(look);
        put(c, cam::aim_look_state, look);
        run(game::camera_height_update, c);
        EXPECT_EQ(get(c, cam::eye[1]), eye);
        EXPECT_EQ(get(c, cam::eye_height), eye == 55.0f ? 5.0f : 20.0f);
    }
}

TEST_F(CameraFloor, AHighCharacterFreezesTheEyeHeight) {
    const vaddr c = camera(0), ch = character(0);
    put(c, cam::height_setting, 80.0f);
    put(c, cam::distance_gain, 2.0f);
    put(c, cam::distance_rate, 3.0f);
    put(c, cam::eye[1], 30.0f);
    // At 700 the character is too high and the eye keeps its 30; at 500 the spring moves it toward
    // 80 again. The reset at the end skips the spring and writes 80 to both the eye and the stored
    // height.
    put(ch, chr::pos[1], 700.0f);
    run(game::camera_height_update, c);
    EXPECT_EQ(get(c, cam::eye[1]), 30.0f);
    put(ch, chr::pos[1], 500.0f);
    run(game::camera_height_update, c);
    EXPECT_GT(get(c, cam::eye[1]), 30.0f);
    put(c, cam::reset_count, 1);
    run(game::camera_height_update, c);
    EXPECT_EQ(get(c, cam::eye[1]), 80.0f);
    EXPECT_EQ(get(c, cam::eye_height), 80.0f);
}

} // namespace camera_placement_test
